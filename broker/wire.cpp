/*
 * Encodes outgoing messages and decodes replies as bytes, without touching a socket. The three
 * message builders start with the same header, add length-prefixed texts through SPack and LPack,
 * and close with EOT. In the other direction ReplyReader gathers the received blocks in one
 * buffer, where m_used marks the bytes that count and m_dataStart the end of the two segments;
 * each room() has to be followed by commit(). The data it yields can then be cut into lines by
 * replyLines().
 */
#include "broker/wire.h"

#include "broker/params.h"
#include "broker/plainerror.h"
#include "broker/wiretext.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace cvn::wire {

QByteArray SPack(const QByteArray &bytes)
{
    // The length travels in a single byte, so 255 is the largest that fits.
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
    // Pads the count with leading zeros: "ABC" at width 3 becomes "003ABC", and an empty text
    // "000". Width 3 therefore allows 999 bytes at most.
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

// Writes subscript and value pairs, with "t" between pairs. At width 3, subscript "1" with value
// "AB" gives "0011002AB".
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

// Each parameter is a type digit, its content and a closing "f": the literal "AB" at width 3
// becomes "0002ABf". If a text proves too long part way, list values already replaced by SOH stay
// replaced in params.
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
            // Continues the parameter loop, not just the switch, so an undefined parameter leaves
            // no "f" behind and does not count as written.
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
    // A call without parameters is sent like one with a single empty parameter.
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
    // The three values use the layout of literal parameters in a call; the fixed "0" in the middle
    // comes out as "00010f" at width 3.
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

char *ReplyReader::room(qsizetype size)
{
    // With 100000 bytes used and 32767 asked for, need is 132767 but 150000 is reserved, so the
    // next block of that size may still need to grow the buffer while later growth gets rarer.
    const qsizetype need = m_used + size;
    // Grows by half at a time: a large reply is received in place, not copied block by block.
    if (m_buffer.capacity() < need)
        m_buffer.reserve(std::max(need, m_used + m_used / 2));
    // Until commit() trims it, the buffer ends in bytes that nobody has written yet. Calling
    // room() again without a commit offers the same place again.
    m_buffer.resize(need);
    return m_buffer.data() + m_used;
}

bool ReplyReader::commit(qsizetype n)
{
    // A negative count, or one beyond the space offered, is cut to what the buffer really holds.
    n = std::clamp<qsizetype>(n, 0, m_buffer.size() - m_used);
    m_used += n;
    m_buffer.resize(m_used);
    // An empty block changes nothing, so a look for more bytes that finds none leaves a complete
    // reply complete.
    if (n == 0)
        return m_complete;
    m_complete = false;
    if (m_dataStart < 0) {
        // Lengths are read as unsigned, or one above 127 would turn negative. Example: the bytes
        // 0, 0, "OK", EOT give appAt 1 and m_dataStart 2, so the data is "OK".
        const auto secLen = static_cast<unsigned char>(m_buffer.at(0));
        const qsizetype appAt = 1 + secLen;
        // The length byte of the second segment sits at appAt itself, so a size equal to appAt is
        // still too short.
        if (m_buffer.size() <= appAt)
            return false;
        const auto appLen = static_cast<unsigned char>(m_buffer.at(appAt));
        if (m_buffer.size() < appAt + 1 + appLen)
            return false;
        m_dataStart = appAt + 1 + appLen;
    }
    // The size test keeps a segment whose last byte happens to be 4 from passing as the end of the
    // reply.
    m_complete = m_buffer.size() > m_dataStart && m_buffer.back() == EOT;
    return m_complete;
}

bool ReplyReader::feed(const char *bytes, qsizetype size)
{
    // Returns before memcpy, so an empty block may come with a null pointer.
    if (size <= 0)
        return m_complete;
    std::memcpy(room(size), bytes, static_cast<std::size_t>(size));
    return commit(size);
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

QByteArrayView ReplyReader::data() const
{
    if (!m_complete)
        return {};
    // The view points into m_buffer and is stale after the next room(), commit() or takeData().
    return QByteArrayView(m_buffer.constData() + m_dataStart, m_buffer.size() - m_dataStart - 1);
}

QByteArray ReplyReader::takeData()
{
    // The segments go with the buffer, so security() and application() have to be read before this
    // call.
    if (!m_complete)
        return {};
    QByteArray out = std::move(m_buffer);
    // Both in place: removing from the front moves the array's start, chop() its end.
    out.remove(0, m_dataStart);
    out.chop(1);
    m_buffer = QByteArray();
    m_used = 0;
    m_dataStart = -1;
    m_complete = false;
    return out;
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
        // CR LF counts as one break, while two CRs in a row enclose an empty line: "A", CR LF,
        // "B", CR, CR gives "A", "B" and "".
        if (ch == u'\r' && i + 1 < n && p[i + 1].unicode() == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QString(p + start, n - start));
    return lines;
}

namespace {

// Whether any byte is one of the code page's own characters (0x80-0x9F). Eight bytes at a
// time: replies are mostly plain ASCII.
bool hasCodePageBytes(const char *p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        // Tests the top bit of eight bytes at once. Bytes 0xA0-0xFF set it too, so a hit still
        // needs the check byte by byte: 0x93 & 0xE0 is 0x80 and matches, 0xE9 & 0xE0 is 0xE0 and
        // does not.
        if (word & 0x8080808080808080u) {
            for (int k = 0; k < 8; ++k) {
                if ((static_cast<unsigned char>(p[i + k]) & 0xE0) == 0x80)
                    return true;
            }
        }
    }
    for (; i < n; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xE0) == 0x80)
            return true;
    }
    return false;
}

} // namespace

