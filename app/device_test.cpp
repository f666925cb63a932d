// Device creation and release against a recording double of the Direct3D runtime: every
// decision the runtime's answers drive, and the way back to the desktop.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/device.h"
#include "app/direct3d_runtime.h"
#include "app/orbsaver.h"
#include "app/start_error.h"
#include "settings/settings_store.h"
#include "tests/d3d9_double.h"

namespace {

// Answers for the next Direct3D object the double makes. It is shared by the tests in this file,
// so SetUp fills it afresh from WorkingCard, and a test writes its own fields before it calls
// CreateDevice.
D3d9DoubleConfig runtimeConfig;
// When false, CreateDouble gives back null, as a runtime does that cannot make its object.
bool runtimeAvailable = true;

// Called through the direct3DCreate9 pointer, so its signature and WINAPI convention must match
// Direct3DCreate9Function.
IDirect3D9* WINAPI CreateDouble(UINT sdkVersion) {
    // 32 is D3D_SDK_VERSION of Direct3D 9. A caller that passes another number gets null, so each
    // test that expects a device also checks the version asked for.
    if (!runtimeAvailable || sdkVersion != 32)
        return nullptr;
    return D3d9DoubleCreate(&runtimeConfig);
}

// The whole structure is zeroed first, and that matters for the fields not set here: no display
// modes are listed, the desktop reports no refresh rate and the back buffer has no sample limit of
// its own. Tests that need those set them after SetUp.
D3d9DoubleConfig WorkingCard() {
    D3d9DoubleConfig config = {};
    config.capsResult = D3D_OK;
    // Major version 2 in bits 8-15 and minor 0 in bits 0-7, the lowest version that is not too
    // old; the upper half is ignored.
    config.pixelShaderVersion = 0xFFFF0200;
    config.twoSamples = TRUE;
    config.fourSamples = TRUE;
    config.hardwareCreate = D3D_OK;
    config.softwareCreate = D3D_OK;
    config.displayModeResult = D3D_OK;
    // Differs from the X8R8G8B8 back buffer of the full-screen device, so the check after release
    // can tell that the format was read from the desktop.
    config.desktopFormat = D3DFMT_R5G6B5;
    return config;
}

// Stores "UseFSAA" for the test and puts back what was there.
class AntialiasingSetting {
  public:
    explicit AntialiasingSetting(int value)
        : had_(GetSettingString(kSettingsSection, kSettingUseFsaa, old_, sizeof old_)) {
        SetSettingInt(kSettingsSection, kSettingUseFsaa, value);
    }
    ~AntialiasingSetting() {
        if (had_) {
            SetSettingString(kSettingsSection, kSettingUseFsaa, old_);
        } else {
            SetSettingInt(kSettingsSection, kSettingUseFsaa, 0);
        }
    }

  private:
    // Must stay declared before had_. Members are initialised in this order, so the buffer is
    // cleared first and then filled by the read in had_'s initialiser; the other way round, the
    // clearing would wipe the saved text.
    char old_[kSettingTextSize] = {};
    bool had_;
};

// The fixture object, with its OrbSaver and window, is new for each test, but the runtime pointers
// and startError are globals that outlive it, so SetUp puts them back to a known state.
class DeviceCreation : public ::testing::Test {
  protected:
    void SetUp() override {
        runtimeConfig = WorkingCard();
        runtimeAvailable = true;
        direct3DCreate9 = CreateDouble;
        // UnloadDirect3D frees only a library that is not null, so no real library is freed on the
        // double's behalf.
        direct3DLibrary = nullptr;
        startError = kStartOk;
        // The predefined STATIC class needs no registration. The 10 by 10 size has no bearing on
        // the device, whose back buffer is expected to have the screen's size.
        window_ = CreateWindowW(L"STATIC", L"device window", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
        app_.mainWindow = window_;
    }
    // Tests that released the device themselves come through here too, so ReleaseDevice has to
    // bear a second call with nothing left to release. The window goes last, after the device that
    // was made for it.
    void TearDown() override {
        app_.mainWindow = nullptr;
        app_.ReleaseDevice();
        DestroyWindow(window_);
    }

    OrbSaver app_;
    HWND window_ = nullptr;
};

// Follows one device from creation to release. The log is compared as a whole, so an extra,
// missing or reordered call to the runtime fails the test as surely as a wrong parameter.
TEST_F(DeviceCreation, WorkingCardGetsTheFullScreenDevice) {
    AntialiasingSetting off(0);
    ASSERT_TRUE(app_.CreateDevice());
    EXPECT_EQ(startError, kStartOk);
    EXPECT_STREQ(D3d9DoubleLog(), "caps;mode;modes;create hw;")
        << "no multisampling question with it off";
    ASSERT_NE(device, nullptr);
    ASSERT_NE(matrixStack, nullptr);
    EXPECT_EQ(matrixStack->Depth(), 1u);

    const D3DPRESENT_PARAMETERS& p = *D3d9DoubleCreateParameters();
    EXPECT_EQ(p.BackBufferWidth, static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(p.BackBufferHeight, static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_EQ(app_.width, p.BackBufferWidth);
    EXPECT_EQ(app_.height, p.BackBufferHeight);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, window_);
    EXPECT_FALSE(p.Windowed);
    EXPECT_TRUE(p.EnableAutoDepthStencil);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    // WorkingCard lists no modes and no desktop rate, so the choice falls to the adapter's
    // default.
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_ONE));

