// Speed of the project's module player beside libopenmpt's on the corpus of real modules.
//
// Each module is rendered from its start to the frame where the song first loops (the
// "frames@44.1k" column of the corpus README) by both players in the same run, at 44.1 kHz
// stereo 16-bit in chunks of 1024 frames; libopenmpt with linear interpolation (filter length 2),
// no Amiga resampler emulation, no dither and 100 % stereo separation, as the reference renders
// were made. Only rendering is timed (CPU time of this process, best of the rounds), not loading.
// Prints one row per file and the overall figure, in seconds of audio per CPU second.
//
//   audio_player_bench [CORPUS_DIR] [--rounds N]
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>

#include "audio/load.h"
#include "audio/player.h"

namespace {

constexpr int kRate = 44100;
constexpr size_t kChunk = 1024;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Entry {
    std::string file;
    uint64_t frames = 0;
};

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    const size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, '|'))
        cells.push_back(Trim(cell));
    return cells;
}

// The corpus README's table: the "file" and "frames@44.1k" columns of every row.
std::vector<Entry> ReadCorpusTable(const std::string& readme) {
    std::ifstream in(readme);
    std::vector<Entry> entries;
    std::string line;
    int fileColumn = -1, framesColumn = -1;
    while (std::getline(in, line)) {
        if (line.rfind("|", 0) != 0)
            continue;
        const std::vector<std::string> cells = Columns(line);
        if (fileColumn < 0) {
            for (size_t i = 0; i < cells.size(); ++i) {
                if (cells[i] == "file")
                    fileColumn = static_cast<int>(i);
                if (cells[i].rfind("frames", 0) == 0)
                    framesColumn = static_cast<int>(i);
            }
            continue;
        }
        if (framesColumn < 0 || static_cast<int>(cells.size()) <= framesColumn)
            continue;
        const uint64_t frames =
            std::strtoull(cells[static_cast<size_t>(framesColumn)].c_str(), nullptr, 10);
        if (frames > 0)
            entries.push_back({cells[static_cast<size_t>(fileColumn)], frames});
    }
    return entries;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// CPU seconds to render `frames` with the project's player (looping, so a song that the player
// thinks ends early still renders the full length and the work compared is the same).
double TimeOurs(const audio::Module& module, uint64_t frames, uint64_t* firstLoop) {
    audio::PlayerOptions options;
    options.sampleRate = kRate;
    options.loop = true;
    audio::Player player(module, options);
    std::vector<int16_t> buffer(kChunk * 2);
    const double start = CpuSeconds();
    for (uint64_t done = 0; done < frames;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, frames - done));
        const size_t got = player.Render(buffer.data(), n);
        if (got == 0)
            break;
        done += got;
    }
    const double spent = CpuSeconds() - start;
    // The loop is only seen when the song jumps back, just after the last frame asked for: play
    // on a little (untimed) to report where the player found it.
    for (int i = 0; i < 2 * kRate / static_cast<int>(kChunk) && !player.FirstLoopKnown(); ++i)
        player.Render(buffer.data(), kChunk);
    *firstLoop = player.FirstLoopKnown() ? player.FramesToFirstLoop() : 0;
    return spent;
}

bool HasCtl(openmpt::module& mod, const std::string& name) {
    const std::vector<std::string> ctls = mod.get_ctls();
    return std::find(ctls.begin(), ctls.end(), name) != ctls.end();
}

double TimeOpenmpt(const std::vector<uint8_t>& bytes, uint64_t frames) {
    openmpt::module mod(bytes);
    mod.set_repeat_count(-1);
    mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    mod.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 100);
    if (HasCtl(mod, "render.resampler.emulate_amiga"))
        mod.ctl_set_boolean("render.resampler.emulate_amiga", false);
    if (HasCtl(mod, "dither"))
        mod.ctl_set_integer("dither", 0);
    std::vector<int16_t> buffer(kChunk * 2);
    const double start = CpuSeconds();
    for (uint64_t done = 0; done < frames;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, frames - done));
        const size_t got = mod.read_interleaved_stereo(kRate, n, buffer.data());
        if (got == 0)
            break;
        done += got;
    }
    return CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = QUORVANE_MODULE_CORPUS;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            root = argv[i];
    }
    const std::vector<Entry> entries = ReadCorpusTable(root + "/README.md");
    if (entries.empty()) {
        std::fprintf(stderr, "audio_player_bench: no corpus table in %s/README.md\n", root.c_str());
        return 1;
    }
    std::printf("seconds of audio per CPU second, rendering to the loop point, best of %d\n\n",
                rounds);
    std::printf("| %-20s | %3s | %9s | %10s | %10s | %6s | %-23s |\n", "file", "ch", "audio s",
                "quorvane", "libopenmpt", "ratio", "loop frames ours/README");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(22, '-').c_str(),
                std::string(5, '-').c_str(), std::string(11, '-').c_str(),
                std::string(12, '-').c_str(), std::string(12, '-').c_str(),
                std::string(8, '-').c_str(), std::string(25, '-').c_str());
    double audioTotal = 0, oursTotal = 0, theirsTotal = 0;
    bool allFaster = true;
    int failures = 0;
    for (const Entry& e : entries) {
        std::vector<uint8_t> bytes;
        audio::Module module;
        if (!ReadFile(root + "/" + e.file, &bytes) ||
            audio::LoadModule(bytes.data(), bytes.size(), &module) != audio::LoadResult::Ok) {
            std::printf("| %-20s | cannot read or load |\n", e.file.c_str());
            ++failures;
            continue;
        }
        double ours = 1e9, theirs = 1e9;
        uint64_t firstLoop = 0;
        for (int r = 0; r < rounds; ++r) {
            ours = std::min(ours, TimeOurs(module, e.frames, &firstLoop));
            theirs = std::min(theirs, TimeOpenmpt(bytes, e.frames));
        }
        const double seconds = static_cast<double>(e.frames) / kRate;
        audioTotal += seconds;
        oursTotal += ours;
        theirsTotal += theirs;
        allFaster = allFaster && ours <= theirs;
        const std::string loops = std::to_string(firstLoop) + "/" + std::to_string(e.frames);
        std::printf("| %-20s | %3d | %9.2f | %9.0fx | %9.0fx | %6.2f | %-23s |\n", e.file.c_str(),
                    module.channels, seconds, seconds / ours, seconds / theirs, theirs / ours,
                    loops.c_str());
    }
    std::printf("| %-20s | %3s | %9.2f | %9.0fx | %9.0fx | %6.2f | %-23s |\n", "overall", "",
                audioTotal, audioTotal / oursTotal, audioTotal / theirsTotal,
                theirsTotal / oursTotal, "");
    std::printf(
        "\nratio = libopenmpt CPU time / quorvane CPU time (above 1: quorvane faster); "
        "quorvane %s on every file\n",
        allFaster ? "at least as fast" : "NOT at least as fast");
    return failures == 0 ? 0 : 1;
}
