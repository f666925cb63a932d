// Test helper for music_test: StartMusic with the program's own music resources, from wherever
// the helper was copied to (beside a planted library, for one), then StopMusic. Exit code 5 when
// the music played, 6 when it did not; either way nothing is left behind.
#include <windows.h>

#include "music/music.h"

int main() {
    const bool played = StartMusic(50);
    if (played)
        Sleep(300);
    StopMusic();
    return played ? 5 : 6;
}
