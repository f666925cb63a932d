// quorvane-assets: writes every picture and mesh the programs carry into a folder.
//
//   quorvane-assets [--verbose] [--weather-cache FILE] OUTPUT_DIR
//       makes the files (see generator.h) and writes them into OUTPUT_DIR, which must exist;
//       --verbose prints each file's size and the time spent on it, and the total;
//       --weather-cache keeps the simulated atmosphere in FILE and reuses it while the simulator
//       and its inputs are unchanged.
//   quorvane-assets --contact-sheet PNG_PATH FOLDER
//       reads the files back from FOLDER and writes a labelled review sheet.
//   quorvane-assets --compare PNG_PATH FOLDER REFERENCE_PNG STATS_TEXT
//       the generated colour map beside a real planet's map over both maps' statistics (the
//       shared measuring tool's report, as text); make assets-sheet makes one.
//   quorvane-assets --weather FILE
//       only the simulated atmosphere: makes sure FILE holds the record of this simulator and its
//       inputs, simulating only when it does not; says which.
//   quorvane-assets --planet-map WIDTH PNG_PATH [WEATHER_CACHE]
//       only the planet's colour map, WIDTH x WIDTH / 2, as an opaque PNG (for looking at it
//       and measuring it at any size without the rest); prints the time it took.
// Exit status 0 on success, 1 on any failure (with a message on stderr).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assets/contact_sheet.h"
#include "tools/assets/encode.h"
#include "tools/assets/generator.h"
#include "tools/assets/planet_maps.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: quorvane-assets [--verbose] [--weather-cache FILE] OUTPUT_DIR\n"
                 "       quorvane-assets --contact-sheet PNG_PATH FOLDER\n"
                 "       quorvane-assets --compare PNG_PATH FOLDER REFERENCE_PNG STATS_TEXT\n"
                 "       quorvane-assets --weather FILE\n"
                 "       quorvane-assets --planet-map WIDTH PNG_PATH [WEATHER_CACHE]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The spherical-harmonic transforms run on OpenMP threads: let idle ones sleep rather than
    // spin, so the simulation costs the processor time it uses.
    setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--contact-sheet") {
        std::string error;
        if (!assets::WriteContactSheet(args[2], args[1], error)) {
            std::fprintf(stderr, "quorvane-assets: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (args.size() == 5 && args[0] == "--compare") {
        std::string error;
        if (!assets::WriteComparisonSheet(args[2], args[3], args[4], args[1], error)) {
            std::fprintf(stderr, "quorvane-assets: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "--weather") {
        auto start = std::chrono::steady_clock::now();
        assets::AtmosphereRecord weather;
        bool simulated = false;
        std::string error;
        if (!assets::PlanetWeather(assets::PlanetWeatherSettings(), args[1], weather, simulated,
                                   error)) {
            std::fprintf(stderr, "quorvane-assets: %s\n", error.c_str());
            return 1;
        }
        std::printf(
            "weather %s %s in %.2f s\n", simulated ? "simulated into" : "read from",
            args[1].c_str(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return 0;
    }
    if ((args.size() == 3 || args.size() == 4) && args[0] == "--planet-map") {
        const unsigned long width = std::strtoul(args[1].c_str(), nullptr, 10);
        if (width < 16 || width > 16384 || width % 2 != 0)
            return Usage();
        auto start = std::chrono::steady_clock::now();
        assets::AtmosphereRecord weather;
        bool simulated = false;
        std::string error;
        if (!assets::PlanetWeather(assets::PlanetWeatherSettings(),
                                   args.size() == 4 ? args[3] : std::string(), weather, simulated,
                                   error)) {
            std::fprintf(stderr, "quorvane-assets: %s\n", error.c_str());
            return 1;
        }
        std::printf(
            "weather %s in %.2f s\n", simulated ? "simulated" : "read",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        assets::PlanetMaps maps = assets::MakePlanetMaps(static_cast<uint32_t>(width),
                                                         static_cast<uint32_t>(width / 2), weather);
        std::printf(
            "planet map %lu x %lu in %.2f s\n", width, width / 2,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (size_t k = 3; k < maps.color.bytes.size(); k += 4)
            maps.color.bytes[k] = 255;
        const std::vector<uint8_t> png = assets::EncodePng(maps.color);
        std::ofstream out(args[2], std::ios::binary);
        if (png.empty() || !out.write(reinterpret_cast<const char*>(png.data()), png.size())) {
            std::fprintf(stderr, "quorvane-assets: cannot write %s\n", args[2].c_str());
            return 1;
        }
        return 0;
    }
    bool verbose = false;
    assets::GeneratorOptions options;
    for (;;) {
        if (!args.empty() && args[0] == "--verbose") {
            verbose = true;
            args.erase(args.begin());
        } else if (args.size() >= 2 && args[0] == "--weather-cache") {
            options.weatherCache = args[1];
            args.erase(args.begin(), args.begin() + 2);
        } else {
            break;
        }
    }
    if (args.size() != 1) {
        return Usage();
    }
    if (verbose) {
        options.weatherReport = [](bool simulated, double seconds) {
            std::printf("%-20s %s %7.2f s\n", "weather",
                        simulated ? "simulated      " : "from the cache ", seconds);
        };
    }
    auto start = std::chrono::steady_clock::now();
    std::vector<assets::GeneratedFile> files;
    std::string error;
    if (!assets::GenerateAssets(options, files, error)) {
        std::fprintf(stderr, "quorvane-assets: %s\n", error.c_str());
        return 1;
    }
    for (const assets::GeneratedFile& file : files) {
        std::string path = args[0] + "/" + file.name;
        std::ofstream out(path, std::ios::binary);
        if (!out.write(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size())) {
            std::fprintf(stderr, "quorvane-assets: cannot write %s\n", path.c_str());
            return 1;
        }
        if (verbose) {
            std::printf("%-20s %10zu bytes %7.2f s\n", file.name.c_str(), file.bytes.size(),
                        file.seconds);
        }
    }
    if (verbose) {
        double total =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu files in %.2f s\n", files.size(), total);
    }
    return 0;
}
