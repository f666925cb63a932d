#include "tools/assets/sun_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace assets {
namespace {

struct Picture {
    std::string name;
    std::function<gfx::ImageLevel()> make;
};

const uint8_t* At(const gfx::ImageLevel& level, uint32_t x, uint32_t y) {
    return level.bytes.data() + static_cast<size_t>(y) * level.rowPitch + x * 4;
}

// The pictures drawn additively, at the sizes the scene uses.
std::vector<Picture> AdditivePictures() {
    std::vector<Picture> pictures = {
        {"long rays", [] { return MakeLongRays(512); }},
        {"short rays", [] { return MakeShortRays(256); }},
        {"sun disc", [] { return MakeSunDisc(128); }},
    };
    for (int slot = 0; slot < kFlareElementCount; ++slot)
        pictures.push_back(
            {"flare " + std::to_string(slot), [slot] { return MakeFlareElement(slot, 128); }});
    return pictures;
}

TEST(SunPictures, AdditivePicturesAreSquareOpaqueAndBlackAtTheBorder) {
    for (const Picture& p : AdditivePictures()) {
        SCOPED_TRACE(p.name);
        const gfx::ImageLevel level = p.make();
        ASSERT_EQ(level.width, level.height);
        ASSERT_EQ(level.bytes.size(), size_t{level.rowPitch} * level.height);
        const uint32_t last = level.width - 1;
        int bright = 0;
        for (uint32_t y = 0; y <= last; ++y) {
            for (uint32_t x = 0; x <= last; ++x) {
                const uint8_t* t = At(level, x, y);
                ASSERT_EQ(t[3], 255);
                if (x == 0 || y == 0 || x == last || y == last) {
                    ASSERT_EQ(t[0] | t[1] | t[2], 0) << "border texel " << x << "," << y;
                }
                bright += t[0] > 200;
            }
        }
        EXPECT_GT(bright, 0) << "nothing bright drawn";
    }
}

TEST(SunPictures, HaloAlphaReachesZeroAtTheEdgeAndColourIsPremultiplied) {
    const gfx::ImageLevel halo = MakeHalo(256);
    ASSERT_EQ(halo.width, 256u);
    EXPECT_GT(At(halo, 128, 128)[3], 200);
    for (uint32_t i = 0; i < 256; ++i) {
        for (const uint8_t* t :
             {At(halo, i, 0), At(halo, 0, i), At(halo, i, 255), At(halo, 255, i)})
            ASSERT_EQ(t[0] | t[1] | t[2] | t[3], 0);
    }
    for (size_t i = 0; i < halo.bytes.size(); i += 4) {
        for (int c = 0; c < 3; ++c)
            ASSERT_LE(halo.bytes[i + c], halo.bytes[i + 3] + 1);
    }
}

// An off-by-half-texel centre shows as a difference between mirrored texels. Even and odd sizes.
TEST(SunPictures, RadialPicturesAreSymmetricAboutTheirCentre) {
    for (uint32_t size : {128u, 65u}) {
        std::vector<Picture> radial = {
            {"halo", [size] { return MakeHalo(size); }},
            {"sun disc", [size] { return MakeSunDisc(size); }},
        };
        for (int slot = 0; slot < kFirstStarburstSlot; ++slot)
            radial.push_back({"flare " + std::to_string(slot),
                              [slot, size] { return MakeFlareElement(slot, size); }});
        for (const Picture& p : radial) {
            SCOPED_TRACE(p.name + " at " + std::to_string(size));
            const gfx::ImageLevel level = p.make();
            for (uint32_t y = 0; y < size; ++y) {
                for (uint32_t x = 0; x < size; ++x) {
                    const uint8_t* t = At(level, x, y);
                    ASSERT_EQ(std::memcmp(t, At(level, size - 1 - x, y), 4), 0) << x << "," << y;
                    ASSERT_EQ(std::memcmp(t, At(level, x, size - 1 - y), 4), 0) << x << "," << y;
                    // Radial, not just mirror symmetric: rounding may differ by one step.
                    ASSERT_LE(std::abs(t[0] - At(level, y, x)[0]), 1) << x << "," << y;
                }
            }
        }
    }
}

TEST(SunPictures, GlowsFallOffMonotonicallyFromTheCentre) {
    const std::vector<Picture> glows = {
        {"sun disc", [] { return MakeSunDisc(128); }},
        {"large glow", [] { return MakeFlareElement(0, 128); }},
        {"small spot", [] { return MakeFlareElement(1, 128); }},
        {"flat disc", [] { return MakeFlareElement(2, 128); }},
    };
    for (const Picture& p : glows) {
        SCOPED_TRACE(p.name);
        const gfx::ImageLevel level = p.make();
        // Along the row through the centre and along the diagonal.
        for (uint32_t i = 64; i + 1 < 128; ++i) {
            ASSERT_GE(At(level, i, 64)[0], At(level, i + 1, 64)[0]) << i;
            ASSERT_GE(At(level, i, i)[0], At(level, i + 1, i + 1)[0]) << i;
        }
        EXPECT_GT(At(level, 64, 64)[0], 150);
    }
}

TEST(SunPictures, RingsAreDarkInsideAndBrightOnTheRing) {
    for (int slot : {3, 5}) {
        SCOPED_TRACE(slot);
        const gfx::ImageLevel ring = MakeFlareElement(slot, 128);
        uint8_t peak = 0;
        for (uint32_t x = 64; x < 128; ++x)
            peak = std::max(peak, At(ring, x, 64)[0]);
        EXPECT_LT(At(ring, 64, 64)[0], 20);
        EXPECT_GT(peak, 200);
    }
}

TEST(SunPictures, EveryPictureIsDeterministic) {
    std::vector<Picture> all = AdditivePictures();
    all.push_back({"halo", [] { return MakeHalo(256); }});
    all.push_back({"bar", [] { return MakeLoadingBar(256, 16); }});
    for (const Picture& p : all) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.make().bytes, p.make().bytes);
    }
}

