// The settings dialog's Win32 side: it moves values between the store, the controls and the
// screen. The decisions (what the controls show, what OK stores, where the window goes) are in
// settings/dialog_logic.h. What it needs of the program that shows it comes in a
// SettingsDialogHost, so this folder depends on nothing above it.
//
// Lifecycle: RunSettingsDialog shows one modal dialog and returns its end code; the program's
// dialog procedure passes every message to HandleSettingsDialogMessage. One dialog at a time,
// on the process's only thread.
#pragma once

#include <windows.h>

#include <d3d9.h>

struct SettingsDialogHost {
    // The module holding the templates and the picture; null means the program's own.
    HINSTANCE instance = nullptr;
    bool russianUi = false;
    // Opened with openLink by "Home Page".
    const char* homePage = nullptr;
    // Makes a Direct3D object to ask whether the card can multisample; null when the runtime
    // could not be loaded (the antialiasing check box then stays as the template has it).
    IDirect3D9*(WINAPI* createDirect3D)(UINT sdkVersion) = nullptr;
    void (*openLink)(const char* address) = nullptr;
    // Brings the dialog to the front when it opens.
    void (*bringToFront)(HWND window) = nullptr;
};

// Shows the dialog in the host's language with `procedure` as its dialog procedure; returns
// DialogBoxParamW's result.
INT_PTR RunSettingsDialog(const SettingsDialogHost& host, DLGPROC procedure);

// Answers one message of the dialog: always 0, WM_INITDIALOG included (the focus is given here,
// not by the dialog manager).
INT_PTR HandleSettingsDialogMessage(const SettingsDialogHost& host, HWND dialog, UINT message,
                                    WPARAM wParam, LPARAM lParam);
