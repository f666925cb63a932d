// The player against real modules by other people and against reference renders from another
// player (see the corpus README): song length to the first loop, and the loudness envelope of
// the first 30 seconds. The corpus lives outside the repository; without it these tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "audio/load.h"
#include "audio/player.h"

#ifndef QUORVANE_MODULE_CORPUS
#define QUORVANE_MODULE_CORPUS "/work/shared/corpus/modules"
#endif

namespace audio {
namespace {

constexpr int kRate = 44100;
constexpr int kWindow = kRate / 20;  // 50 ms
constexpr int kWindows = 600;        // 30 s

struct CorpusFile {
    const char* file;
    const char* ref;      // name of the reference renders in ref/
    uint64_t loopFrames;  // from the corpus README
};

const CorpusFile kCorpus[] = {
    {"corpses.mod", "corpses", 2429028},
    {"termigator.mod", "termigator", 4254768},
    {"SCANNER.MOD", "SCANNER", 1567188},
    {"mph.xm", "mph", 4318272},
    {"finalman-quickie.xm", "finalman-quickie", 4252176},
    {"flow.xm", "flow", 10838016},
    {"heroes06.xm", "heroes06", 7587840},
};

std::string CorpusPath(const std::string& name) {
    return std::string(QUORVANE_MODULE_CORPUS) + "/" + name;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// 50 ms RMS windows (mono: the mean power of both sides), as the reference envelope files.
std::vector<double> ReadReferenceEnvelope(const std::string& path) {
    std::vector<double> env;
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);  // header
    while (std::getline(f, line)) {
        double t, l, r, peak;
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &t, &l, &r, &peak) == 4)
            env.push_back(std::sqrt((l * l + r * r) / 2.0));
    }
    return env;
}

std::vector<double> Envelope(const std::vector<int16_t>& pcm) {
    std::vector<double> env;
    const size_t frames = pcm.size() / 2;
    for (size_t w = 0; (w + 1) * kWindow <= frames; ++w) {
        double sum = 0.0;
        for (size_t i = w * kWindow * 2; i < (w + 1) * kWindow * 2; ++i)
            sum += double(pcm[i]) * pcm[i];
        env.push_back(std::sqrt(sum / (2.0 * kWindow)));
    }
    return env;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i)
        ma += a[i], mb += b[i];
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// Overall level difference in dB from the mean power of the windows.
double LevelDb(const std::vector<double>& ours, const std::vector<double>& ref) {
    const size_t n = std::min(ours.size(), ref.size());
    double po = 0, pr = 0;
    for (size_t i = 0; i < n; ++i)
        po += ours[i] * ours[i], pr += ref[i] * ref[i];
    return 10.0 * std::log10(po / pr);
}

class CorpusTest : public ::testing::TestWithParam<CorpusFile> {
  protected:
    void SetUp() override {
        if (!ReadFile(CorpusPath(GetParam().file), &bytes_))
            GTEST_SKIP() << "module corpus not found at " << QUORVANE_MODULE_CORPUS;
        ASSERT_EQ(LoadModule(bytes_.data(), bytes_.size(), &module_), LoadResult::Ok);
    }
    std::vector<uint8_t> bytes_;
    Module module_;
};

TEST_P(CorpusTest, PlaysToTheFirstLoopInTheReferenceFrameCount) {
    PlayerOptions options;
    Player player(module_, options);
    std::vector<int16_t> buffer(4096 * 2);
    while (player.Render(buffer.data(), 4096) == 4096) {
    }
    ASSERT_TRUE(player.Ended());
    ASSERT_TRUE(player.FirstLoopKnown());
    EXPECT_EQ(player.FramesRendered(), player.FramesToFirstLoop());
    // One tick at the fastest tempo the format allows is 44100 * 2.5 / 255 = 432 frames; one
    // tick at the song's own tempo is what "within one tick" means, which is never shorter.
    const double frames = static_cast<double>(player.FramesToFirstLoop());
    const double tick = kRate * 2.5 / 255.0;
    std::printf("[figures] %s loop frames ours %llu reference %llu (diff %+lld)\n", GetParam().file,
                static_cast<unsigned long long>(player.FramesToFirstLoop()),
                static_cast<unsigned long long>(GetParam().loopFrames),
                static_cast<long long>(player.FramesToFirstLoop()) -
                    static_cast<long long>(GetParam().loopFrames));
    EXPECT_NEAR(frames, static_cast<double>(GetParam().loopFrames), tick);
}