TEST(SunPictures, TheTenStarburstsArePairwiseDifferent) {
    std::vector<gfx::ImageLevel> bursts;
    for (int slot = kFirstStarburstSlot; slot < kFlareElementCount; ++slot)
        bursts.push_back(MakeFlareElement(slot, 128));
    ASSERT_EQ(bursts.size(), 10u);
    for (size_t a = 0; a < bursts.size(); ++a) {
        for (size_t b = a + 1; b < bursts.size(); ++b) {
            // Visibly different: a noticeable share of texels differs by a clear step.
            int differing = 0;
            for (size_t i = 0; i < bursts[a].bytes.size(); i += 4)
                differing += std::abs(bursts[a].bytes[i] - bursts[b].bytes[i]) > 24;
            EXPECT_GT(differing, 128 * 128 / 100) << "slots " << a + 6 << " and " << b + 6;
        }
    }
}

// Local maxima of brightness around a circle of the given radius (in texels) about the centre.
int PeaksAroundCircle(const gfx::ImageLevel& level, double radius) {
    const int samples = 2048;
    const double c = (level.width - 1) * 0.5;
    std::vector<int> ring(samples);
    for (int i = 0; i < samples; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / samples;
        ring[i] = At(level, static_cast<uint32_t>(c + radius * std::cos(a) + 0.5),
                     static_cast<uint32_t>(c + radius * std::sin(a) + 0.5))[0];
    }
    int peaks = 0;
    for (int i = 0; i < samples; ++i) {
        const int prev = ring[(i + samples - 1) % samples];
        int next = i + 1;
        while (ring[next % samples] == ring[i] && next < i + samples)
            ++next;
        peaks += ring[i] > prev && ring[i] > ring[next % samples] && ring[i] > 24;
    }
    return peaks;
}

TEST(SunPictures, LongRaysAreManyAndThinShortRaysFewAndThick) {
    const gfx::ImageLevel longRays = MakeLongRays(512);
    const gfx::ImageLevel shortRays = MakeShortRays(256);
    EXPECT_EQ(At(longRays, 256, 256)[0], 255);
    EXPECT_EQ(At(shortRays, 128, 128)[0], 255);
    const int longPeaks = PeaksAroundCircle(longRays, 0.3 * 256);
    const int shortPeaks = PeaksAroundCircle(shortRays, 0.45 * 128);
    EXPECT_GE(longPeaks, 30);
    EXPECT_GE(shortPeaks, 6);
    EXPECT_LT(shortPeaks, longPeaks / 2);
    // Long rays reach far out; the short ones are gone there.
    EXPECT_GT(PeaksAroundCircle(longRays, 0.6 * 256), 5);
    EXPECT_EQ(PeaksAroundCircle(shortRays, 0.9 * 128), 0);
}

TEST(SunPictures, LoadingBarHasSixBrightSegmentsWithDarkGaps) {
    const gfx::ImageLevel bar = MakeLoadingBar(256, 16);
    ASSERT_EQ(bar.width, 256u);
    ASSERT_EQ(bar.height, 16u);
    int segments = 0;
    bool inSegment = false;
    for (uint32_t x = 0; x < 256; ++x) {
        const bool bright = At(bar, x, 8)[2] > 128;
        segments += bright && !inSegment;
        inSegment = bright;
    }
    EXPECT_EQ(segments, kLoadingSegmentCount);
    // The ground above and below the segments stays dark; every texel is opaque.
    for (uint32_t x = 0; x < 256; ++x) {
        EXPECT_LT(At(bar, x, 0)[2], 60) << x;
        EXPECT_LT(At(bar, x, 15)[2], 60) << x;
    }
    for (size_t i = 3; i < bar.bytes.size(); i += 4)
        ASSERT_EQ(bar.bytes[i], 255);
}

TEST(SunPictures, BadArgumentsGiveEmptyPictures) {
    EXPECT_TRUE(MakeHalo(0).bytes.empty());
    EXPECT_TRUE(MakeLongRays(gfx::kMaxImageDimension + 1).bytes.empty());
    EXPECT_TRUE(MakeFlareElement(-1, 128).bytes.empty());
    EXPECT_TRUE(MakeFlareElement(kFlareElementCount, 128).bytes.empty());
    EXPECT_TRUE(MakeLoadingBar(256, 0).bytes.empty());
    const gfx::ImageLevel one = MakeSunDisc(1);
    ASSERT_EQ(one.bytes.size(), 4u);
    EXPECT_EQ(one.bytes[0] | one.bytes[1] | one.bytes[2], 0);
}

}  // namespace
}  // namespace assets
