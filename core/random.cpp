#include "core/random.h"

namespace {

constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;
// Multiplicative inverse of kMultiplier modulo 2^32: steps the generator backwards.
constexpr uint32_t kInverseMultiplier = 0xB9B33155u;
static_assert(kMultiplier * kInverseMultiplier == 1u, "inverse must undo the multiplier");

// Constant-initialised, so the state is already 1 before any static constructor draws.
uint32_t state = 1u;

}  // namespace

int RandomDraw() {
    state = state * kMultiplier + kIncrement;  // unsigned arithmetic wraps modulo 2^32
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

void RandomSeed(uint32_t seed) {
    state = seed;
}

uint32_t RandomState() {
    return state;
}

void RandomSetState(uint32_t newState) {
    state = newState;
}

void RandomSetNextDraw(int value) {
    // Pick the state the next draw must produce (value in bits 16..30, the rest clear) and step
    // the generator back from it.
    const uint32_t next = (static_cast<uint32_t>(value) & 0x7FFFu) << 16;
    state = (next - kIncrement) * kInverseMultiplier;
}
