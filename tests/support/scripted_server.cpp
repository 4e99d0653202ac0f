/*
 * Runs a loopback TCP server for tests, which decodes the client's requests and answers each from
 * a script the test sets up. One thread accepts connections and gives each its own worker, which
 * collects bytes, decodes whole requests, records them, picks a reply and sends it, with delays,
 * splits or a hang-up where the script asks. Scripts and records sit in one State that the test's
 * thread and the workers share under its mutex. A reply queued for one use goes before the
 * standing answer for the same procedure. Destruction stops and joins the threads before it closes
 * the listener.
 */
#include "scripted_server.h"

#include "testpaths.h"

#include <QFile>
#include <QMap>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Windows-1252 of its own, so that a fault in the client's converter shows.
const char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                            0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

QString fromCp(const QByteArray &b)
{
    QString s;
    for (char c : b) {
        // Where char is signed, a byte from 0x80 up would be negative and miss the table, hence
        // the unsigned cast. Byte 0x80 takes kHigh[0] and becomes U+20AC; 0xE9 keeps its value.
        const auto u = static_cast<unsigned char>(c);
        s.append(QChar(u >= 0x80 && u < 0xA0 ? kHigh[u - 0x80] : char16_t(u)));
    }
    return s;
}

// The reverse of fromCp: U+20AC is found at index 0 of kHigh and becomes byte 0x80. A character
// the code page lacks becomes '?', so each UTF-16 unit gives exactly one byte.
QByteArray toCp(const QString &s)
{
    QByteArray b;
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        char out = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out = static_cast<char>(u);
        } else {
            for (int i = 0; i < 32; ++i) {
                if (kHigh[i] == u)
                    out = static_cast<char>(0x80 + i);
            }
        }
        b.append(out);
    }
    return b;
}

// Incomplete and Malformed carry no data: they unwind the nested reads up to decodeOne, which
// turns them into 0 and -1.
struct Incomplete : std::exception
{ };
struct Malformed : std::exception
{ };

// Reads one request; throws Incomplete when more bytes are needed, Malformed otherwise.
class Cursor
{
public:
    explicit Cursor(const QByteArray &b)
        : m_b(b)
    { }
    char next()
    {
        if (m_at >= m_b.size())
            throw Incomplete();
        return m_b.at(m_at++);
    }
    // Looks without consuming, so that readParams can tell a terminator from more data and leave
    // it for the check that follows.
    char peek()
    {
        if (m_at >= m_b.size())
            throw Incomplete();
        return m_b.at(m_at);
    }
    // Takes all n bytes or none. n counts bytes of the code page, not characters of the decoded
    // text.
    QByteArray take(qsizetype n)
    {
        if (m_at + n > m_b.size())
            throw Incomplete();
        QByteArray out = m_b.mid(m_at, n);
        m_at += n;
        return out;
    }
    // Compares byte by byte, so a wrong start is refused before the rest arrives: against
    // "[ZRQ]1", the input "[ZR" is incomplete but "[ZX" is malformed.
    void expect(const char *text)
    {
        for (const char *p = text; *p; ++p) {
            if (next() != *p)
                throw Malformed();
        }
    }
    // One length byte, then the text. The length is read as unsigned, which allows up to 255
    // bytes.
    QString shortString() { return fromCp(take(static_cast<unsigned char>(next()))); }
    // A decimal length of width digits, then that many bytes: with width 3, "005hello" gives
    // "hello". A length that is no number or is negative is malformed, so take never gets a
    // negative count.
    QString longString(int width)
    {
        const QByteArray digits = take(width);
        bool ok = false;
        const int n = digits.toInt(&ok);
        if (!ok || n < 0)
            throw Malformed();
        return fromCp(take(n));
    }
    qsizetype at() const { return m_at; }

private:
    // A reference, not a copy: the buffer must stay alive and unchanged while the cursor reads it.
    const QByteArray &m_b;
    qsizetype m_at = 0;
};

