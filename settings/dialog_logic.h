// The decisions of the settings dialog, kept apart from the Win32 calls so they can be tested
// natively: which template to use, how stored numbers map to the controls and
// back, the music state and its toggle, the antialiasing rule and where the window goes.
//
// Units and ranges: control and template ids are the resource ids of the dialog script
// (resources/dialogs.rc); placement is in screen pixels; "Volume" is a percentage 0..100; the
// music state is the "PlayMusic" number (0 plays, 1 is silent).
//
// Lifecycle: stateless functions. The dialog reads the store once when it opens
// (StartingValues), keeps the music state while it is open (ToggleMusicState on every click of
// "Play music") and builds the numbers to store only when OK is pressed (ValuesToStore).
#pragma once

#include <cstdint>
#include <functional>

#include "resources/resource_ids.h"
#include "settings/settings_values.h"

// Template and bitmap resources.
constexpr uint16_t kEnglishDialogTemplate = IDD_SETTINGS_ENGLISH;
constexpr uint16_t kRussianDialogTemplate = IDD_SETTINGS_RUSSIAN;
constexpr uint16_t kDialogPictureBitmap = IDB_DIALOG_PICTURE;

// Control ids shared by both templates.
constexpr uint16_t kHomePageButton = IDC_HOME_PAGE;
constexpr uint16_t kOkButton = IDC_OK;
constexpr uint16_t kCancelButton = IDC_CANCEL;
constexpr uint16_t kPlayMusicCheckBox = IDC_PLAY_MUSIC;
constexpr uint16_t kVolumeTrackBar = IDC_VOLUME;
constexpr uint16_t kExitOnMouseCheckBox = IDC_EXIT_ON_MOUSE;
constexpr uint16_t kPictureControl = IDC_PICTURE;
constexpr uint16_t kAntialiasingCheckBox = IDC_ANTIALIASING;
constexpr uint16_t kAllDisplaysCheckBox = IDC_ALL_DISPLAYS;
// The command the dialog manager sends for Escape and the close box.
constexpr uint16_t kCancelCommand = 2;

// Everything below the controls is cut off the window once it is placed: the templates are
// 207 dialog units tall, their controls end at 120. The cut is given in dialog units (80 of them,
// 130 pixels at 96 DPI with the templates' font) and turned into pixels with the dialog's own
// font, so the window keeps the same look at every DPI.
constexpr int32_t kDialogHeightCutUnits = 80;

uint16_t DialogTemplateFor(bool russianUi);

// What the controls show when the dialog opens, from the five stored numbers.
struct DialogStartValues {
    bool exitOnMouseChecked;
    bool antialiasingChecked;
    bool allDisplaysChecked;
    int32_t musicState;  // always 0 or 1, so toggling keeps it in step with the check box
    bool playMusicChecked;
    int32_t volume;  // within kVolumeMinimum..kVolumeMaximum
};
DialogStartValues StartingValues(const StoredSettings& stored);

// A click of "Play music": 0 <-> 1.
int32_t ToggleMusicState(int32_t musicState);

// The numbers OK stores, from the controls and the music state.
struct StoredDialogValues {
    int32_t exitOnMouse;
    int32_t useFsaa;
    int32_t allDisplays;
    int32_t playMusic;
    int32_t volume;
};
StoredDialogValues ValuesToStore(bool exitOnMouseChecked, bool antialiasingChecked,
                                 bool allDisplaysChecked, int32_t musicState,
                                 int32_t volumePosition);

// The antialiasing check box is usable when the default adapter can multisample a full-screen
// back buffer and its 16-bit depth surface with 2 samples, or failing that with 4: both surfaces,
// as the run asks before it makes its device. `supports(samples, depth)` answers for the back
// buffer's format (depth false) or the depth format (depth true); 4 samples are asked about only
// when 2 are not available, and the depth format only when the back buffer takes the samples.
bool AntialiasingAvailable(const std::function<bool(uint32_t samples, bool depth)>& supports);

// Where the dialog goes: centred on the primary screen by its full size (integer division,
// truncating), its width kept and its height cut by `heightCut` pixels (never below 0).
struct DialogPlacement {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
DialogPlacement PlaceDialog(int32_t windowWidth, int32_t windowHeight, int32_t screenWidth,
                            int32_t screenHeight, int32_t heightCut);

// What a command from a control does.
enum class DialogAction {
    None,          // any other control
    OpenHomePage,  // open the home page, end with 0, store nothing
    Save,          // store the values, end with the OK id
    Close,         // end with the command's id, store nothing
    ToggleMusic,   // flip the music state
};
DialogAction ActionForCommand(uint16_t controlId);

// The end code of the dialog for an ending action (Save, Close, OpenHomePage).
intptr_t EndCodeFor(DialogAction action, uint16_t controlId);
