// The application object on its own, inside a test process under Wine: construction order,
// the stop rule, and the main loop's way out.
#include "app/orbsaver.h"

#include <gtest/gtest.h>

#include "app/random.h"
#include "scene/flight.h"

namespace {

TEST(OrbSaver, FlightDrawsBeforeTheGeneratorIsSeeded) {
    // The flight is built first, from the generator as it is at process start (state 1).
    RandomSetState(1);
    const CFlight expected;
    RandomSetState(1);
    OrbSaver app;
    EXPECT_EQ(currentApp, &app);
    EXPECT_DOUBLE_EQ(app.flight.latitude, expected.latitude);
    EXPECT_DOUBLE_EQ(app.flight.rollAmplitude, expected.rollAmplitude);
    // Afterwards the generator is seeded from the clock, so the state is no longer the one the
    // flight left behind.
    RandomSetState(1);
    CFlight again;
    const uint32_t afterFlight = RandomState();
    RandomSetState(1);
    OrbSaver other;
    EXPECT_NE(RandomState(), afterFlight);

    EXPECT_EQ(app.fadeLevel, 1.0f);
    EXPECT_EQ(app.mouseMoveCount, 0u);
    EXPECT_EQ(app.parentWindow, nullptr);
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_FALSE(app.initFailed);
    EXPECT_EQ(app.sky, nullptr);
    EXPECT_EQ(app.planet, nullptr);
    EXPECT_EQ(app.sunFlare, nullptr);
}

TEST(OrbSaver, TimelineStartsInItsBand) {
    OrbSaver app;
    EXPECT_GE(app.timeline.cameraDistance, 2.0f);
    EXPECT_LE(app.timeline.cameraDistance, 2.5f);
    EXPECT_EQ(app.timeline.distanceElapsed, 0.0f);
    EXPECT_EQ(app.timeline.aimElapsed, 0.0f);
}

// Drains this thread's queue and tells whether a quit message was in it.
bool QuitPosted() {
    MSG message;
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        quit = quit || message.message == WM_QUIT;
    }
    return quit;
}

TEST(OrbSaver, StopActsOnlyInSaverModeAndOnlyOnce) {
    QuitPosted();
    for (RunMode mode : {RunMode::Config, RunMode::Preview, RunMode::Test, RunMode::Password}) {
        OrbSaver app;
        app.runMode = mode;
        app.Stop();
        EXPECT_FALSE(app.shutdownBegun);
        EXPECT_FALSE(QuitPosted()) << static_cast<int>(mode);
    }

    OrbSaver app;
    app.runMode = RunMode::Saver;
    app.rendering = true;
    const int before = ShowCursor(FALSE) + 1;  // read the display count
    ShowCursor(TRUE);
    app.Stop();
    app.Stop();  // a key and a click queued together
    EXPECT_TRUE(app.shutdownBegun);
    EXPECT_FALSE(app.rendering);
    EXPECT_TRUE(QuitPosted());
    // The cursor was shown once, not twice.
    const int after = ShowCursor(FALSE) + 1;
    ShowCursor(TRUE);
    EXPECT_EQ(after, before + 1);
    ShowCursor(FALSE);
}

TEST(OrbSaver, LoopsEndOnTheQuitMessage) {
    // The blocking loop of the preview and the polling loop of every other mode. (The saver mode
    // itself also sets the system's screen-saver flag and may start music; the end-to-end checks
    // cover it.)
    for (RunMode mode : {RunMode::Preview, RunMode::Test}) {
        OrbSaver app;
        app.runMode = mode;
        app.rendering = false;
        PostQuitMessage(0);
        app.Run();  // returns only through the loop's one way out
        EXPECT_FALSE(QuitPosted()) << "the loop left the quit message behind";
    }
}

}  // namespace
