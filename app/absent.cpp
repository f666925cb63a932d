// Subsystems that are not in the program yet. Each entry point reports failure or does nothing,
// so the shell around them runs its real failure paths; each is replaced, file by file, by the
// subsystem itself:
//   windows and input    -> app/windows.cpp       (no windows: "Initialization failed...")
//   device               -> app/device.cpp        (no device: the start-up error box)
//   scene                -> scene/*.cpp            (nothing drawn)
//   settings dialog      -> settings/dialog.cpp   (no dialog shown)
//   music                -> music/music.cpp       (silence)
#include "app/direct3d_runtime.h"
#include "app/orbsaver.h"
#include "music/music.h"

void OrbSaver::EnumerateMonitors() { monitorCount = 0; }

bool OrbSaver::CreateWindows() { return false; }

LRESULT OrbSaver::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

bool OrbSaver::CreateDevice() { return false; }

void OrbSaver::ReleaseDevice() { UnloadDirect3D(); }

void OrbSaver::SetProjection(uint16_t, uint16_t) {}

void OrbSaver::DestroyScene() {}

void OrbSaver::RenderFrame(double) {}

INT_PTR OrbSaver::SettingsDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

INT_PTR OrbSaver::ShowSettingsDialog() { return -1; }

bool StartMusic() { return false; }

void StopMusic() {}
