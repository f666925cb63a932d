/*
 * Hands out pointers into the flat state tables, through which Set compares and updates entries.
 */
#include "core/state_cache.h"

void StateCache::Reset() {
    for (uint32_t& entry : render_)
        entry = kUnknownState;
    for (uint32_t& entry : sampler_)
        entry = kUnknownState;
    for (uint32_t& entry : stage_)
        entry = kUnknownState;
}

uint32_t* StateCache::RenderEntry(uint32_t state) {
    return state < kRenderStates ? &render_[state] : nullptr;
}

uint32_t* StateCache::SamplerEntry(uint32_t stage, uint32_t type) {
    // Both limits matter: stage 0 with type 255 would otherwise land on slot 255, which belongs to
    // stage 1, type 0.
    return stage < kStages && type < kTypes ? &sampler_[stage * kTypes + type] : nullptr;
}

uint32_t* StateCache::StageEntry(uint32_t stage, uint32_t type) {
    return stage < kStages && type < kTypes ? &stage_[stage * kTypes + type] : nullptr;
}