// Reads parameters up to the EOT, which it leaves for decodeOne to consume. Each is a kind digit,
// its content and a closing 'f': with width 3, "0005hellof" is kind 0 with the value "hello".
void readParams(Cursor &c, int width, QList<ScriptedServer::Param> &params)
{
    for (;;) {
        const char kind = c.peek();
        if (kind == 4) // EOT
            return;
        c.next();
        ScriptedServer::Param p;
        p.kind = kind - '0';
        switch (kind) {
        case '0':
        case '1':
        case '5':
            p.value = c.longString(width);
            break;
        case '2':
        case '3':
            // Entries are pairs of subscript and value with 't' between them: with width 3,
            // "2001a001bt001c001df" gives a=b and c=d.
            for (;;) {
                const QString sub = c.longString(width);
                // An empty list is written as a single empty string: "2000f" at width 3 ends here
                // with no entries. An empty subscript that has a value is followed by a digit
                // instead of 'f', so it is still read as an entry.
                if (c.peek() == 'f' && sub.isEmpty() && p.entries.isEmpty())
                    break;
                p.entries.append({sub, c.longString(width)});
                if (c.peek() == 't') {
                    c.next();
                    continue;
                }
                break;
            }
            break;
        case '4':
            break;
        default:
            throw Malformed();
        }
        if (c.next() != 'f')
            throw Malformed();
        params.append(p);
    }
}

// Consumed length, 0 when incomplete, -1 when malformed.
qsizetype decodeOne(const QByteArray &raw, ScriptedServer::Request &out)
{
    // Each attempt parses from the start of raw, with no state kept between calls. When the result
    // is 0 or -1, out may be half filled and must not be used.
    try {
        Cursor c(raw);
        c.expect("[ZRQ]1");
        const char kind = c.next();
        // One digit sets how many digits each long string's length has in this request; zero is
        // refused, as no length could be read.
        const int width = c.next() - '0';
        if (width < 1 || width > 9)
            throw Malformed();
        c.expect("0");
        // The caller may pass a Request that has been used before; its old parameters must not mix
        // with the new ones.
        out.params.clear();
        if (kind == '1') {
            c.expect("2");
            out.kind = ScriptedServer::Request::Call;
            out.rpcVersion = c.shortString();
            out.procedure = c.shortString();
            c.expect("5");
            readParams(c, width, out.params);
            // "4f" alone stands for no parameters.
            if (out.params.size() == 1 && out.params.at(0).kind == 4)
                out.params.clear();
        } else if (kind == '0') {
            c.expect("4");
            out.procedure = c.shortString();
            // Connect and disconnect share the kind '0' and differ in the name alone. The
            // disconnect has no parameter section, so its EOT follows at once.
            if (out.procedure == QLatin1String("#BYE#")) {
                out.kind = ScriptedServer::Request::Disconnect;
            } else {
                out.kind = ScriptedServer::Request::Connect;
                c.expect("5");
                readParams(c, width, out.params);
            }
        } else {
            throw Malformed();
        }
        if (c.next() != 4)
            throw Malformed();
        // The buffer may already hold the start of the next request, so just the bytes consumed
        // here are kept.
        out.raw = raw.left(c.at());
        return c.at();
    } catch (const Incomplete &) {
        return 0;
    } catch (const Malformed &) {
        return -1;
    }
}

// send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE would end the test process.
bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent,
                                 static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

} // namespace

ScriptedServer::Reply ScriptedServer::Reply::ofLines(QStringList l)
{
    Reply r;
    r.lines = std::move(l);
    return r;
}

ScriptedServer::Reply ScriptedServer::Reply::error(const QString &text)
{
    Reply r;
    r.kind = Error;
    r.text = text;
    return r;
}

ScriptedServer::Reply ScriptedServer::Reply::incomplete()
{
    Reply r;
    r.kind = Incomplete;
    return r;
}

// For a reply of lines, text travels as the security segment; for an Error reply the same field
// holds the message.
ScriptedServer::Reply ScriptedServer::Reply::security(const QString &segment, QStringList l)
{
    Reply r = ofLines(std::move(l));
    r.text = segment;
    return r;
}

