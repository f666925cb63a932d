// WaveOutput on its own under Wine (the tests' ALSA null device gives it a real waveOut device):
// Close joins a feeder that ends, and gives up on one stuck inside its render call rather than
// hang the end of the show.
#include "audio/win/wave_output.h"

#include <gtest/gtest.h>

namespace {

struct Feed {
    HANDLE release = nullptr;  // while unsignalled, the render call blocks
    volatile LONG calls = 0;
};

void Render(void* context, int16_t* out, size_t frames) {
    auto* feed = static_cast<Feed*>(context);
    InterlockedIncrement(&feed->calls);
    if (feed->release != nullptr)
        WaitForSingleObject(feed->release, INFINITE);
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = 0;
}

TEST(WaveOutput, CloseJoinsTheFeederAndGivesUpOnAStuckOne) {
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no waveOut device: is the ALSA null device set up?";
    Feed running;
    WaveOutput output;
    ASSERT_TRUE(output.Open(WAVE_MAPPER, 44100, Render, &running));
    Sleep(100);
    EXPECT_GT(running.calls, 0);
    EXPECT_TRUE(output.Close());
    EXPECT_FALSE(output.IsOpen());
    EXPECT_TRUE(output.Close()) << "closing a closed output";

    Feed stuck;
    stuck.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WaveOutput wedged;
    ASSERT_TRUE(wedged.Open(WAVE_MAPPER, 44100, Render, &stuck));
    for (int i = 0; i < 200 && stuck.calls == 0; ++i)
        Sleep(10);
    ASSERT_GT(stuck.calls, 0) << "the feeder never rendered";
    const DWORD start = GetTickCount();
    EXPECT_FALSE(wedged.Close());
    const DWORD spent = GetTickCount() - start;
    EXPECT_GE(spent, kFeederJoinMs - 50);
    EXPECT_LT(spent, kFeederJoinMs + 3000) << "Close waited for the stuck feeder";
    EXPECT_FALSE(wedged.Close()) << "a wedged output stays wedged";
    EXPECT_FALSE(wedged.Open(WAVE_MAPPER, 44100, Render, &stuck));
    // Let the feeder go, so the process ends with nothing of it running.
    SetEvent(stuck.release);
    Sleep(200);
}

}  // namespace
