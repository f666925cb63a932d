// OrbSaver's scene members: each hands the application object's show to the scene driver
// (scene/show.h), which does the work, and keeps what only the application object decides: a
// scene is built only for a rendering run, every display that draws gets a show of its own, and
// a lost device stops the run.
#include "app/orbsaver.h"
#include "scene/show.h"

bool OrbSaver::BuildScene() {
    if (!rendering)
        return true;
    return BuildShow(show, instance, width, height);
}

void OrbSaver::BuildExtraShows() {
    if (!rendering)
        return;
    // The first display that draws leads the sun: the main one when it has its device.
    bool sunLed = device != nullptr;
    show.leadsSun = sunLed;
    for (uint32_t i = 0; i < extraDisplayCount; ++i) {
        ExtraDisplay& extra = extraDisplays[i];
        if (extra.objects.device == nullptr)
            continue;
        // Made now, after the generator was seeded, so the flight and the timeline take draws of
        // their own: this display's camera goes its own way round the planet.
        extra.show = std::make_unique<Show>();
        InitTimelineClock(extra.show->timeline);
        InitTimeline(extra.show->timeline);
        extra.show->fadeLevel = 1.0f;
        bool built = false;
        {
            ScopedDisplayBinding bound(extra.objects);
            built = BuildShow(*extra.show, instance, extra.width, extra.height);
            if (!built)
                DestroyShow(*extra.show);
        }
        if (!built) {
            // Drawn black, as a display that got no device.
            extra.show.reset();
            ReleaseExtraDevice(i);
            continue;
        }
        extra.show->leadsSun = !sunLed;
        sunLed = true;
    }
}

void OrbSaver::DestroyExtraShows() {
    for (uint32_t i = 0; i < extraDisplayCount; ++i) {
        ExtraDisplay& extra = extraDisplays[i];
        if (extra.show == nullptr)
            continue;
        ScopedDisplayBinding bound(extra.objects);
        DestroyShow(*extra.show);
    }
}

void OrbSaver::ResetStateCache() {
    show.stateCache.Reset();
}

void OrbSaver::SetRenderStateCached(uint32_t state, uint32_t value) {
    ::SetRenderStateCached(show, state, value);
}

void OrbSaver::SetSamplerStateCached(uint32_t stage, uint32_t type, uint32_t value) {
    ::SetSamplerStateCached(show, stage, type, value);
}

void OrbSaver::SetTextureStageStateCached(uint32_t stage, uint32_t type, uint32_t value) {
    ::SetTextureStageStateCached(show, stage, type, value);
}

void OrbSaver::SetSkyProjection(uint16_t sceneWidthIn, uint16_t sceneHeightIn) {
    ::SetSkyProjection(sceneWidthIn, sceneHeightIn);
}

void OrbSaver::SetProjection(uint16_t sceneWidthIn, uint16_t sceneHeightIn) {
    SetSceneProjection(show, sceneWidthIn, sceneHeightIn);
}

void OrbSaver::DrawLoadingProgress(int step) {
    ::DrawLoadingProgress(show, step);
}

bool OrbSaver::RenderFrame(double factor) {
    // The main display first, then the others in the plan's order: the leading display, the
    // first of them that draws, turns the sun before any other draws it.
    bool lost = false;
    bool shown = false;
    auto record = [&lost, &shown](FrameOutcome outcome) {
        lost = outcome == FrameOutcome::DeviceLost;
        shown = shown || outcome == FrameOutcome::Presented;
    };
    if (device != nullptr)
        record(RenderShowFrame(show, factor));
    for (uint32_t i = 0; i < extraDisplayCount && !lost; ++i) {
        ExtraDisplay& extra = extraDisplays[i];
        if (extra.show == nullptr || extra.objects.device == nullptr)
            continue;
        ScopedDisplayBinding bound(extra.objects);
        record(RenderShowFrame(*extra.show, factor));
    }
    if (lost)
        Stop();
    return shown && !lost;
}

void OrbSaver::DestroyScene() {
    rendering = false;
    // The further shows first, while the main display's objects wait bound.
    DestroyExtraShows();
    DestroyShow(show);
}
