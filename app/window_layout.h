// Where the full-screen windows of a saver run go, and when mouse movement ends the run.
// Pure decisions, kept apart from the window code so they can be checked with tables of cases.
//
// Displays are described as the shell finds them at start: one record per display device (at
// most nine), in the system's order, each either on the desktop with its rectangle in desktop
// coordinates (the primary display's rectangle starts at (0, 0)) or not on the desktop at all.
//
// Layout: the first window covers the primary screen, (0, 0) to its width and height; the show
// is drawn there. Every other display that is on the desktop gets a window of its own on that
// display's own rectangle, wherever it lies (left of, above, right of or below the primary), so
// no display shows the desktop during a run. Devices that are not on the desktop are passed
// over, so they never cost an attached display its window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/device_choice.h"

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

inline bool operator==(const ScreenRect& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Display devices as the system lists them, by their state: whether each is part of the desktop
// and whether it mirrors another. Only attached devices that mirror nothing take one of the
// records (at most kMaxSaverWindows of them): detached devices (hybrid-graphics laptops, docks
// and virtual display drivers list many) never use up a record an attached display needs.
// Writes the indices of the devices that get records, in the system's order, and returns their
// count.
struct DisplayDeviceState {
    bool attached = false;
    bool mirroring = false;
};
size_t ChooseDisplayRecords(const DisplayDeviceState* devices, size_t count, size_t* chosen);

struct DisplayArea {
    bool onDesktop = false;
    ScreenRect rect;
};

// One window per display record at most (there are at most nine records).
constexpr size_t kMaxSaverWindows = 9;
// The display index of a primary window whose own record could not be read.
constexpr size_t kNoDisplayRecord = static_cast<size_t>(-1);

struct SaverWindowPlan {
    size_t count = 0;                            // windows to make, 0 to kMaxSaverWindows
    ScreenRect rects[kMaxSaverWindows];          // their rectangles, the primary's first
    size_t displayIndex[kMaxSaverWindows] = {};  // the record each belongs to, or kNoDisplayRecord
};

// The windows for `count` display records (at most kMaxSaverWindows are looked at) and a primary
// screen of the given size. No window when no display is on the desktop.
SaverWindowPlan PlanSaverWindows(const DisplayArea* displays, size_t count, int32_t primaryWidth,
                                 int32_t primaryHeight);

// Which windows draw the show, through which Direct3D adapter, at what size and refresh rate.
//
// The primary window always draws, through the default adapter (Direct3D 9's adapter 0 is the
// primary display). With the show on every display, each further window draws too, through the
// adapter whose monitor is that window's display, when one is found and no earlier window has
// it already (an adapter takes one full-screen device); every other window stays black. Each
// window draws at its own size, its display's own resolution, at the display's desktop refresh
// rate when its adapter offers that rate at that size (ChooseRefreshRate), else the adapter's
// default rate.
constexpr uint32_t kNoAdapter = static_cast<uint32_t>(-1);

// One Direct3D adapter as the device code finds it: the display record its monitor belongs to
// (kNoDisplayRecord when it matches none), its desktop mode (refreshRate 0 when unread) and the
// modes it offers in the back buffer's format.
struct AdapterOutput {
    size_t displayIndex = kNoDisplayRecord;
    DisplayModeInfo desktop;
    const DisplayModeInfo* modes = nullptr;
    size_t modeCount = 0;
};

struct WindowDevice {
    bool drawsShow = false;
    uint32_t adapter = kNoAdapter;  // kNoAdapter for a black window
    uint32_t width = 0;             // back buffer, pixels
    uint32_t height = 0;
    uint32_t refreshRate = 0;  // Hz; 0 is the adapter's default
};

struct SaverDevicePlan {
    size_t count = 0;  // the window plan's count
    WindowDevice windows[kMaxSaverWindows];
};

// The devices for the windows of `windows` and the adapters 0..adapterCount-1 (adapter 0 is the
// default adapter, used by the primary window whatever its record says). An adapter count of 0
// (not asked: the show on the main display only) still gives the primary window adapter 0, at
// the adapter's default rate.
SaverDevicePlan PlanSaverDevices(const SaverWindowPlan& windows, const AdapterOutput* adapters,
                                 size_t adapterCount, bool allDisplays);

// Once the planned devices were asked for (`created[i]` for window i; false for a black one):
// the run starts when at least one window got its device, and the first such window leads, its
// show placing and turning the sun that every display shows. Windows that were to draw and got
// no device stay black; the run goes on for the others.
struct SaverDeviceOutcome {
    bool started = false;
    size_t lead = 0;  // the leading window, when started
};
SaverDeviceOutcome SettleSaverDevices(const SaverDevicePlan& plan, const bool* created);

// Direct3D 9 takes the surfaces of the full-screen devices an object has made when it makes
// another with the same focus window; each earlier one must be Reset before use (make 1, make 2,
// reset 1). `reset[i]` is set for every window whose device was made (`created[i]`) before the
// last one made, and cleared for the others.
void DevicesToReset(const SaverDevicePlan& plan, const bool* created, bool* reset);

// The mouse-movement rule of a run that ends on mouse movement. `last` is the last position
// seen ((-1, -1) before the first), `moves` the count of changed positions so far. A position
// equal to the last one changes nothing; any other is stored and counted. True when the count
// has passed five, that is on the sixth changed position and every one after it.
struct MousePosition {
    int32_t x = -1;
    int32_t y = -1;
};

bool CountMouseMove(MousePosition* last, uint32_t* moves, int16_t x, int16_t y);
