// The request and reply framing of the broker protocol, seen from the listener's side.
// RequestDecoder takes the bytes of a connection as they arrive and decodes them as far as
// they go, keeping what it has decoded, so that a large request costs time in proportion
// to its size however it is cut into segments. decodeRequest is the same over one buffer,
// for tests and fuzzing.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace cvn::srv {

inline constexpr char kEot = '\x04';
inline constexpr char kSoh = '\x01';
inline constexpr char kCan = '\x18';

// A request larger than this is refused before it is read to its end.
inline constexpr qsizetype kMaxRequestBytes = qsizetype {16} * 1024 * 1024;
// Parameters and list entries of one request: each costs far more memory decoded than
// on the wire, so their number is bounded as well as the bytes.
inline constexpr qsizetype kMaxRequestParams = 100000;
inline constexpr qsizetype kMaxRequestEntries = 200000;

enum class ParamKind { Literal = 0, Reference = 1, List = 2, Global = 3, Empty = 4, Stream = 5 };

struct Param
{
    ParamKind kind = ParamKind::Empty;
    QString value; // literal, reference, stream
    QList<QPair<QString, QString>> entries; // list, global: subscript -> value, in order
};

struct Request
{
    enum class Kind { Connect, Call, Disconnect };
    Kind kind = Kind::Call;
    QString rpcVersion;
    QString name;
    QList<Param> params;
};

struct DecodeResult
{
    enum class Status {
        Complete, // one whole request; `consumed` bytes belong to it
        Incomplete, // the bytes so far are a valid beginning; wait for more
        Malformed, // the bytes can never become a request; `error` says why
    };
    Status status = Status::Incomplete;
    qsizetype consumed = 0;
    Request request;
    QString error;
};

// Decodes the requests of one connection from its bytes in the order they arrive.
class RequestDecoder
{
public:
    // Appends received bytes; nothing is decoded until advance().
    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes);

    // Decodes as far as the bytes allow. Complete: takeRequest() gives the request and the
    // bytes after it stay for the next one. Malformed: error() says why; the decoder stays
    // malformed. Incomplete: feed more.
    DecodeResult::Status advance();
    Request takeRequest();
    const QString &error() const { return m_error; }

    // Bytes of the request being decoded, from its first byte, that have arrived so far
    // (0 between requests when nothing is buffered), and the size of the last one completed.
    qsizetype requestBytes() const;
    qsizetype completedBytes() const { return m_completedBytes; }
    // Received bytes not decoded yet.
    qsizetype bufferedBytes() const { return m_buffer.size() - m_pos; }
    // About the memory the request being decoded holds: its decoded parts and the bytes
    // not decoded yet. A request of many short list entries takes far more memory decoded
    // than on the wire, so memory bounds count this, not the wire bytes.
    qsizetype memoryBytes() const { return m_decodedBytes + bufferedBytes(); }
    // Bytes looked at since the start, retries included: stays near the bytes received.
    qint64 bytesExamined() const { return m_examined; }

    // Gives back the buffer's spare room after a large request.
    void squeeze();

private:
    enum class Phase { Header, Param, ListValue, ListSubscript, Done, Bad };

    Phase m_phase = Phase::Header;
    QByteArray m_buffer;
    qsizetype m_pos = 0; // first byte of m_buffer not decoded yet
    qsizetype m_requestStart = 0; // bytes of the current request decoded before m_pos
    int m_width = 0;
    Request m_request;
    Param m_param; // the list being read
    QString m_subscript;
    qsizetype m_entries = 0;
    qsizetype m_decodedBytes = 0;
    qsizetype m_completedBytes = 0;
    qint64 m_examined = 0;
    QString m_error;
};

// Decodes the first request in data[0, size). Never reads outside the buffer.
DecodeResult decodeRequest(const char *data, qsizetype size);
inline DecodeResult decodeRequest(const QByteArray &bytes)
{
    return decodeRequest(bytes.constData(), bytes.size());
}

// A whole reply: security segment, application segment, data, EOT. Segments longer
// than 255 bytes are cut (they are short strings on the wire).
QByteArray encodeReply(const QByteArray &data, const QByteArray &security = {},
                       const QByteArray &application = {});

// Result lines joined by CR LF without a final line break, so that a one-line result
// reads as exactly that text to a caller that takes the reply whole. An EOT inside the
// text would end the reply early and is replaced by a blank.
QByteArray encodeResult(const QStringList &lines);

// A failure of a procedure: CAN followed by the text.
QByteArray encodeError(const QString &text);

} // namespace cvn::srv
