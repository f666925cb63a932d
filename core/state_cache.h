// The render-state cache: the last value of every render, sampler and texture-stage state that
// was set through it and accepted by the device, so that a change the device already has never
// reaches it again. Every state change of the show goes through it (core/pass_states.h), so it
// holds what the device holds; the frame routine still forces a few entries before it sets them.
//
// Tables: 255 render states (index = state number), 8 x 255 sampler states and 8 x 255
// texture-stage states (index = stage x 255 + type). An entry holding a value no state ever takes
// counts as unknown: Reset writes kUnknownState everywhere; single texture-stage entries are
// forced with kForcedState. Pure and single-threaded; each lookup is one array access.
#pragma once

#include <cstdint>

constexpr uint32_t kUnknownState = 0xFFFFFFFFu;
constexpr uint32_t kForcedState = 0x00FFFFFFu;

class StateCache {
  public:
    static constexpr uint32_t kRenderStates = 255;
    static constexpr uint32_t kStages = 8;
    static constexpr uint32_t kTypes = 255;

    StateCache() { Reset(); }

    void Reset();

    // The entry for a state, or null when the numbers are out of range (such calls are dropped).
    uint32_t* RenderEntry(uint32_t state);
    uint32_t* SamplerEntry(uint32_t stage, uint32_t type);
    uint32_t* StageEntry(uint32_t stage, uint32_t type);

    // Sends `value` through `apply` (which answers whether the device took it) unless the entry
    // is missing or already holds it; stores it only when the device took it, so a refused
    // change is sent again next time.
    template <typename Apply>
    static void Set(uint32_t* entry, uint32_t value, Apply apply) {
        if (entry == nullptr || *entry == value)
            return;
        if (apply())
            *entry = value;
    }

  private:
    uint32_t render_[kRenderStates];
    uint32_t sampler_[kStages * kTypes];
    uint32_t stage_[kStages * kTypes];
};
