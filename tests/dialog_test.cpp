// The settings dialog of the real Quorvane.exe (built next to this test), under Wine:
//  - both templates, read from the program's resources and laid out here, hidden: every
//    control's kind, id, text (the Russian ones as UTF-16) and place, each check box's text
//    fitting beside its box, and no two controls on top of each other;
//  - "/c" end to end: the dialog shows the stored settings, sits centred and cut, OK stores
//    what the controls say (the music check box inverted), every other way out stores nothing.
// The tests use the real "Settings" section of the store and put back what was there.
#include <windows.h>

#include <commctrl.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "settings/settings_store.h"

namespace {

constexpr DWORD kWaitMs = 30000;
const wchar_t kCaption[] = L"Quorvane v1.0";
const char kSettingsKey[] = "Software\\Tessquill Interactive\\Quorvane Screensaver\\Settings";

std::wstring ProgramPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    return text.substr(0, text.find_last_of(L"\\/") + 1) + L"Quorvane.exe";
}

// Keeps this thread answering while it waits: the program sends cross-process messages when it
// brings its dialog to the front.
bool WaitPumping(HANDLE process, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs) {
            return false;
        }
        if (MsgWaitForMultipleObjects(1, &process, FALSE, timeoutMs - spent, QS_ALLINPUT) ==
            WAIT_OBJECT_0) {
            return true;
        }
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&m);
        }
    }
}

class Program {
  public:
    Program() {
        std::wstring commandLine = L"\"" + ProgramPath() + L"\" /c";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info_) != 0;
    }
    ~Program() {
        if (started_) {
            if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) {
                TerminateProcess(info_.hProcess, 99);
                WaitForSingleObject(info_.hProcess, kWaitMs);
            }
            CloseHandle(info_.hThread);
            CloseHandle(info_.hProcess);
        }
    }
    bool started() const { return started_; }
    bool WaitForEnd() { return WaitPumping(info_.hProcess, kWaitMs); }
    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

    // The program's settings dialog once it is up and initialised, or null.
    HWND WaitForDialog() {
        for (DWORD waited = 0; waited < kWaitMs; waited += 100) {
            Found found = {info_.dwProcessId, nullptr};
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&found));
            // The track bar gets its range while the dialog initialises; a maximum of 100 says
            // initialisation has run.
            if (found.dialog != nullptr && IsWindowVisible(found.dialog) &&
                SendDlgItemMessageW(found.dialog, IDC_VOLUME, TBM_GETRANGEMAX, 0, 0) == 100) {
                return found.dialog;
            }
            WaitPumping(info_.hProcess, 100);
        }
        return nullptr;
    }

  private:
    struct Found {
        DWORD processId;
        HWND dialog;
    };
    static BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
        auto* found = reinterpret_cast<Found*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t className[16] = {};
        wchar_t title[32] = {};
        GetClassNameW(window, className, 16);
        GetWindowTextW(window, title, 32);
        if (owner == found->processId && std::wstring(className) == L"#32770" &&
            std::wstring(title) == kCaption) {
            found->dialog = window;
            return FALSE;
        }
        return TRUE;
    }

    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
};

// Sets the five settings for one test and puts back what was stored before (or removes them).
class StoredSettings {
  public:
    StoredSettings(int32_t exitOnMouse, int32_t useFsaa, int32_t playMusic, int32_t volume,
                   int32_t allDisplays) {
        for (const char* name : kNames) {
            Saved saved = {name, false, {}};
            saved.existed = GetSettingString(kSettingsSection, name, saved.text, kSettingTextSize);
            saved_.push_back(saved);
        }
        SetSettingInt(kSettingsSection, kSettingExitOnMouse, exitOnMouse);
        SetSettingInt(kSettingsSection, kSettingUseFsaa, useFsaa);
        SetSettingInt(kSettingsSection, kSettingPlayMusic, playMusic);
        SetSettingInt(kSettingsSection, kSettingVolume, volume);
        SetSettingInt(kSettingsSection, kSettingAllDisplays, allDisplays);
    }
    ~StoredSettings() {
        for (const Saved& saved : saved_) {
            if (saved.existed) {
                SetSettingString(kSettingsSection, saved.name, saved.text);
            } else {
                RegDeleteKeyValueA(HKEY_CURRENT_USER, kSettingsKey, saved.name);
            }
        }
    }

