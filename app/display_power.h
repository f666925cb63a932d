// What a full-screen run does while the display is off. The system reports the console display's
// power state in power-setting broadcasts (the console display state setting: 0 off, 1 on,
// 2 dimmed). While the display is off the run draws nothing and waits for messages instead of
// spinning, and its music's output is closed, so that neither a busy loop nor an open sound
// stream keeps the system from sleeping on its idle timer. When the display comes back the show
// goes on where it was, and the first frame after the pause gets the plain factor 1.0 rather
// than the length of the pause.
//
// Pure: the caller passes the broadcast's setting identifier as its 16 bytes in memory order,
// its data length and its data.
#pragma once

#include <cstddef>
#include <cstdint>

// The console display state setting, {6FE69556-704A-47A0-8F24-C28D936FDA47}, as its bytes lie in
// memory (the first three fields little-endian).
extern const uint8_t kConsoleDisplayStateId[16];

// The display state a power-setting broadcast reports: true and `state` when the broadcast is
// about the console display and carries at least a 32-bit value.
bool ReadConsoleDisplayState(const uint8_t* settingId, uint32_t dataLength, const uint8_t* data,
                             uint32_t* state);

enum class DisplayChange { None, WentOff, CameBack };

class DisplayPower {
  public:
    // True while frames should be drawn: at start, and whenever the display is on or dimmed.
    bool Drawing() const { return drawing_; }
    // The reaction to one reported state. Unknown states change nothing; a repeated state is
    // no change.
    DisplayChange Report(uint32_t state);

  private:
    bool drawing_ = true;
};
