/*
 * Turns power broadcasts into what a run acts on: whether to draw, when music may resume and how
 * short a frame may be. ReadPowerSetting sorts a broadcast and takes out its value, which suits
 * Report for a display state and MinimumFrameTicks for a power source. Report and
 * MusicResumesAfter share two flags: a change of display state sets both, and the first frame
 * shown after a return clears the music's.
 */
#include "app/display_power.h"

#include <cstring>

const uint8_t kConsoleDisplayStateId[16] = {0x56, 0x95, 0xE6, 0x6F, 0x4A, 0x70, 0xA0, 0x47,
                                            0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47};
const uint8_t kSessionDisplayStatusId[16] = {0x0E, 0xC2, 0x84, 0x2B, 0x23, 0xAD, 0xDF, 0x4D,
                                             0x93, 0xDB, 0x05, 0xFF, 0xBD, 0x7E, 0xFC, 0xA5};
const uint8_t kPowerSourceId[16] = {0x59, 0x9A, 0x3E, 0x5D, 0xD5, 0xE9, 0x00, 0x4B,
                                    0xA6, 0xBD, 0xFF, 0x34, 0xFF, 0x51, 0x65, 0x48};

namespace {

constexpr uint32_t kDisplayOff = 0;
constexpr uint32_t kDisplayOn = 1;
constexpr uint32_t kDisplayDimmed = 2;

}  // namespace

PowerSettingKind ReadPowerSetting(const uint8_t* settingId, uint32_t dataLength,
                                  const uint8_t* data, uint32_t* value) {
    if (settingId == nullptr || data == nullptr || dataLength < sizeof(uint32_t))
        return PowerSettingKind::Other;
    PowerSettingKind kind = PowerSettingKind::Other;
    if (std::memcmp(settingId, kConsoleDisplayStateId, 16) == 0 ||
        std::memcmp(settingId, kSessionDisplayStatusId, 16) == 0) {
        kind = PowerSettingKind::DisplayState;
    } else if (std::memcmp(settingId, kPowerSourceId, 16) == 0) {
        kind = PowerSettingKind::PowerSource;
    }
    // Copied bytewise, so the data needs no alignment; bytes past the first four are ignored.
    if (kind != PowerSettingKind::Other)
        std::memcpy(value, data, sizeof(uint32_t));
    return kind;
}

uint64_t MinimumFrameTicks(uint32_t powerSource, uint64_t frequency) {
    constexpr uint64_t kBatteryFramesPerSecond = 30;
    // Rounds down: 10,000,000 / 30 gives 333,333 ticks.
    return powerSource == 0 ? 0 : frequency / kBatteryFramesPerSecond;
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
    // Going off also cancels a resume still waiting from an earlier return.
    musicWaits_ = drawing;
    return drawing ? DisplayChange::CameBack : DisplayChange::WentOff;
}

bool DisplayPower::MusicResumesAfter(bool frameShown) {
    if (!musicWaits_ || !drawing_ || !frameShown)
        return false;
    musicWaits_ = false;
    return true;
}
