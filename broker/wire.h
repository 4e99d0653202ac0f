// The broker's messages on the wire: building the connect, call and disconnect messages and
// reading the one reply layout. Pure functions over bytes, so that they can be tested and
// fuzzed without a socket.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

struct sockaddr;
class TParams;

namespace cvn::wire {

constexpr char EOT = 4;
constexpr char SOH = 1;
constexpr char CAN = 24;
// Digits of every long-string length prefix.
constexpr int kCountWidth = 3;
// The largest reply the client holds; a longer one is refused rather than exhausting memory.
constexpr qsizetype kMaxReplyBytes = qsizetype(128) * 1024 * 1024;

// Short string: one length byte, then the bytes. Over 255 bytes raises cvn::PlainError.
QByteArray SPack(const QByteArray &bytes);
// Long string: the length in countWidth decimal digits, then the bytes. A length needing more
// digits raises cvn::PlainError.
QByteArray LPack(const QByteArray &bytes, int countWidth = kCountWidth);

// The message of a remote procedure call. Empty list values are written (and stored back
// into params) as SOH. Raises cvn::PlainError before anything is sent when a text is too long.
QByteArray buildCallMessage(const QString &procedure, TParams &params, const QString &rpcVersion,
                            int countWidth = kCountWidth);
QByteArray buildConnectMessage(const QString &localAddress, const QString &clientName,
                               int countWidth = kCountWidth);
QByteArray buildDisconnectMessage(int countWidth = kCountWidth);

// Reads one reply from the blocks received: the security segment and the application segment
// (short strings), then the data. The reply ends with the block that ends with EOT; an EOT
// inside a block is data. Blocks are received straight into the reader (room(), then
// commit()), and the data is handed out without a copy (takeData()).
class ReplyReader
{
public:
    // Space for up to size more bytes at the end of the reply; valid until the next call.
    char *room(qsizetype size);
    // Takes the n bytes just written at room() as one received block; true once the reply is
    // complete. A block after a complete reply continues it: the EOT that seemed final was
    // data.
    bool commit(qsizetype n);
    // Copies a block in and commits it.
    bool feed(const char *bytes, qsizetype size);
    bool complete() const { return m_complete; }
    // Bytes taken in so far (the whole reply, segments and data).
    qsizetype received() const { return m_used; }
    // Whether the last block taken in ended with EOT: the server finished what it sent.
    bool endsWithEot() const { return m_used > 0 && m_buffer.at(m_used - 1) == EOT; }
    // After completion:
    QByteArray security() const;
    QByteArray application() const;
    // The data (without the final EOT), in the reader's buffer.
    QByteArrayView data() const;
    // The data as an array of its own, without copying it; the reader is then empty.
    QByteArray takeData();

private:
    QByteArray m_buffer;
    qsizetype m_used = 0; // bytes committed; the buffer may hold room beyond them
    qsizetype m_dataStart = -1; // known once both segments are in
    bool m_complete = false;
};

// The lines of a reply's text: CR LF, CR or LF end a line; a final line break makes no
// empty last line.
QStringList splitLines(const QString &text);
// The same lines straight from the reply's Windows-1252 bytes.
QStringList replyLines(QByteArrayView data);

// A socket address as the connect message writes it: IPv4 in dotted decimal; IPv6 as eight
// groups of four upper-case hexadecimal digits, an IPv4-mapped one as dotted decimal.
QString addressText(const sockaddr *address);

} // namespace cvn::wire
