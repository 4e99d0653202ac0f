#include "broker/wiretext.h"

#include "common/cp1252.h"

namespace cvn {

QByteArray wireBytes(const QString &text)
{
    return toCp1252(text);
}

QString wireText(const char *data, qsizetype size)
{
    // Windows-1252 is Latin-1 but for bytes 0x80-0x9F. Replies are mostly without them, and
    // Qt's Latin-1 conversion is much faster than a character-by-character table.
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    unsigned high = 0;
    for (qsizetype i = 0; i < size; ++i)
        high |= static_cast<unsigned>((bytes[i] & 0xE0) == 0x80);
    if (high == 0)
        return QString::fromLatin1(data, size);
    return fromCp1252(QByteArrayView(data, size));
}

QString wireText(const QByteArray &bytes)
{
    return wireText(bytes.constData(), bytes.size());
}

} // namespace cvn
