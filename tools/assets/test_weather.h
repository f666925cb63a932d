// Weather for the generator's tests: a coarse, short simulation where some weather will do, and
// the planet's own, read from the record the build keeps (simulated when it is missing).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/assets/atmosphere.h"
#include "tools/assets/planet_maps.h"

namespace assets_test {

inline assets::AtmosphereSettings SmallWeatherSettings() {
    assets::AtmosphereSettings settings;
    settings.maxDegree = 63;
    settings.timeStep = 0.0625;
    settings.spinUpDays = 6.0;
    settings.recordDays = 8.0;
    settings.pulseRadius = 2.0;
    return settings;
}

inline const assets::AtmosphereRecord& PlanetWeather() {
    static const assets::AtmosphereRecord weather = [] {
        assets::AtmosphereRecord record;
        bool simulated = false;
        std::string error;
        EXPECT_TRUE(assets::PlanetWeather(assets::PlanetWeatherSettings(), QUORVANE_PLANET_WEATHER,
                                          record, simulated, error))
            << error;
        return record;
    }();
    return weather;
}

}  // namespace assets_test
