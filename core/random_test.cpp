#include "core/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Read during static initialisation, before any test has touched the generator.
const uint32_t stateAtProcessStart = RandomState();

std::vector<int> Draw(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(RandomDraw());
    }
    return values;
}

TEST(Random, UnseededProcessStartsAtStateOne) {
    EXPECT_EQ(stateAtProcessStart, 1u);
}

TEST(Random, SequenceFromStateOne) {
    // The flight controller draws from this sequence before the generator is seeded.
    RandomSetState(1);
    EXPECT_EQ(Draw(10),
              (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
}

TEST(Random, SeedReplacesStateAndKeepsOnly15Bits) {
    RandomSeed(12345);
    EXPECT_EQ(RandomState(), 12345u);
    // The third state, 0xE4C3xxxx, has bit 31 set: only bits 16..30 may reach the value.
    EXPECT_EQ(Draw(3), (std::vector<int>{7584, 19164, 25795}));
    EXPECT_EQ(RandomState(), 3837989202u);
}

TEST(Random, StateWrapsModulo2To32) {
    RandomSetState(0xFFFFFFFFu);
    EXPECT_EQ(RandomDraw(), 35);
    EXPECT_EQ(RandomState(), 2316998u);
}

TEST(Random, SetNextDrawForcesTheNextValue) {
    for (int value : {0, 1, 16383, 32767}) {
        RandomSetNextDraw(value);
        EXPECT_EQ(RandomDraw(), value);
    }
}

}  // namespace
