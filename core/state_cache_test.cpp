/*
 * Runs the state cache against a recording device and counts which changes really reach it. Set is
 * given an entry, a value and an action: an equal stored value suppresses the action, a refused
 * action leaves the change to be tried again, and a null entry drops it.
 */
#include "core/state_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A device stand-in: records what reaches it and answers as told.
struct Recorder {
    std::vector<uint32_t> sent;
    bool accept = true;
    // Nothing is recorded until Set calls the returned closure. It holds a pointer to the
    // recorder, which must outlive it, and reads accept at that moment.
    auto Apply(uint32_t value) {
        return [this, value] {
            sent.push_back(value);
            return accept;
        };
    }
};

TEST(StateCache, IdenticalChangesReachTheDeviceOnce) {
    StateCache cache;
    Recorder device;
    StateCache::Set(cache.RenderEntry(22), 1, device.Apply(1));
    StateCache::Set(cache.RenderEntry(22), 1, device.Apply(1));
    StateCache::Set(cache.RenderEntry(22), 3, device.Apply(3));
    StateCache::Set(cache.RenderEntry(22), 3, device.Apply(3));
    EXPECT_EQ(device.sent, (std::vector<uint32_t>{1, 3}));
}

TEST(StateCache, RefusedChangeIsSentAgain) {
    StateCache cache;
    Recorder device;
    device.accept = false;
    StateCache::Set(cache.SamplerEntry(0, 5), 2, device.Apply(2));
    StateCache::Set(cache.SamplerEntry(0, 5), 2, device.Apply(2));
    device.accept = true;
    // The two refusals did not store 2, so this third call is sent as well; it is accepted, and
    // the fourth is skipped.
    StateCache::Set(cache.SamplerEntry(0, 5), 2, device.Apply(2));
    StateCache::Set(cache.SamplerEntry(0, 5), 2, device.Apply(2));
    EXPECT_EQ(device.sent.size(), 3u);
}

TEST(StateCache, OutOfRangeNumbersAreDropped) {
    StateCache cache;
    EXPECT_EQ(cache.RenderEntry(255), nullptr);
    // The last number accepted is 254, one below the refused 255.
    EXPECT_NE(cache.RenderEntry(254), nullptr);
    EXPECT_EQ(cache.SamplerEntry(8, 1), nullptr);
    EXPECT_EQ(cache.SamplerEntry(0, 255), nullptr);
    EXPECT_EQ(cache.StageEntry(8, 0), nullptr);
    EXPECT_NE(cache.StageEntry(7, 254), nullptr);
    Recorder device;
    StateCache::Set(cache.RenderEntry(255), 1, device.Apply(1));
    EXPECT_TRUE(device.sent.empty());
}

TEST(StateCache, TablesAreSeparateAndResetMakesEverythingUnknown) {
    StateCache cache;
    Recorder device;
    StateCache::Set(cache.SamplerEntry(1, 1), 4, device.Apply(4));
    StateCache::Set(cache.StageEntry(1, 1), 4, device.Apply(4));
    StateCache::Set(cache.RenderEntry(1), 4, device.Apply(4));
    EXPECT_EQ(device.sent.size(), 3u);
    // Forcing one entry makes only that change go through again.
    *cache.StageEntry(1, 1) = kForcedState;
    StateCache::Set(cache.StageEntry(1, 1), 4, device.Apply(4));
    // Only the forced stage entry went through again; the sampler entry still holds 4, so the
    // total stops at 4.
    StateCache::Set(cache.SamplerEntry(1, 1), 4, device.Apply(4));
    EXPECT_EQ(device.sent.size(), 4u);
    cache.Reset();
    EXPECT_EQ(*cache.RenderEntry(1), kUnknownState);
    EXPECT_EQ(*cache.SamplerEntry(1, 1), kUnknownState);
    EXPECT_EQ(*cache.StageEntry(1, 1), kUnknownState);
}

}  // namespace
