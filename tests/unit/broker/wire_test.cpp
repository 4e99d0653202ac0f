/*
 * Checks the byte format spoken with the broker and the text handling around it. Outgoing calls
 * are built from TParams into length-prefixed fields that end in an EOT byte, and replies go
 * through a ReplyReader that takes blocks of any size, strips the two leading segments and decides
 * when the reply has ended. The reply data is then split into lines and converted from
 * Windows-1252. The remaining tests cover address formatting and the translation of system error
 * codes into broker codes and messages.
 */
#include "broker/params.h"
#include "broker/plainerror.h"
#include "broker/wire.h"
#include "broker/wiretext.h"
#include "broker/wsockerror.h"
#include "common/cp1252.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using namespace cvn::wire;

// Joins the pieces of an expected message. A QByteArray made from a plain literal stops at the
// first zero byte, so zeros have to come from ch(0).
QByteArray bytes(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const QByteArray &p : parts)
        out.append(p);
    return out;
}

QByteArray ch(int c)
{
    return QByteArray(1, static_cast<char>(c));
}

TEST(CallMessageTest, OneLiteral)
{
    TParams params;
    params[0].PType = TParamType::literal;
    params[0].Value = QStringLiteral("PBPROGMODE");
    // The single bytes are lengths: 1 before the third argument "0" and 11 before the name. After
    // "5" comes the parameter: kind digit 0 for a literal, the three-digit length 010, the text
    // and a closing "f". Byte 4 ends the message.
    const QByteArray expected = bytes({"[ZRQ]11", "3", "0", "2", ch(1), "0", ch(11), "QXWU HASKEY",
                                       "5", "0", "010", "PBPROGMODE", "f", ch(4)});
    EXPECT_EQ(buildCallMessage(QStringLiteral("QXWU HASKEY"), params, QStringLiteral("0")),
              expected);
}

TEST(CallMessageTest, ParameterKinds)
{
    struct Case
    {
        const char *name;
        std::function<void(TParams &)> fill;
        QByteArray section; // between "5" and EOT
    };
    // Each section starts with a kind digit per parameter: 0 literal, 1 reference, 2 list, 3
    // global, 5 stream. When nothing is left to send, because records are undefined or of the
    // empty kind, the section is "4f". Note that p[3] alone creates four undefined records, and
    // they leave no trace in the message.
    const Case cases[] = {
        {"none", [](TParams &) {}, "4f"},
        {"only undefined records", [](TParams &p) { p[3]; }, "4f"},
        {"reference and stream",
         [](TParams &p) {
             p[0].PType = TParamType::reference;
             p[0].Value = QStringLiteral("X");
             p[1].PType = TParamType::stream;
             p[1].Value = QStringLiteral("abc");
         },
         "1001Xf5003abcf"},
        {"empty kind", [](TParams &p) { p[0].PType = TParamType::empty; }, "4f"},
        {"list with an empty value",
         [](TParams &p) {
             // Key and value each get a three-digit length, so "0011" is length 001 and key "1". A
             // "t" separates entries and "f" closes the list. The empty value is sent as a single
             // byte 1 with length 001.
             p[0].PType = TParamType::list;
             p[0].Mult[QStringLiteral("1")] = QStringLiteral("a");
             p[0].Mult[QStringLiteral("2")] = QString();
         },
         bytes({"2", "0011", "001a", "t", "0012", "001", ch(1), "f"})},
        {"list without entries", [](TParams &p) { p[0].PType = TParamType::list; }, "2000f"},
        {"global, undefined record skipped",
         [](TParams &p) {
             // An empty literal still takes its place as "0000f", kind 0 and length 000, while the
             // undefined record at index 1 is skipped. The global's key has ten characters, hence
             // 010.
             p[0].PType = TParamType::literal;
             p[0].Value = QString();
             p[2].PType = TParamType::global;
             p[2].Mult[QStringLiteral("\"TEXT\",1,0")] = QStringLiteral("x");
         },
         "0000f3010\"TEXT\",1,0001xf"},
        {"Windows-1252 text",
         [](TParams &p) {
             // The length counts the converted bytes: ten characters become ten bytes in
             // Windows-1252, whereas UTF-8 would take fifteen.
             p[0].PType = TParamType::literal;
             p[0].Value = QStringLiteral("O\u2019BRIEN \u00e9\u20ac");
         },
         bytes({"0", "010", "O", ch(0x92), "BRIEN ", ch(0xE9), ch(0x80), "f"})},
    };
    for (const Case &c : cases) {
        TParams params;
        c.fill(params);
        const QByteArray message =
            buildCallMessage(QStringLiteral("X"), params, QStringLiteral("0"));
        const QByteArray head = bytes({"[ZRQ]11302", ch(1), "0", ch(1), "X", "5"});
        EXPECT_EQ(message, head + c.section + ch(4)) << c.name;
    }
}

