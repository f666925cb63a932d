/*
 * Plans which windows cover which displays, which of them get a Direct3D device, and when mouse
 * movement ends a run. PlanSaverWindows feeds PlanSaverDevices, whose plan goes with the creation
 * results to SettleSaverDevices and DevicesToReset. One window index runs through both plans and
 * the created and reset arrays, while displayIndex ties a window to its adapter. Nothing is
 * remembered here between calls; the mouse state belongs to the caller.
 */
#include "app/window_layout.h"

namespace {

bool IsPrimary(const DisplayArea& display) {
    return display.rect.left == 0 && display.rect.top == 0;
}

}  // namespace

size_t ChooseDisplayRecords(const DisplayDeviceState* devices, size_t count, size_t* chosen) {
    size_t records = 0;
    // The limit counts accepted devices, not listed ones: detached, attached, mirroring, attached
    // gives chosen = {1, 3} and returns 2.
    for (size_t i = 0; i < count && records < kMaxSaverWindows; ++i) {
        if (devices[i].attached && !devices[i].mirroring)
            chosen[records++] = i;
    }
    return records;
}

SaverWindowPlan PlanSaverWindows(const DisplayArea* displays, size_t count, int32_t primaryWidth,
                                 int32_t primaryHeight) {
    SaverWindowPlan plan;
    if (count > kMaxSaverWindows)
        count = kMaxSaverWindows;
    size_t primary = kNoDisplayRecord;
    bool anyOnDesktop = false;
    for (size_t i = 0; i < count; ++i) {
        // This test must precede IsPrimary, because a record left at its default rectangle also
        // starts at (0, 0).
        if (!displays[i].onDesktop)
            continue;
        anyOnDesktop = true;
        if (primary == kNoDisplayRecord && IsPrimary(displays[i]))
            primary = i;
    }
    if (!anyOnDesktop)
        return plan;
    // The primary screen always gets the first window, even if the system listed another
    // display first or the primary's record could not be read.
    plan.rects[0] = ScreenRect{0, 0, primaryWidth, primaryHeight};
    // If no record starts at (0, 0), this stays kNoDisplayRecord and the loop below skips no
    // desktop display as the primary.
    plan.displayIndex[0] = primary;
    plan.count = 1;
    for (size_t i = 0; i < count && plan.count < kMaxSaverWindows; ++i) {
        if (!displays[i].onDesktop || i == primary)
            continue;
        plan.rects[plan.count] = displays[i].rect;
        plan.displayIndex[plan.count] = i;
        ++plan.count;
    }
    return plan;
}

namespace {

uint32_t RectWidth(const ScreenRect& r) {
    // An empty or inverted rectangle gives 0 instead of wrapping to a huge unsigned size;
    // PlanSaverDevices then leaves that window black.
    return r.right > r.left ? static_cast<uint32_t>(r.right - r.left) : 0;
}

uint32_t RectHeight(const ScreenRect& r) {
    return r.bottom > r.top ? static_cast<uint32_t>(r.bottom - r.top) : 0;
}

// The adapter driving the display of record `display`, not yet given to a window; kNoAdapter
// when there is none.
uint32_t FreeAdapterFor(size_t display, const AdapterOutput* adapters, size_t adapterCount,
                        const bool* taken) {
    // Adapters without a record carry the same marker, so without this check an unmatched window
    // would pair with an unmatched adapter.
    if (display == kNoDisplayRecord)
        return kNoAdapter;
    for (size_t a = 0; a < adapterCount; ++a) {
        if (!taken[a] && adapters[a].displayIndex == display)
            return static_cast<uint32_t>(a);
    }
    return kNoAdapter;
}

}  // namespace

SaverDevicePlan PlanSaverDevices(const SaverWindowPlan& windows, const AdapterOutput* adapters,
                                 size_t adapterCount, bool allDisplays) {
    SaverDevicePlan plan;
    plan.count = windows.count < kMaxSaverWindows ? windows.count : kMaxSaverWindows;
    if (plan.count == 0)
        return plan;
    constexpr size_t kMaxAdapters = 64;
    if (adapterCount > kMaxAdapters)
        adapterCount = kMaxAdapters;
    bool taken[kMaxAdapters] = {};
    for (size_t i = 0; i < plan.count; ++i) {
        WindowDevice& device = plan.windows[i];
        device.width = RectWidth(windows.rects[i]);
        device.height = RectHeight(windows.rects[i]);
        if (i == 0) {
            device.adapter = 0;
        } else if (allDisplays) {
            device.adapter = FreeAdapterFor(windows.displayIndex[i], adapters, adapterCount, taken);
        }
        if (device.adapter == kNoAdapter || device.width == 0 || device.height == 0) {
            // A window dropped for its size gives up its adapter before it is marked taken,
            // leaving it free for a later window.
            device.adapter = kNoAdapter;
            continue;
        }
        device.drawsShow = true;
        // With an adapter count of 0 there is no entry to read, so the primary keeps refresh rate
        // 0.
        if (device.adapter < adapterCount) {
            taken[device.adapter] = true;
            const AdapterOutput& output = adapters[device.adapter];
            device.refreshRate = ChooseRefreshRate(&output.desktop, device.width, device.height,
                                                   output.modes, output.modeCount);
        }
    }
    return plan;
}

SaverDeviceOutcome SettleSaverDevices(const SaverDevicePlan& plan, const bool* created) {
    SaverDeviceOutcome outcome;
    for (size_t i = 0; i < plan.count; ++i) {
        if (plan.windows[i].drawsShow && created[i]) {
            outcome.started = true;
            outcome.lead = i;
            return outcome;
        }
    }
    return outcome;
}

void DevicesToReset(const SaverDevicePlan& plan, const bool* created, bool* reset) {
    // The value plan.count means no device was made; the second loop then only writes false. For
    // created = {true, false, true} on drawing windows, last is 2 and reset becomes {true, false,
    // false}.
    size_t last = plan.count;
    for (size_t i = 0; i < plan.count; ++i) {
        reset[i] = false;
        if (plan.windows[i].drawsShow && created[i])
            last = i;
    }
    for (size_t i = 0; i < last; ++i)
        reset[i] = plan.windows[i].drawsShow && created[i];
}

bool CountMouseMove(MousePosition* last, uint32_t* moves, int16_t x, int16_t y) {
    // Starting from (-1, -1), a first position of (400, 300) already counts as one move, so five
    // more changes end the run.
    if (last->x == x && last->y == y)
        return false;
    ++*moves;
    last->x = x;
    last->y = y;
    return *moves > 5;
}
