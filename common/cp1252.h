// Windows-1252, the code page of the text on the wire. Bytes 0x80..0x9F are its printable
// characters (0x80 is "€", 0x92 is "’" ...); the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for U+0081, U+008D, U+008F, U+0090 and
// U+009D, so that every byte survives a decode and encode unchanged.
#pragma once

#include <QByteArray>
#include <QString>

namespace cvn {

// Every character that Windows-1252 cannot encode becomes one "?" (a character outside
// the Basic Multilingual Plane, a surrogate pair, gives one "?" too). NUL is kept.
QByteArray toCp1252(QStringView text);
QString fromCp1252(QByteArrayView bytes);

} // namespace cvn
