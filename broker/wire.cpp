#include "broker/wire.h"

#include "broker/params.h"
#include "broker/plainerror.h"
#include "broker/wiretext.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace cvn::wire {

QByteArray SPack(const QByteArray &bytes)
{
    if (bytes.size() > 255) {
        throw PlainError(
            QStringLiteral("In generation of message to server, call to SPack with Length of "
                           "string of ")
            + QString::number(bytes.size())
            + QStringLiteral(" chars which exceeds max of 255 chars"));
    }
    QByteArray out;
    out.reserve(bytes.size() + 1);
    out.append(static_cast<char>(bytes.size()));
    out.append(bytes);
    return out;
}

QByteArray LPack(const QByteArray &bytes, int countWidth)
{
    const QByteArray digits = QByteArray::number(bytes.size());
    if (digits.size() > countWidth) {
        throw PlainError(
            QStringLiteral("In generation of message to server, call to LPack where Length of "
                           "string of ")
            + QString::number(digits.size())
            + QStringLiteral(" chars exceeds number of chars for output length (")
            + QString::number(countWidth) + u')');
    }
    QByteArray out(countWidth - digits.size(), '0');
    out.reserve(countWidth + bytes.size());
    out.append(digits);
    out.append(bytes);
    return out;
}

namespace {

QByteArray header(char kind, int countWidth)
{
    QByteArray out("[ZRQ]1");
    out.append(kind);
    out.append(QByteArray::number(countWidth));
    out.append('0');
    return out;
}

void appendList(QByteArray &out, TMult &mult, int countWidth)
{
    if (mult.Count() == 0) {
        out.append(LPack({}, countWidth));
        return;
    }
    for (int i = 0; i < mult.Count(); ++i) {
        if (i > 0)
            out.append('t');
        const QString sub = mult.Subscript(i);
        QString value = mult.Value(i);
        if (value.isEmpty()) {
            value = QString(QChar(u'\x01'));
            mult.SetMultArray(sub, value);
        }
        out.append(LPack(wireBytes(sub), countWidth));
        out.append(LPack(wireBytes(value), countWidth));
    }
}

} // namespace

QByteArray buildCallMessage(const QString &procedure, TParams &params, const QString &rpcVersion,
                            int countWidth)
{
    QByteArray out = header('1', countWidth);
    out.append('2');
    out.append(SPack(wireBytes(rpcVersion)));
    out.append(SPack(wireBytes(procedure)));
    out.append('5');
    bool any = false;
    for (int i = 0; i < params.Count(); ++i) {
        TParamRecord &p = params[i];
        switch (p.PType) {
        case TParamType::undefined:
            continue;
        case TParamType::literal:
        case TParamType::reference:
        case TParamType::stream:
            out.append(p.PType == TParamType::literal         ? '0'
                           : p.PType == TParamType::reference ? '1'
                                                              : '5');
            out.append(LPack(wireBytes(p.Value), countWidth));
            break;
        case TParamType::list:
        case TParamType::global:
            out.append(p.PType == TParamType::list ? '2' : '3');
            appendList(out, p.Mult, countWidth);
            break;
        case TParamType::empty:
            out.append('4');
            break;
        }
        out.append('f');
        any = true;
    }
    if (!any)
        out.append("4f");
    out.append(EOT);
    return out;
}

QByteArray buildConnectMessage(const QString &localAddress, const QString &clientName,
                               int countWidth)
{
    QByteArray out = header('0', countWidth);
    out.append('4');
    out.append(SPack("TCPConnect"));
    out.append('5');
    for (const QByteArray &value :
         {wireBytes(localAddress), QByteArray("0"), wireBytes(clientName)}) {
        out.append('0');
        out.append(LPack(value, countWidth));
        out.append('f');
    }
    out.append(EOT);
    return out;
}

QByteArray buildDisconnectMessage(int countWidth)
{
    QByteArray out = header('0', countWidth);
    out.append('4');
    out.append(SPack("#BYE#"));
    out.append(EOT);
    return out;
}

bool ReplyReader::feed(const char *bytes, qsizetype size)
{
    if (m_complete)
        return true;
    m_buffer.append(bytes, size);
    if (m_dataStart < 0) {
        if (m_buffer.isEmpty())
            return false;
        const auto secLen = static_cast<unsigned char>(m_buffer.at(0));
        const qsizetype appAt = 1 + secLen;
        if (m_buffer.size() <= appAt)
            return false;
        const auto appLen = static_cast<unsigned char>(m_buffer.at(appAt));
        if (m_buffer.size() < appAt + 1 + appLen)
            return false;
        m_dataStart = appAt + 1 + appLen;
        m_searched = m_dataStart;
    }
    const qsizetype rest = m_buffer.size() - m_searched;
    if (rest > 0) {
        const void *hit =
            std::memchr(m_buffer.constData() + m_searched, EOT, static_cast<std::size_t>(rest));
        if (hit) {
            m_eot = static_cast<const char *>(hit) - m_buffer.constData();
            m_complete = true;
        } else {
            m_searched = m_buffer.size();
        }
    }
    return m_complete;
}

QByteArray ReplyReader::security() const
{
    if (m_dataStart < 0)
        return {};
    return m_buffer.mid(1, static_cast<unsigned char>(m_buffer.at(0)));
}

QByteArray ReplyReader::application() const
{
    if (m_dataStart < 0)
        return {};
    const qsizetype appAt = 1 + static_cast<unsigned char>(m_buffer.at(0));
    return m_buffer.mid(appAt + 1, static_cast<unsigned char>(m_buffer.at(appAt)));
}

QByteArray ReplyReader::data() const
{
    if (!m_complete)
        return {};
    return m_buffer.mid(m_dataStart, m_eot - m_dataStart);
}

QByteArray ReplyReader::leftover() const
{
    return m_complete ? m_buffer.mid(m_eot + 1) : QByteArray();
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = p[i].unicode();
        if (ch != u'\r' && ch != u'\n')
            continue;
        lines.append(QString(p + start, i - start));
        if (ch == u'\r' && i + 1 < n && p[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QString(p + start, n - start));
    return lines;
}

QStringList replyLines(const QByteArray &data)
{
    QStringList lines;
    const char *p = data.constData();
    const qsizetype n = data.size();
    lines.reserve(data.count('\n') + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = p[i];
        if (ch != '\r' && ch != '\n')
            continue;
        lines.append(wireText(p + start, i - start));
        if (ch == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(wireText(p + start, n - start));
    return lines;
}

QString addressText(const sockaddr *address)
{
    if (!address)
        return {};
    if (address->sa_family == AF_INET) {
        sockaddr_in v4 {};
        std::memcpy(&v4, address, sizeof v4);
        const auto *b = reinterpret_cast<const unsigned char *>(&v4.sin_addr);
        return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6 {};
        std::memcpy(&v6, address, sizeof v6);
        const auto *b = reinterpret_cast<const unsigned char *>(&v6.sin6_addr);
        QString text;
        for (int g = 0; g < 8; ++g) {
            if (g > 0)
                text += u':';
            text += QStringLiteral("%1")
                        .arg((b[std::size_t(2) * g] << 8) | b[std::size_t(2) * g + 1], 4, 16,
                             QLatin1Char('0'))
                        .toUpper();
        }
        if (text.startsWith(QLatin1String("0000:0000:0000:0000:0000:FFFF")))
            return QStringLiteral("%1.%2.%3.%4").arg(b[12]).arg(b[13]).arg(b[14]).arg(b[15]);
        return text;
    }
    return {};
}

} // namespace cvn::wire