  private:
    static constexpr const char* kNames[] = {kSettingExitOnMouse, kSettingUseFsaa,
                                             kSettingPlayMusic, kSettingVolume,
                                             kSettingAllDisplays};
    struct Saved {
        const char* name;
        bool existed;
        char text[kSettingTextSize];
    };
    std::vector<Saved> saved_;
};

int32_t Stored(const char* name) {
    return GetSettingInt(kSettingsSection, name, -1000);
}

LRESULT Send(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), message, wParam, lParam, SMTO_ABORTIFHUNG, kWaitMs,
                        &result);
    return static_cast<LRESULT>(result);
}

void Click(HWND dialog, int id) {
    Send(dialog, id, BM_CLICK);
}

// A hidden copy of a template of the program, laid out in this process with the same fonts and
// metrics as the program's own.
class TemplateCopy {
  public:
    explicit TemplateCopy(WORD id) {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        module_ = LoadLibraryExW(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (module_ == nullptr) {
            return;
        }
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));
        if (found == nullptr) {
            return;
        }
        const DWORD size = SizeofResource(module_, found);
        const void* data = LockResource(LoadResource(module_, found));
        // Aligned copy, so the style can be changed: an extended template (signature 0xFFFF)
        // keeps it at byte 12, a plain one at byte 0.
        std::vector<DWORD> copy((size + 3) / 4);
        std::memcpy(copy.data(), data, size);
        const auto* words = reinterpret_cast<const WORD*>(copy.data());
        DWORD* style = words[1] == 0xFFFF ? &copy[3] : &copy[0];
        style_ = *style;
        *style &= ~static_cast<DWORD>(WS_VISIBLE);
        dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()),
                                             nullptr, Quiet, 0);
    }
    ~TemplateCopy() {
        if (dialog_ != nullptr) {
            DestroyWindow(dialog_);
        }
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    HWND dialog() const { return dialog_; }
    DWORD style() const { return style_; }
    HMODULE module() const { return module_; }

  private:
    static INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
    HMODULE module_ = nullptr;
    HWND dialog_ = nullptr;
    DWORD style_ = 0;
};

int WindowHeight(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

// What this machine's Direct3D says about multisampling, asked the way the dialog asks it.
bool AntialiasingAvailableHere() {
    HMODULE library = LoadLibraryW(L"d3d9.dll");
    if (library == nullptr) {
        return true;
    }
    using Create = IDirect3D9*(WINAPI*)(UINT);
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate9")));
    IDirect3D9* direct3D = create != nullptr ? create(D3D_SDK_VERSION) : nullptr;
    bool available = true;
    if (direct3D != nullptr) {
        available = false;
        for (D3DMULTISAMPLE_TYPE samples : {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES}) {
            bool both = true;
            for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_D16}) {
                both = both &&
                       SUCCEEDED(direct3D->CheckDeviceMultiSampleType(
                           D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, FALSE, samples, nullptr));
            }
            available = available || both;
        }
        direct3D->Release();
    }
    FreeLibrary(library);
    return available;
}

enum Kind { DefaultButton, Button, GroupBox, CheckBox, Text, TrackBar, Picture };

struct ControlRow {
    int id;  // -1: no id
    Kind kind;
    RECT place;  // x, y, width, height in dialog units
    const wchar_t* text;
};

