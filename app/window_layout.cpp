#include "app/window_layout.h"

namespace {

bool IsPrimary(const DisplayArea& display) {
    return display.rect.left == 0 && display.rect.top == 0;
}

}  // namespace

SaverWindowPlan PlanSaverWindows(const DisplayArea* displays, size_t count, int32_t primaryWidth,
                                 int32_t primaryHeight) {
    SaverWindowPlan plan;
    size_t primary = count;
    size_t second = count;
    for (size_t i = 0; i < count; ++i) {
        if (!displays[i].onDesktop)
            continue;
        if (IsPrimary(displays[i])) {
            if (primary == count)
                primary = i;
        } else if (second == count) {
            second = i;
        }
    }
    if (primary == count && second == count)
        return plan;
    // The primary screen always gets the first window, even if the system listed another
    // display first or the primary's record could not be read.
    plan.rects[0] = ScreenRect{0, 0, primaryWidth, primaryHeight};
    plan.displayIndex[0] = primary != count ? primary : second;
    plan.count = 1;
    if (primary != count && second != count) {
        plan.rects[1] = displays[second].rect;
        plan.displayIndex[1] = second;
        plan.count = 2;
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
