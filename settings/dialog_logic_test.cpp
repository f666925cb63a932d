#include "settings/dialog_logic.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(DialogLogic, LanguageChoosesTheTemplate) {
    // The template ids written out as numbers: an independent check of resources/resource_ids.h.
    EXPECT_EQ(DialogTemplateFor(false), 101);
    EXPECT_EQ(DialogTemplateFor(true), 323);
}

TEST(DialogLogic, StoredNumbersToControls) {
    const struct {
        StoredSettings stored;
        bool exitChecked, fsaaChecked;
        int32_t musicState;
        bool playChecked;
        int32_t shownVolume;
        bool allDisplaysChecked;
    } cases[] = {
        // Never opened before: the defaults, written out here as an independent check of the
        // documented defaults (off, off, music on, volume 50, main display only).
        {StoredSettings{}, false, false, 0, true, 50, false},
        {{1, 1, 1, 0, 1}, true, true, 1, false, 0, true},
        {{0, 1, 0, 100, 0}, false, true, 0, true, 100, false},
        // Numbers set by hand: any non-zero is on, any non-zero "PlayMusic" is silent, and the
        // volume is brought into the bar's range.
        {{-3, 7, 5, 101, -1}, true, true, 1, false, 100, true},
        {{0, 0, -1, -20, 9}, false, false, 1, false, 0, true},
        {{0, 0, INT32_MIN, INT32_MAX, INT32_MIN}, false, false, 1, false, 100, true},
    };
    for (const auto& c : cases) {
        const DialogStartValues v = StartingValues(c.stored);
        SCOPED_TRACE(testing::Message()
                     << c.stored.exitOnMouse << " " << c.stored.useFsaa << " " << c.stored.playMusic
                     << " " << c.stored.volume << " " << c.stored.allDisplays);
        // The run reads the same numbers through the same rules.
        EXPECT_EQ(MusicWanted(c.stored), c.playChecked);
        EXPECT_EQ(MusicVolume(c.stored), c.shownVolume);
        EXPECT_EQ(AllDisplaysWanted(c.stored), c.allDisplaysChecked);
        EXPECT_EQ(v.exitOnMouseChecked, c.exitChecked);
        EXPECT_EQ(v.antialiasingChecked, c.fsaaChecked);
        EXPECT_EQ(v.allDisplaysChecked, c.allDisplaysChecked);
        EXPECT_EQ(v.musicState, c.musicState);
        EXPECT_EQ(v.playMusicChecked, c.playChecked);
        EXPECT_EQ(v.volume, c.shownVolume);
    }
}

// The music state is the stored "PlayMusic" number; clicking "Play music" n times then OK
// stores the opening number flipped n times, and the check box always agrees with it.
TEST(DialogLogic, MusicClicksThenOk) {
    const struct {
        int32_t stored;
        int clicks;
        int32_t expected;
    } cases[] = {
        {1, 1, 0}, {0, 1, 1}, {1, 2, 1}, {0, 2, 0}, {0, 0, 0}, {5, 1, 0}, {5, 2, 1}, {0, 7, 1},
    };
    for (const auto& c : cases) {
        StoredSettings stored;
        stored.playMusic = c.stored;
        DialogStartValues v = StartingValues(stored);
        bool checked = v.playMusicChecked;
        int32_t state = v.musicState;
        for (int i = 0; i < c.clicks; ++i) {
            state = ToggleMusicState(state);
            checked = !checked;
            EXPECT_EQ(checked, state == 0) << "check box and music state drifted apart";
        }
        EXPECT_EQ(ValuesToStore(false, false, false, state, 50).playMusic, c.expected)
            << c.stored << " after " << c.clicks << " clicks";
    }
}

