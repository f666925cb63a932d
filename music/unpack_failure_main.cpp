// Test helper for music_test: StartMusic in a program whose music resources are missing or
// broken (which ones depends on the resource script linked in). The process must end inside
// StartMusic with exit code 0; coming back from it is the failure this helper reports.
#include "music/music.h"

int main() {
    StartMusic(50);
    return 3;
}
