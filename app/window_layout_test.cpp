#include "app/window_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/device_choice.h"

namespace {

constexpr int32_t kW = 1920;
constexpr int32_t kH = 1080;

DisplayArea On(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return DisplayArea{true, ScreenRect{left, top, right, bottom}};
}
const DisplayArea kOff{};

struct LayoutCase {
    const char* what;
    std::vector<DisplayArea> displays;
    std::vector<ScreenRect> want;
    std::vector<size_t> wantIndex;
};

TEST(SaverWindows, EachDisplayOnItsOwnRectangle) {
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
        ASSERT_EQ(plan.count, c.want.size()) << c.what;
        for (size_t i = 0; i < plan.count; ++i) {
            EXPECT_EQ(plan.rects[i], c.want[i]) << c.what << ", window " << i;
            EXPECT_EQ(plan.displayIndex[i], c.wantIndex[i]) << c.what << ", window " << i;
        }
    }
}

TEST(SaverWindows, NineDisplaysInARowAllCoveredAndNoMoreRecordsRead) {
    std::vector<DisplayArea> displays;
    for (int32_t i = 0; i < 10; ++i)
        displays.push_back(On(i * kW, 0, (i + 1) * kW, kH));
    const SaverWindowPlan plan = PlanSaverWindows(displays.data(), displays.size(), kW, kH);
    ASSERT_EQ(plan.count, kMaxSaverWindows);
    for (size_t i = 0; i < plan.count; ++i) {
        EXPECT_EQ(plan.rects[i], displays[i].rect) << i;
        EXPECT_EQ(plan.displayIndex[i], i);
    }
}

TEST(MouseRule, SixthChangedPositionEndsTheRun) {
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
    for (const auto& s : steps) {
        EXPECT_EQ(CountMouseMove(&last, &moves, s.x, s.y), s.ends) << s.x << "," << s.y;
        EXPECT_EQ(moves, s.moves);
    }
}

TEST(DeviceChoice, PixelShaderVersionLowSixteenBitsOnly) {
    EXPECT_TRUE(PixelShadersTooOld(0xFFFF0104));  // 1.4
    EXPECT_TRUE(PixelShadersTooOld(0xFFFF01FF));
    EXPECT_FALSE(PixelShadersTooOld(0xFFFF0200));  // exactly 2.0
    EXPECT_FALSE(PixelShadersTooOld(0xFFFF0300));
    EXPECT_FALSE(PixelShadersTooOld(0x00000200));
    EXPECT_TRUE(PixelShadersTooOld(0x02000000));  // high bits are not the version
}

TEST(DeviceChoice, SampleCountPrefersFourThenTwo) {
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
        const uint32_t got = ChooseSampleCount(c.antialiasing, [&](uint32_t n) {
            asked.push_back(n);
            return n == 4 ? c.four : c.two;
        });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(asked, c.asked);
    }
}

}  // namespace
