/*
 * Decodes a connection's requests piece by piece and builds the framed replies.
 * RequestDecoder::advance() runs a fresh Reader over the undecoded bytes for each unit, and
 * m_phase says which unit comes next. A Reader's position is tentative: only a unit read to its
 * end moves m_pos and m_requestStart. After feed(), advance() must report Complete before
 * takeRequest() hands the request over and lets the next one start; the Bad phase is final. The
 * encode functions keep no state and append the closing EOT themselves.
 */
#include "server/core/wire.h"

#include "server/core/cp1252.h"
#include "server/signon/secrets.h"

#include <algorithm>

namespace cvn::srv {

namespace {

enum class Step { Ok, More, Bad };

// A cursor over bytes it does not own, usable only while the decoder's buffer stays unchanged. Any
// method may stop halfway with More, because the decoder then drops the Reader and its position.
class Reader
{
public:
    // base: bytes of the request before data, so that errors name the request's own byte.
    Reader(const char *data, qsizetype size, qsizetype base)
        : m_data(data)
        , m_size(size)
        , m_base(base)
    { }

    qsizetype pos() const { return m_pos; }
    QString error() const { return m_error; }

    Step fail(const QString &why)
    {
        m_error = why + u" at byte " + QString::number(m_base + m_pos);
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

    // A wrong byte is put back before failing, so the reported offset is that of the byte itself:
    // "[ZRX" fails at byte 3 of the request, counted from 0.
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
        // Comparing count with what is left avoids a sum that could overflow, and out stays
        // untouched until the whole string is there.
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
        // The cast keeps lengths from 128 up positive where char is signed: 0xC8 means 200, not
        // -56. A negative count would pass the size test in bytes().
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
            // The digits "012" give 0, 1, 12. readHeader admits widths of 1 to 9 only, so len
            // stays at or below 999999999 and cannot overflow.
            len = len * 10 + (c - '0');
        }
        return bytes(len, out);
    }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_base;
    qsizetype m_pos = 0;
    QString m_error;
};

// Leaves the enclosing function or lambda on More or Bad. This is why advance() reads parameters
// and list parts inside lambdas: the return only yields the step, and the bookkeeping after the
// switch still runs.
#define CVN_STEP(expr)             \
    do {                           \
        const Step step_ = (expr); \
        if (step_ != Step::Ok)     \
            return step_;          \
    } while (false)

// The message header up to its parameter section ("5"), or a whole disconnect message.
Step readHeader(Reader &in, Request &request, int &width)
{
    // "[ZRQ]11302" reads as the literal, kind 1 (a call), width 3 and the fixed "0" and "2"; two
    // short strings and "5" follow. A command such as "[ZRQ]10304" has "4" in the last place and
    // one short string after it.
    CVN_STEP(in.literal("[ZRQ]1"));
    char kind = 0;
    CVN_STEP(in.byte(kind));
    if (kind != '0' && kind != '1')
        return in.fail(QStringLiteral("unknown message kind"));
    char widthDigit = 0;
    CVN_STEP(in.byte(widthDigit));
    if (widthDigit < '1' || widthDigit > '9')
        return in.fail(QStringLiteral("bad count width"));
    width = widthDigit - '0';
    CVN_STEP(in.expect('0', "bad message header"));
    if (kind == '1') {
        request.kind = Request::Kind::Call;
        CVN_STEP(in.expect('2', "bad call header"));
        CVN_STEP(in.shortString(request.rpcVersion));
        CVN_STEP(in.shortString(request.name));
    } else {
        CVN_STEP(in.expect('4', "bad command header"));
        CVN_STEP(in.shortString(request.name));
        // A disconnect has no parameter section: EOT follows the name directly, so advance() takes
        // the header alone as the complete request.
        if (request.name == u"#BYE#") {
            request.kind = Request::Kind::Disconnect;
            return in.expect(kEot, "disconnect not ended by EOT");
        }
        if (request.name != u"TCPConnect")
            return in.fail(u"unknown command \"" + request.name + u'"');
        request.kind = Request::Kind::Connect;
    }
    return in.expect('5', "parameter section missing");
}

} // namespace

// What a decoded parameter and list entry take beyond their characters (two bytes each):
// the text headers, the list slot and the allocator's own share, roughly.
constexpr qsizetype kParamCost = 96;
constexpr qsizetype kEntryCost = 112;

