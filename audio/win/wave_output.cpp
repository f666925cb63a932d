#include "audio/win/wave_output.h"

#include <mmsystem.h>

#include <algorithm>

DWORD PercentToWaveVolume(DWORD percent) {
    const DWORD level = std::min<DWORD>(percent, 100) * 0xFFFF / 100;
    return level | (level << 16);
}

DWORD WaveVolumeToPercent(DWORD waveVolume) {
    // The louder channel stands for the pair; rounded so that a percent set reads back the same.
    const DWORD level = std::max(waveVolume & 0xFFFF, waveVolume >> 16);
    return (level * 100 + 0x7FFF) / 0xFFFF;
}

bool WaveOutput::Open(UINT device, uint32_t rate, RenderFn render, void* context) {
    if (IsOpen() || render == nullptr) {
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;

    // Auto-reset: each signal wakes the feeder once, and it then looks at every buffer.
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event_ == nullptr) {
        return false;
    }
    if (waveOutOpen(&wave_, device, &format, reinterpret_cast<DWORD_PTR>(event_), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        wave_ = nullptr;
        ReleaseDevice();
        return false;
    }
    for (int i = 0; i < kWaveBuffers; ++i) {
        WAVEHDR& header = headers_[i];
        header = {};
        header.lpData = reinterpret_cast<LPSTR>(buffers_[i]);
        header.dwBufferLength = sizeof buffers_[i];
        queued_[i] = false;
        if (waveOutPrepareHeader(wave_, &header, sizeof header) != MMSYSERR_NOERROR) {
            ReleaseDevice();
            return false;
        }
    }
    rate_ = rate;
    render_ = render;
    context_ = context;
    paused_ = false;
    quit_.store(false);
    thread_ = CreateThread(nullptr, 0, &WaveOutput::ThreadMain, this, 0, nullptr);
    if (thread_ == nullptr) {
        ReleaseDevice();
        return false;
    }
    // A late buffer is an audible gap; the feeder's work per wake is small.
    SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL);
    return true;
}

bool WaveOutput::Close() {
    if (wedged_) {
        return false;
    }
    if (!IsOpen()) {
        return true;
    }
    if (thread_ != nullptr) {
        quit_.store(true);
        SetEvent(event_);
        // The thread must be gone before the caller may unload the code it runs. A feeder stuck
        // in the driver must not hang the end of the show, though: then everything stays as it
        // is and the caller keeps the code loaded.
        if (WaitForSingleObject(thread_, kFeederJoinMs) != WAIT_OBJECT_0) {
            wedged_ = true;
            return false;
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    ReleaseDevice();
    return true;
}

void WaveOutput::ReleaseDevice() {
    if (wave_ != nullptr) {
        waveOutReset(wave_);  // hands every queued buffer back, so each can be unprepared
        for (WAVEHDR& header : headers_) {
            if (header.dwFlags & WHDR_PREPARED) {
                waveOutUnprepareHeader(wave_, &header, sizeof header);
            }
        }
        waveOutClose(wave_);
        wave_ = nullptr;
    }
    if (event_ != nullptr) {
        CloseHandle(event_);
        event_ = nullptr;
    }
    paused_ = false;
}

bool WaveOutput::Pause() {
    if (!IsOpen() || waveOutPause(wave_) != MMSYSERR_NOERROR) {
        return false;
    }
    paused_ = true;
    return true;
}

bool WaveOutput::Resume() {
    if (!IsOpen() || waveOutRestart(wave_) != MMSYSERR_NOERROR) {
        return false;
    }
    paused_ = false;
    return true;
}

bool WaveOutput::GetVolume(DWORD* percent) const {
    DWORD level = 0;
    if (!IsOpen() || waveOutGetVolume(wave_, &level) != MMSYSERR_NOERROR) {
        return false;
    }
    *percent = WaveVolumeToPercent(level);
    return true;
}

bool WaveOutput::SetVolume(DWORD percent) {
    if (!IsOpen() || percent > 100) {
        return false;
    }
    return waveOutSetVolume(wave_, PercentToWaveVolume(percent)) == MMSYSERR_NOERROR;
}

DWORD WINAPI WaveOutput::ThreadMain(void* self) {
    static_cast<WaveOutput*>(self)->Feed();
    return 0;
}

void WaveOutput::Feed() {
    while (!quit_.load()) {
        for (int i = 0; i < kWaveBuffers; ++i) {
            WAVEHDR& header = headers_[i];
            if (queued_[i] && (header.dwFlags & WHDR_DONE) == 0) {
                continue;  // still with the device
            }
            render_(context_, buffers_[i], kWaveBufferFrames);
            queued_[i] = waveOutWrite(wave_, &header, sizeof header) == MMSYSERR_NOERROR;
        }
        WaitForSingleObject(event_, INFINITE);
    }
}
