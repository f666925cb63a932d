#include "settings/settings_values.h"

#include <algorithm>

bool ExitOnMouseWanted(const StoredSettings& stored) {
    return stored.exitOnMouse != 0;
}

bool AntialiasingWanted(const StoredSettings& stored) {
    return stored.useFsaa != 0;
}

bool MusicWanted(const StoredSettings& stored) {
    // Inverted on purpose: a store that never had the value written plays music.
    return stored.playMusic == 0;
}

bool AllDisplaysWanted(const StoredSettings& stored) {
    return stored.allDisplays != 0;
}

int32_t MusicVolume(const StoredSettings& stored) {
    return ClampVolume(stored.volume);
}

int32_t ClampVolume(int32_t volume) {
    return std::clamp(volume, kVolumeMinimum, kVolumeMaximum);
}
