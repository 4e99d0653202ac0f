// The broker's text on the wire: Windows-1252, one byte a character (the common converter;
// every byte survives the round trip, characters the code page lacks are sent as "?").
#pragma once

#include <QByteArray>
#include <QString>

namespace cvn {

QByteArray wireBytes(const QString &text);
QString wireText(const QByteArray &bytes);
QString wireText(const char *data, qsizetype size);

} // namespace cvn
