// Subsystems that are not in the program yet. Each entry point reports failure or does nothing,
// so the shell around them runs its real failure paths; each is replaced, file by file, by the
// subsystem itself:
//   scene                -> scene/*.cpp            (nothing built, nothing drawn)
//   music                -> music/music.cpp       (silence)
#include "app/orbsaver.h"
#include "music/music.h"

void OrbSaver::ResetStateCache() {}

bool OrbSaver::BuildScene() { return true; }

void OrbSaver::SetProjection(uint16_t, uint16_t) {}

void OrbSaver::DestroyScene() {}

void OrbSaver::RenderFrame(double) {}

bool StartMusic() { return false; }

void StopMusic() {}
