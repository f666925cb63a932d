// Test helper for music_test: StartMusic in a program whose music resources are missing or
// broken (which ones depends on the resource script linked in). StartMusic must report that no
// music plays and come back, so the show can go on; StopMusic afterwards must be harmless.
// Exit code 4 when it does (a process that ends inside StartMusic ends with 0), 3 when StartMusic
// claims the music plays.
#include "music/music.h"

int main() {
    if (StartMusic(50)) {
        return 3;
    }
    PauseMusic();
    ResumeMusic();
    StopMusic();
    StopMusic();
    return 4;
}
