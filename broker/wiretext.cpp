#include "broker/wiretext.h"

#include "common/cp1252.h"

namespace cvn {

QByteArray wireBytes(const QString &text)
{
    return toCp1252(text);
}

QString wireText(const char *data, qsizetype size)
{
    return fromCp1252(QByteArrayView(data, size));
}

QString wireText(const QByteArray &bytes)
{
    return fromCp1252(bytes);
}

} // namespace cvn