ScriptedServer::Reply ScriptedServer::Reply::close()
{
    Reply r;
    r.kind = Close;
    return r;
}

ScriptedServer::Reply ScriptedServer::Reply::raw(QByteArray bytes, bool closeAfter)
{
    Reply r;
    r.kind = Raw;
    r.bytes = std::move(bytes);
    r.closeAfter = closeAfter;
    return r;
}

ScriptedServer::Reply ScriptedServer::Reply::delayed(int ms, QStringList l)
{
    Reply r = ofLines(std::move(l));
    r.delayMs = ms;
    return r;
}

// Sends the first partBytes of the encoded reply, waits stallMs, then sends the rest. The count
// includes the two segment length bytes: 3 lets through both of them and one byte of data when the
// segments are empty.
ScriptedServer::Reply ScriptedServer::Reply::stalled(int partBytes, int stallMs, QStringList l)
{
    Reply r = ofLines(std::move(l));
    r.partBytes = partBytes;
    r.stallMs = stallMs;
    return r;
}

// The pieces go out byte for byte as given, with no framing added, and each pause comes before its
// own piece.
ScriptedServer::Reply ScriptedServer::Reply::inPieces(QList<QPair<int, QByteArray>> pieces,
                                                      bool closeAfter)
{
    Reply r;
    r.kind = Raw;
    r.pieces = std::move(pieces);
    r.closeAfter = closeAfter;
    return r;
}

// Cuts a well-formed reply at its line ends: {"a", "b"} with a gap of 50 sends "\0\0a\r\n" at once
// and "b" with the EOT 50 ms later.
ScriptedServer::Reply ScriptedServer::Reply::trickled(const QStringList &l, int gapMs)
{
    QList<QPair<int, QByteArray>> pieces;
    // The explicit size is needed: taken as a C string, the literal would end at its first zero
    // and leave the two empty segments out.
    QByteArray piece("\0\0", 2);
    for (qsizetype i = 0; i < l.size(); ++i) {
        piece += toCp(l.at(i));
        if (i + 1 < l.size())
            piece += "\r\n";
        else
            piece += char(4);
        pieces.append({i == 0 ? 0 : gapMs, piece});
        piece.clear();
    }
    // With no lines the loop adds no piece, so the whole empty reply is sent as one.
    if (l.isEmpty())
        pieces.append({0, QByteArray("\0\0\4", 3)});
    return inPieces(std::move(pieces));
}

struct ScriptedServer::State
{
    // Guards the scripts, the recorded requests, the connection count and the list of workers. The
    // listener and port need no lock, as they are set before the acceptor starts.
    std::mutex mutex;
    int listener = -1;
    quint16 port = 0;
    std::atomic<bool> stop {false};
    // A counter and not a flag: each worker compares it with the value it started with, so a drop
    // ends the running connections while later ones live on.
    std::atomic<int> dropGeneration {0};
    std::thread acceptor;
    std::vector<std::thread> workers;
    QMap<QString, Handler> standing;
    QMap<QString, std::deque<Reply>> once;
    Reply connectReply = Reply::ofLines({QStringLiteral("accept")});
    QList<Request> requests;
    int connections = 0;

