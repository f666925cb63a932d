/*
 * Turns state settings into Direct3D 9 calls on the shared `device`, leaving out those the cache
 * already holds. ApplyPassStates walks a table and hands each render, sampler or stage entry to
 * its setter, which checks the numbers, finds the cache entry and lets SendThrough decide. The
 * cache must describe the device bound at that moment, as nothing here ties the two together.
 */
#include "core/pass_states.h"

#include "core/device_objects.h"

namespace {

// Without a cache every change goes straight through, as if its entry were unknown.
template <typename Apply>
void SendThrough(StateCache* cache, uint32_t* entry, uint32_t value, Apply apply) {
    // The test is on the cache, not the entry: StateCache::Set drops a null entry, so going
    // through it without a cache would send nothing.
    if (cache != nullptr)
        StateCache::Set(entry, value, apply);
    else
        apply();
}

}  // namespace

void SetRenderStateThrough(StateCache* cache, uint32_t state, uint32_t value) {
    // Without a cache no entry lookup rejects a bad number, so the range is checked here: 254
    // passes, 255 is dropped.
    if (device == nullptr || state >= StateCache::kRenderStates)
        return;
    SendThrough(cache, cache != nullptr ? cache->RenderEntry(state) : nullptr, value, [&] {
        return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value) == D3D_OK;
    });
}

void SetSamplerStateThrough(StateCache* cache, uint32_t sampler, uint32_t type, uint32_t value) {
    if (device == nullptr || sampler >= StateCache::kStages || type >= StateCache::kTypes)
        return;
    SendThrough(cache, cache != nullptr ? cache->SamplerEntry(sampler, type) : nullptr, value, [&] {
        return device->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), value) ==
               D3D_OK;
    });
}

void SetStageStateThrough(StateCache* cache, uint32_t stage, uint32_t type, uint32_t value) {
    if (device == nullptr || stage >= StateCache::kStages || type >= StateCache::kTypes)
        return;
    SendThrough(cache, cache != nullptr ? cache->StageEntry(stage, type) : nullptr, value, [&] {
        return device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type),
                                            value) == D3D_OK;
    });
}

void ApplyPassStates(StateCache* cache, PassStates pass) {
    // The setters test the device themselves, but the texture and shader cases below call it
    // directly.
    if (device == nullptr)
        return;
    for (size_t i = 0; i < pass.count; ++i) {
        const StateSetting& s = pass.settings[i];
        switch (s.kind) {
            case StateKind::Render:
                SetRenderStateThrough(cache, s.type, s.value);
                break;
            case StateKind::Sampler:
                SetSamplerStateThrough(cache, s.stage, s.type, s.value);
                break;
            case StateKind::Stage:
                SetStageStateThrough(cache, s.stage, s.type, s.value);
                break;
            case StateKind::NoTexture:
                device->SetTexture(s.stage, nullptr);
                break;
            case StateKind::NoShaders:
                device->SetVertexShader(nullptr);
                device->SetPixelShader(nullptr);
                break;
        }
    }
}
