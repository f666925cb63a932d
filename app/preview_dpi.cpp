#include "app/preview_dpi.h"

namespace {

constexpr uint32_t kLogicalScale = 100;  // 96 dpi
constexpr int32_t kBigPreviewWidth = 300;

uint32_t ScaleOf(const PreviewHostDpi& host) {
    return host.scalePercent != 0 ? host.scalePercent : kLogicalScale;
}

// The scale of the coordinates the host's client area is given in: logical units for an unaware
// host, the display's scale for every other (an unknown host is read in physical pixels).
uint32_t HostSpaceScale(const PreviewHostDpi& host) {
    return host.awareness == HostDpiAwareness::Unaware ? kLogicalScale : ScaleOf(host);
}

// A length from coordinates of scale `from` into coordinates of scale `to`, rounded to nearest.
int32_t Rescale(int32_t length, uint32_t from, uint32_t to) {
    if (length <= 0)
        return 0;
    return static_cast<int32_t>((static_cast<int64_t>(length) * to + from / 2) / from);
}

}  // namespace

PreviewThreadDpi ChoosePreviewThreadDpi(const PreviewHostDpi& host) {
    if (host.contextFunctions && host.awareness != HostDpiAwareness::Unknown &&
        !host.hostContextFailed)
        return PreviewThreadDpi::Host;
    return host.hostingFunction ? PreviewThreadDpi::MixedHosting : PreviewThreadDpi::Unchanged;
}

PreviewDpiPlan PlanPreviewDpi(const PreviewHostDpi& host) {
    PreviewDpiPlan plan;
    plan.thread = ChoosePreviewThreadDpi(host);
    const uint32_t hostScale = HostSpaceScale(host);
    // Under the host's context the thread sees the host as it sees itself; in its own
    // per-monitor context it sees physical pixels.
    const uint32_t threadScale = plan.thread == PreviewThreadDpi::Host ? hostScale : ScaleOf(host);
    plan.childWidth = Rescale(host.width, hostScale, threadScale);
    plan.childHeight = Rescale(host.height, hostScale, threadScale);
    plan.pictureWidth = plan.childWidth;
    plan.pictureHeight = plan.childHeight;
    plan.bigPreview = Rescale(host.width, hostScale, kLogicalScale) >= kBigPreviewWidth;
    return plan;
}
