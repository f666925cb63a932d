#include "app/display_power.h"

#include <cstring>

const uint8_t kConsoleDisplayStateId[16] = {0x56, 0x95, 0xE6, 0x6F, 0x4A, 0x70, 0xA0, 0x47,
                                            0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47};

namespace {

constexpr uint32_t kDisplayOff = 0;
constexpr uint32_t kDisplayOn = 1;
constexpr uint32_t kDisplayDimmed = 2;

}  // namespace

bool ReadConsoleDisplayState(const uint8_t* settingId, uint32_t dataLength, const uint8_t* data,
                             uint32_t* state) {
    if (settingId == nullptr || data == nullptr || dataLength < sizeof(uint32_t) ||
        std::memcmp(settingId, kConsoleDisplayStateId, sizeof kConsoleDisplayStateId) != 0) {
        return false;
    }
    std::memcpy(state, data, sizeof(uint32_t));
    return true;
}

DisplayChange DisplayPower::Report(uint32_t state) {
    bool drawing = drawing_;
    if (state == kDisplayOff) {
        drawing = false;
    } else if (state == kDisplayOn || state == kDisplayDimmed) {
        drawing = true;
    }
    if (drawing == drawing_) {
        return DisplayChange::None;
    }
    drawing_ = drawing;
    return drawing ? DisplayChange::CameBack : DisplayChange::WentOff;
}
