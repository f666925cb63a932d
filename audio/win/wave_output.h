// A waveOut output fed from a thread of its own: 16-bit stereo PCM at a fixed rate, in a ring of
// kWaveBuffers buffers of kWaveBufferFrames frames (about 46 ms each at 44.1 kHz, so roughly
// 180 ms are queued ahead of the listener). The feeder thread waits on the device's done-event
// (no callback runs inside winmm) and refills each returned buffer through the render function,
// which it calls on its own thread; the render function must not allocate or block for long.
//
// Volume is read and set on this output's own waveOut handle in percent 0..100 (both channels
// alike), so other programs' output is never touched.
//
// Lifecycle: Open -> [Pause / Resume / volume] -> Close. Close stops and joins the thread before
// it returns, so nothing of this object runs afterwards; Open again is allowed after Close. A
// feeder that does not end within kFeederJoinMs (a wedged audio driver) is left running: Close
// then returns false, the object stays unusable, and its code must stay loaded.
// All methods but the render function are called from one (the owner's) thread.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int kWaveBuffers = 4;
constexpr DWORD kFeederJoinMs = 2000;
constexpr size_t kWaveBufferFrames = 2048;

// Percent 0..100 <-> a waveOut volume word pair (low word left, high word right, 0..0xFFFF).
DWORD PercentToWaveVolume(DWORD percent);
DWORD WaveVolumeToPercent(DWORD waveVolume);

class WaveOutput {
  public:
    // Fills `frames` interleaved stereo frames (left, right) at `out`.
    using RenderFn = void (*)(void* context, int16_t* out, size_t frames);

    WaveOutput() = default;
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // `device` is a waveOut device index or WAVE_MAPPER. False (and nothing open) when the
    // device, the event or the thread cannot be had.
    bool Open(UINT device, uint32_t rate, RenderFn render, void* context);
    // True when the output is closed (or was never open); false when its feeder did not end.
    bool Close();
    bool IsOpen() const { return wave_ != nullptr; }
    uint32_t Rate() const { return rate_; }

    bool Pause();
    bool Resume();
    bool Paused() const { return paused_; }

    bool GetVolume(DWORD* percent) const;
    bool SetVolume(DWORD percent);

  private:
    static DWORD WINAPI ThreadMain(void* self);
    void Feed();
    void ReleaseDevice();

    HWAVEOUT wave_ = nullptr;
    HANDLE event_ = nullptr;
    HANDLE thread_ = nullptr;
    std::atomic<bool> quit_{false};
    bool paused_ = false;
    bool wedged_ = false;
    uint32_t rate_ = 0;
    RenderFn render_ = nullptr;
    void* context_ = nullptr;
    WAVEHDR headers_[kWaveBuffers] = {};
    bool queued_[kWaveBuffers] = {};
    int16_t buffers_[kWaveBuffers][kWaveBufferFrames * 2] = {};
};
