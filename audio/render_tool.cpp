// quorvane-modrender: renders a tracker module (MOD or XM, recognised by content) to a 16-bit
// stereo 44.1 kHz WAV file with the project's player, and prints how many frames play before
// the song first loops. A native build-time and checking tool; not part of the product.
//
//   quorvane-modrender IN OUT.wav [--seconds N] [--loop]
//
// Without --loop the song plays to its end (or for N seconds if that comes first). With --loop it
// goes round for N seconds (default 120). When the written part stops before the song's first
// loop, rendering goes on without writing until that point is found (at most an hour of music),
// so the frame count is always reported.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/load.h"
#include "audio/player.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint64_t kSearchLimitFrames = uint64_t{kRate} * 3600;

struct Options {
    const char* in = nullptr;
    const char* out = nullptr;
    double seconds = -1;  // < 0: not given
    bool loop = false;
};

bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--loop")) {
            o->loop = true;
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            char* end = nullptr;
            o->seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(o->seconds > 0) || o->seconds > 36000)
                return false;
        } else if (!o->in) {
            o->in = argv[i];
        } else if (!o->out) {
            o->out = argv[i];
        } else {
            return false;
        }
    }
    return o->in && o->out;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The canonical 44-byte header of a PCM WAV file holding `frames` 16-bit stereo frames.
void WavHeader(uint8_t header[44], uint64_t frames) {
    const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
    std::memcpy(header, "RIFF", 4);
    PutLe(header + 4, 36 + dataBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe(header + 16, 16, 4);
    PutLe(header + 20, 1, 2);  // PCM
    PutLe(header + 22, 2, 2);  // channels
    PutLe(header + 24, kRate, 4);
    PutLe(header + 28, kRate * 4, 4);
    PutLe(header + 32, 4, 2);  // bytes per frame
    PutLe(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, dataBytes, 4);
}

// Renders up to `limit` frames into `f` (little-endian samples); returns the frames written.
uint64_t RenderTo(audio::Player& player, FILE* f, uint64_t limit, bool* ioError) {
    int16_t buffer[2 * 4096];
    uint8_t bytes[sizeof buffer];
    uint64_t written = 0;
    while (written < limit) {
        const size_t asked = static_cast<size_t>(std::min<uint64_t>(4096, limit - written));
        const size_t got = player.Render(buffer, asked);
        if (got == 0)
            break;
        for (size_t i = 0; i < got * 2; ++i)
            PutLe(bytes + 2 * i, static_cast<uint16_t>(buffer[i]), 2);
        if (std::fwrite(bytes, 4, got, f) != got)
            *ioError = true;
        written += got;
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) {
        std::fprintf(stderr, "usage: quorvane-modrender IN OUT.wav [--seconds N] [--loop]\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(o.in, &bytes)) {
        std::fprintf(stderr, "quorvane-modrender: cannot read %s\n", o.in);
        return 1;
    }
    audio::Module module;
    const audio::LoadResult result = audio::LoadModule(bytes.data(), bytes.size(), &module);
    if (result != audio::LoadResult::Ok) {
        std::fprintf(stderr, "quorvane-modrender: %s: %s\n", o.in, ParseStatusName(result));
        return 1;
    }
    std::printf("%s: %s \"%s\" (%s), %d channels, %zu orders, %zu patterns, %zu instruments\n",
                o.in, module.format == audio::ModuleFormat::Xm ? "XM" : "MOD", module.title.c_str(),
                module.tracker.c_str(), module.channels, module.orders.size(),
                module.patterns.size(), module.instruments.size());

    audio::PlayerOptions options;
    options.sampleRate = kRate;
    options.loop = o.loop;
    audio::Player player(module, options);
    const double seconds = o.seconds > 0 ? o.seconds : o.loop ? 120 : 3600;
    const uint64_t limit = static_cast<uint64_t>(seconds * kRate);

    FILE* f = std::fopen(o.out, "wb");
    if (!f) {
        std::fprintf(stderr, "quorvane-modrender: cannot write %s\n", o.out);
        return 1;
    }
    uint8_t header[44];
    WavHeader(header, 0);
    bool ioError = std::fwrite(header, 1, 44, f) != 44;
    const uint64_t frames = RenderTo(player, f, limit, &ioError);
    WavHeader(header, frames);
    ioError |= std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(header, 1, 44, f) != 44;
    ioError |= std::fclose(f) != 0;
    if (ioError) {
        std::fprintf(stderr, "quorvane-modrender: error writing %s\n", o.out);
        return 1;
    }
    std::printf("wrote %s: %llu frames (%.2f s)\n", o.out, static_cast<unsigned long long>(frames),
                static_cast<double>(frames) / kRate);

    int16_t scratch[2 * 4096];
    while (!player.FirstLoopKnown() && !player.Ended() &&
           player.FramesRendered() < kSearchLimitFrames)
        if (player.Render(scratch, 4096) == 0)
            break;
    if (player.FirstLoopKnown())
        std::printf("frames until the first loop: %llu (%.3f s)\n",
                    static_cast<unsigned long long>(player.FramesToFirstLoop()),
                    static_cast<double>(player.FramesToFirstLoop()) / kRate);
    else
        std::printf("frames until the first loop: not reached within an hour\n");
    return 0;
}
