#include "server/core/wire.h"

#include "server/core/cp1252.h"

#include <algorithm>

namespace cvn::srv {

namespace {

enum class Step { Ok, More, Bad };

class Reader
{
public:
    Reader(const char *data, qsizetype size)
        : m_data(data)
        , m_size(size)
    { }

    qsizetype pos() const { return m_pos; }
    QString error() const { return m_error; }

    Step fail(const QString &why)
    {
        m_error = why + u" at byte " + QString::number(m_pos);
        return Step::Bad;
    }

    Step byte(char &out)
    {
        if (m_pos >= m_size)
            return Step::More;
        out = m_data[m_pos++];
        return Step::Ok;
    }

    Step peek(char &out) const
    {
        if (m_pos >= m_size)
            return Step::More;
        out = m_data[m_pos];
        return Step::Ok;
    }

    Step expect(char wanted, const char *what)
    {
        char c = 0;
        const Step s = byte(c);
        if (s != Step::Ok)
            return s;
        if (c != wanted) {
            --m_pos;
            return fail(QString::fromLatin1(what));
        }
        return Step::Ok;
    }

    Step literal(const char *text)
    {
        for (const char *p = text; *p; ++p) {
            const Step s = expect(*p, "bad message header");
            if (s != Step::Ok)
                return s;
        }
        return Step::Ok;
    }

    Step bytes(qsizetype count, QString &out)
    {
        if (m_size - m_pos < count)
            return Step::More;
        out = fromWire(m_data + m_pos, count);
        m_pos += count;
        return Step::Ok;
    }

    Step shortString(QString &out)
    {
        char len = 0;
        const Step s = byte(len);
        if (s != Step::Ok)
            return s;
        return bytes(static_cast<unsigned char>(len), out);
    }

    Step longString(int width, QString &out)
    {
        qsizetype len = 0;
        for (int i = 0; i < width; ++i) {
            char c = 0;
            const Step s = byte(c);
            if (s != Step::Ok)
                return s;
            if (c < '0' || c > '9') {
                --m_pos;
                return fail(QStringLiteral("bad length digit"));
            }
            len = len * 10 + (c - '0');
        }
        return bytes(len, out);
    }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    QString m_error;
};

#define CVN_STEP(expr)             \
    do {                           \
        const Step step_ = (expr); \
        if (step_ != Step::Ok)     \
            return step_;          \
    } while (false)

Step readList(Reader &in, int width, Param &param)
{
    QString subscript;
    CVN_STEP(in.longString(width, subscript));
    char next = 0;
    CVN_STEP(in.peek(next));
    if (next == 'f' && subscript.isEmpty()) {
        in.byte(next);
        return Step::Ok;
    }
    for (;;) {
        QString value;
        CVN_STEP(in.longString(width, value));
        if (value == QLatin1Char(kSoh))
            value.clear();
        param.entries.append({subscript, value});
        CVN_STEP(in.byte(next));
        if (next == 'f')
            return Step::Ok;
        if (next != 't')
            return in.fail(QStringLiteral("list entry not followed by \"t\" or \"f\""));
        CVN_STEP(in.longString(width, subscript));
    }
}

Step readParams(Reader &in, int width, QList<Param> &params)
{
    for (;;) {
        char type = 0;
        CVN_STEP(in.byte(type));
        if (type == kEot)
            return Step::Ok;
        Param param;
        switch (type) {
        case '0':
        case '1':
        case '5':
            param.kind = static_cast<ParamKind>(type - '0');
            CVN_STEP(in.longString(width, param.value));
            CVN_STEP(in.expect('f', "parameter not ended by \"f\""));
            break;
        case '2':
        case '3':
            param.kind = static_cast<ParamKind>(type - '0');
            CVN_STEP(readList(in, width, param));
            break;
        case '4':
            param.kind = ParamKind::Empty;
            CVN_STEP(in.expect('f', "empty parameter not ended by \"f\""));
            break;
        default:
            return in.fail(QStringLiteral("unknown parameter type"));
        }
        if (params.size() >= 100000)
            return in.fail(QStringLiteral("too many parameters"));
        params.append(std::move(param));
    }
}

Step readRequest(Reader &in, Request &request)
{
    CVN_STEP(in.literal("[ZRQ]1"));
    char kind = 0;
    CVN_STEP(in.byte(kind));
    if (kind != '0' && kind != '1')
        return in.fail(QStringLiteral("unknown message kind"));
    char widthDigit = 0;
    CVN_STEP(in.byte(widthDigit));
    if (widthDigit < '1' || widthDigit > '9')
        return in.fail(QStringLiteral("bad count width"));
    const int width = widthDigit - '0';
    CVN_STEP(in.expect('0', "bad message header"));
    if (kind == '1') {
        request.kind = Request::Kind::Call;
        CVN_STEP(in.expect('2', "bad call header"));
        CVN_STEP(in.shortString(request.rpcVersion));
        CVN_STEP(in.shortString(request.name));
    } else {
        CVN_STEP(in.expect('4', "bad command header"));
        CVN_STEP(in.shortString(request.name));
        if (request.name == u"#BYE#") {
            request.kind = Request::Kind::Disconnect;
            return in.expect(kEot, "disconnect not ended by EOT");
        }
        if (request.name != u"TCPConnect")
            return in.fail(u"unknown command \"" + request.name + u'"');
        request.kind = Request::Kind::Connect;
    }
    CVN_STEP(in.expect('5', "parameter section missing"));
    return readParams(in, width, request.params);
}

#undef CVN_STEP

} // namespace

DecodeResult decodeRequest(const char *data, qsizetype size)
{
    DecodeResult result;
    Reader in(data, size);
    switch (readRequest(in, result.request)) {
    case Step::Ok:
        result.status = DecodeResult::Status::Complete;
        result.consumed = in.pos();
        break;
    case Step::More:
        result.status = DecodeResult::Status::Incomplete;
        result.request = Request();
        break;
    case Step::Bad:
        result.status = DecodeResult::Status::Malformed;
        result.error = in.error();
        result.request = Request();
        break;
    }
    return result;
}

QByteArray encodeReply(const QByteArray &data, const QByteArray &security,
                       const QByteArray &application)
{
    const QByteArray sec = security.left(255);
    const QByteArray app = application.left(255);
    QByteArray out;
    out.reserve(sec.size() + app.size() + data.size() + 3);
    out.append(static_cast<char>(sec.size())).append(sec);
    out.append(static_cast<char>(app.size())).append(app);
    out.append(data).append(kEot);
    return out;
}

QByteArray encodeResult(const QStringList &lines)
{
    QByteArray data = toWire(lines.join(QStringLiteral("\r\n")));
    std::replace(data.begin(), data.end(), kEot, ' ');
    return encodeReply(data);
}

QByteArray encodeError(const QString &text)
{
    QByteArray data = toWire(text);
    std::replace(data.begin(), data.end(), kEot, ' ');
    return encodeReply(kCan + data);
}

} // namespace cvn::srv