// Each step below reads one unit (the header, one parameter, one list entry) from the
// first byte not yet decoded and changes the decoder only when the whole unit is there;
// an incomplete unit is read again when more bytes come. A unit is short except for its
// one string, whose bytes are only counted until they have all arrived, so the retries
// cost next to nothing.
DecodeResult::Status RequestDecoder::advance()
{
    for (;;) {
        if (m_phase == Phase::Bad)
            return DecodeResult::Status::Malformed;
        if (m_phase == Phase::Done)
            return DecodeResult::Status::Complete;
        // Starting at m_pos makes a unit that was cut short begin again at its first byte.
        // m_requestStart keeps error offsets relative to the request, even after feed() has
        // dropped its earlier bytes.
        Reader in(m_buffer.constData() + m_pos, m_buffer.size() - m_pos, m_requestStart);
        bool complete = false;
        Step step = Step::Ok;
        switch (m_phase) {
        case Phase::Header: {
            Request request;
            int width = 0;
            step = readHeader(in, request, width);
            if (step == Step::Ok) {
                m_request = std::move(request);
                m_width = width;
                complete = m_request.kind == Request::Kind::Disconnect;
                m_phase = Phase::Param;
            }
            break;
        }
        case Phase::Param:
            step = [&] {
                char type = 0;
                CVN_STEP(in.byte(type));
                if (type == kEot) {
                    complete = true;
                    return Step::Ok;
                }
                Param param;
                QString subscript;
                switch (type) {
                case '0':
                case '1':
                case '5':
                    param.kind = static_cast<ParamKind>(type - '0');
                    CVN_STEP(in.longString(m_width, param.value));
                    CVN_STEP(in.expect('f', "parameter not ended by \"f\""));
                    break;
                case '2':
                case '3': {
                    param.kind = static_cast<ParamKind>(type - '0');
                    CVN_STEP(in.longString(m_width, subscript));
                    char next = 0;
                    CVN_STEP(in.peek(next));
                    // An empty subscript followed by "f" is a list without entries: "2000f" at
                    // width 3. Otherwise the byte belongs to the first value's length, so it is
                    // only peeked at and left for the ListValue phase.
                    if (next == 'f' && subscript.isEmpty()) {
                        in.byte(next);
                        break;
                    }
                    // The list waits in members because its entries are units of their own; it
                    // joins the request only when the ListValue phase meets the closing "f".
                    m_param = std::move(param);
                    m_subscript = std::move(subscript);
                    m_phase = Phase::ListValue;
                    return Step::Ok;
                }
                case '4':
                    param.kind = ParamKind::Empty;
                    CVN_STEP(in.expect('f', "empty parameter not ended by \"f\""));
                    break;
                default:
                    return in.fail(QStringLiteral("unknown parameter type"));
                }
                if (m_request.params.size() >= kMaxRequestParams)
                    return in.fail(QStringLiteral("too many parameters"));
                m_decodedBytes += kParamCost + 2 * param.value.size();
                m_request.params.append(std::move(param));
                return Step::Ok;
            }();
            break;
        case Phase::ListValue:
            step = [&] {
                QString value;
                // m_subscript must stay in place until the value and the byte after it have both
                // arrived, since a retry reads only those again.
                CVN_STEP(in.longString(m_width, value));
                char next = 0;
                CVN_STEP(in.byte(next));
                // At width 3, "20011002ABf" is a list with the single entry "1" -> "AB"; a "t" in
                // place of the "f" would announce another subscript.
                if (next != 'f' && next != 't')
                    return in.fail(QStringLiteral("list entry not followed by \"t\" or \"f\""));
                // m_entries runs across all lists of the request until takeRequest() resets it, so
                // spreading entries over many lists does not raise the limit.
                if (m_entries >= kMaxRequestEntries)
                    return in.fail(QStringLiteral("too many list entries"));
                // A lone SOH stands for an empty value; within a longer value it is kept.
                if (value == QLatin1Char(kSoh))
                    value.clear();
                m_decodedBytes += kEntryCost + 2 * (m_subscript.size() + value.size());
                m_param.entries.append({std::move(m_subscript), std::move(value)});
                m_subscript = QString();
                ++m_entries;
                if (next == 't') {
                    m_phase = Phase::ListSubscript;
                    return Step::Ok;
                }
                if (m_request.params.size() >= kMaxRequestParams)
                    return in.fail(QStringLiteral("too many parameters"));
                m_decodedBytes += kParamCost;
                m_request.params.append(std::move(m_param));
                m_param = Param();
                m_phase = Phase::Param;
                return Step::Ok;
            }();
            break;
        case Phase::ListSubscript:
            step = [&] {
                QString subscript;
                CVN_STEP(in.longString(m_width, subscript));
                m_subscript = std::move(subscript);
                m_phase = Phase::ListValue;
                return Step::Ok;
            }();
            break;
        case Phase::Done:
        case Phase::Bad:
            break;
        }
        m_examined += in.pos();
        if (step == Step::More)
            return DecodeResult::Status::Incomplete;
        if (step == Step::Bad) {
            m_error = in.error();
            m_phase = Phase::Bad;
            m_request = Request();
            m_param = Param();
            m_decodedBytes = 0;
            return DecodeResult::Status::Malformed;
        }
        m_pos += in.pos();
        m_requestStart += in.pos();
        if (complete) {
            m_completedBytes = m_requestStart;
            // The next request begins at m_pos, so its offsets count from 0 again; the finished
            // size has to be saved first. Done then holds back further decoding until
            // takeRequest().
            m_requestStart = 0;
            m_phase = Phase::Done;
            return DecodeResult::Status::Complete;
        }
    }
}