// buildCallMessage changes the caller's parameters: an empty list value is replaced by the
// character 1 in params itself, so it remains there after the call.
TEST(CallMessageTest, EmptyListValueIsStoredAsSoh)
{
    TParams params;
    params[0].PType = TParamType::list;
    params[0].Mult[QStringLiteral("1")] = QString();
    buildCallMessage(QStringLiteral("X"), params, QStringLiteral("0"));
    EXPECT_EQ(params[0].Mult.MultArray(QStringLiteral("1")), QString(QChar(u'\x01')));
}

TEST(CallMessageTest, TooLongTextsRaisePlainErrors)
{
    TParams params;
    params[0].PType = TParamType::literal;
    // 999 is the longest text whose length fits in three digits.
    params[0].Value = QString(999, u'a');
    EXPECT_TRUE(
        buildCallMessage(QStringLiteral("X"), params, QStringLiteral("0")).contains("999aaa"));

    // The "4 chars" in the message are the digits of "1000", the length that no longer fits, and
    // not the text itself.
    params[0].Value = QString(1000, u'a');
    try {
        buildCallMessage(QStringLiteral("X"), params, QStringLiteral("0"));
        FAIL() << "no error";
    } catch (const cvn::PlainError &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("In generation of message to server, call to LPack where Length "
                           "of string of 4 chars exceeds number of chars for output length (3)"));
    }
    TParams none;
    try {
        // The name is preceded by a single length byte, so 255 is its limit; a 255-byte text packs
        // into 256 bytes.
        buildCallMessage(QString(256, u'P'), none, QStringLiteral("0"));
        FAIL() << "no error";
    } catch (const cvn::PlainError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("In generation of message to server, call to SPack with Length "
                                 "of string of 256 chars which exceeds max of 255 chars"));
    }
    EXPECT_EQ(SPack(QByteArray(255, 'x')).size(), 256);
}

TEST(ConnectMessageTest, ConnectAndDisconnectBytes)
{
    // Three literals follow the command name: the address, a "0" that the builder adds by itself,
    // and the workstation name. The disconnect message below has no parameter section at all.
    EXPECT_EQ(
        buildConnectMessage(QStringLiteral("127.0.0.1"), QStringLiteral("ws1")),
        bytes({"[ZRQ]10", "3", "0",   "4", ch(10), "TCPConnect", "5",   "0",   "009", "127.0.0.1",
               "f",       "0", "001", "0", "f",    "0",          "003", "ws1", "f",   ch(4)}));
    EXPECT_EQ(buildDisconnectMessage(), bytes({"[ZRQ]10", "3", "0", "4", ch(5), "#BYE#", ch(4)}));
}

