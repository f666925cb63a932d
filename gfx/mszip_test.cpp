/*
 * Tests the MSZIP encoder and decoder together, and the decoder alone on blocks laid out by hand.
 * StoredBlock needs no encoder, and its stated size can be made to disagree with its content.
 * RandomBytes gives data that shrinks only where a test repeats it, which makes the window carried
 * between blocks measurable. The damaged streams come from small changes to a valid block or to
 * the expected size, each paired with the status it must give.
 */
#include "gfx/mszip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    // A fixed seed gives the same bytes on every run, so the packed sizes checked later do not
    // vary.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

// One block holding `text` as a stored (uncompressed) deflate block, built by hand.
std::vector<uint8_t> StoredBlock(const std::string& text, uint16_t statedSize) {
    const uint16_t n = static_cast<uint16_t>(text.size());
    // Signature, then the five bytes before stored data (block type, length, inverted length),
    // then the text: "hello" gives 2 + 5 + 5 = 12, or 16 bytes with the size fields.
    const uint16_t packed = static_cast<uint16_t>(2 + 5 + n);
    std::vector<uint8_t> out = {static_cast<uint8_t>(statedSize),
                                static_cast<uint8_t>(statedSize >> 8),
                                static_cast<uint8_t>(packed),
                                static_cast<uint8_t>(packed >> 8),
                                'C',
                                'K',
                                0x01,  // final block, stored
                                static_cast<uint8_t>(n),
                                static_cast<uint8_t>(n >> 8),
                                static_cast<uint8_t>(~n),
                                static_cast<uint8_t>(~n >> 8)};
    for (char c : text) {
        out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

TEST(Mszip, DecodesHandBuiltStoredBlocks) {
    std::vector<uint8_t> stream = StoredBlock("hello ", 6);
    const std::vector<uint8_t> second = StoredBlock("world", 5);
    stream.insert(stream.end(), second.begin(), second.end());
    std::vector<uint8_t> out;
    // 11 is 6 + 5, so the decoder has to go on to the second block; asked for 6 it would stop
    // after the first.
    ASSERT_EQ(MszipDecompress(stream.data(), stream.size(), 11, out), MszipStatus::Ok);
    EXPECT_EQ(std::string(out.begin(), out.end()), "hello world");
}

// Random data does not compress on its own; a block that repeats data from the block before
// shrinks only if the encoder and the decoder both carry the window across the block boundary.
TEST(Mszip, BlocksReachIntoThePreviousBlocksOutput) {
    const std::vector<uint8_t> chunk = RandomBytes(20000, 7);
    std::vector<uint8_t> data = chunk;
    data.insert(data.end(), chunk.begin(), chunk.end());
    data.insert(data.end(), chunk.begin(), chunk.begin() + 1000);  // blocks of 32768 and 8232

    const std::vector<uint8_t> packed = MszipCompress(data.data(), data.size());
    const size_t firstPacked = packed[2] | (packed[3] << 8);
    // The packed size already counts the signature, so only the four bytes of size fields are
    // added.
    const size_t secondAt = 4 + firstPacked;
    ASSERT_LT(secondAt + 4, packed.size());
    const size_t secondOut = packed[secondAt] | (packed[secondAt + 1] << 8);
    const size_t secondPacked = packed[secondAt + 2] | (packed[secondAt + 3] << 8);
    EXPECT_EQ(secondOut, data.size() - kMszipBlockSize);
    EXPECT_EQ(secondAt + 4 + secondPacked, packed.size());
    // All 8232 bytes repeat data 20000 bytes back, inside the 32768-byte window, and at up to 258
    // bytes a match about 32 matches cover them. Without the window the block would stay near its
    // full size.
    EXPECT_LT(secondPacked, 200u);

    std::vector<uint8_t> out;
    ASSERT_EQ(MszipDecompress(packed.data(), packed.size(), data.size(), out), MszipStatus::Ok);
    EXPECT_EQ(out, data);

    // The second block alone, with no window, refers to data it does not have.
    const std::vector<uint8_t> alone(packed.begin() + secondAt, packed.end());
    // The expected size agrees with the block's header, so the failure comes from inflating: a
    // match reaches back before the start of the output.
    EXPECT_EQ(MszipDecompress(alone.data(), alone.size(), secondOut, out), MszipStatus::Invalid);
    EXPECT_TRUE(out.empty());
}

TEST(Mszip, RoundTripsCompressibleAndEmptyInput) {
    std::string text;
    // The text repeats every 97 entries (960 bytes) and totals 197930 bytes, so the round trip
    // crosses seven blocks, the last of 1322 bytes.
    for (int i = 0; i < 20000; ++i) {
        text += "vertex " + std::to_string(i % 97) + ";";
    }
    const std::vector<uint8_t> data(text.begin(), text.end());
    const std::vector<uint8_t> packed = MszipCompress(data.data(), data.size());
    EXPECT_LT(packed.size(), data.size() / 4);
    std::vector<uint8_t> out;
    ASSERT_EQ(MszipDecompress(packed.data(), packed.size(), data.size(), out), MszipStatus::Ok);
    EXPECT_EQ(out, data);

    EXPECT_TRUE(MszipCompress(nullptr, 0).empty());
    // With nothing expected the loop never runs and the null pointer is not read; `out` still
    // loses the earlier result.
    EXPECT_EQ(MszipDecompress(nullptr, 0, 0, out), MszipStatus::Ok);
    EXPECT_TRUE(out.empty());
}

TEST(Mszip, RejectsDamagedStreams) {
    const std::vector<uint8_t> good = StoredBlock("hello", 5);
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        uint64_t expected;
        MszipStatus status;
    };
    // The valid block is 16 bytes. Three bytes cannot hold even one smallest block (7 bytes), so
    // "header cut" fails the check made before the loop, while "data cut" gets past it and fails
    // because 12 packed bytes are stated and 11 remain.
    std::vector<Case> cases = {
        {"header cut", {good.begin(), good.begin() + 3}, 5, MszipStatus::Truncated},
        {"data cut", {good.begin(), good.end() - 1}, 5, MszipStatus::Truncated},
        {"stream ends before the expected size", good, 9, MszipStatus::Truncated},
        {"block larger than what is left to produce", good, 4, MszipStatus::Invalid},
        {"stated size larger than the block inflates to", StoredBlock("hello", 6), 6,
         MszipStatus::Invalid},
        {"zero-size block", StoredBlock("", 0), 5, MszipStatus::Invalid},
        {"expected size needing more blocks than the input holds", good, 200 * kMszipBlockSize,
         MszipStatus::Truncated},
        {"expected output above the cap", good, kMszipMaxOutput + 1, MszipStatus::TooLarge},
    };
    Case badSignature{"bad signature", good, 5, MszipStatus::Invalid};
    badSignature.stream[5] = 'X';
    cases.push_back(badSignature);
    Case badDeflate{"reserved deflate block type", good, 5, MszipStatus::Invalid};
    badDeflate.stream[6] = 0x07;  // final, type 3
    cases.push_back(badDeflate);
    // 40000 needs two blocks, which 16 bytes could just hold (16 / 7 = 2), and it exceeds 32769,
    // so only the block size limit can reject this stream.
    Case oversized{"block over 32 KiB", good, 40000, MszipStatus::Invalid};
    oversized.stream[0] = 0x01;
    oversized.stream[1] = 0x80;  // 32769
    cases.push_back(oversized);
    Case tooShort{"compressed size below the signature", good, 5, MszipStatus::Invalid};
    tooShort.stream[2] = 1;
    tooShort.stream[3] = 0;
    cases.push_back(tooShort);

    for (const Case& c : cases) {
        // Starts with content so that an empty `out` afterwards proves the decoder cleared it.
        std::vector<uint8_t> out = {1, 2, 3};
        EXPECT_EQ(MszipDecompress(c.stream.data(), c.stream.size(), c.expected, out), c.status)
            << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

}  // namespace
