// What a full-screen run does while the display is off. The system reports the console display's
// power state in power-setting broadcasts (the console display state setting: 0 off, 1 on,
// 2 dimmed). While the display is off the run draws nothing and waits for messages instead of
// spinning, and its music's output is closed, so that neither a busy loop nor an open sound
// stream keeps the system from sleeping on its idle timer. When the display comes back the show
// goes on where it was, the music with the first frame that reaches the screen, and the first
// frame after the pause gets the plain factor 1.0 rather than the length of the pause.
//
// Pure: the caller passes the broadcast's setting identifier as its 16 bytes in memory order,
// its data length and its data. The power source's rule for the frame rate is here too.
#pragma once

#include <cstddef>
#include <cstdint>

// The power settings a run follows, each as its identifier's bytes lie in memory (the first three
// fields little-endian):
//  - the console display state, {6FE69556-704A-47A0-8F24-C28D936FDA47}: 0 off, 1 on, 2 dimmed;
//  - the session display status, {2B84C20E-AD23-4DDF-93DB-05FFBD7EFCA5}: the same values for the
//    display of the program's own session, which in a remote session is not the console's (the
//    run registers for this one and for the console's only where the system lacks it);
//  - the power source, {5D3E9A59-E9D5-4B00-A6BD-FF34FF516548}: 0 mains, 1 battery, 2 a
//    short-term source (a UPS).
extern const uint8_t kConsoleDisplayStateId[16];
extern const uint8_t kSessionDisplayStatusId[16];
extern const uint8_t kPowerSourceId[16];

enum class PowerSettingKind { Other, DisplayState, PowerSource };

// What a power-setting broadcast is about and its value: Other (and `value` untouched) unless it
// is one of the settings above and carries at least a 32-bit value.
PowerSettingKind ReadPowerSetting(const uint8_t* settingId, uint32_t dataLength,
                                  const uint8_t* data, uint32_t* value);

// On battery or a short-term source the show draws at most 30 frames a second, so that a laptop
// left to its screensaver keeps its fan quiet and its charge; on mains it draws at the display's
// rate. The shortest time a frame may take, in ticks of a clock of `frequency` ticks a second: a
// 30th of a second for power source values other than 0 (mains), none (0) on mains.
uint64_t MinimumFrameTicks(uint32_t powerSource, uint64_t frequency);

enum class DisplayChange { None, WentOff, CameBack };

class DisplayPower {
  public:
    // True while frames should be drawn: at start, and whenever the display is on or dimmed.
    bool Drawing() const { return drawing_; }
    // The reaction to one reported state. Unknown states change nothing; a repeated state is
    // no change.
    DisplayChange Report(uint32_t state);

    // The music paused with the display comes back only with the picture: the display may report
    // on while the lock screen still covers it or the device cannot draw yet (waking from standby),
    // and sound alone over that would startle. Called after every frame with whether it reached
    // the screen; true exactly once, for the first frame shown since the display came back.
    bool MusicResumesAfter(bool frameShown);

  private:
    bool drawing_ = true;
    bool musicWaits_ = false;
};
