// Bounded little/big-endian reading over untrusted bytes, shared by the module loaders.
//
// A ByteReader never reads outside [data, data + size): every read first checks that the bytes
// are there and, when they are not, returns false (or zero) and latches `Failed()`. Positions and
// lengths are 64-bit so that offsets taken from a file (up to 4 GiB each, added together) cannot
// wrap around. Lifecycle: build one over a buffer that outlives it, read, check Failed().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/module.h"

namespace audio::loader {

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint64_t Size() const { return size_; }
    uint64_t Position() const { return pos_; }
    uint64_t Remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    bool Failed() const { return failed_; }
    bool Has(uint64_t count) const { return count <= Remaining(); }
    const uint8_t* Here() const { return data_ + pos_; }

    // Moves to an absolute offset; an offset past the end fails (the end itself is allowed).
    bool Seek(uint64_t offset) {
        if (offset > size_)
            return Fail();
        pos_ = offset;
        return true;
    }
    bool Skip(uint64_t count) { return Has(count) ? (pos_ += count, true) : Fail(); }

    uint8_t U8() { return Has(1) ? data_[pos_++] : (Fail(), 0); }
    uint16_t U16le() { return static_cast<uint16_t>(Bytes(2, false)); }
    uint32_t U32le() { return static_cast<uint32_t>(Bytes(4, false)); }
    uint16_t U16be() { return static_cast<uint16_t>(Bytes(2, true)); }

    // A fixed-width text field: stops at the first NUL, drops trailing spaces, and replaces bytes
    // below 0x20 so names from files are safe to print.
    std::string Text(size_t width) {
        if (!Has(width)) {
            Fail();
            return {};
        }
        std::string text;
        for (size_t i = 0; i < width && data_[pos_ + i] != 0; ++i) {
            const uint8_t c = data_[pos_ + i];
            text.push_back(c < 0x20 ? ' ' : static_cast<char>(c));
        }
        pos_ += width;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

  private:
    uint64_t Bytes(int count, bool bigEndian) {
        if (!Has(static_cast<uint64_t>(count))) {
            Fail();
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            const uint64_t b = data_[pos_ + i];
            value |= bigEndian ? b << (8 * (count - 1 - i)) : b << (8 * i);
        }
        pos_ += static_cast<uint64_t>(count);
        return value;
    }
    bool Fail() {
        failed_ = true;
        return false;
    }

    const uint8_t* data_;
    uint64_t size_;
    uint64_t pos_ = 0;
    bool failed_ = false;
};

// Frames a sample may hold: 16 Mi frames (six minutes at 44.1 kHz), far beyond any real module,
// and small enough that a hostile length field cannot ask for gigabytes.
constexpr uint64_t kMaxSampleFrames = 16u << 20;

// Makes a sample's loop fit its data (after the data may have been cut short): a loop that starts
// at or past the end is dropped, one that runs past the end is shortened, and a loop of fewer
// than `minFrames` frames is no loop at all. A sample without a loop ends with loop None, 0, 0.
void FitLoop(Sample* sample, uint32_t minFrames);

}  // namespace audio::loader
