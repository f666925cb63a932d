// MSZIP block compression, the deflate framing used by compressed DirectX .x files.
//
// A stream is a run of blocks, each:
//   uint16 LE  uncompressed size (1..32768)
//   uint16 LE  compressed size, counting the signature below
//   "CK"       signature
//   raw deflate data (RFC 1951) ending with a final block
// Each block is an independent deflate stream whose back references may reach into the output
// of the blocks before it: the decoder primes its window with the last 32 KiB already produced
// (for full-size blocks, exactly the previous block's output). zlib does the inflating and
// deflating; this module only frames blocks and carries the window across them.
//
// Hostile input: the decoder takes (pointer, size), checks every header and block against the end
// of the input, knows the total size to expect in advance (the caller's header says it; capped at
// kMszipMaxOutput) and never writes past it; the output grows block by block, and input too
// short to hold the blocks that size needs is refused before anything is allocated. Stateless; safe
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/parse_status.h"

constexpr size_t kMszipBlockSize = 32768;
constexpr uint64_t kMszipMaxOutput = 256ull * 1024 * 1024;

// Ok; Truncated: the input ends inside a block header or block data, or before all output;
// Invalid: bad signature, corrupt deflate data, block or total sizes that disagree; TooLarge: the
// expected output is above kMszipMaxOutput. Never Unsupported.
using MszipStatus = ParseStatus;

// Decodes blocks from data[0..size) until `expectedSize` bytes are produced; `out` receives
// exactly that many bytes on Ok and is emptied on failure. Bytes after the last needed block are
// ignored (padding), but a block that would run past `expectedSize` is Invalid.
MszipStatus MszipDecompress(const uint8_t* data, size_t size, uint64_t expectedSize,
                            std::vector<uint8_t>& out);

// Encodes data[0..size) as blocks of kMszipBlockSize bytes (the last one shorter), each deflated
// with the previous block as its dictionary. An empty input gives an empty stream.
std::vector<uint8_t> MszipCompress(const uint8_t* data, size_t size);
