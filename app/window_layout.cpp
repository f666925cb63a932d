#include "app/window_layout.h"

namespace {

bool IsPrimary(const DisplayArea& display) {
    return display.rect.left == 0 && display.rect.top == 0;
}

}  // namespace

SaverWindowPlan PlanSaverWindows(const DisplayArea* displays, size_t count, int32_t primaryWidth,
                                 int32_t primaryHeight) {
    SaverWindowPlan plan;
    if (count > kMaxSaverWindows)
        count = kMaxSaverWindows;
    size_t primary = kNoDisplayRecord;
    bool anyOnDesktop = false;
    for (size_t i = 0; i < count; ++i) {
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

bool CountMouseMove(MousePosition* last, uint32_t* moves, int16_t x, int16_t y) {
    if (last->x == x && last->y == y)
        return false;
    ++*moves;
    last->x = x;
    last->y = y;
    return *moves > 5;
}
