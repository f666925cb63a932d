/*
 * Runs the pure planning and choice functions of a screen saver run on tables of made-up displays,
 * adapters and input, so no window or device is opened. The tests follow the order of a start:
 * attached devices get records, records become a window plan, and the window plan with the
 * adapters becomes a device plan. From that plan and the devices actually made come the leading
 * window and the list of devices to reset. Indices tie the stages together: a window names its
 * display record, an adapter names the record it drives, and device results are listed by window.
 * The remaining tests cover the mouse exit rule, the pixel shader minimum and the antialiasing
 * sample count.
 */
#include "app/window_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/device_choice.h"

namespace {

// Size of the primary display in the layout tables. It is also passed to PlanSaverWindows on its
// own, so the primary can be covered even when its record gives no area.
constexpr int32_t kW = 1920;
constexpr int32_t kH = 1080;

// An active display given by its edges in desktop coordinates. Right and bottom lie one past the
// last pixel, so width is right minus left: On(-1280, 0, 0, 1024) is 1280 wide and touches a
// primary that starts at x = 0.
DisplayArea On(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return DisplayArea{true, ScreenRect{left, top, right, bottom}};
}
// A record that is not on the desktop. CreateWindows marks a record this way when no monitor was
// found for it.
const DisplayArea kOff{};

struct LayoutCase {
    const char* what;
    std::vector<DisplayArea> displays;
    std::vector<ScreenRect> want;
    // Runs parallel to want: entry i is the position in displays that window i came from. Inactive
    // records still count as positions, so an active display after one at index 1 has index 2, not
    // 1.
    std::vector<size_t> wantIndex;
};

TEST(SaverWindows, EachDisplayOnItsOwnRectangle) {
    // Window 0 is the primary, the display at (0, 0), wherever it is listed; the others follow in
    // list order. With the primary third and index 1 inactive, the order is 2, 0, 3. If no active
    // record is the primary but another display is active, window 0 is still planned from kW and
    // kH and carries kNoDisplayRecord. If nothing is active, there are no windows at all.
    const LayoutCase cases[] = {
        {"one display", {On(0, 0, kW, kH)}, {{0, 0, kW, kH}}, {0}},
        {"second to the right",
         {On(0, 0, kW, kH), On(kW, 0, kW + 1280, 1024)},
         {{0, 0, kW, kH}, {kW, 0, kW + 1280, 1024}},
         {0, 1}},
        {"second to the left is covered where it is",
         {On(0, 0, kW, kH), On(-1280, 0, 0, 1024)},
         {{0, 0, kW, kH}, {-1280, 0, 0, 1024}},
         {0, 1}},
        {"second above",
         {On(0, 0, kW, kH), On(0, -900, 1600, 0)},
         {{0, 0, kW, kH}, {0, -900, 1600, 0}},
         {0, 1}},
        {"inactive device does not use up a place",
         {On(0, 0, kW, kH), kOff, On(kW, 200, kW + 800, 800)},
         {{0, 0, kW, kH}, {kW, 200, kW + 800, 800}},
         {0, 2}},
        {"three displays: every one covered",
         {On(0, 0, kW, kH), On(kW, 0, 2 * kW, kH), On(-kW, 0, 0, kH)},
         {{0, 0, kW, kH}, {kW, 0, 2 * kW, kH}, {-kW, 0, 0, kH}},
         {0, 1, 2}},
        {"four displays with an inactive one among them, primary third",
         {On(0, kH, 800, kH + 600), kOff, On(0, 0, kW, kH), On(kW, 0, kW + 1024, 768)},
         {{0, 0, kW, kH}, {0, kH, 800, kH + 600}, {kW, 0, kW + 1024, 768}},
         {2, 0, 3}},
        {"the primary's record unreadable: its screen still covered, the others too",
         {kOff, On(kW, 0, 2 * kW, kH), On(0, kH, kW, 2 * kH)},
         {{0, 0, kW, kH}, {kW, 0, 2 * kW, kH}, {0, kH, kW, 2 * kH}},
         {kNoDisplayRecord, 1, 2}},
        {"primary listed after another display",
         {On(kW, 0, 2 * kW, kH), On(0, 0, kW, kH)},
         {{0, 0, kW, kH}, {kW, 0, 2 * kW, kH}},
         {1, 0}},
        {"nothing on the desktop", {kOff, kOff}, {}, {}},
        {"no displays", {}, {}, {}},
    };
    for (const LayoutCase& c : cases) {
        const SaverWindowPlan plan = PlanSaverWindows(c.displays.data(), c.displays.size(), kW, kH);
        // A wrong count has to stop the test here, because the loop below indexes want and
        // wantIndex up to plan.count.
        ASSERT_EQ(plan.count, c.want.size()) << c.what;
        for (size_t i = 0; i < plan.count; ++i) {
            EXPECT_EQ(plan.rects[i], c.want[i]) << c.what << ", window " << i;
            EXPECT_EQ(plan.displayIndex[i], c.wantIndex[i]) << c.what << ", window " << i;
        }
    }
}

TEST(SaverWindows, NineDisplaysInARowAllCoveredAndNoMoreRecordsRead) {
    std::vector<DisplayArea> displays;
    // Ten displays side by side, one more than the plan can hold. The last one spans x = 17280 to
    // 19200 and must be left out without disturbing the first nine.
    for (int32_t i = 0; i < 10; ++i)
        displays.push_back(On(i * kW, 0, (i + 1) * kW, kH));
    const SaverWindowPlan plan = PlanSaverWindows(displays.data(), displays.size(), kW, kH);
    ASSERT_EQ(plan.count, kMaxSaverWindows);
    for (size_t i = 0; i < plan.count; ++i) {
        // The primary is listed first here, so window order and display order agree and one index
        // serves both.
        EXPECT_EQ(plan.rects[i], displays[i].rect) << i;
        EXPECT_EQ(plan.displayIndex[i], i);
    }
}

TEST(DisplayRecords, OnlyAttachedDisplaysThatMirrorNothingTakeRecords) {
    // The two flags are attached and mirroring, in the order EnumerateMonitors fills them from the
    // device's state flags. A mirroring device is passed over even when it is attached.
    const DisplayDeviceState kAttached{true, false};
    const DisplayDeviceState kDetached{false, false};
    const DisplayDeviceState kMirror{true, true};
    // Indices 10 and 11 lie beyond the number of records, so the limit must apply to the devices
    // chosen and not to the devices looked at.
    std::vector<DisplayDeviceState> laptop(12, kDetached);  // a hybrid-graphics laptop on a dock
    laptop[0] = kAttached;
    laptop[10] = kAttached;
    laptop[11] = kAttached;
    std::vector<DisplayDeviceState> wall(12, kAttached);  // more displays than records
    const struct {
        const char* what;
        std::vector<DisplayDeviceState> devices;
        std::vector<size_t> want;
    } cases[] = {
        {"one display", {kAttached}, {0}},
        {"mirror drivers and detached devices pass", {kMirror, kDetached, kAttached, kMirror}, {2}},
        {"attached displays listed after many detached devices", laptop, {0, 10, 11}},
        {"the first nine of more attached displays", wall, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"none attached", {kDetached, kMirror}, {}},
    };
    for (const auto& c : cases) {
        size_t chosen[kMaxSaverWindows] = {};
        const size_t count = ChooseDisplayRecords(c.devices.data(), c.devices.size(), chosen);
        // Only the first count entries are results; the rest of chosen is just its zero fill.
        // Comparing them as a vector checks number, order and values together.
        EXPECT_EQ(std::vector<size_t>(chosen, chosen + count), c.want) << c.what;
    }
}

// The device plan over the window plan of real layouts: which windows draw, through which
// adapter, at what size and rate.
struct DeviceCase {
    const char* what;
    std::vector<DisplayArea> displays;
    // The position in this list is the adapter number that want refers to; the display it drives
    // is given by its displayIndex, so the two orders may differ.
    std::vector<AdapterOutput> adapters;
    bool allDisplays;
    // Per window: adapter (kNoAdapter for black), width, height, refresh rate.
    std::vector<std::vector<uint32_t>> want;
};

AdapterOutput Adapter(size_t display, uint32_t width, uint32_t height, uint32_t rate,
                      const std::vector<DisplayModeInfo>& modes) {
    AdapterOutput a;
    a.displayIndex = display;
    a.desktop = DisplayModeInfo{width, height, rate};
    // Only a pointer is kept, so the vector passed in must outlive the AdapterOutput and must not
    // be resized meanwhile. Passing a temporary would leave the pointer dangling.
    a.modes = modes.data();
    a.modeCount = modes.size();
    return a;
}

TEST(SaverDevices, EachDrawingDisplayOnItsOwnAdapterSizeAndRate) {
    // Offers 60 and 144 but not 120, so a desktop running at 120 gets rate 0, which leaves the
    // rate to the adapter's default.
    const std::vector<DisplayModeInfo> wide = {{1920, 1080, 60}, {1920, 1080, 144}};
    const std::vector<DisplayModeInfo> small = {{1280, 1024, 60}, {1280, 1024, 75}};
    const std::vector<DisplayModeInfo> tall = {{1200, 1920, 60}};
    const std::vector<DisplayModeInfo> none;
    const uint32_t X = kNoAdapter;
    // A black window keeps its own size and has rate 0. Where adapter 1 drives display 2 and
    // adapter 2 drives display 1, windows 0, 1, 2 get adapters 0, 2, 1. Window 0 gets adapter 0
    // whatever display that adapter names: with the primary listed second, adapter 0 goes to it
    // although it names display 0, and the window on display 0 stays black because its adapter is
    // already taken.
    const DeviceCase cases[] = {
        {"one display",
         {On(0, 0, kW, kH)},
         {Adapter(0, kW, kH, 144, wide)},
         true,
         {{0, kW, kH, 144}}},
        {"one display, its rate not offered at its size: the adapter's default",
         {On(0, 0, kW, kH)},
         {Adapter(0, kW, kH, 120, wide)},
         true,
         {{0, kW, kH, 0}}},
        {"main display only: the others black",
         {On(0, 0, kW, kH), On(kW, 0, kW + 1280, 1024)},
         {Adapter(0, kW, kH, 60, wide), Adapter(1, 1280, 1024, 75, small)},
         false,
         {{0, kW, kH, 60}, {X, 1280, 1024, 0}}},
        {"two displays, mixed sizes and rates",
         {On(0, 0, kW, kH), On(kW, 0, kW + 1280, 1024)},
         {Adapter(0, kW, kH, 144, wide), Adapter(1, 1280, 1024, 75, small)},
         true,
         {{0, kW, kH, 144}, {1, 1280, 1024, 75}}},
        {"three displays: left of and above the primary, adapters listed in another order",
         {On(0, 0, kW, kH), On(-1280, 0, 0, 1024), On(0, -1920, 1200, 0)},
         {Adapter(0, kW, kH, 60, wide), Adapter(2, 1200, 1920, 60, tall),
          Adapter(1, 1280, 1024, 60, small)},
         true,
         {{0, kW, kH, 60}, {2, 1280, 1024, 60}, {1, 1200, 1920, 60}}},
        {"a display no adapter drives stays black",
         {On(0, 0, kW, kH), On(kW, 0, kW + 1280, 1024), On(-kW, 0, 0, kH)},
         {Adapter(0, kW, kH, 60, wide), Adapter(2, kW, kH, 60, wide)},
         true,
         {{0, kW, kH, 60}, {X, 1280, 1024, 0}, {1, kW, kH, 60}}},
        {"an adapter taken by an earlier window is not given twice",
         {On(0, 0, kW, kH), On(kW, 0, 2 * kW, kH), On(2 * kW, 0, 3 * kW, kH)},
         {Adapter(0, kW, kH, 60, wide), Adapter(1, kW, kH, 60, wide)},
         true,
         {{0, kW, kH, 60}, {1, kW, kH, 60}, {X, kW, kH, 0}}},
        {"the primary through the default adapter even when adapter 0 claims another display",
         {On(kW, 0, 2 * kW, kH), On(0, 0, kW, kH)},
         {Adapter(0, kW, kH, 60, none), Adapter(1, kW, kH, 60, wide)},
         true,
         {{0, kW, kH, 0}, {X, kW, kH, 0}}},
        {"adapters not asked: the primary at the default rate, the rest black",
         {On(0, 0, kW, kH), On(kW, 0, 2 * kW, kH)},
         {},
         true,
         {{0, kW, kH, 0}, {X, kW, kH, 0}}},
    };
    for (const DeviceCase& c : cases) {
        // The real window plan is used rather than a handwritten one, so its reordering of
        // displays and its displayIndex values are part of what the device plan is tested on.
        const SaverWindowPlan windows =
            PlanSaverWindows(c.displays.data(), c.displays.size(), kW, kH);
        const SaverDevicePlan plan =
            PlanSaverDevices(windows, c.adapters.data(), c.adapters.size(), c.allDisplays);
        ASSERT_EQ(plan.count, c.want.size()) << c.what;
        for (size_t i = 0; i < plan.count; ++i) {
            const WindowDevice& d = plan.windows[i];
            const std::vector<uint32_t> got = {d.adapter, d.width, d.height, d.refreshRate};
            EXPECT_EQ(got, c.want[i]) << c.what << ", window " << i;
            // The flag and the adapter must agree: a window draws exactly when it has an adapter.
            EXPECT_EQ(d.drawsShow, d.adapter != kNoAdapter) << c.what << ", window " << i;
        }
    }
}

// Three displays of one size, each on an adapter of its own, with the show on every display or
// on the main one only.
SaverDevicePlan ThreeDisplayPlan(bool allDisplays) {
    const std::vector<DisplayArea> displays = {On(0, 0, kW, kH), On(kW, 0, 2 * kW, kH),
                                               On(0, kH, kW, 2 * kH)};
    const std::vector<DisplayModeInfo> modes = {{kW, kH, 60}};
    // Adapter i drives display i and the primary comes first, so window, display and adapter
    // numbers are all equal in the tests that use this plan.
    const std::vector<AdapterOutput> adapters = {Adapter(0, kW, kH, 60, modes),
                                                 Adapter(1, kW, kH, 60, modes),
                                                 Adapter(2, kW, kH, 60, modes)};
    const SaverWindowPlan windows = PlanSaverWindows(displays.data(), displays.size(), kW, kH);
    // The lists above end with this function, so the callers can rely only on values the plan
    // holds itself.
    return PlanSaverDevices(windows, adapters.data(), adapters.size(), allDisplays);
}

TEST(SaverDevices, RunGoesOnWhileAnyDisplayHasItsDevice) {
    const SaverDevicePlan all = ThreeDisplayPlan(true);
    const SaverDevicePlan main = ThreeDisplayPlan(false);
    // The lead is the first drawing window whose device was made: with {false, false, true} it is
    // window 2. In the main-display plan only window 0 draws, so the true entries for windows 1
    // and 2 must not keep the run going.
    const struct {
        const char* what;
        const SaverDevicePlan& plan;
        bool created[3];
        bool started;
        size_t lead;
    } cases[] = {
        {"all made: the primary leads", all, {true, true, true}, true, 0},
        {"a secondary failed: the run goes on", all, {true, false, true}, true, 0},
        {"the primary failed: the next display leads", all, {false, false, true}, true, 2},
        {"every device failed: the start fails", all, {false, false, false}, false, 0},
        {"main display only, its device failed: the start fails",
         main,
         {false, true, true},
         false,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SaverDeviceOutcome outcome = SettleSaverDevices(c.plan, c.created);
        EXPECT_EQ(outcome.started, c.started) << c.what;
        // With no device made there is no leading window, so the 0 in the failed rows is only a
        // filler and is not compared.
        if (c.started) {
            EXPECT_EQ(outcome.lead, c.lead) << c.what;
        }
    }
}

// Devices are made in the plan's order; every one made before the last made is reset.
TEST(SaverDevices, EveryDeviceMadeBeforeTheLastIsReset) {
    const SaverDevicePlan all = ThreeDisplayPlan(true);
    const SaverDevicePlan main = ThreeDisplayPlan(false);
    // With {true, false, true} the last device made is number 2, so number 0 is reset; number 1
    // was never made and must stay out. In the main-display plan the entries for the black windows
    // are ignored, which leaves one device and nothing to reset.
    const struct {
        const char* what;
        const SaverDevicePlan& plan;
        std::vector<bool> created, reset;
    } cases[] = {
        {"three made: the first two", all, {true, true, true}, {true, true, false}},
        {"the last failed: the first only", all, {true, true, false}, {true, false, false}},
        {"the middle failed", all, {true, false, true}, {true, false, false}},
        {"one made: none", all, {false, false, true}, {false, false, false}},
        {"main display only: none", main, {true, true, true}, {false, false, false}},
    };
    for (const auto& c : cases) {
        bool created[kMaxSaverWindows] = {};
        // Starts as true so that a false in the result proves DevicesToReset wrote it, rather than
        // left it alone.
        bool reset[kMaxSaverWindows] = {true, true, true};
        // A vector of bool is packed and has no plain bool array to pass on, so the values are
        // copied one by one.
        for (size_t i = 0; i < c.created.size(); ++i)
            created[i] = c.created[i];
        DevicesToReset(c.plan, created, reset);
        EXPECT_EQ(std::vector<bool>(reset, reset + 3), c.reset) << c.what;
    }
}

TEST(MouseRule, SixthChangedPositionEndsTheRun) {
    // The position and the count carry over from step to step, as they do between mouse messages
    // in a run, so the order of the steps matters.
    MousePosition last;
    uint32_t moves = 0;
    // The very first message counts: the last position starts off-screen.
    const struct {
        int16_t x, y;
        bool ends;
        uint32_t moves;
    } steps[] = {
        {0, 0, false, 1}, {0, 0, false, 1},   {1, 0, false, 2},   {1, 0, false, 2},
        {1, 1, false, 3}, {-1, -1, false, 4}, {-1, -1, false, 4}, {5, 5, false, 5},
        {6, 5, true, 6},  {6, 5, false, 6},   {7, 5, true, 7},
    };
    // A repeated position neither counts nor ends the run, even once the count has reached six:
    // the second (6, 5) returns false with moves still 6. The next change, to (7, 5), returns true
    // again at 7.
    for (const auto& s : steps) {
        EXPECT_EQ(CountMouseMove(&last, &moves, s.x, s.y), s.ends) << s.x << "," << s.y;
        EXPECT_EQ(moves, s.moves);
    }
}

TEST(DeviceChoice, PixelShaderVersionLowSixteenBitsOnly) {
    EXPECT_TRUE(PixelShadersTooOld(0xFFFF0104));  // 1.4
    // The highest value below 2.0: the major number is in the upper of the two bytes, so no minor
    // number can lift 1.x over the limit.
    EXPECT_TRUE(PixelShadersTooOld(0xFFFF01FF));
    EXPECT_FALSE(PixelShadersTooOld(0xFFFF0200));  // exactly 2.0
    EXPECT_FALSE(PixelShadersTooOld(0xFFFF0300));
    EXPECT_FALSE(PixelShadersTooOld(0x00000200));
    // The low sixteen bits are zero here, so this counts as too old although the whole number is
    // far larger than 0x0200.
    EXPECT_TRUE(PixelShadersTooOld(0x02000000));  // high bits are not the version
}

TEST(DeviceChoice, SampleCountPrefersFourThenTwo) {
    // The list asked is part of the contract: nothing is queried with antialiasing off, and two
    // samples are tried only after four were refused.
    const struct {
        bool antialiasing, four, two;
        uint32_t want;
        std::vector<uint32_t> asked;
    } cases[] = {
        {false, true, true, 0, {}},     {true, true, true, 4, {4}},
        {true, false, true, 2, {4, 2}}, {true, false, false, 0, {4, 2}},
        {true, true, false, 4, {4}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> asked;
        // Stands in for the device's support query and records the counts in the order they are
        // asked.
        const uint32_t got = ChooseSampleCount(c.antialiasing, [&](uint32_t n) {
            asked.push_back(n);
            return n == 4 ? c.four : c.two;
        });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(asked, c.asked);
    }
}

}  // namespace