QStringList replyLines(QByteArrayView data)
{
    QStringList lines;
    const char *p = data.data();
    const qsizetype n = data.size();
    // An empty view may carry a null pointer, which memchr must not be given.
    if (n == 0)
        return lines;
    // One look for the code page's own characters over the whole reply: without them every
    // line is Latin-1, which Qt widens fastest.
    const bool high = hasCodePageBytes(p, n);
    const char *const end = p + n;
    qsizetype count = 0;
    for (const char *at = p; (at = static_cast<const char *>(
                                  std::memchr(at, '\n', static_cast<std::size_t>(end - at))));
         ++at)
        ++count;
    lines.reserve(count + 1);
    // Lines end at CR LF, CR or LF. The next LF is found with memchr over the rest, a CR
    // before it with memchr over the line only.
    const char *start = p;
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(n)));
    while (start < end) {
        // The LF found earlier serves until start has passed it, so lines ended by a bare CR do
        // not repeat the search. Null means that no LF is left.
        if (lf && lf < start)
            lf = static_cast<const char *>(
                std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
        const char *stop = lf ? lf : end;
        const auto *cr = static_cast<const char *>(
            std::memchr(start, '\r', static_cast<std::size_t>(stop - start)));
        const char *lineEnd = cr ? cr : stop;
        const qsizetype size = lineEnd - start;
        lines.append(high ? wireText(start, size) : QString::fromLatin1(start, size));
        // The last line had no break after it; stepping on would move start past the end.
        if (lineEnd == end)
            break;
        // For "A", CR, "B", CR LF, "C" the steps are 1 after "A" and 2 after "B".
        start = lineEnd + ((cr && cr + 1 == lf) ? 2 : 1);
    }
    return lines;
}

QString addressText(const sockaddr *address)
{
    if (!address)
        return {};
    if (address->sa_family == AF_INET) {
        sockaddr_in v4 {};
        // Copied out rather than read through a cast pointer, so alignment does not matter; the
        // caller's storage must be as large as its family's structure.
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
            // The bytes are in network order, high byte first: 0x20 and 0x01 make the group
            // "2001".
            text += QStringLiteral("%1")
                        .arg((b[std::size_t(2) * g] << 8) | b[std::size_t(2) * g + 1], 4, 16,
                             QLatin1Char('0'))
                        .toUpper();
        }
        // An IPv4 server reached through an IPv6 socket ends here, with its address in the last
        // four bytes. The text then has no colon, which is how NetworkConnect tells protocol 4
        // from 6.
        if (text.startsWith(QLatin1String("0000:0000:0000:0000:0000:FFFF")))
            return QStringLiteral("%1.%2.%3.%4").arg(b[12]).arg(b[13]).arg(b[14]).arg(b[15]);
        return text;
    }
    return {};
}

} // namespace cvn::wire
