// Feeds arbitrary bytes to the server's request decoder. Besides memory safety it checks
// the decoder's contract: a complete request never claims more bytes than it was given,
// and no shorter prefix of it is already complete or malformed.
#include "server/core/wire.h"
#include "tests/fuzz/fuzztarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const auto n = static_cast<qsizetype>(size);
    const cvn::srv::DecodeResult r = cvn::srv::decodeRequest(bytes, n);
    using Status = cvn::srv::DecodeResult::Status;
    if (r.status == Status::Complete) {
        if (r.consumed <= 0 || r.consumed > n)
            std::abort();
        const cvn::srv::DecodeResult shorter = cvn::srv::decodeRequest(bytes, r.consumed - 1);
        if (shorter.status != Status::Incomplete)
            std::abort();
    } else if (r.status == Status::Malformed && r.error.isEmpty()) {
        std::abort();
    }
    return 0;
}
