// The transport against the scripted loopback server: the bytes it sends, the replies it
// reads, and how it fails.
#include "broker/params.h"
#include "broker/wsock.h"
#include "scripted_server.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Reply = ScriptedServer::Reply;
using namespace std::chrono_literals;

// Each test starts with an open connection to its own server. The transport is declared after the
// server and so is destroyed before it.
class TransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server picks its port itself, so the tests ask for it and never assume a fixed
        // number.
        socket = transport.NetworkConnect(false, QStringLiteral("127.0.0.1"), 30, server.port());
        ASSERT_NE(socket, kNoSocket);
    }
    // Also runs after tests that have already disconnected, so a repeated NetworkDisconnect() has
    // to be tolerated.
    void TearDown() override { transport.NetworkDisconnect(socket); }

    QString call(const QString &procedure, TParams &params)
    {
        // The two segments that a reply carries ahead of its data are dropped here; a test that
        // needs them calls tCall() directly.
        QString security;
        QString application;
        return transport.tCall(socket, procedure, 30, params, QStringLiteral("0"), security,
                               application);
    }
    QString call(const QString &procedure)
    {
        TParams none;
        return call(procedure, none);
    }
    // Returns the broker error that the call must raise, so a test can check its code, action and
    // mnemonic. If none comes, the test is marked failed and the code -1 makes the caller's own
    // comparisons fail as well.
    EBrokerError failure(const QString &procedure)
    {
        try {
            call(procedure);
        } catch (const EBrokerError &e) {
            return e;
        }
        ADD_FAILURE() << "no broker error from " << qPrintable(procedure);
        return EBrokerError({}, -1, {}, {});
    }

    ScriptedServer server;
    TZRQWinsock transport;
    int socket = kNoSocket;
};

