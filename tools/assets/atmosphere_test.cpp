// Tests of the simulated atmosphere: the same settings give the same record, the cache file reads
// back and refuses what it does not expect, the planet's jets stay where they were measured, and
// the great storm turns the way Jupiter's does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/assets/atmosphere.h"
#include "tools/assets/flow_map.h"
#include "tools/assets/planet_flow.h"
#include "tools/assets/planet_maps.h"
#include "tools/assets/test_weather.h"

namespace {

assets::AtmosphereSettings TinySettings() {
    assets::AtmosphereSettings settings;
    settings.maxDegree = 42;
    settings.timeStep = 0.125;
    settings.spinUpDays = 3.0;
    settings.recordDays = 2.0;
    settings.pulseRadius = 3.0;
    return settings;
}

std::vector<assets::VortexSeed> TwoStorms() {
    return {{-22.0f, 100.0f, 9.0f, 5.0f, 110.0f, true, 0, true},
            {40.0f, 250.0f, 4.0f, 3.0f, 40.0f, false, 1, true}};
}

TEST(Atmosphere, SameSettingsGiveTheSameRecordAndAnotherSeedAnother) {
    const assets::AtmosphereSettings settings = TinySettings();
    const uint64_t key = assets::AtmosphereKey(settings, assets::JupiterJets(), TwoStorms());
    const std::vector<uint8_t> first = assets::SaveAtmosphere(
        assets::SimulateAtmosphere(settings, assets::JupiterJets(), TwoStorms()), key);
    const std::vector<uint8_t> second = assets::SaveAtmosphere(
        assets::SimulateAtmosphere(settings, assets::JupiterJets(), TwoStorms()), key);
    EXPECT_TRUE(first == second) << "two runs of the same simulation differ";
    assets::AtmosphereSettings reseeded = settings;
    reseeded.seed += 1;
    const std::vector<uint8_t> other = assets::SaveAtmosphere(
        assets::SimulateAtmosphere(reseeded, assets::JupiterJets(), TwoStorms()), key);
    EXPECT_FALSE(first == other) << "the seed does not reach the weather";
    EXPECT_NE(key, assets::AtmosphereKey(reseeded, assets::JupiterJets(), TwoStorms()));
}

// Two followers that found the same storm see the same peak; one of them must give way, or the
// storm is topped up twice over and drawn twice on the map.
TEST(Atmosphere, TwoStormsOnOneCoreAreFollowedAsOne) {
    std::vector<assets::VortexSeed> seeds = TwoStorms();
    seeds[1] = seeds[0];
    seeds[1].kind = 1;
    const assets::AtmosphereRecord record =
        assets::SimulateAtmosphere(TinySettings(), assets::JupiterJets(), seeds);
    ASSERT_EQ(record.vortices.size(), 2u);
    const uint32_t snapshots = static_cast<uint32_t>(record.days.size());
    int followed = 0;
    for (const assets::TrackedVortex& v : record.vortices)
        followed += v.lostAt >= snapshots ? 1 : 0;
    EXPECT_EQ(followed, 1);
    EXPECT_EQ(record.vortices[0].lostAt, snapshots) << "the first seed keeps the storm";
}

TEST(Atmosphere, CacheReadsBackAndRefusesWhatItDoesNotExpect) {
    const assets::AtmosphereSettings settings = TinySettings();
    const assets::AtmosphereRecord record =
        assets::SimulateAtmosphere(settings, assets::JupiterJets(), TwoStorms());
    const uint64_t key = assets::AtmosphereKey(settings, assets::JupiterJets(), TwoStorms());
    const std::vector<uint8_t> bytes = assets::SaveAtmosphere(record, key);
    ASSERT_EQ(record.days.size(), 9u);  // 2 days every quarter day, both ends
    EXPECT_EQ(record.days.back(), 0.0);
    assets::AtmosphereRecord back;
    std::string error;
    ASSERT_TRUE(assets::LoadAtmosphere(bytes.data(), bytes.size(), key, back, error)) << error;
    EXPECT_TRUE(assets::SaveAtmosphere(back, key) == bytes);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t key;
    };
    std::vector<uint8_t> badMagic = bytes, trailing = bytes, badFlags = bytes;
    badMagic[0] ^= 0xFF;
    trailing.push_back(0);
    const std::vector<Case> cases = {
        {"empty", {}, key},
        {"not a record", badMagic, key},
        {"other inputs", bytes, key + 1},
        {"cut in the header", {bytes.begin(), bytes.begin() + 20}, key},
        {"cut in the snapshots", {bytes.begin(), bytes.begin() + bytes.size() / 2}, key},
        {"cut by one byte", {bytes.begin(), bytes.end() - 1}, key},
        {"a byte too many", trailing, key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(assets::LoadAtmosphere(c.bytes.data(), c.bytes.size(), c.key, back, why));
        EXPECT_FALSE(why.empty());
    }
}

// The simulated zonal wind of the planet's weather at the measured jets: every strong jet keeps
// its sign, its strength within a third, and its latitude within a degree and a half.
TEST(PlanetWeather, JetsStayWhereTheyWereMeasured) {
    const assets::AtmosphereRecord& weather = assets_test::PlanetWeather();
    ASSERT_EQ(weather.zonalWind.size(), 361u);
    auto wind = [&](double lat) {
        const double at = (lat + 90.0) * 2.0;
        const size_t k = std::min<size_t>(359, static_cast<size_t>(at));
        return weather.zonalWind[k] + (weather.zonalWind[k + 1] - weather.zonalWind[k]) * (at - k);
    };
    int strong = 0;
    const std::vector<assets::JetExtreme>& jets = assets::JupiterJets();
    for (size_t k = 1; k + 1 < jets.size(); ++k) {
        const assets::JetExtreme& jet = jets[k];
        // A jet peaks beyond both neighbours (the equator's slower stretch between the two
        // flanking jets is not one).
        const bool isPeak = jet.speed > 0
                                ? jet.speed > std::max(jets[k - 1].speed, jets[k + 1].speed)
                                : jet.speed < std::min(jets[k - 1].speed, jets[k + 1].speed);
        if (std::fabs(jet.speed) < 40.0f || !isPeak)
            continue;
        ++strong;
        SCOPED_TRACE(jet.latitude);
        const double simulated = wind(jet.latitude);
        EXPECT_GT(simulated * jet.speed, 0.0) << "the jet runs the wrong way";
        EXPECT_NEAR(simulated, jet.speed, std::fabs(jet.speed) / 3.0 + 10.0);
        // Where the simulated jet peaks, within two degrees either side.
        double peakLat = jet.latitude, peak = -1e9;
        for (double lat = jet.latitude - 2.0; lat <= jet.latitude + 2.0; lat += 0.1) {
            const double signedWind = wind(lat) * (jet.speed > 0 ? 1.0 : -1.0);
            if (signedWind > peak)
                peak = signedWind, peakLat = lat;
        }
        EXPECT_NEAR(peakLat, jet.latitude, 1.5);
    }
    EXPECT_GE(strong, 6);
    // The weather settled: the last ten days' eddy energy within a quarter of its mean.
    const std::vector<float>& energy = weather.eddyEnergy;
    ASSERT_GE(energy.size(), 20u);
    double mean = 0.0;
    for (size_t k = energy.size() - 10; k < energy.size(); ++k)
        mean += energy[k] / 10.0;
    for (size_t k = energy.size() - 10; k < energy.size(); ++k)
        EXPECT_NEAR(energy[k], mean, 0.25 * mean) << "day " << k;
}

// The great storm is an anticyclone in the south: counter-clockwise seen from outside with north
// up. On the flow map (u grows east, to the right on screen; v grows south), with the zonal mean
// taken out: the storm's south side streams toward +u, its north side toward -u, its east side
// north (-v) and its west side south (+v).
TEST(PlanetWeather, GreatStormTurnsCounterClockwiseWithNorthUp) {
    const assets::AtmosphereRecord& weather = assets_test::PlanetWeather();
    assets::PlanetFlow flow;
    flow.SetWeather(weather, 128);
    const assets::Feature* storm = nullptr;
    for (const assets::Feature& f : flow.Features())
        if (f.kind == assets::FeatureKind::GreatStorm)
            storm = &f;
    ASSERT_NE(storm, nullptr) << "the great storm did not live to the map's moment";
    const uint32_t width = 512, height = 256;
    const gfx::ImageLevel map = assets::BakeFlowMap(flow, width, height);
    auto rate = [&](int channel, double lat, double lon) {
        const int j = static_cast<int>((90.0 - lat) / 180.0 * height);
        double mean = 0.0;
        for (uint32_t i = 0; i < width; ++i)
            mean += assets::FlowRate(map.bytes[(size_t(j) * width + i) * 4 + channel]) / width;
        const int i = static_cast<int>(std::fmod(lon / 360.0 + 1.0, 1.0) * width);
        return assets::FlowRate(map.bytes[(size_t(j) * width + i) * 4 + channel]) - mean;
    };
    const double lat = assets::LatitudeOf(storm->centre);
    const double lon = assets::LongitudeOf(storm->centre);
    const double dn = 0.7 * storm->halfHeight * 180.0 / 3.14159265358979;
    const double de = 0.7 * storm->halfWidth * 180.0 / 3.14159265358979;
    EXPECT_LT(lat, -15.0);
    EXPECT_GT(rate(0, lat - dn, lon), 0.0) << "south side";
    EXPECT_LT(rate(0, lat + dn, lon), 0.0) << "north side";
    EXPECT_LT(rate(1, lat, lon + de), 0.0) << "east side";
    EXPECT_GT(rate(1, lat, lon - de), 0.0) << "west side";
}

}  // namespace