#undef CVN_STEP

void RequestDecoder::feed(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    // What was decoded is dropped from the front once it is a good part of the buffer,
    // so that the copying stays in proportion to the bytes received.
    if (m_pos > 0 && (m_pos >= 64 * 1024 || m_pos * 2 >= m_buffer.size())) {
        // Requests carry codes: what was decoded is overwritten before it is let go.
        wipeFront(m_buffer, m_pos);
        // With 60 of 100 bytes decoded, the 40 left move to the front; with 40 decoded, nothing
        // moves. m_requestStart is not adjusted, because it counts bytes of the request, not of
        // the buffer.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(data, size);
}

void RequestDecoder::feed(const QByteArray &bytes)
{
    // This also applies in the middle of a request, as long as all bytes received so far are
    // decoded.
    if (m_pos >= m_buffer.size() && !bytes.isEmpty()) {
        wipeShared(m_buffer);
        m_buffer = bytes; // nothing left over: take the bytes without copying them
        m_pos = 0;
        return;
    }
    feed(bytes.constData(), bytes.size());
}

Request RequestDecoder::takeRequest()
{
    // Call this only after Complete: in an earlier phase it would carry off the parts decoded so
    // far while the phase stayed. Undecoded bytes remain in the buffer for the next advance().
    Request out = std::move(m_request);
    m_request = Request();
    m_entries = 0;
    m_decodedBytes = 0;
    if (m_phase == Phase::Done)
        m_phase = Phase::Header;
    return out;
}

qsizetype RequestDecoder::requestBytes() const
{
    return m_requestStart + bufferedBytes();
}

void RequestDecoder::squeeze()
{
    // A copy of just the bytes left, so that the large block is freed (overwritten first:
    // it held the requests decoded so far).
    QByteArray rest(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
    wipeShared(m_buffer);
    m_buffer = std::move(rest);
    // m_requestStart keeps its value, so squeezing in the middle of a request loses no count.
    m_pos = 0;
}

DecodeResult decodeRequest(const char *data, qsizetype size)
{
    DecodeResult result;
    RequestDecoder decoder;
    decoder.feed(data, size);
    result.status = decoder.advance();
    if (result.status == DecodeResult::Status::Complete) {
        result.request = decoder.takeRequest();
        result.consumed = decoder.completedBytes();
    } else if (result.status == DecodeResult::Status::Malformed) {
        result.error = decoder.error();
    }
    return result;
}

QByteArray encodeReply(const QByteArray &data, const QByteArray &security,
                       const QByteArray &application)
{
    // Each length goes into a single byte, hence the cut at 255. The data is not searched for EOT,
    // so the caller must replace it beforehand, as encodeError does.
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
    // Built in place, line by line: a large result is not joined into one text, converted
    // and copied again into the reply, which took three or four times its size at once.
    qsizetype size = lines.isEmpty() ? 0 : 2 * (lines.size() - 1);
    for (const QString &line : lines)
        size += line.size();
    QByteArray out;
    // The lines "A" and "BC" need 3 bytes plus 2 for the line break; the two zero segment lengths
    // and the EOT make 8. An empty list gives just those last three bytes.
    out.reserve(size + 3);
    out.append('\0').append('\0');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append("\r\n", 2);
        out.append(toWire(lines.at(i)));
    }
    // This must run before the closing EOT is appended, or the terminator itself would become a
    // blank.
    std::replace(out.begin() + 2, out.end(), kEot, ' ');
    out.append(kEot);
    return out;
}

QByteArray encodeError(const QString &text)
{
    QByteArray data = toWire(text);
    std::replace(data.begin(), data.end(), kEot, ' ');
    return encodeReply(kCan + data);
}

} // namespace cvn::srv
