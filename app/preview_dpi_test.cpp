#include "app/preview_dpi.h"

#include <gtest/gtest.h>

namespace {

using A = HostDpiAwareness;
using T = PreviewThreadDpi;

// Which of the system's DPI functions exist.
enum Functions {
    kNone,     // before Windows 10 1607
    kContext,  // 1607 and 1709: contexts, no hosting behaviour (Wine 8 too)
    kAll,      // 1803 and later
};

struct DpiCase {
    const char* what;
    A awareness;
    Functions functions;
    bool failed;  // the child could not be made under the host's context
    uint32_t scale;
    int32_t hostWidth;  // as the host sees its client area
    int32_t hostHeight;
    T thread;
    int32_t childWidth;  // as the thread then sees it; the picture is stretched over the same
    int32_t childHeight;
    bool big;
};

TEST(PreviewDpi, ChildAndPictureFillTheHostAtEveryScale) {
    // The little monitor picture is 152 x 112 logical units: an unaware host sees that at every
    // scale, a system-aware or per-monitor host sees it in its display's pixels, and a host whose
    // context is unknown is read in this per-monitor thread's own physical pixels.
    const DpiCase cases[] = {
        {"unaware, 100 %", A::Unaware, kAll, false, 100, 152, 112, T::Host, 152, 112, false},
        {"unaware, 150 %", A::Unaware, kAll, false, 150, 152, 112, T::Host, 152, 112, false},
        {"unaware, 200 %", A::Unaware, kAll, false, 200, 152, 112, T::Host, 152, 112, false},
        {"system aware, 100 %", A::SystemAware, kAll, false, 100, 152, 112, T::Host, 152, 112,
         false},
        {"system aware, 150 %", A::SystemAware, kAll, false, 150, 228, 168, T::Host, 228, 168,
         false},
        {"system aware, 200 %", A::SystemAware, kAll, false, 200, 304, 224, T::Host, 304, 224,
         false},
        {"per-monitor, 100 %", A::PerMonitor, kAll, false, 100, 152, 112, T::Host, 152, 112, false},
        {"per-monitor, 150 %", A::PerMonitor, kAll, false, 150, 228, 168, T::Host, 228, 168, false},
        {"per-monitor, 200 %", A::PerMonitor, kAll, false, 200, 304, 224, T::Host, 304, 224, false},
        {"per-monitor v2, 100 %", A::PerMonitorV2, kAll, false, 100, 152, 112, T::Host, 152, 112,
         false},
        {"per-monitor v2, 150 %", A::PerMonitorV2, kAll, false, 150, 228, 168, T::Host, 228, 168,
         false},
        {"per-monitor v2, 200 %", A::PerMonitorV2, kAll, false, 200, 304, 224, T::Host, 304, 224,
         false},
        {"unknown, 100 %: mixed hosting", A::Unknown, kAll, false, 100, 152, 112, T::MixedHosting,
         152, 112, false},
        {"unknown, 150 %: mixed hosting", A::Unknown, kAll, false, 150, 228, 168, T::MixedHosting,
         228, 168, false},
        {"unknown, 200 %: mixed hosting", A::Unknown, kAll, false, 200, 304, 224, T::MixedHosting,
         304, 224, false},

        // Windows 10 1607 and 1709: the host's context, no hosting behaviour to fall back on.
        {"1607, unaware, 150 %", A::Unaware, kContext, false, 150, 152, 112, T::Host, 152, 112,
         false},
        {"1607, system aware, 200 %", A::SystemAware, kContext, false, 200, 304, 224, T::Host, 304,
         224, false},
        {"1607, unknown, 150 %: as before", A::Unknown, kContext, false, 150, 228, 168,
         T::Unchanged, 228, 168, false},

        // The child could not be made under the host's context: this thread's own per-monitor
        // context again, so the host's area in physical pixels.
        {"failed, unaware, 100 %", A::Unaware, kAll, true, 100, 152, 112, T::MixedHosting, 152, 112,
         false},
        {"failed, unaware, 150 %", A::Unaware, kAll, true, 150, 152, 112, T::MixedHosting, 228, 168,
         false},
        {"failed, unaware, 200 %", A::Unaware, kAll, true, 200, 152, 112, T::MixedHosting, 304, 224,
         false},
        {"failed, system aware, 150 %", A::SystemAware, kAll, true, 150, 228, 168, T::MixedHosting,
         228, 168, false},
        {"failed, per-monitor v2, 200 %", A::PerMonitorV2, kAll, true, 200, 304, 224,
         T::MixedHosting, 304, 224, false},
        {"failed on 1607, unaware, 200 %", A::Unaware, kContext, true, 200, 152, 112, T::Unchanged,
         304, 224, false},

        // Before Windows 10 1607 nothing can be read or set: the child as before.
        {"old system, 100 %", A::Unknown, kNone, false, 100, 152, 112, T::Unchanged, 152, 112,
         false},
        {"old system, 150 %", A::Unknown, kNone, false, 150, 228, 168, T::Unchanged, 228, 168,
         false},
        {"old system, 200 %", A::Unknown, kNone, false, 200, 304, 224, T::Unchanged, 304, 224,
         false},

        // Odd sizes and scales round to the nearest unit; no scale read counts as 100 %.
        {"failed, unaware, 125 %, odd size", A::Unaware, kAll, true, 125, 151, 113, T::MixedHosting,
         189, 141, false},
        {"failed, unaware, 175 %", A::Unaware, kAll, true, 175, 152, 112, T::MixedHosting, 266, 196,
         false},
        {"no scale read", A::Unaware, kAll, true, 0, 152, 112, T::MixedHosting, 152, 112, false},
        {"host gone: empty area", A::Unknown, kAll, false, 150, 0, 0, T::MixedHosting, 0, 0, false},

        // A big preview is 300 logical units wide or wider, at any scale.
        {"big, 100 %", A::Unknown, kNone, false, 100, 300, 200, T::Unchanged, 300, 200, true},
        {"not quite big, 100 %", A::Unknown, kNone, false, 100, 299, 200, T::Unchanged, 299, 200,
         false},
        {"big, unaware, 200 %", A::Unaware, kAll, false, 200, 320, 240, T::Host, 320, 240, true},
        {"big, per-monitor, 200 %", A::PerMonitorV2, kAll, false, 200, 640, 480, T::Host, 640, 480,
         true},
        {"big, failed, unaware, 200 %", A::Unaware, kAll, true, 200, 320, 240, T::MixedHosting, 640,
         480, true},
    };
    for (const DpiCase& c : cases) {
        PreviewHostDpi host;
        host.awareness = c.awareness;
        host.contextFunctions = c.functions != kNone;
        host.hostingFunction = c.functions == kAll;
        host.hostContextFailed = c.failed;
        host.scalePercent = c.scale;
        host.width = c.hostWidth;
        host.height = c.hostHeight;
        const PreviewDpiPlan plan = PlanPreviewDpi(host);
        EXPECT_EQ(plan.thread, c.thread) << c.what;
        EXPECT_EQ(ChoosePreviewThreadDpi(host), c.thread) << c.what;
        EXPECT_EQ(plan.childWidth, c.childWidth) << c.what;
        EXPECT_EQ(plan.childHeight, c.childHeight) << c.what;
        EXPECT_EQ(plan.pictureWidth, c.childWidth) << c.what;
        EXPECT_EQ(plan.pictureHeight, c.childHeight) << c.what;
        EXPECT_EQ(plan.bigPreview, c.big) << c.what;
    }
}

}  // namespace