// The controls in template order (which is also their tab and Z order). The ids, places and
// texts are written out as numbers on purpose: this table is an independent check of the
// templates as documented, not a copy of resources/resource_ids.h.
const ControlRow kEnglish[] = {
    {1007, DefaultButton, {305, 15, 54, 14}, L"OK"},
    {1009, Button, {305, 32, 54, 14}, L"Cancel"},
    {1000, Button, {305, 49, 54, 14}, L"Home Page"},
    {-1, GroupBox, {178, 5, 185, 65}, L"Settings"},
    {1051, CheckBox, {187, 27, 85, 10}, L"Fullscreen antialiasing"},
    {1036, CheckBox, {187, 41, 79, 10}, L"Exit on mouse move"},
    {1052, CheckBox, {187, 55, 88, 10}, L"Show on every display"},
    {-1, GroupBox, {178, 73, 185, 46}, L"Music"},
    {1015, CheckBox, {188, 86, 49, 10}, L"Play music"},
    {-1, Text, {188, 102, 26, 8}, L"Volume:"},
    {-1, Text, {220, 102, 12, 8}, L"min"},
    {1035, TrackBar, {234, 100, 101, 12}, L""},
    {-1, Text, {338, 102, 17, 8}, L"max"},
    {-1, GroupBox, {5, 5, 165, 115}, L""},
    {1045, Picture, {7, 11, 161, 106}, L""},
};

const ControlRow kRussian[] = {
    {1007, DefaultButton, {305, 15, 54, 14}, L"OK"},
    {1009, Button, {305, 32, 54, 14}, L"Cancel"},
    {1000, Button, {305, 49, 54, 14}, L"\u0421\u0430\u0439\u0442"},
    {-1, GroupBox, {178, 5, 185, 65}, L"\u041d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438"},
    {1051,
     CheckBox,
     {187, 27, 61, 10},
     L"\u0421\u0433\u043b\u0430\u0436\u0438\u0432\u0430\u043d\u0438\u0435"},
    {1036,
     CheckBox,
     {187, 41, 106, 10},
     L"\u0412\u044b\u0445\u043e\u0434 \u043f\u043e \u0434\u0432\u0438\u0436\u0435\u043d\u0438"
     L"\u044e \u043c\u044b\u0448\u0438"},
    {1052,
     CheckBox,
     {187, 55, 115, 10},
     L"\u041f\u043e\u043a\u0430\u0437\u044b\u0432\u0430\u0442\u044c \u043d\u0430 "
     L"\u0432\u0441\u0435\u0445 \u0434\u0438\u0441\u043f\u043b\u0435\u044f\u0445"},
    {-1, GroupBox, {178, 73, 185, 46}, L"\u041c\u0443\u0437\u044b\u043a\u0430"},
    {1015,
     CheckBox,
     {188, 86, 89, 10},
     L"\u041f\u0440\u043e\u0438\u0433\u0440\u044b\u0432\u0430\u0442\u044c "
     L"\u043c\u0443\u0437\u044b\u043a\u0443"},
    {-1, Text, {188, 102, 40, 8}, L"\u0413\u0440\u043e\u043c\u043a\u043e\u0441\u0442\u044c:"},
    {-1, Text, {232, 102, 16, 8}, L"\u0442\u0438\u0445\u043e"},
    {1035, TrackBar, {251, 100, 75, 12}, L""},
    {-1, Text, {331, 102, 27, 8}, L"\u0433\u0440\u043e\u043c\u043a\u043e"},
    {-1, GroupBox, {5, 5, 165, 115}, L""},
    {1045, Picture, {7, 11, 161, 106}, L""},
};

// Class and the style bits that make each kind.
void ExpectKind(HWND control, Kind kind, const std::wstring& where) {
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    const DWORD buttonType = style & BS_TYPEMASK;
    const std::string at(where.begin(), where.end());
    switch (kind) {
        case DefaultButton:
        case Button:
        case GroupBox:
        case CheckBox: {
            EXPECT_EQ(lstrcmpiW(name, L"Button"), 0) << at;
            const DWORD expected = kind == DefaultButton ? BS_DEFPUSHBUTTON
                                   : kind == Button      ? BS_PUSHBUTTON
                                   : kind == GroupBox    ? BS_GROUPBOX
                                                         : BS_AUTOCHECKBOX;
            EXPECT_EQ(buttonType, expected) << at;
            break;
        }
        case Text:
            EXPECT_EQ(lstrcmpiW(name, L"Static"), 0) << at;
            EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT)) << at;
            break;
        case TrackBar:
            EXPECT_EQ(lstrcmpiW(name, TRACKBAR_CLASSW), 0) << at;
            EXPECT_EQ(style & (TBS_VERT | TBS_NOTICKS | TBS_TRANSPARENTBKGND),
                      static_cast<DWORD>(TBS_HORZ | TBS_NOTICKS | TBS_TRANSPARENTBKGND))
                << at;
            break;
        case Picture:
            EXPECT_EQ(lstrcmpiW(name, L"Static"), 0) << at;
            EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP)) << at;
            EXPECT_NE(style & SS_SUNKEN, 0u) << at;
            break;
    }
}