TEST_F(TransportTest, ConnectCallAndDisconnectOnTheWire)
{
    EXPECT_TRUE(transport.IsConnected);
    EXPECT_EQ(transport.IPprotocol, 4);
    // An IPv4 server reached over the IPv6 socket shows as dotted decimal.
    EXPECT_EQ(transport.LocalAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(transport.RemoteAddress, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(transport.ClientName.isEmpty());

    server.answer(QStringLiteral("QXWU HASKEY"), {QStringLiteral("1")});
    TParams params;
    params[0].PType = TParamType::literal;
    params[0].Value = QStringLiteral("PBPROGMODE");
    EXPECT_EQ(call(QStringLiteral("QXWU HASKEY"), params), QStringLiteral("1"));
    // Ended here and not left to TearDown(), so that the disconnect request is already recorded
    // when the list is read.
    transport.NetworkDisconnect(socket);
    EXPECT_FALSE(transport.IsConnected);

    const QList<ScriptedServer::Request> requests = server.requests();
    // Fatal because the entries are indexed below: the connect handshake, the one call and the
    // disconnect, in that order.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].kind, ScriptedServer::Request::Connect);
    ASSERT_EQ(requests[0].params.size(), 3);
    // The handshake announces the client's own address, then "0", then the client's name.
    EXPECT_EQ(requests[0].params[0].value, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(requests[0].params[1].value, QStringLiteral("0"));
    EXPECT_EQ(requests[0].params[2].value, transport.ClientName);
    // \x0b is 11, the length of "QXWU HASKEY", and 010 is the length of "PBPROGMODE" in three
    // digits. The literal is broken after \x01 because a hex escape takes in all hex digits that
    // follow, so the "0" would become part of it.
    EXPECT_EQ(requests[1].raw,
              QByteArray("[ZRQ]11302\x01"
                         "0\x0bQXWU HASKEY50010PBPROGMODEf\x04"));
    EXPECT_EQ(requests[2].kind, ScriptedServer::Request::Disconnect);
    // \x05 is the length of "#BYE#", and byte 4 ends the request as it does for a call.
    EXPECT_EQ(requests[2].raw, QByteArray("[ZRQ]10304\x05#BYE#\x04"));
}

TEST_F(TransportTest, ParametersAsTheServerReadsThem)
{
    server.answer(QStringLiteral("X"), {QStringLiteral("ok")});
    TParams params;
    params[0].PType = TParamType::list;
    // These characters lie outside ASCII but exist in Windows-1252, so they show that the text is
    // converted and not cut down to Latin-1 or sent as UTF-8.
    params[0].Mult[QStringLiteral("\"TEXT\",1,0")] = QStringLiteral("Caf\u00e9 \u2019 \u20ac");
    params[0].Mult[QStringLiteral("\"TEXT\",2,0")] = QString();
    // Index 1 is left unset on purpose: the server must see two parameters, with this one directly
    // after the list.
    params[2].PType = TParamType::reference;
    params[2].Value = QStringLiteral("DUZ");
    call(QStringLiteral("X"), params);
    const ScriptedServer::Request r = server.requestsOf(QStringLiteral("X")).value(0);
    ASSERT_EQ(r.params.size(), 2);
    EXPECT_EQ(r.params[0].kind, 2);
    ASSERT_EQ(r.params[0].entries.size(), 2);
    EXPECT_EQ(r.params[0].entries[0].second, QStringLiteral("Caf\u00e9 \u2019 \u20ac"));
    // An empty list value travels as a single byte 1, and this is what the server reads back.
    EXPECT_EQ(r.params[0].entries[1].second, QString(QChar(u'\x01')));
    EXPECT_EQ(r.params[1].kind, 1);
    EXPECT_EQ(r.params[1].value, QStringLiteral("DUZ"));
}

TEST_F(TransportTest, RepliesAsTheyArrive)
{
    // About 3.9 million bytes, far more than one read can return, so the reply has to be put
    // together from many pieces. The CR LF after the last line belongs to the data and must
    // survive.
    QByteArray big;
    for (int i = 0; i < 80000; ++i)
        big += "line " + QByteArray::number(i) + "^with some more text in it^to be long\r\n";
    // `data` is the text that call() must return. Bytes 81, 9d and ff become the code points of
    // the same value, while 92 becomes U+2019. In the row with segments, "xyz" must not show up in
    // the data.
    const struct
    {
        const char *name;
        Reply reply;
        QString data;
    } cases[] = {
        {"empty data", Reply::ofLines({}), QString()},
        {"lines", Reply::ofLines({QStringLiteral("a"), QStringLiteral("b")}),
         QStringLiteral("a\r\nb")},
        {"Windows-1252 and its unassigned bytes",
         Reply::raw(ScriptedServer::encodeReply({}, {},
                                                "O\x92"
                                                "B \x81\x9d\xff")),
         QStringLiteral("O\u2019B \u0081\u009d\u00ff")},
        {"segments with data", Reply::raw(ScriptedServer::encodeReply({}, "xyz", "d")),
         QStringLiteral("d")},
        {"a slow reply within the limit", Reply::delayed(150, {QStringLiteral("late")}),
         QStringLiteral("late")},
        {"several megabytes", Reply::raw(ScriptedServer::encodeReply({}, {}, big)),
         QString::fromLatin1(big)},
    };
    for (const auto &c : cases) {
        server.answer(QStringLiteral("R"), c.reply);
        EXPECT_EQ(call(QStringLiteral("R")), c.data) << c.name;
    }
}

TEST_F(TransportTest, ServerErrorsLeaveTheConnectionUsable)
{
    server.answer(QStringLiteral("BAD"), Reply::error(QStringLiteral("M  ERROR=UNDEF^X")));
    const EBrokerError e = failure(QStringLiteral("BAD"));
    // The server's error text becomes the action. Only the call fails: the "OK" call below uses
    // the same socket without a new connection.
    EXPECT_EQ(e.Code, 20002);
    EXPECT_EQ(e.Action, QStringLiteral("M  ERROR=UNDEF^X"));
    EXPECT_EQ(e.Mnemonic, QStringLiteral("M Error - Use ^PBTER"));

    server.answer(QStringLiteral("OK"), {QStringLiteral("fine")});
    EXPECT_EQ(call(QStringLiteral("OK")), QStringLiteral("fine"));
}

TEST_F(TransportTest, IncompleteReadsAreRepeatedFourTimes)
{
    // This standing answer applies once the one-time answers are used up. Three incomplete reads
    // and then "done" make four requests, the last attempt the client allows.
    server.answer(QStringLiteral("U"), {QStringLiteral("done")});
    for (int i = 0; i < 3; ++i)
        server.answerOnce(QStringLiteral("U"), Reply::incomplete());
    EXPECT_EQ(call(QStringLiteral("U")), QStringLiteral("done"));
    EXPECT_EQ(server.requestsOf(QStringLiteral("U")).size(), 4);

    server.clearRequests();
    // Now each attempt is incomplete, so the client stops after the fourth request and raises its
    // own error; without that limit the call would never end.
    server.answer(QStringLiteral("U"), Reply::incomplete());
    const EBrokerError e = failure(QStringLiteral("U"));
    EXPECT_EQ(e.Code, 20008);
    EXPECT_EQ(e.Action, QStringLiteral("Repeated Incomplete Reads on the server"));
    EXPECT_EQ(server.requestsOf(QStringLiteral("U")).size(), 4);
}

TEST_F(TransportTest, SilentServerTimesOutAndTheLateReplyIsDrained)
{
    // Long enough to measure and short of the 1200 ms after which the server sends the rest.
    transport.setTimeLimitOverride(700ms);
    // Half a reply, then nothing until well after the limit.
    server.answerOnce(
        QStringLiteral("SLOW"),
        Reply::stalled(5, 1200, {QStringLiteral("stale1"), QStringLiteral("stale2")}));
    const auto start = std::chrono::steady_clock::now();
    const EBrokerError e = failure(QStringLiteral("SLOW"));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(e.Code, 10060);
    EXPECT_EQ(e.Mnemonic, QStringLiteral("WSAETIMEDOUT - Connection timed out."));
    EXPECT_EQ(e.Action, QStringLiteral("recv"));
    // The range proves that the limit ended the wait: a little under 700 ms is allowed for timer
    // tolerance, and 1150 ms is still before the rest of the reply arrives.
    EXPECT_GE(took, 650ms);
    EXPECT_LT(took, 1150ms);
    // Marks that bytes of the old reply may still come in; the next call must read them away
    // before it takes anything as its own answer.
    EXPECT_TRUE(transport.flushNeeded());

    // Raised because the next call first waits for the stale reply to end, some 500 ms after the
    // time-out, and needs room for that before its own reply.
    transport.setTimeLimitOverride(3000ms);
    server.answer(QStringLiteral("NEXT"), {QStringLiteral("fresh")});
    EXPECT_EQ(call(QStringLiteral("NEXT")), QStringLiteral("fresh"));
    EXPECT_FALSE(transport.flushNeeded());
}

// tessel-server blanks byte 4 in the data it sends, so it never shows these: a server may send
// it, and the reply then runs to the EOT that ends the block.
TEST_F(TransportTest, ByteFourInsideTheData)
{
    transport.setTimeLimitOverride(3000ms);
    server.answer(QStringLiteral("NEXT"), {QStringLiteral("fresh")});
    // Split after \x04 because "B" is a hex digit and would otherwise be read as part of the
    // escape.
    const QByteArray data("A\x04"
                          "B\r\nC");

    // In one send: the byte is data.
    server.answerOnce(QStringLiteral("ONE"), Reply::raw(ScriptedServer::encodeReply({}, {}, data)));
    EXPECT_EQ(call(QStringLiteral("ONE")), QStringLiteral("A\u0004B\r\nC"));

    // Split across two sends right after it: the first block looks like a whole reply (the
    // framing cannot tell), but the tail that follows is not taken for the next reply.
    server.answerOnce(QStringLiteral("TWO"),
                      Reply::inPieces({{0, QByteArray("\0\0A\x04", 4)}, {200, "B\r\nC\x04"}}));
    // The explicit length 4 is needed because the block starts with two zero bytes, at which a
    // QByteArray built from a plain C string would stop.
    EXPECT_EQ(call(QStringLiteral("TWO")), QStringLiteral("A"));
    std::this_thread::sleep_for(500ms); // the tail is in by now
    // The call ended normally as far as the client can tell, so no drain is pending; the leftover
    // tail has to be noticed in some other way before the next call reads its reply.
    EXPECT_FALSE(transport.flushNeeded());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(QStringLiteral("NEXT")), QStringLiteral("fresh"));
    // Called twice, because a leftover tail could also shift the replies by one and show only in
    // the second call.
    EXPECT_EQ(call(QStringLiteral("NEXT")), QStringLiteral("fresh"));
    // Well below the 3000 ms limit, so a client that waited out the limit to get rid of the tail
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    // The same, with the next call sent before the tail arrives: the tail runs into that
    // call's reply, which fails; the server has answered it, though, so the call after it
    // neither drains nor waits.
    transport.setTimeLimitOverride(700ms);
    server.answerOnce(QStringLiteral("TWO"),
                      Reply::inPieces({{0, QByteArray("\0\0A\x04", 4)}, {200, "B\r\nC\x04"}}));
    EXPECT_EQ(call(QStringLiteral("TWO")), QStringLiteral("A"));
    // The short limit set above bounds this wait, as the call ends only by timing out.
    EXPECT_EQ(failure(QStringLiteral("NEXT")).Code, 10060);
    EXPECT_FALSE(transport.flushNeeded());
    const auto after = std::chrono::steady_clock::now();
    EXPECT_EQ(call(QStringLiteral("NEXT")), QStringLiteral("fresh"));
    // Less than half of the 700 ms limit, which leaves no room for a drain that waits for silence.
    EXPECT_LT(std::chrono::steady_clock::now() - after, 300ms);
}

TEST_F(TransportTest, ReplyThatKeepsComingOutlastsTheLimit)
{
    // The limit counts silence: lines 250 ms apart for about three times the limit.
    // (tessel-server writes each reply whole, so it never shows this; a server that streams
    // a long list as it builds it does.)
    transport.setTimeLimitOverride(1000ms);
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    server.answerOnce(QStringLiteral("TRICKLE"), Reply::trickled(lines, 250));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(QStringLiteral("TRICKLE")), lines.join(QStringLiteral("\r\n")));
    EXPECT_GT(std::chrono::steady_clock::now() - start, 2500ms);
}

TEST_F(TransportTest, SilenceInTheMiddleOfAReplyTimesOut)
{
    transport.setTimeLimitOverride(700ms);
    // Each delay counts from the piece before: lines go out at 0, 300 and 600 ms and the rest at
    // 2100 ms. The 7 covers the two leading zero bytes, "one" and CR LF.
    server.answerOnce(QStringLiteral("PART"),
                      Reply::inPieces({{0, QByteArray("\0\0one\r\n", 7)},
                                       {300, "two\r\n"},
                                       {300, "three\r\n"},
                                       {1500, "rest\x04"}}));
    const auto start = std::chrono::steady_clock::now();
    const EBrokerError e = failure(QStringLiteral("PART"));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(e.Code, 10060);
    EXPECT_EQ(e.Action, QStringLiteral("recv"));
    // The limit runs from the last line, not from the request.
    EXPECT_GE(took, 1250ms);
    // 600 ms for the last line plus the 700 ms limit gives about 1300 ms. A limit counted from the
    // request would end near 700 ms, and 2000 ms is still before the rest arrives.
    EXPECT_LT(took, 2000ms);
    EXPECT_TRUE(transport.flushNeeded());

    transport.setTimeLimitOverride(3000ms);
    server.answer(QStringLiteral("NEXT"), {QStringLiteral("fresh")});
    EXPECT_EQ(call(QStringLiteral("NEXT")), QStringLiteral("fresh"));
}

TEST_F(TransportTest, LateReplyWithAByteFourIsDrainedToItsEnd)
{
    transport.setTimeLimitOverride(500ms);
    // Nothing within the limit; then a late reply whose first block holds a byte 4 of its
    // data, and whose end comes a little later.
    server.answerOnce(QStringLiteral("LATE"),
                      Reply::inPieces({{800,
                                        QByteArray("\0\0st\x04"
                                                   "ale",
                                                   8)},
                                       {200, "tail\x04"}}));
    // The limit of 500 ms ends before the first block at 800 ms, so the whole reply, its inner
    // byte 4 included, is left to the drain.
    EXPECT_EQ(failure(QStringLiteral("LATE")).Code, 10060);
    transport.setTimeLimitOverride(3000ms);
    server.answer(QStringLiteral("NEXT"), {QStringLiteral("fresh")});
    // The drain must not stop at the byte 4 after "st", nor at the end of the first block: the
    // reply ends only with "tail", about 1000 ms after the request. The second call shows that
    // nothing was left behind.
    EXPECT_EQ(call(QStringLiteral("NEXT")), QStringLiteral("fresh"));
    EXPECT_EQ(call(QStringLiteral("NEXT")), QStringLiteral("fresh"));
}

TEST_F(TransportTest, DisconnectAfterATimeOutDoesNotWaitForTheServer)
{
    transport.setTimeLimitOverride(400ms);
    // The 20 seconds are far beyond what the test would wait, so any wait for this reply shows at
    // once in the time check.
    server.answerOnce(QStringLiteral("HANG"), Reply::delayed(20000, {QStringLiteral("late")}));
    EXPECT_EQ(failure(QStringLiteral("HANG")).Code, 10060);
    // Neither the rest of the late reply nor the answer to "#BYE#" is awaited.
    const auto start = std::chrono::steady_clock::now();
    transport.NetworkDisconnect(socket);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_FALSE(transport.IsConnected);
    // A closed connection has nothing left to drain; a flag left set would make the next
    // connection on this transport wait for bytes that never come.
    EXPECT_FALSE(transport.flushNeeded());
}

TEST_F(TransportTest, BrokenRepliesGiveBrokerErrors)
{
    transport.setTimeLimitOverride(500ms);
    // A lost connection has code 0 and is known by its action, while silence gives 10060. In the
    // segment rows the length byte 0x40 announces 64 bytes and three follow, so the byte 4 among
    // them counts as segment content and does not end the reply.
    const struct
    {
        const char *name;
        Reply reply;
        const char *action;
        int code;
    } cases[] = {
        {"closed without a reply", Reply::close(), "connection lost", 0},
        {"data without EOT, then closed", Reply::raw(QByteArray("\0\0half", 6), true),
         "connection lost", 0},
        {"segment longer than the bytes, then closed",
         Reply::raw(QByteArray("\x40"
                               "ab\x04",
                               4),
                    true),
         "connection lost", 0},
        {"segment longer than the bytes, then silence",
         Reply::raw(QByteArray("\x40"
                               "ab\x04",
                               4)),
         "recv", 10060},
    };
    for (const auto &c : cases) {
        // Each case gets its own transport and connection, since the reply under test leaves the
        // connection closed or out of step.
        TZRQWinsock other;
        other.setTimeLimitOverride(500ms);
        const int s = other.NetworkConnect(false, QStringLiteral("127.0.0.1"), 30, server.port());
        server.answer(QStringLiteral("B"), c.reply);
        TParams none;
        QString security;
        QString application;
        try {
            other.tCall(s, QStringLiteral("B"), 30, none, QStringLiteral("0"), security,
                        application);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EBrokerError &e) {
            EXPECT_EQ(e.Action, QLatin1String(c.action)) << c.name;
            EXPECT_EQ(e.Code, c.code) << c.name;
        }
        other.NetworkDisconnect(s);
    }
}

TEST_F(TransportTest, SecuritySegmentIsHandedBack)
{
    // The transport does not raise an error for a security text: it returns the data as usual and
    // hands the text back through the reference argument, so the caller must look at it.
    server.answer(QStringLiteral("S"),
                  Reply::security(QStringLiteral("Not allowed"), {QStringLiteral("x")}));
    TParams none;
    QString security;
    QString application;
    EXPECT_EQ(transport.tCall(socket, QStringLiteral("S"), 30, none, QStringLiteral("0"), security,
                              application),
              QStringLiteral("x"));
    EXPECT_EQ(security, QStringLiteral("Not allowed"));
    EXPECT_TRUE(application.isEmpty());
}

TEST(TransportConnectTest, ConnectFailures)
{
    // The server is created and destroyed just to learn a port on which nothing listens any more;
    // connecting to it must be refused.
    int freePort = 0;
    {
        ScriptedServer gone;
        freePort = gone.port();
    }
    // A port out of range must not wrap round to this listener.
    ScriptedServer listening;
    // Adding or taking away 65536 leaves the low 16 bits unchanged, so a port cut down to 16 bits
    // would reach `listening` and connect. The range must be checked first, which gives 10022.
    // Names under .invalid are reserved and never resolve.
    const struct
    {
        const char *server;
        int port;
        const char *action;
        int code;
    } cases[] = {
        {"127.0.0.1", freePort, "WSAConnectByName", 10061},
        {"no-such-host.invalid", 9200, "getaddrinfo (Server)", 11001},
        {"127.0.0.1", listening.port() + 65536, "WSAConnectByName", 10022},
        {"127.0.0.1", listening.port() - 65536, "WSAConnectByName", 10022},
        {"127.0.0.1", 0, "WSAConnectByName", 10022},
    };
    for (const auto &c : cases) {
        TZRQWinsock transport;
        try {
            transport.NetworkConnect(false, QLatin1String(c.server), 30, c.port);
            ADD_FAILURE() << c.server << ": connected";
        } catch (const EBrokerError &e) {
            // The action tells which step failed: the name lookup or the connection.
            EXPECT_EQ(e.Action, QLatin1String(c.action));
            // Name lookups in a sandbox may fail as "try again" instead of "not found".
            if (c.code == 11001)
                EXPECT_TRUE(e.Code == 11001 || e.Code == 11002 || e.Code == 11004) << e.Code;
            else
                EXPECT_EQ(e.Code, c.code);
            EXPECT_FALSE(transport.IsConnected);
        }
    }
}

TEST(TransportConnectTest, PeerThatStopsReadingTimesOutTheSend)
{
    int pair[2];
    // A socket pair stands in for a connection, so tCall() is tried without a handshake and the
    // test holds the other end itself.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Ends the wait should the call never give up by itself.
    std::atomic<bool> done {false};
    // Waits at most 400 times 10 ms, about 4 seconds, and then shuts the peer down so that a stuck
    // send fails. The 2 second check below tells this rescue apart from the transport's own
    // time-out.
    std::thread watchdog([&done, peer = pair[1]] {
        for (int i = 0; i < 400 && !done; ++i)
            std::this_thread::sleep_for(10ms);
        ::shutdown(peer, SHUT_RDWR);
    });
    // Far more than the socket buffers hold; the peer reads none of it.
    TParams params;
    TParamRecord &p = params[0];
    p.PType = TParamType::list;
    const QString value(900, u'x');
    // 2000 values of 900 characters make about 1.8 million bytes in one request.
    for (int i = 0; i < 2000; ++i)
        p.Mult[QString::number(i)] = value;
    TZRQWinsock transport;
    transport.setTimeLimitOverride(300ms);
    QString security;
    QString application;
    int code = 0;
    QString action;
    const auto start = std::chrono::steady_clock::now();
    try {
        // The time limit has to cover sending as well as receiving: here the call never gets as
        // far as reading a reply, so the action must be "send".
        transport.tCall(pair[0], QStringLiteral("BIG"), 30, params, QStringLiteral("0"), security,
                        application);
    } catch (const EBrokerError &e) {
        code = e.Code;
        action = e.Action;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // Set before join(), so the watchdog leaves its loop within about 10 ms. The thread has to be
    // joined in any case, as destroying a joinable std::thread ends the program.
    done = true;
    watchdog.join();
    EXPECT_EQ(code, 10060);
    EXPECT_EQ(action, QStringLiteral("send"));
    EXPECT_LT(took, 2s);
    // Half a request went out: the connection is ended so that nothing follows it.
    EXPECT_LT(::send(pair[0], "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT), 0);
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(TransportConnectTest, IPv6Server)
{
    std::unique_ptr<ScriptedServer> server;
    try {
        // The constructor throws where the machine has no IPv6 loopback, and the test is then
        // skipped and not failed.
        server = std::make_unique<ScriptedServer>(ScriptedServer::Family::IPv6);
    } catch (const std::exception &) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    server->answer(QStringLiteral("X"), {QStringLiteral("six")});
    TZRQWinsock transport;
    const int s = transport.NetworkConnect(false, QStringLiteral("::1"), 30, server->port());
    EXPECT_EQ(transport.IPprotocol, 6);
    // IPv6 addresses are written out in full, eight groups of four digits, so "::1" never appears
    // in its short form.
    EXPECT_EQ(transport.RemoteAddress, QStringLiteral("0000:0000:0000:0000:0000:0000:0000:0001"));
    EXPECT_EQ(transport.LocalAddress, transport.RemoteAddress);
    // With an IPv6 local address the client name is the host's name.
    EXPECT_FALSE(transport.ClientName.contains(u':'));
    // The first recorded request is the handshake, and its first parameter is the client's address
    // in the same long form.
    EXPECT_EQ(server->requests().value(0).params.value(0).value, transport.LocalAddress);
    TParams none;
    QString security;
    QString application;
    EXPECT_EQ(transport.tCall(s, QStringLiteral("X"), 30, none, QStringLiteral("0"), security,
                              application),
              QStringLiteral("six"));
    transport.NetworkDisconnect(s);
}

TEST(TransportConnectTest, NameWithSeveralAddressesReachesTheOneListening)
{
    // "localhost" is usually ::1 first, then 127.0.0.1; the server listens on IPv4 only.
    ScriptedServer server;
    TZRQWinsock transport;
    const int s = transport.NetworkConnect(false, QStringLiteral("localhost"), 30, server.port());
    // Reached only if a refused first address makes the client go on to the next one and not give
    // up.
    EXPECT_TRUE(transport.IsConnected);
    EXPECT_EQ(transport.RemoteAddress, QStringLiteral("127.0.0.1"));
    transport.NetworkDisconnect(s);
}

TEST(TransportConnectTest, ListenerThatDoesNotAccept)
{
    ScriptedServer server;
    // The TCP connection succeeds, but the handshake reply is not an acceptance, so connecting
    // still has to fail with a broker error.
    server.answerConnect(Reply::ofLines({QStringLiteral("busy")}));
    TZRQWinsock transport;
    try {
        transport.NetworkConnect(false, QStringLiteral("127.0.0.1"), 30, server.port());
        ADD_FAILURE() << "connected";
    } catch (const EBrokerError &e) {
        EXPECT_EQ(e.Code, 20002);
        EXPECT_EQ(e.Action, QStringLiteral("NetCall"));
    }
    // This reply is treated differently: no exception is raised and the caller gets kNoSocket, so
    // callers must check the returned socket as well as catch errors.
    server.answerConnect(Reply::ofLines({QStringLiteral("(connection lost)")}));
    EXPECT_EQ(transport.NetworkConnect(false, QStringLiteral("127.0.0.1"), 30, server.port()),
              kNoSocket);
    EXPECT_FALSE(transport.IsConnected);
}

} // namespace