TEST(ReplyReaderTest, SegmentsDataAndPieces)
{
    // The application segment's length byte is 4, the same value as EOT. Fed one byte at a time,
    // that byte ends a block, so the reader must know it is still inside the segments and not
    // finish there.
    const QByteArray reply = bytes({ch(2), "SX", ch(4), "U411", "line1\r\nline2", ch(4)});
    // Fed whole and one byte at a time, the reply reads the same.
    for (int step : {static_cast<int>(reply.size()), 1}) {
        ReplyReader r;
        bool done = false;
        for (qsizetype at = 0; at < reply.size() && !done; at += step)
            done = r.feed(reply.constData() + at, std::min<qsizetype>(step, reply.size() - at));
        ASSERT_TRUE(done) << step;
        EXPECT_EQ(r.security(), "SX");
        EXPECT_EQ(r.application(), "U411");
        EXPECT_EQ(r.data(), "line1\r\nline2");
        // takeData hands the data over and resets the reader, which is why complete() is false
        // afterwards.
        EXPECT_EQ(r.takeData(), "line1\r\nline2");
        EXPECT_FALSE(r.complete());
    }
    ReplyReader empty;
    // The size is passed explicitly because the literal contains zero bytes. Two empty segments
    // and an EOT make the shortest complete reply.
    EXPECT_TRUE(empty.feed("\0\0\4", 3));
    EXPECT_TRUE(empty.data().isEmpty());
    ReplyReader truncated;
    // The literal is split because a and b are hex digits and would otherwise be read as part of
    // the escape.
    EXPECT_FALSE(truncated.feed("\x05"
                                "ab",
                                3)); // security segment longer than the bytes
    EXPECT_FALSE(truncated.complete());
}

TEST(ReplyReaderTest, OnlyAnEotThatEndsABlockEndsTheReply)
{
    // A byte 4 inside the data is data when more bytes come in the same block; a block that
    // ends on one cannot be told from the end, but a later block continues the reply.
    const struct
    {
        const char *name;
        // Each element is passed in one feed() call, so the grouping of the bytes is part of the
        // case.
        QList<QByteArray> blocks;
        bool complete;
        // The final EOT is not part of the data: three in a row leave two. An EOT that is the
        // content of a segment does not end the reply, so zero, one, four stays incomplete.
        QByteArray data;
    } cases[] = {
        {"EOT inside one block",
         {bytes({ch(0), ch(0), "A", ch(4), "B\r\nC", ch(4)})},
         true,
         bytes({"A", ch(4), "B\r\nC"})},
        {"EOT ending the first of two blocks",
         {bytes({ch(0), ch(0), "A", ch(4)}), bytes({"B\r\nC", ch(4)})},
         true,
         bytes({"A", ch(4), "B\r\nC"})},
        {"data after the last EOT", {bytes({ch(0), ch(0), "A", ch(4), "B"})}, false, {}},
        {"EOT ending a block inside the segments",
         {bytes({ch(1), ch(4)}), bytes({ch(1), ch(4), "x", ch(4)})},
         true,
         "x"},
        {"EOT as the whole application segment", {bytes({ch(0), ch(1), ch(4)})}, false, {}},
        {"only EOTs", {bytes({ch(0), ch(0), ch(4), ch(4), ch(4)})}, true, bytes({ch(4), ch(4)})},
    };
    for (const auto &c : cases) {
        ReplyReader r;
        for (const QByteArray &block : c.blocks)
            r.feed(block.constData(), block.size());
        EXPECT_EQ(r.complete(), c.complete) << c.name;
        EXPECT_EQ(r.data(), c.data) << c.name;
    }
    // Completion can be withdrawn. After "A" and EOT the reader reports true; the next block "B"
    // turns it back to false and makes the earlier EOT data, giving A, 4, B in the end.
    ReplyReader r;
    EXPECT_TRUE(r.feed("\0\0A\4", 4)); // complete as far as the framing can tell
    EXPECT_EQ(r.data(), "A");
    EXPECT_FALSE(r.feed("B", 1));
    EXPECT_TRUE(r.feed("\4", 1));
    EXPECT_EQ(r.data(), bytes({"A", ch(4), "B"}));
}

