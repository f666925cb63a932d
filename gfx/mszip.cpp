#include "gfx/mszip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBlockHeaderSize = 4;
constexpr size_t kSignatureSize = 2;
constexpr int kRawDeflateWindowBits = -15;  // negative: no zlib header or trailer
// The least a block can take: its header, the signature and one byte of deflate data.
constexpr uint64_t kSmallestBlock = kBlockHeaderSize + kSignatureSize + 1;

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void WriteU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The window for the next block: the last 32 KiB of what has been produced, ending at `end`.
void WindowBefore(const uint8_t* begin, size_t end, const uint8_t** window, size_t* windowSize) {
    const size_t n = std::min(end, kMszipBlockSize);
    *window = begin + end - n;
    *windowSize = n;
}

// Inflates one block's deflate data into dst[0..dstSize), which it must fill exactly.
MszipStatus InflateBlock(const uint8_t* src, size_t srcSize, const uint8_t* window,
                         size_t windowSize, uint8_t* dst, size_t dstSize) {
    z_stream zs{};
    if (inflateInit2(&zs, kRawDeflateWindowBits) != Z_OK) {
        return MszipStatus::Invalid;
    }
    MszipStatus status = MszipStatus::Ok;
    if (windowSize > 0 &&
        inflateSetDictionary(&zs, window, static_cast<uInt>(windowSize)) != Z_OK) {
        status = MszipStatus::Invalid;
    }
    if (status == MszipStatus::Ok) {
        zs.next_in = const_cast<Bytef*>(src);
        zs.avail_in = static_cast<uInt>(srcSize);
        zs.next_out = dst;
        zs.avail_out = static_cast<uInt>(dstSize);
        const int rc = inflate(&zs, Z_FINISH);
        // Anything but a complete stream that filled the block exactly is corrupt: the block's
        // own size fields bound both sides, so running short is not truncation of the file.
        if (rc != Z_STREAM_END || zs.avail_out != 0) {
            status = MszipStatus::Invalid;
        }
    }
    inflateEnd(&zs);
    return status;
}

}  // namespace

MszipStatus MszipDecompress(const uint8_t* data, size_t size, uint64_t expectedSize,
                            std::vector<uint8_t>& out) {
    out.clear();
    if (expectedSize > kMszipMaxOutput) {
        return MszipStatus::TooLarge;
    }
    // Input too short to hold enough blocks is rejected before anything is allocated, and the
    // output grows block by block, so a small hostile file cannot make a large allocation.
    if ((expectedSize + kMszipBlockSize - 1) / kMszipBlockSize > size / kSmallestBlock) {
        return MszipStatus::Truncated;
    }
    uint64_t produced = 0;
    size_t pos = 0;
    MszipStatus status = MszipStatus::Ok;
    while (produced < expectedSize) {
        if (size - pos < kBlockHeaderSize) {
            status = MszipStatus::Truncated;
            break;
        }
        const size_t blockOut = ReadU16(data + pos);
        const size_t blockIn = ReadU16(data + pos + 2);
        pos += kBlockHeaderSize;
        if (blockOut == 0 || blockOut > kMszipBlockSize || blockIn < kSignatureSize ||
            blockOut > expectedSize - produced) {
            status = MszipStatus::Invalid;
            break;
        }
        if (size - pos < blockIn) {
            status = MszipStatus::Truncated;
            break;
        }
        if (data[pos] != 'C' || data[pos + 1] != 'K') {
            status = MszipStatus::Invalid;
            break;
        }
        out.resize(static_cast<size_t>(produced) + blockOut);
        const uint8_t* window = nullptr;
        size_t windowSize = 0;
        WindowBefore(out.data(), static_cast<size_t>(produced), &window, &windowSize);
        status = InflateBlock(data + pos + kSignatureSize, blockIn - kSignatureSize, window,
                              windowSize, out.data() + produced, blockOut);
        if (status != MszipStatus::Ok) {
            break;
        }
        pos += blockIn;
        produced += blockOut;
    }
    if (status != MszipStatus::Ok) {
        out.clear();
    }
    return status;
}

std::vector<uint8_t> MszipCompress(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    // Worst case per block: stored deflate blocks add 5 bytes per 16 KiB and the final marker.
    std::vector<uint8_t> packed(deflateBound(nullptr, kMszipBlockSize) + 64);
    for (size_t start = 0; start < size; start += kMszipBlockSize) {
        const size_t blockOut = std::min(kMszipBlockSize, size - start);
        z_stream zs{};
        deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, kRawDeflateWindowBits, 9,
                     Z_DEFAULT_STRATEGY);
        if (start > 0) {
            const uint8_t* window = nullptr;
            size_t windowSize = 0;
            WindowBefore(data, start, &window, &windowSize);
            deflateSetDictionary(&zs, window, static_cast<uInt>(windowSize));
        }
        zs.next_in = const_cast<Bytef*>(data + start);
        zs.avail_in = static_cast<uInt>(blockOut);
        zs.next_out = packed.data();
        zs.avail_out = static_cast<uInt>(packed.size());
        deflate(&zs, Z_FINISH);
        const size_t packedSize = packed.size() - zs.avail_out;
        deflateEnd(&zs);

        WriteU16(out, static_cast<uint16_t>(blockOut));
        WriteU16(out, static_cast<uint16_t>(packedSize + kSignatureSize));
        out.push_back('C');
        out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.begin() + packedSize);
    }
    return out;
}