// A check box's text fits beside its box: measured with the control's own font, it needs no
// more than the control's width less the box and the gap after it (half a "0"), the way the
// button lays them out.
void ExpectTextFitsCheckBox(HWND control, const std::string& at) {
    wchar_t text[64] = {};
    const int length = GetWindowTextW(control, text, 64);
    HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE textSize = {};
    SIZE zeroSize = {};
    GetTextExtentPoint32W(dc, text, length, &textSize);
    GetTextExtentPoint32W(dc, L"0", 1, &zeroSize);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    RECT client = {};
    GetClientRect(control, &client);
    const int box = GetSystemMetrics(SM_CXMENUCHECK);
    EXPECT_LE(box + zeroSize.cx / 2 + textSize.cx, client.right)
        << at << ": " << textSize.cx << " pixels of text";
}

void ExpectTemplate(WORD id, const ControlRow* rows, size_t count) {
    TemplateCopy copy(id);
    HWND dialog = copy.dialog();
    ASSERT_NE(dialog, nullptr) << "template " << id << " did not load";

    const DWORD dialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                              DS_3DLOOK | DS_CENTER | DS_SETFONT;
    EXPECT_EQ(copy.style(), dialogStyle);
    wchar_t caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(caption, kCaption);

    RECT size = {0, 0, 369, 207};
    MapDialogRect(dialog, &size);
    RECT client = {};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    HWND control = GetWindow(dialog, GW_CHILD);
    for (size_t i = 0; i < count; ++i, control = GetWindow(control, GW_HWNDNEXT)) {
        const ControlRow& row = rows[i];
        const std::wstring where = L"template " + std::to_wstring(id) + L" control " +
                                   std::to_wstring(i) + L" (" + row.text + L")";
        const std::string at(where.begin(), where.end());
        ASSERT_NE(control, nullptr) << at;
        EXPECT_EQ(GetDlgCtrlID(control), row.id) << at;
        ExpectKind(control, row.kind, where);
        wchar_t text[64] = {};
        GetWindowTextW(control, text, 64);
        EXPECT_EQ(std::wstring(text), row.text) << at;

        // The dialog manager converts the position and the size each on its own.
        RECT expected = row.place;
        MapDialogRect(dialog, &expected);
        expected.right += expected.left;
        expected.bottom += expected.top;
        RECT actual = {};
        GetWindowRect(control, &actual);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left) << at;
        EXPECT_EQ(actual.top, expected.top) << at;
        EXPECT_EQ(actual.right, expected.right) << at;
        EXPECT_EQ(actual.bottom, expected.bottom) << at;
        // Everything lies in the part the program keeps.
        EXPECT_LE(row.place.top + row.place.bottom, 120) << at;
        if (row.kind == CheckBox) {
            ExpectTextFitsCheckBox(control, at);
        }
    }
    EXPECT_EQ(control, nullptr) << "template " << id << " has more controls than expected";

    // Apart from the frames drawn around them, no two controls share a dialog unit.
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            const RECT& a = rows[i].place;
            const RECT& b = rows[j].place;
            if (rows[i].kind == GroupBox || rows[j].kind == GroupBox) {
                continue;
            }
            const bool apart = a.left + a.right <= b.left || b.left + b.right <= a.left ||
                               a.top + a.bottom <= b.top || b.top + b.bottom <= a.top;
            EXPECT_TRUE(apart) << "template " << id << ": controls " << i << " and " << j
                               << " overlap";
        }
    }
}

