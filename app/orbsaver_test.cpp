// The application object on its own, inside a test process under Wine: construction order,
// the stop rule, and the main loop's way out.
#include "app/orbsaver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/direct3d_runtime.h"
#include "app/start_error.h"
#include "core/random.h"
#include "scene/flight.h"

namespace {

TEST(OrbSaver, FlightDrawsBeforeTheGeneratorIsSeeded) {
    // The flight is built first, from the generator as it is at process start (state 1).
    RandomSetState(1);
    const CFlight expected;
    RandomSetState(1);
    OrbSaver app;
    EXPECT_EQ(currentApp, &app);
    EXPECT_DOUBLE_EQ(app.show.flight.latitude, expected.latitude);
    EXPECT_DOUBLE_EQ(app.show.flight.rollAmplitude, expected.rollAmplitude);
    // Afterwards the generator is seeded from the clock, so the state is no longer the one the
    // flight left behind.
    RandomSetState(1);
    CFlight again;
    const uint32_t afterFlight = RandomState();
    RandomSetState(1);
    OrbSaver other;
    EXPECT_NE(RandomState(), afterFlight);

    EXPECT_EQ(app.show.fadeLevel, 1.0f);
    EXPECT_EQ(app.mouseMoveCount, 0u);
    EXPECT_EQ(app.parentWindow, nullptr);
    EXPECT_EQ(app.mainWindow, nullptr);
    EXPECT_FALSE(app.initFailed);
    EXPECT_EQ(app.show.sky, nullptr);
    EXPECT_EQ(app.show.planet, nullptr);
    EXPECT_EQ(app.show.sunFlare, nullptr);
}

// The loop's clock resolves far finer than a millisecond: 300 microseconds by the performance
// counter read on the loop's clock. A millisecond clock can only read 0 or 1000 there (a few tries
// allow for the thread being put aside in between).
TEST(OrbSaver, FrameLoopClockResolvesLessThanAMillisecond) {
    OrbSaver app;
    ASSERT_NE(app.loopClock.now, nullptr);
    ASSERT_GT(app.loopClock.frequency, 0u);
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    double read = 0.0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        LARGE_INTEGER start = {}, now = {};
        const uint64_t first = app.loopClock.now();
        QueryPerformanceCounter(&start);
        do {
            QueryPerformanceCounter(&now);
        } while ((now.QuadPart - start.QuadPart) * 1000000 < 300 * frequency.QuadPart);
        const uint64_t second = app.loopClock.now();
        read = static_cast<double>(second - first) * 1e6 /
               static_cast<double>(app.loopClock.frequency);
        if (read >= 300.0 && read < 900.0)
            break;
    }
    EXPECT_GE(read, 300.0) << "microseconds";
    EXPECT_LT(read, 900.0) << "microseconds";
}

TEST(OrbSaver, TimelineStartsInItsBand) {
    OrbSaver app;
    EXPECT_GE(app.show.timeline.cameraDistance, 2.0f);
    EXPECT_LE(app.show.timeline.cameraDistance, 2.5f);
    EXPECT_EQ(app.show.timeline.distanceElapsed, 0.0f);
    EXPECT_EQ(app.show.timeline.aimElapsed, 0.0f);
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

IDirect3D9* WINAPI NoRuntime(UINT) {
    return nullptr;
}

struct BoxSearch {
    DWORD process;
    HWND box;
};

BOOL CALLBACK FindOwnBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (owner == search->process && wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

// Keys and clicks queued while the scene loaded reach the run's windows through the error box's
// own message loop; they must neither end the run nor close the box, and no window of the run
// may stay on the screen behind it.
TEST(OrbSaver, StartUpErrorBoxStaysUntilAnsweredOverHiddenWindows) {
    OrbSaver app;
    app.instance = GetModuleHandleW(nullptr);
    app.runMode = RunMode::Saver;
    app.EnumerateMonitors();
    ASSERT_GE(app.monitorCount, 1u);
    // A second display beside the primary, so there is a black window besides the show's.
    app.monitors[1] = app.monitors[0];
    app.monitors[1].desktopRect = RECT{0, 0, 200, 150};
    app.monitorCount = 2;
    ASSERT_TRUE(app.CreateWindows());
    HWND show = app.monitors[0].window;
    HWND black = app.monitors[1].window;
    ASSERT_NE(show, nullptr);
    ASSERT_NE(black, nullptr);
    direct3DCreate9 = NoRuntime;
    startError = kStartOk;
    PostMessageW(show, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(black, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessageW(show, WM_RBUTTONDOWN, MK_RBUTTON, 0);

    std::atomic<bool> boxSeen{false}, boxStayed{false}, windowsHidden{false};
    std::thread reader([&] {
        BoxSearch search{GetCurrentProcessId(), nullptr};
        for (int i = 0; i < 400 && search.box == nullptr; ++i) {
            Sleep(25);
            EnumWindows(FindOwnBox, reinterpret_cast<LPARAM>(&search));
        }
        if (search.box == nullptr)
            return;
        boxSeen = true;
        windowsHidden = !IsWindowVisible(show) && !IsWindowVisible(black);
        Sleep(1500);  // time for the queued input to have been dispatched
        boxStayed = IsWindow(search.box) && IsWindowVisible(search.box);
        PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    });
    app.Run();
    reader.join();
    EXPECT_TRUE(boxSeen) << "no error box";
    EXPECT_TRUE(boxStayed) << "queued input closed the box before it was answered";
    EXPECT_TRUE(windowsHidden) << "a window of the run stayed on the screen behind the box";
    EXPECT_FALSE(app.shutdownBegun);
    EXPECT_FALSE(app.rendering);
    EXPECT_EQ(startError, kStartNoDirect3D);
    direct3DCreate9 = nullptr;
    startError = kStartOk;
    windowsReady = false;
    DestroyWindow(show);
    QuitPosted();
}

}  // namespace