TEST(DialogLogic, ControlsToStoredNumbers) {
    // Each check box on alone, so a mix-up between them shows.
    const struct {
        bool exitChecked, fsaaChecked, allDisplaysChecked;
        int32_t musicState, volumePosition;
        StoredDialogValues expected;
    } cases[] = {
        {true, false, false, 1, 0, {1, 0, 0, 1, 0}},
        {false, true, false, 0, 73, {0, 1, 0, 0, 73}},
        {false, false, true, 1, 100, {0, 0, 1, 1, 100}},
        {true, true, true, 0, 50, {1, 1, 1, 0, 50}},
    };
    for (const auto& c : cases) {
        const StoredDialogValues v = ValuesToStore(
            c.exitChecked, c.fsaaChecked, c.allDisplaysChecked, c.musicState, c.volumePosition);
        SCOPED_TRACE(testing::Message() << c.exitChecked << c.fsaaChecked << c.allDisplaysChecked
                                        << " " << c.musicState << " " << c.volumePosition);
        EXPECT_EQ(v.exitOnMouse, c.expected.exitOnMouse);
        EXPECT_EQ(v.useFsaa, c.expected.useFsaa);
        EXPECT_EQ(v.allDisplays, c.expected.allDisplays);
        EXPECT_EQ(v.playMusic, c.expected.playMusic);
        EXPECT_EQ(v.volume, c.expected.volume);
    }
}

// The card's answers per sample count for the back buffer's format and the depth format; the
// questions asked are recorded as "2c" (2 samples, back buffer) or "4d" (4 samples, depth).
TEST(DialogLogic, AntialiasingNeedsTwoOrFourSamplesOnBothSurfaces) {
    const struct {
        const char* what;
        bool colour2, depth2, colour4, depth4;
        bool available;
        const char* asked;
    } cases[] = {
        {"two samples on both", true, true, true, true, true, "2c 2d"},
        {"four only", false, false, true, true, true, "2c 4c 4d"},
        {"depth takes two, the back buffer four", false, true, true, true, true, "2c 4c 4d"},
        {"the back buffer takes none", false, true, false, true, false, "2c 4c"},
        {"the depth surface takes none", true, false, true, false, false, "2c 2d 4c 4d"},
        {"none", false, false, false, false, false, "2c 4c"},
    };
    for (const auto& c : cases) {
        std::string asked;
        const bool available = AntialiasingAvailable([&](uint32_t samples, bool depth) {
            asked += (asked.empty() ? "" : " ") + std::to_string(samples) + (depth ? "d" : "c");
            return samples == 2 ? (depth ? c.depth2 : c.colour2) : (depth ? c.depth4 : c.colour4);
        });
        EXPECT_EQ(available, c.available) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
}

TEST(DialogLogic, PlacementCentresByFullSizeThenCuts) {
    const struct {
        int32_t w, h, screenW, screenH, cut;
        DialogPlacement expected;
    } cases[] = {
        {600, 400, 1280, 720, 130, {340, 160, 600, 270}},
        // Odd leftovers round down; y is centred on the uncut height.
        {601, 401, 1280, 720, 130, {339, 159, 601, 271}},
        {561, 367, 1024, 768, 130, {231, 200, 561, 237}},
        // At 150 % the same dialog units are half as many pixels again.
        {842, 551, 2560, 1440, 195, {859, 444, 842, 356}},
        // Larger than the screen: the division truncates, so -1 / 2 is 0 and -3 / 2 is -1.
        {1281, 723, 1280, 720, 130, {0, -1, 1281, 593}},
        // Shorter than the cut: the height stops at 0.
        {100, 100, 800, 600, 130, {350, 250, 100, 0}},
        {100, 130, 800, 600, 130, {350, 235, 100, 0}},
    };
    for (const auto& c : cases) {
        const DialogPlacement p = PlaceDialog(c.w, c.h, c.screenW, c.screenH, c.cut);
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " on " << c.screenW << "x" << c.screenH);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST(DialogLogic, CommandsTable) {
    const struct {
        uint16_t id;
        DialogAction action;
        intptr_t endCode;
    } cases[] = {
        {1000, DialogAction::OpenHomePage, 0},
        {1007, DialogAction::Save, 1007},
        {1009, DialogAction::Close, 1009},
        {2, DialogAction::Close, 2},
        {1015, DialogAction::ToggleMusic, 0},
        // The other check boxes and the volume are only read when OK is pressed.
        {1036, DialogAction::None, 0},
        {1051, DialogAction::None, 0},
        {1052, DialogAction::None, 0},
        {1035, DialogAction::None, 0},
        {1, DialogAction::None, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActionForCommand(c.id), c.action) << c.id;
        EXPECT_EQ(EndCodeFor(ActionForCommand(c.id), c.id), c.endCode) << c.id;
    }
}

}  // namespace
