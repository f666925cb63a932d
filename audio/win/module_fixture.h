// Test support: a tiny, valid four-channel MOD built in memory (one pattern, one looped square
// wave sample, a note on the first row), so the Windows tests need no file from outside.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvane_test {

inline std::vector<uint8_t> TinyMod() {
    constexpr size_t kHeader = 1084;  // title, 31 sample headers, orders, tag
    constexpr size_t kPattern = 64 * 4 * 4;
    constexpr size_t kSampleWords = 16;
    std::vector<uint8_t> mod(kHeader + kPattern + kSampleWords * 2, 0);
    std::memcpy(mod.data(), "tiny", 4);
    uint8_t* sample = &mod[20];  // sample 1: length, finetune, volume, loop start, loop length
    sample[22] = 0;
    sample[23] = kSampleWords;
    sample[25] = 64;
    sample[29] = kSampleWords;
    mod[950] = 1;  // song length: one order, pattern 0
    std::memcpy(&mod[1080], "M.K.", 4);
    uint8_t* cell = &mod[kHeader];  // row 0, channel 0: sample 1 at period 428 (C-4)
    cell[0] = 0x01;
    cell[1] = 0xAC;
    cell[2] = 0x10;
    for (size_t i = 0; i < kSampleWords * 2; ++i) {
        mod[kHeader + kPattern + i] = i < kSampleWords ? 0x60 : 0xA0;
    }
    return mod;
}

}  // namespace quorvane_test
