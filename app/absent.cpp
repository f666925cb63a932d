// Subsystems that are not in the program yet. Each entry point reports failure or does nothing,
// so the shell around them runs its real failure paths; each is replaced, file by file, by the
// subsystem itself:
//   music                -> music/music.cpp       (silence)
#include "app/orbsaver.h"
#include "music/music.h"

bool StartMusic() { return false; }

void StopMusic() {}