TEST(ReplyReaderTest, ReceivesInPlace)
{
    // Blocks written into the reader's own room, larger than what arrives, as recv() does.
    QByteArray reply = bytes({ch(0), ch(0)});
    for (int i = 0; i < 5000; ++i)
        reply += "line " + QByteArray::number(i) + "\r\n";
    reply += ch(4);
    ReplyReader r;
    constexpr qsizetype kRoom = 4096;
    for (qsizetype at = 0; at < reply.size(); at += 1000) {
        // room() returns writable space for up to kRoom bytes and commit() tells how many were
        // really filled. With 1000 of 4096 used, the unused rest must not count, which received()
        // confirms.
        char *room = r.room(kRoom);
        const qsizetype n = std::min<qsizetype>(1000, reply.size() - at);
        std::memcpy(room, reply.constData() + at, static_cast<std::size_t>(n));
        r.commit(n);
        EXPECT_EQ(r.received(), at + n);
    }
    ASSERT_TRUE(r.complete());
    const QByteArray data = r.takeData();
    // The two zero length bytes in front and the EOT at the end are removed, three bytes in all.
    EXPECT_EQ(data, reply.mid(2, reply.size() - 3));
    // A receive that failed commits nothing and leaves the reader as it was.
    ReplyReader failed;
    failed.feed("\0\0ab", 4);
    // Room was requested but nothing arrived: commit(0) returns false, and the four bytes fed
    // before remain the whole content.
    failed.room(kRoom);
    EXPECT_FALSE(failed.commit(0));
    EXPECT_EQ(failed.received(), 4);
    EXPECT_TRUE(failed.feed("\4", 1));
    EXPECT_EQ(failed.data(), "ab");
}

