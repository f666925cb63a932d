/*
 * Turns stored settings into what the controls show and back into numbers to store, and decides
 * what each command does and where the window goes. Nothing is kept between calls: the caller
 * holds the music number from StartingValues, passes it through ToggleMusicState on each click and
 * hands it to ValuesToStore. A command id goes through ActionForCommand first, and EndCodeFor then
 * needs both the action and the id.
 */
#include "settings/dialog_logic.h"

#include <algorithm>

uint16_t DialogTemplateFor(bool russianUi) {
    return russianUi ? kRussianDialogTemplate : kEnglishDialogTemplate;
}

DialogStartValues StartingValues(const StoredSettings& stored) {
    // The check boxes show what the run will do. Keeping the music state at 0 or 1 makes every
    // toggle flip the check box and the stored number together.
    const bool music = MusicWanted(stored);
    // The values are matched to the fields by position. The music number is inverted: wanted music
    // gives 0 with a checked box.
    return {ExitOnMouseWanted(stored),
            AntialiasingWanted(stored),
            AllDisplaysWanted(stored),
            music ? 0 : 1,
            music,
            MusicVolume(stored)};
}

int32_t ToggleMusicState(int32_t musicState) {
    return 1 - musicState;
}

StoredDialogValues ValuesToStore(bool exitOnMouseChecked, bool antialiasingChecked,
                                 bool allDisplaysChecked, int32_t musicState,
                                 int32_t volumePosition) {
    return {exitOnMouseChecked ? 1 : 0, antialiasingChecked ? 1 : 0, allDisplaysChecked ? 1 : 0,
            musicState, ClampVolume(volumePosition)};
}

bool AntialiasingAvailable(const std::function<bool(uint32_t samples, bool depth)>& supports) {
    for (uint32_t samples : {2u, 4u}) {
        // Both surfaces must accept the same count; 2 samples for one and 4 for the other do not
        // add up to a yes.
        if (supports(samples, false) && supports(samples, true))
            return true;
    }
    return false;
}

DialogPlacement PlaceDialog(int32_t windowWidth, int32_t windowHeight, int32_t screenWidth,
                            int32_t screenHeight, int32_t heightCut) {
    // 64-bit differences: a window handle's rectangle can hold any 32-bit numbers.
    const auto centre = [](int32_t screen, int32_t window) {
        return static_cast<int32_t>((int64_t{screen} - window) / 2);
    };
    const int32_t cutHeight =
        static_cast<int32_t>(std::max<int64_t>(int64_t{windowHeight} - heightCut, 0));
    // The height is centred before the cut: 400 pixels on a 1080 screen give y = 340, and a cut of
    // 130 then leaves 270 without moving the top.
    return {centre(screenWidth, windowWidth), centre(screenHeight, windowHeight), windowWidth,
            cutHeight};
}

DialogAction ActionForCommand(uint16_t controlId) {
    switch (controlId) {
        case kHomePageButton:
            return DialogAction::OpenHomePage;
        case kOkButton:
            return DialogAction::Save;
        case kCancelCommand:
        case kCancelButton:
            return DialogAction::Close;
        case kPlayMusicCheckBox:
            return DialogAction::ToggleMusic;
        default:
            return DialogAction::None;
    }
}

intptr_t EndCodeFor(DialogAction action, uint16_t controlId) {
    switch (action) {
        case DialogAction::OpenHomePage:
            return 0;
        case DialogAction::Save:
        case DialogAction::Close:
            // Escape therefore ends with 2 and the Cancel button with its own id.
            return controlId;
        case DialogAction::None:
        case DialogAction::ToggleMusic:
            break;
    }
    return 0;
}
