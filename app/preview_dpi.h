// The preview's child window at any display scale. The preview draws inside a window of another
// process (the little monitor picture of the Screen Saver settings), which is often DPI-unaware or
// system aware, while this program declares itself per-monitor aware in its manifest. Since
// Windows 10 1803 a window may not be made the child of a window with another DPI awareness
// context unless the thread hosts mixed contexts, so the preview's thread takes the host's own
// context before it makes the child and keeps it for the rest of the preview (the child's window
// procedure runs in the child's context anyway). Pure decisions: the shell reads the host with
// the system's functions and acts on these.
//
// Every window's coordinates are given in the calling thread's context: a DPI-unaware thread sees
// logical 96-dpi units, a system-aware one the system DPI's units and a per-monitor one physical
// pixels. The system DPI is taken to be the host's display's (the settings dialog sits on the
// main display, whose scale the system DPI is read from at sign-in).
#pragma once

#include <cstdint>

// The host window's awareness as its DPI awareness context tells. Unknown when the context cannot
// be read (no such function before Windows 10 1607, the host gone) or this thread cannot take it.
enum class HostDpiAwareness { Unknown, Unaware, SystemAware, PerMonitor, PerMonitorV2 };

// What the preview's thread does before it makes the child:
//  - Host: takes the host window's own context (SetThreadDpiAwarenessContext), so the child is
//    of the host's awareness and sees the host as the host sees itself;
//  - MixedHosting: keeps its own per-monitor context and allows mixed hosting
//    (SetThreadDpiHostingBehavior, Windows 10 1803);
//  - Unchanged: nothing, the child made as before Windows 10 1607.
enum class PreviewThreadDpi { Unchanged, Host, MixedHosting };

struct PreviewHostDpi {
    HostDpiAwareness awareness = HostDpiAwareness::Unknown;
    // GetWindowDpiAwarenessContext, SetThreadDpiAwarenessContext and the functions that read a
    // context and a DPI (Windows 10 1607).
    bool contextFunctions = false;
    // SetThreadDpiHostingBehavior (Windows 10 1803).
    bool hostingFunction = false;
    // The child could not be made under the host's context: the second try.
    bool hostContextFailed = false;
    // The host's display scale in percent (100, 125, 150, 200...); 0 is taken as 100.
    uint32_t scalePercent = 100;
    // The host's client area as the host sees it; for an unknown awareness, as this thread reads
    // it in its own per-monitor context (physical pixels).
    int32_t width = 0;
    int32_t height = 0;
};

struct PreviewDpiPlan {
    PreviewThreadDpi thread = PreviewThreadDpi::Unchanged;
    // The child covers the host's client area: its size in the coordinates the thread sees after
    // the change above.
    int32_t childWidth = 0;
    int32_t childHeight = 0;
    // The preview picture (152 x 112) is stretched over the whole child, so it fills it at every
    // scale; in the child's own coordinates.
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    // A host 300 logical (96-dpi) units wide or wider is a big preview: the cursor is hidden
    // over it. Measured in logical units so the little monitor picture at 200 % is not one.
    bool bigPreview = false;
};

// The thread's choice alone: the host's context whenever it is known and the functions are
// there; after that failed, or for an unknown host, mixed hosting where the system has it;
// otherwise nothing.
PreviewThreadDpi ChoosePreviewThreadDpi(const PreviewHostDpi& host);

PreviewDpiPlan PlanPreviewDpi(const PreviewHostDpi& host);
