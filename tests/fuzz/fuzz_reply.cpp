// Server bytes into the client's reply decoding: the reply reader fed in blocks whose sizes
// come from the input, the code-page conversion and the line split. Nothing here may crash,
// read out of bounds or disagree with itself.
#include "broker/wire.h"
#include "broker/wiretext.h"
#include "tests/fuzz/fuzztarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the piece size, the rest is what the server sent.
    const qsizetype step = 1 + data[0] % 64;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);

    // The reply ends with the block that ends with EOT. Fed in pieces to the end, the reader
    // must read what it reads fed all at once (a block after a seemingly final EOT continues
    // the reply); stopped at the first completion, what one block of the same prefix reads.
    cvn::wire::ReplyReader pieces;
    cvn::wire::ReplyReader first;
    qsizetype firstEnd = -1;
    for (qsizetype at = 0; at < length; at += step) {
        const qsizetype n = std::min(step, length - at);
        pieces.feed(bytes + at, n);
        if (firstEnd < 0 && first.feed(bytes + at, n))
            firstEnd = at + n;
    }
    cvn::wire::ReplyReader whole;
    whole.feed(bytes, length);
    if (pieces.complete() != whole.complete())
        std::abort();
    if (firstEnd >= 0) {
        cvn::wire::ReplyReader prefix;
        if (!prefix.feed(bytes, firstEnd) || prefix.data() != first.data())
            std::abort();
    }
    if (!whole.complete())
        return 0;
    if (pieces.data() != whole.data() || pieces.security() != whole.security()
        || pieces.application() != whole.application())
        std::abort();

    const QByteArray reply = whole.takeData();
    if (reply != pieces.data())
        std::abort();
    const QString text = cvn::wireText(reply);
    if (text.size() != reply.size() || cvn::wireBytes(text) != reply)
        std::abort();
    const QStringList lines = cvn::wire::splitLines(text);
    if (cvn::wire::replyLines(reply) != lines)
        std::abort();
    qsizetype characters = 0;
    for (const QString &line : lines)
        characters += line.size();
    if (characters > text.size())
        std::abort();
    return 0;
}
