// The broker's text on the wire: Windows-1252, one byte a character. Bytes 0x80-0x9F are
// that code page's printable characters; its five unassigned bytes (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) come back as the control characters of the same number, so any reply survives the
// round trip. Characters the code page lacks are sent as "?", one byte each.
#pragma once

#include <QByteArray>
#include <QString>

namespace cvn {

QByteArray wireBytes(const QString &text);
QString wireText(const QByteArray &bytes);
QString wireText(const char *data, qsizetype size);

} // namespace cvn
