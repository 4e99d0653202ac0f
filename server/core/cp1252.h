// The server speaks Windows-1252 on the wire: one byte per character, with the printable
// characters of 0x80..0x9F (the curly quotes, the euro sign ...) that Latin-1 lacks.
#pragma once

#include <QByteArray>
#include <QString>

namespace cvn::srv {

// Bytes from the wire to text. Every byte maps to exactly one character, so lengths
// counted in bytes on the wire equal lengths in characters here.
QString fromWire(const char *data, qsizetype size);
inline QString fromWire(const QByteArray &bytes)
{
    return fromWire(bytes.constData(), bytes.size());
}

// Text to wire bytes; a character the code page cannot hold becomes "?".
QByteArray toWire(const QString &text);

} // namespace cvn::srv