    // Sleeps in steps of 5 ms so that a long scripted delay does not hold up the destructor; false
    // means the server is stopping.
    bool pause(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (stop)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    Reply replyFor(const Request &r)
    {
        if (r.kind == Request::Connect) {
            std::lock_guard lock(mutex);
            return connectReply;
        }
        if (r.kind == Request::Disconnect)
            return Reply::ofLines({QStringLiteral("#BYE#")});
        Handler handler;
        {
            std::lock_guard lock(mutex);
            auto it = once.find(r.procedure);
            // A queue stays in the map after its last reply is taken, so finding the key is not
            // enough.
            if (it != once.end() && !it->empty()) {
                Reply reply = it->front();
                it->pop_front();
                return reply;
            }
            handler = standing.value(r.procedure);
        }
        // Runs on the worker's thread with the mutex released, so a handler may call the server's
        // own methods; under the lock those would deadlock. Handlers of different connections can
        // run at the same time.
        if (handler)
            return handler(r);
        return Reply::error(QStringLiteral("Remote Procedure '") + r.procedure
                            + QStringLiteral("' doesn't exist on the server."));
    }

    // False when the connection is to be closed.
    bool send(int fd, const Reply &reply)
    {
        if (reply.delayMs > 0 && !pause(reply.delayMs))
            return false;
        for (const auto &[pauseMs, piece] : reply.pieces) {
            if (!pause(pauseMs) || !sendAll(fd, piece))
                return false;
        }
        // Pieces replace the encoded reply altogether; kind and bytes are ignored when there are
        // some.
        if (!reply.pieces.isEmpty())
            return !reply.closeAfter;
        QByteArray bytes;
        switch (reply.kind) {
        case Reply::Close:
            return false;
        case Reply::Raw:
            bytes = reply.bytes;
            break;
        case Reply::Error:
            // Byte 24 at the start of the data marks it as an error message; both segments stay
            // empty.
            bytes = encodeReply({}, {}, QByteArray(1, char(24)) + toCp(reply.text));
            break;
        case Reply::Incomplete:
            bytes = encodeReply({}, "U411", {});
            break;
        case Reply::Lines:
            bytes =
                encodeReply(toCp(reply.text), {}, toCp(reply.lines.join(QStringLiteral("\r\n"))));
            break;
        }
        // A negative partBytes means no split, and one that reaches the reply's length has no
        // effect. Zero sends nothing before the stall.
        if (reply.partBytes >= 0 && reply.partBytes < bytes.size()) {
            if (!sendAll(fd, bytes.left(reply.partBytes)) || !pause(reply.stallMs))
                return false;
            bytes = bytes.mid(reply.partBytes);
        }
        return sendAll(fd, bytes) && !reply.closeAfter;
    }

    // The body of one worker thread, which owns fd and closes it on leaving.
    void serve(int fd, int connection)
    {
        const int generation = dropGeneration;
        QByteArray buffer;
        char block[65536];
        while (!stop && generation == dropGeneration) {
            pollfd p {fd, POLLIN, 0};
            // The 20 ms limit lets an idle connection notice stop or a drop soon; a blocking recv
            // would hang the destructor's join.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(fd, block, sizeof block, 0);
            if (n <= 0)
                break;
            // TCP keeps no message borders: a request may come in several reads, or several in
            // one. The buffer outlives the read, and the inner loop answers every whole request in
            // it, in order.
            buffer.append(block, n);
            bool open = true;
            while (open) {
                Request request;
                const qsizetype used = decodeOne(buffer, request);
                if (used == 0)
                    break;
                if (used < 0) {
                    // Not a request: answer as a server would and give up the connection.
                    sendAll(fd, encodeReply({}, {}, QByteArray(1, char(24)) + "bad request"));
                    open = false;
                    break;
                }
                buffer.remove(0, used);
                request.connection = connection;
                {
                    // Recorded before the reply is sent, so a test that has its answer finds the
                    // request in requests().
                    std::lock_guard lock(mutex);
                    requests.append(request);
                }
                // A disconnect still gets its reply before the connection closes.
                open = send(fd, replyFor(request)) && request.kind != Request::Disconnect;
            }
            if (!open)
                break;
        }
        ::close(fd);
    }

    void acceptLoop()
    {
        while (!stop) {
            pollfd p {listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            int one = 1;
            // Without this the system may hold back small writes and join them, which would blur
            // the pieces and stalls of a script.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard lock(mutex);
            // Numbers start at 1 and follow the order of acceptance; each recorded request carries
            // its connection's number.
            const int connection = ++connections;
            workers.emplace_back([this, fd, connection] { serve(fd, connection); });
        }
    }
};

ScriptedServer::ScriptedServer(Family family)
    : m_state(std::make_shared<State>())
{
    State &s = *m_state;
    const bool v6 = family == Family::IPv6;
    s.listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (s.listener < 0)
        throw std::runtime_error("scripted server: no socket");
    int one = 1;
    setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zeroed, so the port is 0 and the system picks a free one; servers in parallel tests do not
    // collide.
    sockaddr_storage address {};
    socklen_t length = 0;
    if (v6) {
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(&address);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_loopback;
        length = sizeof *a6;
    } else {
        auto *a4 = reinterpret_cast<sockaddr_in *>(&address);
        a4->sin_family = AF_INET;
        a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *a4;
    }
    if (::bind(s.listener, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(s.listener, 16) != 0) {
        ::close(s.listener);
        throw std::runtime_error("scripted server: cannot listen");
    }
    // getsockname needs the buffer's full size on entry; the call then tells which port was
    // picked.
    length = sizeof address;
    getsockname(s.listener, reinterpret_cast<sockaddr *>(&address), &length);
    s.port = v6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port)
                : ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    // Started last, when listener and port are set. The plain pointer stays valid because the
    // destructor joins this thread before m_state goes.
    s.acceptor = std::thread([state = m_state.get()] { state->acceptLoop(); });
}

ScriptedServer::~ScriptedServer()
{
    State &s = *m_state;
    s.stop = true;
    // The acceptor must end first: after that no worker can be added, and the list swapped out
    // below is complete.
    s.acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(s.mutex);
        workers.swap(s.workers);
    }
    // Joined without the mutex, since a worker may still need it to record a request or fetch a
    // reply.
    for (std::thread &t : workers)
        t.join();
    ::close(s.listener);
}

quint16 ScriptedServer::port() const
{
    return m_state->port;
}

void ScriptedServer::answer(const QString &procedure, const QStringList &lines)
{
    answer(procedure, Reply::ofLines(lines));
}

void ScriptedServer::answer(const QString &procedure, const Reply &reply)
{
    answer(procedure, [reply](const Request &) { return reply; });
}

// The other overloads end here. Setting a standing answer also discards the one-time replies
// queued for that procedure, so answerOnce must come after answer.
void ScriptedServer::answer(const QString &procedure, Handler handler)
{
    std::lock_guard lock(m_state->mutex);
    m_state->standing.insert(procedure, std::move(handler));
    m_state->once.remove(procedure);
}

// Replies are used in the order queued: after two of them, the third call gets the standing
// answer, or the error for an unknown procedure if there is none.
void ScriptedServer::answerOnce(const QString &procedure, const Reply &reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->once[procedure].push_back(reply);
}

void ScriptedServer::answerConnect(const Reply &reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->connectReply = reply;
}

// The first and last characters choose two table rows by code minus 32, so a space means row 0 and
// '!' row 1. Each character between them is looked up in the last one's row and replaced by the
// one at the same place in the first one's row; a character not found there stays.
QString ScriptedServer::unscramble(const QString &scrambled)
{
    // Read once, at the first use; the language makes this safe when several workers arrive
    // together. Lines under 94 bytes are skipped and do not count in the row numbers.
    static const QStringList rows = [] {
        QFile file(QStringLiteral(CORVANE_CIPHER_TABLE));
        file.open(QIODevice::ReadOnly);
        QStringList r;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.size() >= 94)
                r.append(QString::fromLatin1(line.left(94)));
        }
        return r;
    }();
    if (scrambled.size() < 2)
        return {};
    const int a = scrambled.front().unicode() - 32;
    const int b = scrambled.back().unicode() - 32;
    if (a < 0 || b < 0 || a >= rows.size() || b >= rows.size())
        return {};
    QString text = scrambled.mid(1, scrambled.size() - 2);
    for (QChar &ch : text) {
        const qsizetype at = rows.at(b).indexOf(ch);
        if (at >= 0)
            ch = rows.at(a).at(at);
    }
    return text;
}