TEST(SettingsDialog, TemplatesHoldTheirControls) {
    // The template ids written out as numbers, like the tables above.
    ExpectTemplate(101, kEnglish, std::size(kEnglish));
    ExpectTemplate(323, kRussian, std::size(kRussian));
}

TEST(SettingsDialog, OpensWithStoredValuesAndOkStoresTheControls) {
    StoredSettings settings(1, 0, 1, 37, 7);
    TemplateCopy copy(IDD_SETTINGS_ENGLISH);
    ASSERT_NE(copy.dialog(), nullptr);
    const int fullHeight = WindowHeight(copy.dialog());

    Program program;
    ASSERT_TRUE(program.started());
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no settings dialog appeared";

    // Centred on the primary screen by its full size, then cut by 80 dialog units (130 pixels
    // at 96 DPI).
    RECT cut = {0, 0, 0, 80};
    MapDialogRect(copy.dialog(), &cut);
    RECT r = {};
    GetWindowRect(dialog, &r);
    const int width = r.right - r.left;
    EXPECT_EQ(r.bottom - r.top, fullHeight - cut.bottom);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - fullHeight) / 2);

    EXPECT_EQ(Send(dialog, IDC_EXIT_ON_MOUSE, BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(Send(dialog, IDC_ANTIALIASING, BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(Send(dialog, IDC_ALL_DISPLAYS, BM_GETCHECK), BST_CHECKED) << "AllDisplays 7 is on";
    EXPECT_EQ(Send(dialog, IDC_PLAY_MUSIC, BM_GETCHECK), BST_UNCHECKED)
        << "PlayMusic 1 means no music";
    EXPECT_EQ(Send(dialog, IDC_VOLUME, TBM_GETRANGEMIN), 0);
    EXPECT_EQ(Send(dialog, IDC_VOLUME, TBM_GETPOS), 37);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_ANTIALIASING)) != FALSE,
              AntialiasingAvailableHere());
    if (FindResourceW(copy.module(), MAKEINTRESOURCEW(IDB_DIALOG_PICTURE), MAKEINTRESOURCEW(2)) !=
        nullptr) {
        EXPECT_NE(Send(dialog, IDC_PICTURE, STM_GETIMAGE, IMAGE_BITMAP), 0)
            << "the dialog's picture is not shown";
    }

    Click(dialog, IDC_PLAY_MUSIC);
    EXPECT_EQ(Send(dialog, IDC_PLAY_MUSIC, BM_GETCHECK), BST_CHECKED);
    Click(dialog, IDC_EXIT_ON_MOUSE);
    Send(dialog, IDC_VOLUME, TBM_SETPOS, TRUE, 80);
    // Nothing is stored before OK.
    EXPECT_EQ(Stored(kSettingPlayMusic), 1);
    EXPECT_EQ(Stored(kSettingVolume), 37);

    Click(dialog, IDC_OK);
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.ExitCode(), 0u);
    EXPECT_EQ(Stored(kSettingPlayMusic), 0);
    EXPECT_EQ(Stored(kSettingExitOnMouse), 0);
    EXPECT_EQ(Stored(kSettingUseFsaa), 0);
    EXPECT_EQ(Stored(kSettingVolume), 80);
    // Left checked, so OK writes the check box's 1 over the 7 set by hand.
    EXPECT_EQ(Stored(kSettingAllDisplays), 1);
}

// The system's DPI for the programs this test starts (Wine reads it when a program starts), put
// back afterwards.
class SystemDpi {
  public:
    explicit SystemDpi(DWORD dpi) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        DWORD size = sizeof old_;
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr,
                                reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                       sizeof dpi);
    }
    ~SystemDpi() {
        if (had_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_),
                           sizeof old_);
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }

  private:
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool had_ = false;
};

