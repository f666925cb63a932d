// XM writer: turns an in-memory module (audio/module.h) into the bytes of a FastTracker 2
// extended module, format version 0x0104.
//
// What is written: the 60-byte file header and the 276-byte song header (order table, restart
// position, channel count, linear/Amiga flag, initial speed and BPM), each pattern packed
// (a cell with every field present is stored raw in 5 bytes, otherwise a mask byte with bit 7
// set announces the present fields), each instrument with its 96-key map, 12-point volume and
// panning envelopes, fadeout and auto-vibrato, and 16-bit delta-coded sample data. Lengths and
// loop points are converted from frames to bytes.
//
// Not written: the module's channel panning (XM has none; pan with the samples or effect 8xx)
// and 8-bit samples (every sample is stored at 16 bits). Global volume is not part of the file
// either: a module that wants another start level sets it with effect G in its first row.
//
// Lifecycle: a pure function; the module must satisfy the invariants module.h states
// (channels 1..32, rows 1..256, at most 256 orders and patterns, at most 128 instruments,
// sample loops inside the data). WriteXm returns false with a message when it does not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/module.h"

namespace music {

bool WriteXm(const audio::Module& module, std::vector<uint8_t>* out, std::string* error);

}  // namespace music