void ScriptedServer::useStandardSignon()
{
    useStandardSignon(DemoUser());
}

// Goes through answer, so it replaces earlier scripts for these procedures; a test's own
// variations belong after this call. The lambdas copy user because they run later, on worker
// threads.
void ScriptedServer::useStandardSignon(const DemoUser &user)
{
    answer(QStringLiteral("PBS SIGNON SETUP"),
           QStringList {QStringLiteral("TESSEL-DEMO"), QStringLiteral("ROU"), QStringLiteral("QXT"),
                        QStringLiteral("/dev/null:"), QStringLiteral("5"), QStringLiteral("0"),
                        QStringLiteral("DEMO.TESSEL.ORG"), QStringLiteral("0")});
    answer(QStringLiteral("PBS INTRO MSG"), QStringList {QStringLiteral("Tessel training server")});
    answer(QStringLiteral("PBS AV CODE"), [user](const Request &r) {
        const QString codes = unscramble(r.literal(0));
        if (codes == user.access + u';' + user.verify) {
            return Reply::ofLines({user.duz, QStringLiteral("0"), QStringLiteral("0"), QString(),
                                   QString(), QStringLiteral("0")});
        }
        // A refusal has "0" in the first line, where success has the user's duz, and its message
        // in the fourth.
        return Reply::ofLines({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("Not a valid ACCESS CODE/VERIFY CODE pair."),
                               QString(), QStringLiteral("0")});
    });
    answer(QStringLiteral("PBS GET USER INFO"),
           QStringList {user.duz, user.name, QStringLiteral("User Demo"),
                        QStringLiteral("500^DEMO^500"), QStringLiteral("CLINICIAN"),
                        QStringLiteral("MEDICINE"), QString(), QStringLiteral("300"), QString()});
    answer(QStringLiteral("PBS DIVISION GET"), QStringList {QStringLiteral("0")});
    answer(QStringLiteral("ZRQ GET BROKER INFO"), QStringList {QStringLiteral("180")});
    answer(QStringLiteral("ZRQ IM HERE"), QStringList {QStringLiteral("1")});
    answer(QStringLiteral("ZRQ CREATE CONTEXT"), [user](const Request &r) {
        const QString context = unscramble(r.literal(0));
        if (context.isEmpty() || user.allowedContexts.contains(context))
            return Reply::ofLines({QStringLiteral("1")});
        return Reply::error(QStringLiteral("Application context '") + context
                            + QStringLiteral("' does not exist on server."));
    });
}

