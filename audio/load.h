// Module loading: recognises the format from the bytes (never from a file name) and fills a
// Module. Input is untrusted: every read is checked against the end, sizes are computed in 64
// bits and capped, and a refused input leaves `*out` unspecified but valid to destroy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/module.h"
#include "base/parse_status.h"

namespace audio {

// Ok; Truncated: the data ends before a structure it announces; Invalid: a field is out of its
// range (channel count, pattern rows, header size, ...); Unsupported: not a format this library
// plays. Never TooLarge: the loaders' caps on counts and sizes are format limits, so Invalid.
using LoadResult = ParseStatus;

// Any supported format, picked by content: XM by its "Extended Module: " signature, MOD by the
// tag at offset 1080 (M.K., M!K!, FLT4, FLT8, xCHN, xxCH).
LoadResult LoadModule(const uint8_t* data, size_t size, Module* out);

LoadResult LoadXm(const uint8_t* data, size_t size, Module* out);
LoadResult LoadMod(const uint8_t* data, size_t size, Module* out);

}  // namespace audio
