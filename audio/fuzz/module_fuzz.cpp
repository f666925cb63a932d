// libFuzzer entry for the module loaders and, when the player is built in, for the player and
// mixer that read what a loader accepted: every module that loads is played for one second.
#include <cstddef>
#include <cstdint>

#include "audio/load.h"
#if QUORVANE_FUZZ_PLAYER
#include "audio/player.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    audio::Module module;
    if (audio::LoadModule(data, size, &module) != audio::LoadResult::Ok)
        return 0;
#if QUORVANE_FUZZ_PLAYER
    // The input's last byte picks the options, so both the looping and the ending paths and
    // both ramping modes are reached.
    audio::PlayerOptions options;
    options.loop = (data[size - 1] & 1) != 0;
    options.volumeRamping = (data[size - 1] & 2) != 0;
    audio::Player player(module, options);
    int16_t buffer[2 * 1024];
    size_t left = 44100;
    while (left > 0) {
        const size_t asked = left < 1024 ? left : 1024;
        const size_t got = player.Render(buffer, asked);
        if (got > asked)
            __builtin_trap();  // the player wrote past what it was given room for
        if (got == 0)
            break;
        left -= got;
    }
#endif
    return 0;
}
