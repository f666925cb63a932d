#include "settings/dialog_logic.h"

#include <algorithm>

#include "app/links.h"

uint16_t DialogTemplateFor(bool russianUi) {
    return russianUi ? kRussianDialogTemplate : kEnglishDialogTemplate;
}

const char* HomePageFor(bool russianUi) {
    return russianUi ? kHomePageRussian : kHomePage;
}

namespace {

// The readers of "ExitOnMouse" and "UseFSAA" take any number but 0 as on; the check boxes agree.
bool IsOn(int32_t stored) {
    return stored != 0;
}

int32_t ClampVolume(int32_t volume) {
    return std::clamp(volume, kVolumeMinimum, kVolumeMaximum);
}

}  // namespace

DialogStartValues StartingValues(int32_t exitOnMouse, int32_t useFsaa, int32_t playMusic,
                                 int32_t volume) {
    // Music plays only on 0, so any other stored number (set by hand) means silent. Keeping the
    // state at 0 or 1 makes every toggle flip the check box and the stored number together.
    const int32_t musicState = playMusic == 0 ? 0 : 1;
    return {IsOn(exitOnMouse), IsOn(useFsaa), musicState, musicState == 0, ClampVolume(volume)};
}

int32_t ToggleMusicState(int32_t musicState) {
    return 1 - musicState;
}

StoredDialogValues ValuesToStore(bool exitOnMouseChecked, bool antialiasingChecked,
                                 int32_t musicState, int32_t volumePosition) {
    return {exitOnMouseChecked ? 1 : 0, antialiasingChecked ? 1 : 0, musicState,
            ClampVolume(volumePosition)};
}

bool AntialiasingAvailable(bool twoSamples, bool fourSamples) {
    return twoSamples || fourSamples;
}

DialogPlacement PlaceDialog(int32_t windowWidth, int32_t windowHeight, int32_t screenWidth,
                            int32_t screenHeight, int32_t heightCut) {
    // 64-bit differences: a window handle's rectangle can hold any 32-bit numbers.
    const auto centre = [](int32_t screen, int32_t window) {
        return static_cast<int32_t>((int64_t{screen} - window) / 2);
    };
    const int32_t cutHeight =
        static_cast<int32_t>(std::max<int64_t>(int64_t{windowHeight} - heightCut, 0));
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
            return controlId;
        case DialogAction::None:
        case DialogAction::ToggleMusic:
            break;
    }
    return 0;
}