    // The way back: the device is returned to the desktop's format, windowed, then let go.
    D3d9DoubleClearLog();
    app_.ReleaseDevice();
    // The desktop mode is read before the reset because its format goes into the reset's
    // parameters, and the device is released before the object that made it.
    EXPECT_STREQ(D3d9DoubleLog(), "evict;mode;reset;release device;release d3d;");
    const D3DPRESENT_PARAMETERS& back = *D3d9DoubleResetParameters();
    EXPECT_TRUE(back.Windowed);
    EXPECT_EQ(back.BackBufferFormat, D3DFMT_R5G6B5);
    // For a windowed device, a width of 0 makes Direct3D take the size from the window.
    EXPECT_EQ(back.BackBufferWidth, 0u);
    EXPECT_EQ(back.BackBufferCount, 1u);
    EXPECT_EQ(back.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_TRUE(back.EnableAutoDepthStencil);
    EXPECT_EQ(back.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(D3d9DoubleDeviceReferences(), 0);
    EXPECT_EQ(D3d9DoubleObjectReferences(), 0);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(direct3D, nullptr);
}

// A sample count is used only when both the colour and the depth format take it. Colour is asked
// first, and a refusal there skips the depth question, which is why the second row has no "samples
// 4 depth" in its log.
TEST_F(DeviceCreation, AntialiasingAsksForFourThenTwoSamplesOnBothSurfaces) {
    AntialiasingSetting on(1);
    const struct {
        BOOL four, two;
        UINT colourMax;  // the most samples the back buffer's format takes; 0: no limit of its own
        D3DMULTISAMPLE_TYPE want;
        const char* log;
    } cases[] = {
        {TRUE, TRUE, 0, D3DMULTISAMPLE_4_SAMPLES,
         "caps;samples 4 colour;samples 4 depth;mode;modes;create hw;"},
        {FALSE, TRUE, 0, D3DMULTISAMPLE_2_SAMPLES,
         "caps;samples 4 colour;samples 2 colour;samples 2 depth;mode;modes;create hw;"},
        {FALSE, FALSE, 0, D3DMULTISAMPLE_NONE,
         "caps;samples 4 colour;samples 2 colour;mode;modes;create hw;"},
        // The depth format takes 4 samples but the back buffer only 2.
        {TRUE, TRUE, 2, D3DMULTISAMPLE_2_SAMPLES,
         "caps;samples 4 colour;samples 2 colour;samples 2 depth;mode;modes;create hw;"},
        {TRUE, TRUE, 1, D3DMULTISAMPLE_NONE,
         "caps;samples 4 colour;samples 2 colour;mode;modes;create hw;"},
    };
    // The expected logs begin at "caps" though nothing is cleared between rows: the double has to
    // start a new log with each object it makes.
    for (const auto& c : cases) {
        runtimeConfig.fourSamples = c.four;
        runtimeConfig.twoSamples = c.two;
        // With a limit of 2, the question for 4 is refused and 2 is accepted; with a limit of 1
        // both are refused and the device is made without multisampling.
        runtimeConfig.colourMaxSamples = c.colourMax;
        ASSERT_TRUE(app_.CreateDevice());
        EXPECT_STREQ(D3d9DoubleLog(), c.log);
        EXPECT_EQ(D3d9DoubleCreateParameters()->MultiSampleType, c.want);
        EXPECT_EQ(D3d9DoubleCreateParameters()->MultiSampleQuality, 0u);
        app_.ReleaseDevice();
    }
}

// A card that lists the samples but cannot make a device with them (a display too large for its
// memory with multisampling): both ways of vertex processing are tried with the samples, then
// both again without, before the start fails.
TEST_F(DeviceCreation, AntialiasingThatCannotBeHadIsDropped) {
    AntialiasingSetting on(1);
    runtimeConfig.fourSamples = TRUE;
    // Fails only the attempts made with samples. Attempts without them still follow hardwareCreate
    // and softwareCreate, so the third attempt succeeds.
    runtimeConfig.multisampledCreate = D3DERR_OUTOFVIDEOMEMORY;
    ASSERT_TRUE(app_.CreateDevice());
    EXPECT_STREQ(D3d9DoubleLog(),
                 "caps;samples 4 colour;samples 4 depth;mode;modes;create hw;create sw;create hw;");
    EXPECT_EQ(D3d9DoubleCreateParameters()->MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(startError, kStartOk);
    app_.ReleaseDevice();

    // Now the attempts without samples fail as well, which gives the full run of four before the
    // error is set.
    runtimeConfig.hardwareCreate = D3DERR_NOTAVAILABLE;
    runtimeConfig.softwareCreate = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_FALSE(app_.CreateDevice());
    EXPECT_EQ(startError, kStartNoDevice);
    EXPECT_STREQ(D3d9DoubleLog(),
                 "caps;samples 4 colour;samples 4 depth;mode;modes;create hw;"
                 "create sw;create hw;create sw;");
}

// Each row changes the runtime's answers and names the calls and the start error that must follow.
// The last two rows differ only in the software result: D3DERR_NOTAVAILABLE from both attempts
// gives the error about the desktop, while running out of video memory gives the general one.
TEST_F(DeviceCreation, RuntimeAnswersThatChangeTheWay) {
    AntialiasingSetting off(0);
    const struct {
        const char* what;
        HRESULT caps;
        HRESULT hardware, software;
        bool created;
        int32_t error;
        const char* log;
    } cases[] = {
        {"capability read fails: no shader check", D3DERR_INVALIDCALL, D3D_OK, D3D_OK, true,
         kStartOk, "caps;mode;modes;create hw;"},
        {"hardware vertex processing refused", D3D_OK, D3DERR_NOTAVAILABLE, D3D_OK, true, kStartOk,
         "caps;mode;modes;create hw;create sw;"},
        {"both refused", D3D_OK, D3DERR_NOTAVAILABLE, D3DERR_OUTOFVIDEOMEMORY, false,
         kStartNoDevice, "caps;mode;modes;create hw;create sw;"},
        {"no device on this desktop at all", D3D_OK, D3DERR_NOTAVAILABLE, D3DERR_NOTAVAILABLE,
         false, kStartDesktopHasNoDevice, "caps;mode;modes;create hw;create sw;"},
    };
    for (const auto& c : cases) {
        runtimeConfig.capsResult = c.caps;
        // Version 1.1 would count as too old, so if the check ran after a failed capability read,
        // the warning would come up instead of a device.
        runtimeConfig.pixelShaderVersion = 0xFFFF0101;  // read only when the query succeeds
        if (SUCCEEDED(c.caps))
            runtimeConfig.pixelShaderVersion = 0xFFFF0200;
        runtimeConfig.hardwareCreate = c.hardware;
        runtimeConfig.softwareCreate = c.software;
        // Cleared so that an error left by the row before cannot pass for this row's.
        startError = kStartOk;
        EXPECT_EQ(app_.CreateDevice(), c.created) << c.what;
        EXPECT_EQ(startError, c.error) << c.what;
        EXPECT_STREQ(D3d9DoubleLog(), c.log) << c.what;
        // Holds for the refused rows too, since the double records the parameters of failed
        // attempts.
        EXPECT_EQ(D3d9DoubleCreateParameters()->Windowed, FALSE) << c.what;
        // Also called after a failed creation: the Direct3D object exists by then even without a
        // device, and its last reference must go.
        app_.ReleaseDevice();
        EXPECT_EQ(D3d9DoubleObjectReferences(), 0) << c.what << ": the object was kept";
    }
}

// The desktop's rate is kept only when the adapter lists it at the back buffer's size; every
// other answer leaves the choice to the adapter (0). Both vertex-processing attempts ask alike.
TEST_F(DeviceCreation, FullScreenDeviceKeepsTheDesktopRefreshRate) {
    AntialiasingSetting off(0);
    const UINT w = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
    const UINT h = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));
    const D3DDISPLAYMODE at60{w, h, 60, D3DFMT_X8R8G8B8};
    const D3DDISPLAYMODE at144{w, h, 144, D3DFMT_X8R8G8B8};
    // The right rate at the wrong size, so a choice that compared rates alone would fail.
    const D3DDISPLAYMODE smallAt144{800, 600, 144, D3DFMT_X8R8G8B8};
    const struct {
        const char* what;
        HRESULT modeRead;
        UINT desktopRefresh;
        std::vector<D3DDISPLAYMODE> modes;
        HRESULT hardware;
        UINT want;
    } cases[] = {
        {"144 Hz desktop, listed", D3D_OK, 144, {at60, at144}, D3D_OK, 144},
        {"144 Hz, software vertex processing", D3D_OK, 144, {at144}, D3DERR_NOTAVAILABLE, 144},
        {"rate not listed at this size", D3D_OK, 144, {at60, smallAt144}, D3D_OK, 0},
        {"no modes listed", D3D_OK, 144, {}, D3D_OK, 0},
        {"desktop reports no rate", D3D_OK, 0, {at60}, D3D_OK, 0},
        {"desktop mode unreadable", D3DERR_INVALIDCALL, 144, {at144}, D3D_OK, 0},
    };
    for (const auto& c : cases) {
        runtimeConfig.displayModeResult = c.modeRead;
        runtimeConfig.desktopWidth = w;
        runtimeConfig.desktopHeight = h;
        runtimeConfig.desktopRefresh = c.desktopRefresh;
        // The count bounds the list; entries beyond it may still hold modes from earlier rows.
        runtimeConfig.modeCount = static_cast<UINT>(c.modes.size());
        for (size_t i = 0; i < c.modes.size(); ++i)
            runtimeConfig.modes[i] = c.modes[i];
        // When hardware is refused, the parameters checked below are those of the software
        // attempt, which must ask for the same rate.
        runtimeConfig.hardwareCreate = c.hardware;
        ASSERT_TRUE(app_.CreateDevice()) << c.what;
        EXPECT_EQ(D3d9DoubleCreateParameters()->FullScreen_RefreshRateInHz, c.want) << c.what;
        app_.ReleaseDevice();
    }
}

// The creation function is in place here but returns null, so this covers a failure of the call
// itself, not of loading the library.
TEST_F(DeviceCreation, NoDirect3DObject) {
    runtimeAvailable = false;
    EXPECT_FALSE(app_.CreateDevice());
    EXPECT_EQ(startError, kStartNoDirect3D);
    EXPECT_STREQ(StartErrorMessage(startError), "Unable to create Direct3D object");
}

// Creation goes on without the desktop's mode, but at release there is then no format for a
// windowed reset, so the device is let go straight after the failed read.
TEST_F(DeviceCreation, UnreadableDesktopModeSkipsTheReset) {
    runtimeConfig.displayModeResult = D3DERR_INVALIDCALL;
    ASSERT_TRUE(app_.CreateDevice());
    D3d9DoubleClearLog();
    app_.ReleaseDevice();
    EXPECT_STREQ(D3d9DoubleLog(), "evict;mode;release device;release d3d;");
}

// Answers the warning box of the process it runs in with OK once it has the right text. A box
// with another text, or none at all, ends the process with a code other than 0, so the death
// test below sees it.
void AcknowledgeWarning() {
    // 400 tries 25 ms apart, so the box has about 10 seconds to appear before exit code 9. Wrong
    // text gives 7, so the code tells the two failures apart.
    for (int i = 0; i < 400; ++i) {
        // "#32770" is the system's window class for dialogs, message boxes included.
        HWND box = FindWindowW(L"#32770", L"Warning");
        if (box != nullptr) {
            char text[256] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // a message box's text control
            if (std::string(text) != kOldShaderWarning)
                ExitProcess(7);
            // Acts as a press of OK. It is posted, not sent, so this thread does not wait for the
            // one that runs the box.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return;
        }
        Sleep(25);
    }
    ExitProcess(9);
}

TEST_F(DeviceCreation, OldPixelShadersWarnAndEndTheProcess) {
    // In this style the child process runs the test again from its start, SetUp included, rather
    // than going on from a copy of this process and its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Versions 1.4, just below the 2.0 limit, and 0.0.
    for (DWORD version : {0xFFFF0104u, 0xFFFF0000u}) {
        runtimeConfig.pixelShaderVersion = version;
        // CreateDevice blocks while the box is up, so the answering thread has to start first. It
        // is detached because the process is expected to end inside CreateDevice; if that call
        // returned, the test would fail.
        EXPECT_EXIT(
            {
                std::thread(AcknowledgeWarning).detach();
                app_.CreateDevice();
            },
            ::testing::ExitedWithCode(0), "")
            << std::hex << version;
    }
}

}  // namespace