// Returns a copy made under the lock, so the caller can go through it while workers add more.
QList<ScriptedServer::Request> ScriptedServer::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

// Connect and disconnect messages are left out; requests() has them.
QStringList ScriptedServer::procedures() const
{
    QStringList out;
    for (const Request &r : requests()) {
        if (r.kind == Request::Call)
            out.append(r.procedure);
    }
    return out;
}

QList<ScriptedServer::Request> ScriptedServer::requestsOf(const QString &procedure) const
{
    QList<Request> out;
    for (const Request &r : requests()) {
        if (r.kind == Request::Call && r.procedure == procedure)
            out.append(r);
    }
    return out;
}

// Counts every connection accepted so far, closed ones included; clearRequests does not reset it.
int ScriptedServer::connectionCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->connections;
}

void ScriptedServer::clearRequests()
{
    std::lock_guard lock(m_state->mutex);
    m_state->requests.clear();
}

// Returns at once. A worker notices at its next check, after it has answered the requests already
// in its buffer.
void ScriptedServer::dropConnections()
{
    ++m_state->dropGeneration;
}

bool ScriptedServer::decodeRequest(const QByteArray &raw, Request &out)
{
    // The whole input must be consumed: bytes left after the request give false.
    return decodeOne(raw, out) == raw.size();
}

// Each segment has a single length byte, so it can hold at most 255 bytes. An application segment
// "U411" alone gives 0, 4, the four characters and the closing EOT, 7 bytes in all.
QByteArray ScriptedServer::encodeReply(const QByteArray &security, const QByteArray &application,
                                       const QByteArray &data)
{
    QByteArray out;
    out.append(static_cast<char>(security.size()));
    out.append(security);
    out.append(static_cast<char>(application.size()));
    out.append(application);
    out.append(data);
    out.append(char(4));
    return out;
}
