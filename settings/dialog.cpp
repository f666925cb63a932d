#include "settings/dialog.h"

#include <commctrl.h>

#include "gfx/com_ptr.h"
#include "settings/dialog_logic.h"
#include "settings/settings_store.h"

namespace {

// The "PlayMusic" number while the dialog is open, toggled with the "Play music" check box
// rather than read from it, so OK stores exactly what the clicks made of the opening value.
int32_t musicState = 0;

bool IsChecked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void SetChecked(HWND dialog, int id, bool checked) {
    CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Asks the default adapter whether it can multisample; the check box stays as the template has
// it (enabled) when no Direct3D object can be made.
void TestAntialiasing(HWND dialog, const SettingsDialogHost& host) {
    if (host.createDirect3D == nullptr) {
        return;
    }
    const ComPtr<IDirect3D9> direct3D(host.createDirect3D(D3D_SDK_VERSION));
    if (!direct3D) {
        return;
    }
    auto supports = [&direct3D](uint32_t samples, bool depth) {
        return SUCCEEDED(direct3D->CheckDeviceMultiSampleType(
            D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, depth ? D3DFMT_D16 : D3DFMT_X8R8G8B8, FALSE,
            static_cast<D3DMULTISAMPLE_TYPE>(samples), nullptr));
    };
    EnableWindow(GetDlgItem(dialog, kAntialiasingCheckBox), AntialiasingAvailable(supports));
}

void ShowStoredValues(HWND dialog, const SettingsDialogHost& host) {
    const DialogStartValues start = StartingValues(ReadStoredSettings());
    SetChecked(dialog, kExitOnMouseCheckBox, start.exitOnMouseChecked);
    SetChecked(dialog, kAntialiasingCheckBox, start.antialiasingChecked);
    TestAntialiasing(dialog, host);
    SetChecked(dialog, kAllDisplaysCheckBox, start.allDisplaysChecked);
    musicState = start.musicState;
    SetChecked(dialog, kPlayMusicCheckBox, start.playMusicChecked);
    SendDlgItemMessageW(dialog, kVolumeTrackBar, TBM_SETRANGEMIN, TRUE, kVolumeMinimum);
    SendDlgItemMessageW(dialog, kVolumeTrackBar, TBM_SETRANGEMAX, TRUE, kVolumeMaximum);
    SendDlgItemMessageW(dialog, kVolumeTrackBar, TBM_SETPOS, TRUE, start.volume);
}

// Centres the window on the primary screen and cuts off the empty lower part of the template,
// measured in the dialog's own units so the cut grows with the font at higher DPI.
void PlaceWindow(HWND dialog) {
    RECT outer = {};
    GetWindowRect(dialog, &outer);
    RECT cut = {0, 0, 0, kDialogHeightCutUnits};
    MapDialogRect(dialog, &cut);
    const DialogPlacement place =
        PlaceDialog(outer.right - outer.left, outer.bottom - outer.top,
                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), cut.bottom);
    MoveWindow(dialog, place.x, place.y, place.width, place.height, TRUE);
}

// Bitmap 110 scaled to the picture control's inside, which the template sizes in dialog units:
// at 96 DPI that is the bitmap's own size, at higher DPI the picture grows with the dialog
// instead of sitting small in a corner of its frame.
void ShowPicture(HWND dialog, HINSTANCE instance) {
    HWND control = GetDlgItem(dialog, kPictureControl);
    RECT inside = {};
    GetClientRect(control, &inside);
    HANDLE picture = LoadImageW(instance, MAKEINTRESOURCEW(kDialogPictureBitmap), IMAGE_BITMAP,
                                inside.right, inside.bottom, LR_DEFAULTCOLOR);
    HANDLE previous = reinterpret_cast<HANDLE>(
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)));
    if (previous != nullptr && previous != picture)
        DeleteObject(previous);
}

void StoreValues(HWND dialog) {
    const int32_t position =
        static_cast<int32_t>(SendDlgItemMessageW(dialog, kVolumeTrackBar, TBM_GETPOS, 0, 0));
    const StoredDialogValues values = ValuesToStore(
        IsChecked(dialog, kExitOnMouseCheckBox), IsChecked(dialog, kAntialiasingCheckBox),
        IsChecked(dialog, kAllDisplaysCheckBox), musicState, position);
    SetSettingInt(kSettingsSection, kSettingPlayMusic, values.playMusic);
    SetSettingInt(kSettingsSection, kSettingExitOnMouse, values.exitOnMouse);
    SetSettingInt(kSettingsSection, kSettingUseFsaa, values.useFsaa);
    SetSettingInt(kSettingsSection, kSettingAllDisplays, values.allDisplays);
    SetSettingInt(kSettingsSection, kSettingVolume, values.volume);
}

HINSTANCE ProgramModule(HINSTANCE instance) {
    return instance != nullptr ? instance : GetModuleHandleW(nullptr);
}

}  // namespace

INT_PTR HandleSettingsDialogMessage(const SettingsDialogHost& host, HWND dialog, UINT message,
                                    WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            if (host.bringToFront != nullptr)
                host.bringToFront(dialog);
            ShowStoredValues(dialog, host);
            PlaceWindow(dialog);
            ShowPicture(dialog, ProgramModule(host.instance));
            break;
        case WM_COMMAND: {
            const uint16_t id = LOWORD(wParam);
            const DialogAction action = ActionForCommand(id);
            switch (action) {
                case DialogAction::OpenHomePage:
                    if (host.openLink != nullptr && host.homePage != nullptr)
                        host.openLink(host.homePage);
                    EndDialog(dialog, EndCodeFor(action, id));
                    break;
                case DialogAction::Save:
                    StoreValues(dialog);
                    EndDialog(dialog, EndCodeFor(action, id));
                    break;
                case DialogAction::Close:
                    EndDialog(dialog, EndCodeFor(action, id));
                    break;
                case DialogAction::ToggleMusic:
                    musicState = ToggleMusicState(musicState);
                    break;
                case DialogAction::None:
                    break;
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

INT_PTR RunSettingsDialog(const SettingsDialogHost& host, DLGPROC procedure) {
    // The track bar's window class comes from the common controls library.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    return DialogBoxParamW(ProgramModule(host.instance),
                           MAKEINTRESOURCEW(DialogTemplateFor(host.russianUi)), nullptr, procedure,
                           0);
}
