// OrbSaver's settings dialog: the members hand the program's language, links and Direct3D
// runtime to the settings folder's dialog, which does the work.
#include "app/direct3d_runtime.h"
#include "app/links.h"
#include "app/open_link.h"
#include "app/orbsaver.h"
#include "settings/dialog.h"

namespace {

SettingsDialogHost HostOf(const OrbSaver& app) {
    SettingsDialogHost host;
    host.instance = app.instance;
    host.russianUi = app.russianUi;
    host.homePage = HomePageFor(app.russianUi);
    host.createDirect3D = direct3DCreate9;
    host.openLink = OpenLink;
    host.bringToFront = BringToFront;
    return host;
}

}  // namespace

INT_PTR OrbSaver::SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandleSettingsDialogMessage(HostOf(*this), dialog, message, wParam, lParam);
}

INT_PTR OrbSaver::ShowSettingsDialog() {
    return RunSettingsDialog(HostOf(*this), StaticDialogProc);
}