TEST(SplitLinesTest, LineBreaks)
{
    // A carriage return, a line feed and the pair of both in that order are each one break, but a
    // line feed followed by a carriage return is two, so "a\n\r" gives "a" and an empty line. A
    // break at the very end does not open another line, and empty text has no lines.
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb\nc"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\r\n\r\nx"), {QString(), QString(), QStringLiteral("x")}},
        {QStringLiteral("a\n\r"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\r"), {QString()}},
        {QStringLiteral("\r\n"), {QString()}},
        {QStringLiteral("\n\n"), {QString(), QString()}},
        {QStringLiteral("a\r\r\nb\r"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("ab\ncd\r\n\ref"),
         {QStringLiteral("ab"), QStringLiteral("cd"), QString(), QStringLiteral("ef")}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(splitLines(c.text), c.lines) << qPrintable(c.text);
        EXPECT_EQ(replyLines(c.text.toLatin1()), c.lines) << qPrintable(c.text);
    }
    EXPECT_EQ(replyLines(QByteArray("O\x92NEIL\r\n\x80 5")),
              (QStringList {QStringLiteral("O\u2019NEIL"), QStringLiteral("\u20ac 5")}));
}

TEST(SplitLinesTest, ReplyBytesSplitAsTheirText)
{
    // Every text of up to seven characters from line breaks, a letter, a byte of the code
    // page's own range and one of Latin-1: the bytes split as their text does.
    const char alphabet[] = {'a', '\r', '\n', '\x92', '\xe9'};
    // There are 5 to the power of length texts, 97656 over all lengths. Each n is read as a base-5
    // number, lowest digit first: for length 2, n = 7 gives digits 2 and 1, a line feed and then a
    // carriage return.
    for (int length = 0; length <= 7; ++length) {
        int total = 1;
        for (int i = 0; i < length; ++i)
            total *= 5;
        for (int n = 0; n < total; ++n) {
            QByteArray data;
            for (int i = 0, v = n; i < length; ++i, v /= 5)
                data.append(alphabet[v % 5]);
            // Long enough that the eight-byte look for code-page bytes is used too.
            const QByteArray padded = QByteArray(9, 'x') + data;
            for (const QByteArray &b : {data, padded})
                ASSERT_EQ(replyLines(b), splitLines(cvn::wireText(b))) << b.toHex().constData();
        }
    }
}

TEST(AddressTextTest, Forms)
{
    sockaddr_in v4 {};
    // addressText gets a generic sockaddr pointer, so the family field is what tells it which
    // structure lies behind.
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.22.3", &v4.sin_addr);
    EXPECT_EQ(addressText(reinterpret_cast<sockaddr *>(&v4)), QStringLiteral("10.1.22.3"));

    // IPv6 is written in full, as eight groups of four upper-case hex digits without shortening.
    // An IPv4 address mapped into IPv6 comes out in its dotted form.
    const struct
    {
        const char *address;
        const char *text;
    } cases[] = {
        {"::1", "0000:0000:0000:0000:0000:0000:0000:0001"},
        {"fe80::a:bc", "FE80:0000:0000:0000:0000:0000:000A:00BC"},
        {"::ffff:127.0.0.1", "127.0.0.1"},
    };
    for (const auto &c : cases) {
        sockaddr_in6 v6 {};
        v6.sin6_family = AF_INET6;
        inet_pton(AF_INET6, c.address, &v6.sin6_addr);
        EXPECT_EQ(addressText(reinterpret_cast<sockaddr *>(&v6)), QLatin1String(c.text));
    }
}

TEST(WireTextTest, Windows1252BothWays)
{
    // Holds bytes 1 to 255, so index i contains byte i + 1. The slices further down therefore
    // cover 0x01 to 0x7F and 0xA0 to 0xFF, leaving out the range where Windows-1252 differs from
    // Latin-1.
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    // Every byte comes back as it went, the unassigned ones included.
    EXPECT_EQ(cvn::wireBytes(cvn::wireText(all)), all);
    // Text with and without the code page's own characters reads as the common converter does.
    for (const QByteArray &bytes : {all, all.left(0x7F), all.mid(0x9F)})
        EXPECT_EQ(cvn::wireText(bytes), cvn::fromCp1252(bytes));
    EXPECT_EQ(cvn::wireText(QByteArray("\x92\x80\x9f")), QStringLiteral("\u2019\u20ac\u0178"));
    // Characters the code page lacks become one question mark each, including the second, which
    // takes two UTF-16 units.
    EXPECT_EQ(cvn::wireBytes(QStringLiteral("\u4e2d\U0001F600")), QByteArray("??"));
}

TEST(BrokerErrorTest, TextsAndMessage)
{
    // A code without an entry, such as 12345, is shown as its own number, so the text is not empty
    // for unknown errors.
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {0, "No error code returned"},
        {10013, "WXAEACCES - Permission denied."},
        {10060, "WSAETIMEDOUT - Connection timed out."},
        {11004, "WSANO_DATA - Valid name, no data record of requested type."},
        {20006, "RpcVersion cannot be empty.\rDefault is 0 (zero)."},
        {20201, "Remote procedure not registered to application."},
        {12345, "12345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cvn::brokerErrorText(c.code), QLatin1String(c.text)) << c.code;

    // Action and Code keep the arguments, Mnemonic is the text looked up for the code, and Message
    // combines the function name with that text.
    const EBrokerError e = cvn::makeBrokerError(QStringLiteral("recv"), 10054);
    EXPECT_EQ(e.Message,
              QStringLiteral("Error encountered.\r\nFunction was: recv\r\nError was: "
                             "WSAECONNRESET - Connection reset by peer."));
    EXPECT_EQ(e.Action, QStringLiteral("recv"));
    EXPECT_EQ(e.Code, 10054);
    EXPECT_EQ(e.Mnemonic, QStringLiteral("WSAECONNRESET - Connection reset by peer."));
}

TEST(BrokerErrorTest, ErrnoTranslation)
{
    // The message texts are keyed by Winsock numbers, so POSIX errors have to be mapped first:
    // ECONNREFUSED becomes 10061. The errno side uses names because its numbers differ between
    // systems.
    const std::pair<int, int> cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ECONNRESET, 10054}, {EPIPE, 10053},
        {ENETDOWN, 10050},     {ESHUTDOWN, 10058}, {EINTR, 10004},      {EHOSTUNREACH, 10065}};
    for (const auto &[posix, winsock] : cases)
        EXPECT_EQ(cvn::winsockCodeOfErrno(posix), winsock) << posix;
    // getaddrinfo reports its own set of codes that can overlap errno values, hence a separate
    // translation.
    EXPECT_EQ(cvn::winsockCodeOfAddrInfo(EAI_NONAME), 11001);
    EXPECT_EQ(cvn::winsockCodeOfAddrInfo(EAI_AGAIN), 11002);
}

} // namespace