TEST_P(CorpusTest, LoudnessEnvelopeFollowsTheReference) {
    const std::vector<double> ref =
        ReadReferenceEnvelope(CorpusPath(std::string("ref/") + GetParam().ref + ".env.csv"));
    ASSERT_GE(ref.size(), static_cast<size_t>(kWindows));
    PlayerOptions options;
    Player player(module_, options);
    std::vector<int16_t> pcm(static_cast<size_t>(kWindow) * kWindows * 2);
    const size_t got = player.Render(pcm.data(), pcm.size() / 2);
    pcm.resize(got * 2);
    const std::vector<double> ours = Envelope(pcm);
    const double r = Correlation(ours, ref);
    const double db = LevelDb(ours, ref);
    std::printf("[figures] %s envelope correlation %.4f level %+.2f dB\n", GetParam().file, r, db);
    // Tolerances from measurement. Correlation: 0.990 to 0.9994 over the seven files; the lowest
    // are MODs, where our softened stereo adds channels that the reference keeps hard apart.
    // A wrong effect or pitch drops a file well below 0.9 (a 1/16-semitone detune alone took
    // one to 0.86). Level: the reference itself mixes XM files by different trackers about
    // 3 dB apart; one fixed law lands every file within +-1.5 dB, and 2 dB leaves a margin for
    // rounding while still catching a wrong headroom or pan law (3 dB or more).
    EXPECT_GT(r, 0.97);
    EXPECT_LT(std::fabs(db), 2.0);
}

// The first 10 s sample by sample, in 50 ms windows: the median correlation of the waveforms.
// It is high only when notes start on the same frame at the same pitch (a timing slip of a
// millisecond or a pitch error of a few cents decorrelates a window), so it checks onsets and
// tuning where the loudness envelope cannot. Measured medians: 0.978 to 1.00 (finetuned MOD
// samples included, since their periods follow ProTracker's tables and halve exactly per
// octave); windows where the reference is near silence are left out.
TEST_P(CorpusTest, WaveformFollowsTheReferenceSampleBySample) {
    std::vector<uint8_t> raw;
    ASSERT_TRUE(ReadFile(CorpusPath(std::string("ref/") + GetParam().ref + ".first10s.raw"), &raw));
    const size_t frames = raw.size() / 4;
    ASSERT_EQ(frames, static_cast<size_t>(kRate) * 10);
    std::vector<int16_t> ref(frames * 2);
    for (size_t i = 0; i < ref.size(); ++i)
        ref[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));  // little-endian
    Player player(module_, PlayerOptions());
    std::vector<int16_t> ours(frames * 2);
    ASSERT_EQ(player.Render(ours.data(), frames), frames);
    std::vector<double> windows;
    for (size_t w = 0; w + kWindow <= frames; w += kWindow) {
        double sab = 0, saa = 0, sbb = 0;
        for (size_t i = 2 * w; i < 2 * (w + kWindow); ++i) {
            sab += double(ours[i]) * ref[i];
            saa += double(ours[i]) * ours[i];
            sbb += double(ref[i]) * ref[i];
        }
        if (sbb > 1000.0 * kWindow)
            windows.push_back(sab / std::sqrt(saa * sbb + 1.0));
    }
    ASSERT_GT(windows.size(), 100u);
    std::sort(windows.begin(), windows.end());
    const double median = windows[windows.size() / 2];
    std::printf("[figures] %s waveform correlation median %.3f\n", GetParam().file, median);
    EXPECT_GT(median, 0.95);
}

INSTANTIATE_TEST_SUITE_P(Modules, CorpusTest, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<CorpusFile>& info) {
                             std::string name = info.param.ref;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace audio
