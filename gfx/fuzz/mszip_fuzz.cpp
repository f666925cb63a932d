// libFuzzer entry for the MSZIP block decoder on its own, so that every block header and every
// deflate stream is reached without first passing the .x file header. The first four bytes give
// the output size to expect (little-endian), the rest is the block stream. Whatever the decoder
// accepts is compressed again and must decode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/mszip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const uint64_t expected = static_cast<uint64_t>(data[0]) | (uint64_t{data[1]} << 8) |
                              (uint64_t{data[2]} << 16) | (uint64_t{data[3]} << 24);
    std::vector<uint8_t> out;
    const MszipStatus status = MszipDecompress(data + 4, size - 4, expected, out);
    if (status != MszipStatus::Ok) {
        if (!out.empty())
            std::abort();
        return 0;
    }
    if (out.size() != expected)
        std::abort();
    const std::vector<uint8_t> packed = MszipCompress(out.data(), out.size());
    std::vector<uint8_t> again;
    if (MszipDecompress(packed.data(), packed.size(), out.size(), again) != MszipStatus::Ok ||
        again != out)
        std::abort();
    return 0;
}
