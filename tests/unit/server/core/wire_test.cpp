// Request decoding from hand-written bytes, reply framing and the code page.
#include "server/core/cp1252.h"
#include "server/core/wire.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace cvn::srv;

namespace {

// A short string has its length in one byte in front: "X" becomes 0x01 'X'. The length must fit in
// that byte, so texts of up to 255 bytes work.
std::string ss(const std::string &t)
{
    return std::string(1, static_cast<char>(t.size())) + t;
}

// A long string has its length as three decimal digits in front: "abc" becomes "003abc" and an
// empty text "000". Above 999 bytes the prefix would grow to a fourth digit, and the decoder would
// read that digit as part of the value.
std::string ls(const std::string &t)
{
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%03zu", t.size());
    return prefix + t;
}

const std::string EOT = "\x04";
const std::string SOH = "\x01";

// Builds a whole call: header, version, name, the "5" that opens the parameter section, the
// parameters and the EOT. Callers pass the parameters with their type digit and closing "f"; tests
// that need an unfinished request remove the EOT again.
std::string call(const std::string &name, const std::string &params,
                 const std::string &version = "0")
{
    return "[ZRQ]11302" + ss(version) + ss(name) + "5" + params + EOT;
}

DecodeResult decode(const std::string &bytes)
{
    return decodeRequest(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A compact picture of the parameters: kind letter and value; lists as [sub=value,...].
QString picture(const QList<Param> &params)
{
    QStringList out;
    for (const Param &p : params) {
        // The letter is picked by the numeric value of the kind, so this string has to follow the
        // order of the ParamKind enumerators. Literal and list share the L; a colon or a bracket
        // after it tells them apart.
        const QString kind = QStringLiteral("LRLGES").mid(static_cast<int>(p.kind), 1);
        if (p.kind == ParamKind::List || p.kind == ParamKind::Global) {
            QStringList entries;
            for (const auto &e : p.entries)
                entries.append(e.first + u'=' + e.second);
            out.append(kind + u'[' + entries.join(u',') + u']');
        } else if (p.kind == ParamKind::Empty) {
            out.append(kind);
        } else {
            out.append(kind + u':' + p.value);
        }
    }
    return out.join(u'|');
}

struct Good
{
    const char *what;
    std::string bytes;
    Request::Kind kind;
    const char *name;
    const char *version;
    // A null pointer here means that the parameters are not compared, as for the 999-character
    // value, which has a test of its own.
    const char *params;
};

std::vector<Good> goodRequests()
{
    // After the list digit "2", "000" followed by "f" is an empty list, while "000" followed by
    // another length is an entry with an empty subscript: "2000001vf" decodes to one entry, "" =
    // "v". In a longer list "t" stands between entries and "f" after the last. The name of four
    // letters has 0x04 as its length byte, so a decoder that took the first EOT for the end would
    // cut that request short.
    return {
        {"no parameters ends in 54f", call("ZRQ IM HERE", "4f", "1.106"), Request::Kind::Call,
         "ZRQ IM HERE", "1.106", "E"},
        {"literal", call("QXWU HASKEY", "0" + ls("PBPROGMODE") + "f"), Request::Kind::Call,
         "QXWU HASKEY", "0", "L:PBPROGMODE"},
        {"literal, reference, stream in order",
         call("X Y", "0" + ls("a") + "f1" + ls("b") + "f5" + ls("c\r\nd") + "f"),
         Request::Kind::Call, "X Y", "0", "L:a|R:b|S:c\r\nd"},
        {"list with an SOH value",
         call("X Y", "2" + ls("1") + ls("a") + "t" + ls("2") + ls(SOH) + "f"), Request::Kind::Call,
         "X Y", "0", "L[1=a,2=]"},
        {"empty list", call("X Y", "2000f"), Request::Kind::Call, "X Y", "0", "L[]"},
        {"global then empty", call("X Y", "3" + ls("0") + ls("tok") + "f4f"), Request::Kind::Call,
         "X Y", "0", "G[0=tok]|E"},
        {"empty subscript is an entry, not an empty list",
         call("X Y", "2" + ls("") + ls("v") + "f"), Request::Kind::Call, "X Y", "0", "L[=v]"},
        {"999 characters", call("X Y", "0" + ls(std::string(999, 'x')) + "f"), Request::Kind::Call,
         "X Y", "0", nullptr},
        {"name of length 4 (the EOT byte as length)", call("ABCD", "4f"), Request::Kind::Call,
         "ABCD", "0", "E"},
        {"Windows-1252 value", call("X Y", "0" + ls("it\x92s") + "f"), Request::Kind::Call, "X Y",
         "0", "L:it\u2019s"},
        {"connect",
         "[ZRQ]10304" + ss("TCPConnect") + "50" + ls("127.0.0.1") + "f0" + ls("0") + "f0"
             + ls("host") + "f" + EOT,
         Request::Kind::Connect, "TCPConnect", "", "L:127.0.0.1|L:0|L:host"},
        {"disconnect", "[ZRQ]10304" + ss("#BYE#") + EOT, Request::Kind::Disconnect, "#BYE#", "",
         ""},
    };
}

} // namespace

TEST(ServerWire, DecodesEachWellFormedRequestAndNoPrefixOfIt)
{
    for (const Good &g : goodRequests()) {
        SCOPED_TRACE(g.what);
        // A second request follows directly, so consumed shows that decoding stops at the end of
        // the first one and does not take bytes of the next.
        const std::string next = call("NEXT ONE", "4f");
        const DecodeResult r = decode(g.bytes + next);
        ASSERT_EQ(r.status, DecodeResult::Status::Complete) << r.error.toStdString();
        EXPECT_EQ(r.consumed, static_cast<qsizetype>(g.bytes.size()));
        EXPECT_EQ(r.request.kind, g.kind);
        EXPECT_EQ(r.request.name, QString::fromUtf8(g.name));
        EXPECT_EQ(r.request.rpcVersion, QString::fromUtf8(g.version));
        if (g.params) {
            EXPECT_EQ(picture(r.request.params), QString::fromUtf8(g.params));
        }
        // Each shorter piece, from no bytes up to all but the last, has to be Incomplete and not
        // Malformed; otherwise a request arriving slowly would be refused halfway.
        for (size_t cut = 0; cut < g.bytes.size(); ++cut)
            ASSERT_EQ(decode(g.bytes.substr(0, cut)).status, DecodeResult::Status::Incomplete)
                << "cut at " << cut;
    }
}

TEST(ServerWire, LongValueKeepsAllCharacters)
{
    const DecodeResult r = decode(call("X Y", "0" + ls(std::string(999, 'x')) + "f"));
    ASSERT_EQ(r.status, DecodeResult::Status::Complete);
    EXPECT_EQ(r.request.params.at(0).value, QString(999, u'x'));
}

TEST(ServerWire, RefusesMalformedRequests)
{
    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"not the protocol", "GET / HTTP/1.1\r\n\r\n"},
        {"unknown message kind", "[ZRQ]12302" + ss("0") + ss("X") + "54f" + EOT},
        {"count width zero", "[ZRQ]11002" + ss("0") + ss("X") + "54f" + EOT},
        {"unknown command", "[ZRQ]10304" + ss("Hello") + "54f" + EOT},
        {"no parameter section", "[ZRQ]11302" + ss("0") + ss("X") + "4f" + EOT},
        {"unknown parameter type", call("X", "7" + ls("a") + "f")},
        {"length with a letter", call("X", "00a1af")},
        {"literal not ended by f", call("X", "0" + ls("a") + "t")},
        {"list entry followed by junk", call("X", "2" + ls("1") + ls("a") + "x")},
        {"empty parameter without f", call("X", "4t")},
        {"disconnect with parameters", "[ZRQ]10304" + ss("#BYE#") + "54f" + EOT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeResult r = decode(c.bytes);
        EXPECT_EQ(r.status, DecodeResult::Status::Malformed);
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(ServerWire, RepliesFrameSegmentsDataAndEot)
{
    using B = QByteArray;
    // The size is given because the bytes begin with NUL, where a plain C string would end. The
    // literal is split after "\0\0" because "\01" would be read as one octal escape.
    EXPECT_EQ(encodeResult({QStringLiteral("1")}),
              B("\0\0"
                "1\x04",
                4));
    // The two zero bytes are the lengths of two empty segments. They are sent even when there is
    // no data, so the shortest reply is three bytes.
    EXPECT_EQ(encodeResult({}), B("\0\0\x04", 3));
    // Lines are joined by CR LF with none after the last. The empty middle line leaves two pairs
    // in a row: 2 zero bytes, "a", 4 bytes, "b" and the EOT make 9.
    EXPECT_EQ(encodeResult({QStringLiteral("a"), QString(), QStringLiteral("b")}),
              B("\0\0a\r\n\r\nb\x04", 9));
    // An error has 0x18 in front of its text. The literal is split here because the letters b, a
    // and d are hex digits and would be drawn into the "\x18" escape.
    EXPECT_EQ(encodeError(QStringLiteral("bad")),
              B("\0\0\x18"
                "bad\x04",
                7));
    // With both segments filled, each has its length byte in front: 3 for "sec", 4 for "U411".
    // That second 0x04 is a length, not the end of the reply.
    EXPECT_EQ(encodeReply("d", "sec", "U411"), B("\x03sec\x04U411d\x04"));
    // An EOT inside a result would end the reply early on the client.
    EXPECT_EQ(encodeResult({QStringLiteral("a\x04z")}), B("\0\0a z\x04", 6));
}

TEST(ServerWire, CodePageBothWays)
{
    const struct
    {
        char16_t text;
        // The code page differs from Latin-1 in the range 0x80 to 0x9F, hence the pairs 0x2019 to
        // 0x92 and 0x20AC to 0x80. The byte 0x81 has no character assigned there and is kept as
        // U+0081, so it survives both directions.
        unsigned char byte;
    } pairs[] = {{u'A', 'A'},  {0x2019, 0x92}, {0x20AC, 0x80}, {0x0178, 0x9F},
                 {0xE9, 0xE9}, {0x81, 0x81},   {0xA0, 0xA0}};
    for (const auto &p : pairs) {
        const QByteArray bytes = toWire(QString(QChar(p.text)));
        ASSERT_EQ(bytes.size(), 1);
        // The cast is needed where char is signed: 0x92 would otherwise compare as a negative
        // number.
        EXPECT_EQ(static_cast<unsigned char>(bytes.at(0)), p.byte);
        const char raw = static_cast<char>(p.byte);
        EXPECT_EQ(fromWire(&raw, 1), QString(QChar(p.text)));
    }
    // A character outside the code page becomes one question mark, so the text keeps its length
    // and no error is raised.
    EXPECT_EQ(toWire(QStringLiteral("\u4e2d")), QByteArray("?"));
}

TEST(ServerWire, DecoderGivesTheSameRequestsHoweverTheBytesAreCut)
{
    // Every request of the table, then all of them back to back, fed in pieces of every
    // size from one byte up: the pieces decoded must be the requests decoded whole.
    std::string all;
    for (const Good &g : goodRequests())
        all += g.bytes;
    for (size_t piece = 1; piece <= 40; ++piece) {
        SCOPED_TRACE(piece);
        RequestDecoder decoder;
        size_t fed = 0;
        size_t next = 0;
        const std::vector<Good> goods = goodRequests();
        // The decoder is asked before it is fed, because one piece can hold the end of one request
        // and several whole ones after it. New bytes go in only when it answers Incomplete.
        while (next < goods.size()) {
            const DecodeResult::Status s = decoder.advance();
            ASSERT_NE(s, DecodeResult::Status::Malformed) << decoder.error().toStdString();
            if (s == DecodeResult::Status::Incomplete) {
                // Without this check a request that never completes would keep the loop running
                // forever once all bytes are fed.
                ASSERT_LT(fed, all.size()) << "request " << next << " never completed";
                const size_t n = std::min(piece, all.size() - fed);
                decoder.feed(all.data() + fed, static_cast<qsizetype>(n));
                fed += n;
                continue;
            }
            // The size is read while the request is still in the decoder; takeRequest() hands it
            // out and lets the next advance() go on with the bytes behind it.
            EXPECT_EQ(decoder.completedBytes(), static_cast<qsizetype>(goods[next].bytes.size()));
            const Request r = decoder.takeRequest();
            const DecodeResult whole = decode(goods[next].bytes);
            EXPECT_EQ(r.name, whole.request.name);
            EXPECT_EQ(picture(r.params), picture(whole.request.params)) << goods[next].what;
            ++next;
        }
        // With the last request taken, no bytes may be left over and counted towards a request
        // that has not begun.
        EXPECT_EQ(decoder.advance(), DecodeResult::Status::Incomplete);
        EXPECT_EQ(decoder.requestBytes(), 0);
    }
}

TEST(ServerWire, DecoderNamesTheByteOfAnErrorInALaterPiece)
{
    const std::string bad = call("X", "0" + ls("abc") + "t");
    RequestDecoder decoder;
    // Twelve bytes are the ten of the header and the two of the version, so the cut falls just
    // before the name and the bad byte is in the second piece.
    decoder.feed(bad.data(), 12);
    EXPECT_EQ(decoder.advance(), DecodeResult::Status::Incomplete);
    decoder.feed(bad.data() + 12, static_cast<qsizetype>(bad.size()) - 12);
    ASSERT_EQ(decoder.advance(), DecodeResult::Status::Malformed);
    EXPECT_EQ(decoder.error(), decode(bad).error);
    // The request has 24 bytes and the wrong "t" stands just before the EOT, at offset 22. Counted
    // from the start of the second piece it would be 10, so this shows that offsets run from the
    // start of the request.
    EXPECT_TRUE(decoder.error().endsWith(QString::number(bad.size() - 2)))
        << decoder.error().toStdString();
}

TEST(ServerWire, LargeRequestInPiecesWithEotBytesCostsItsOwnSize)
{
    // A request of about 15 MiB: list entries whose values hold EOT bytes, fed in 64 KiB
    // pieces, each of which therefore holds an EOT. Decoding again from the first byte for
    // every piece would look at about 240 times the request's size.
    std::string request = "[ZRQ]11302" + ss("0") + ss("X Y") + "52";
    const std::string value = std::string(40, 'v') + EOT + std::string(40, 'w');
    int entries = 0;
    while (request.size() < size_t {15} * 1024 * 1024) {
        request += ls(std::to_string(++entries)) + ls(value) + "t";
    }
    // The loop leaves a "t", which promises another entry. Replacing it by "f" ends the list, and
    // the EOT then ends the request.
    request.back() = 'f';
    request += EOT;
    RequestDecoder decoder;
    constexpr size_t kPiece = 64 * 1024;
    size_t pieces = 0;
    DecodeResult::Status status = DecodeResult::Status::Incomplete;
    for (size_t at = 0; at < request.size(); at += kPiece) {
        decoder.feed(request.data() + at,
                     static_cast<qsizetype>(std::min(kPiece, request.size() - at)));
        ++pieces;
        status = decoder.advance();
        if (status != DecodeResult::Status::Incomplete)
            break;
    }
    ASSERT_EQ(status, DecodeResult::Status::Complete) << decoder.error().toStdString();
    // At 64 KiB a piece, 15 MiB takes more than 240 pieces. A decoder that stopped early at an EOT
    // inside a value would fail here or at the size below.
    EXPECT_GT(pieces, 200u);
    EXPECT_EQ(decoder.completedBytes(), static_cast<qsizetype>(request.size()));
    // Only the entry cut by each piece's end is looked at twice.
    EXPECT_LT(decoder.bytesExamined(), static_cast<qint64>(request.size() + pieces * 200));
    const Request r = decoder.takeRequest();
    ASSERT_EQ(r.params.size(), 1);
    EXPECT_EQ(r.params.at(0).entries.size(), entries);
    EXPECT_EQ(r.params.at(0).entries.last().second, QString::fromStdString(value));
}

TEST(ServerWire, DecoderCountsTheMemoryOfWhatItDecoded)
{
    // Short entries take far more memory decoded than on the wire; the count says so and
    // is given up with the request.
    std::string request = call("X Y", "2");
    // The EOT that call() appends is removed, so that entries can be added to a list still open.
    request.pop_back();
    // Each entry is "0011", "000" and "t", eight bytes. With the 18 bytes before the list that
    // makes 80,018, and the memory count must come to more than ten times that.
    for (int i = 0; i < 10000; ++i)
        request += ls("1") + ls("") + "t";
    RequestDecoder decoder;
    decoder.feed(request.data(), static_cast<qsizetype>(request.size()));
    ASSERT_EQ(decoder.advance(), DecodeResult::Status::Incomplete);
    EXPECT_EQ(decoder.requestBytes(), static_cast<qsizetype>(request.size()));
    EXPECT_GT(decoder.memoryBytes(), 10 * decoder.requestBytes());
    // This adds the last entry and closes the list, which is why 10,001 entries are expected.
    const std::string end = ls("2") + ls("z") + "f" + EOT;
    decoder.feed(end.data(), static_cast<qsizetype>(end.size()));
    ASSERT_EQ(decoder.advance(), DecodeResult::Status::Complete);
    EXPECT_EQ(decoder.takeRequest().params.at(0).entries.size(), 10001);
    EXPECT_EQ(decoder.memoryBytes(), 0);
}

TEST(ServerWire, DecoderBoundsTheEntriesOfARequest)
{
    std::string request = call("X Y", "2");
    request.pop_back();
    // The loop runs up to and including the limit, so the list gets one entry too many. The list
    // is never closed: the refusal has to come while the request is still arriving, not once it is
    // complete.
    for (qsizetype i = 0; i <= kMaxRequestEntries; ++i)
        request += ls("1") + ls("") + "t";
    const DecodeResult r = decode(request);
    ASSERT_EQ(r.status, DecodeResult::Status::Malformed);
    EXPECT_TRUE(r.error.contains(u"too many list entries")) << r.error.toStdString();
}
