// OrbSaver's scene members: each hands the application object's show to the scene driver
// (scene/show.h), which does the work, and keeps what only the application object decides: a
// scene is built only for a rendering run, and a lost device stops the run.
#include "app/orbsaver.h"
#include "scene/show.h"

bool OrbSaver::BuildScene() {
    if (!rendering)
        return true;
    return BuildShow(show, instance, width, height);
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

void OrbSaver::RenderFrame(double factor) {
    if (RenderShowFrame(show, factor) == FrameOutcome::DeviceLost)
        Stop();
}

void OrbSaver::DestroyScene() {
    rendering = false;
    DestroyShow(show);
}
