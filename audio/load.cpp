// Format detection and the pieces both loaders share.
#include "audio/load.h"

#include <cstring>

#include "audio/loader_reader.h"

namespace audio {

namespace {

constexpr char kXmSignature[] = "Extended Module: ";
constexpr size_t kXmSignatureSize = sizeof(kXmSignature) - 1;
constexpr size_t kModTagOffset = 1080;

bool StartsWith(const uint8_t* data, size_t size, const char* text, size_t length) {
    return size >= length && std::memcmp(data, text, length) == 0;
}

// A file shorter than the XM signature whose bytes all match it is an XM cut short, not some
// other format.
bool IsSignaturePrefix(const uint8_t* data, size_t size) {
    return size > 0 && size < kXmSignatureSize && std::memcmp(data, kXmSignature, size) == 0;
}

}  // namespace

LoadResult LoadModule(const uint8_t* data, size_t size, Module* out) {
    if (data == nullptr && size != 0)
        return LoadResult::Invalid;
    if (StartsWith(data, size, kXmSignature, kXmSignatureSize))
        return LoadXm(data, size, out);
    if (IsSignaturePrefix(data, size))
        return LoadResult::Truncated;
    // MOD has no signature at its start: its tag sits after the sample headers and the order
    // table, so a file too short to reach it cannot be recognised at all.
    if (size >= kModTagOffset + 4)
        return LoadMod(data, size, out);
    return LoadResult::Unsupported;
}

namespace loader {

void FitLoop(Sample* sample, uint32_t minFrames) {
    const uint64_t frames = sample->data.size();
    uint64_t start = sample->loopStart;
    uint64_t length = sample->loopLength;
    if (start >= frames)
        length = 0;
    else if (start + length > frames)
        length = frames - start;
    if (sample->loop == LoopType::None || length < minFrames || length == 0) {
        sample->loop = LoopType::None;
        sample->loopStart = 0;
        sample->loopLength = 0;
        return;
    }
    sample->loopStart = static_cast<uint32_t>(start);
    sample->loopLength = static_cast<uint32_t>(length);
}

}  // namespace loader

}  // namespace audio
