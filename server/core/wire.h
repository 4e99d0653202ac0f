// The request and reply framing of the broker protocol, seen from the listener's side.
// Decoding is a pure function over a byte buffer so that it can be tested and fuzzed on
// its own; the connection code only feeds it the bytes received so far.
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