RECT ControlRect(HWND dialog, int id) {
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// At 150 % the dialog's units are half as many pixels again: the cut must follow them (a fixed
// 130 pixels leaves an empty band under the controls) and the picture must fill its frame.
TEST(SettingsDialog, KeepsItsLookAtOneHundredFiftyPercent) {
    StoredSettings settings(0, 0, 0, 50, 0);
    SystemDpi dpi(144);
    Program program;
    ASSERT_TRUE(program.started());
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr) << "no settings dialog appeared";
    // Pixels per dialog unit, from the OK button (54 x 14 units).
    const RECT ok = ControlRect(dialog, IDC_OK);
    const double unitX = (ok.right - ok.left) / 54.0;
    const double unitY = (ok.bottom - ok.top) / 14.0;
    ASSERT_GT(unitY, 13.0 / 8 * 1.3) << "the program did not run at 150 %";

    // The controls end at 120 units; the window keeps 127.
    RECT client = {};
    GetClientRect(dialog, &client);
    const double keptUnits = client.bottom / unitY;
    EXPECT_NEAR(keptUnits, 127.0, 3.0)
        << client.bottom << " pixels kept, " << unitY << " pixels a unit";
    // The picture control keeps its template size (161 x 106 units) with the picture in it.
    const RECT picture = ControlRect(dialog, IDC_PICTURE);
    EXPECT_NEAR((picture.right - picture.left) / unitX, 161.0, 3.0);
    EXPECT_NEAR((picture.bottom - picture.top) / unitY, 106.0, 3.0);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(program.WaitForEnd());
}

TEST(SettingsDialog, EveryOtherWayOutStoresNothing) {
    const struct {
        const char* name;
        void (*close)(HWND dialog);
    } ways[] = {
        {"Cancel", [](HWND dialog) { Click(dialog, IDC_CANCEL); }},
        {"Escape", [](HWND dialog) { PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        StoredSettings settings(0, 0, 0, 50, 0);
        Program program;
        ASSERT_TRUE(program.started());
        HWND dialog = program.WaitForDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Send(dialog, IDC_PLAY_MUSIC, BM_GETCHECK), BST_CHECKED);
        Click(dialog, IDC_PLAY_MUSIC);
        Click(dialog, IDC_EXIT_ON_MOUSE);
        Click(dialog, IDC_ALL_DISPLAYS);
        EXPECT_EQ(Send(dialog, IDC_ALL_DISPLAYS, BM_GETCHECK), BST_CHECKED);
        Send(dialog, IDC_VOLUME, TBM_SETPOS, TRUE, 5);
        way.close(dialog);
        ASSERT_TRUE(program.WaitForEnd());
        EXPECT_EQ(program.ExitCode(), 0u);
        EXPECT_EQ(Stored(kSettingPlayMusic), 0);
        EXPECT_EQ(Stored(kSettingExitOnMouse), 0);
        EXPECT_EQ(Stored(kSettingUseFsaa), 0);
        EXPECT_EQ(Stored(kSettingVolume), 50);
        EXPECT_EQ(Stored(kSettingAllDisplays), 0);
    }
}

// The program shares this process's system UI language. Wine takes it from the Unix locale
// the whole test runs in, so the build runs this case twice: as it is, and again with
// LC_ALL=ru_RU.UTF-8, where the language is Russian (1049) and the Russian template must appear.
TEST(SettingsDialog, OpensInTheSystemLanguage) {
    // The Russian run names the language it expects, so a locale Wine ignores cannot pass as
    // a second English run.
    wchar_t expected[16] = {};
    if (GetEnvironmentVariableW(L"QUORVANE_EXPECT_UI_LANGUAGE", expected, 16) > 0) {
        ASSERT_EQ(std::to_wstring(GetSystemDefaultUILanguage()), expected);
    }
    const bool russian = GetSystemDefaultUILanguage() == 1049;
    const ControlRow* rows = russian ? kRussian : kEnglish;
    StoredSettings settings(0, 0, 0, 50, 0);
    Program program;
    ASSERT_TRUE(program.started());
    HWND dialog = program.WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    for (size_t i : {2, 5, 6, 8}) {
        wchar_t text[64] = {};
        GetDlgItemTextW(dialog, rows[i].id, text, 64);
        EXPECT_EQ(std::wstring(text), rows[i].text) << "language " << GetSystemDefaultUILanguage();
    }
    PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.ExitCode(), 0u);
}

}  // namespace
