// The gas giant's weather, simulated: a thin layer of fluid on the rotating sphere whose winds
// the planet's dye is traced through (planet_maps.h).
//
// Model: equivalent-barotropic quasi-geostrophic flow over a deep layer that moves with a share
// of the jets (the "1.5-layer" model of the giant planets' weather layer):
//   q = laplacian(psi) - psi / Ld^2 + f + psiDeep / Ld^2,      f = 2 Omega sin(latitude)
//   dq/dt + J(psi, q) = forcing - damping
// on the whole sphere, pseudo-spectrally in spherical harmonics (libsharp's transforms on a
// Gauss grid fine enough that products are free of aliasing), stepped by a three-stage
// strong-stability-preserving Runge-Kutta scheme with a del^8 hyperviscosity integrated exactly.
// A shallow-water model would add gravity waves, which the look does not need and which would
// cut the time step fivefold; quasi-geostrophy keeps what makes a gas giant's clouds: jets that
// go unstable and roll up, long-lived vortices that drift, merge and shed wakes, filaments.
//
// Forcing that makes it Jupiter:
//  - the zonal mean of q is relaxed toward the measured jets (jets.h), so the jets keep their
//    latitudes and strengths while their eddies and meanders are free;
//  - small convective pulses (Gaussian vortices a degree or so across, two thirds of them
//    anticyclones), densest in the belts and near the equator, at irregular places and times;
//  - the storms of the population (the great storm, ovals, barges, polar cyclones) are seeded as
//    vortices and held: each is tracked and, when it weakens, topped up where it now is, so it
//    drifts, meets others and sheds wakes like a free vortex;
//  - a weak linear damping of the eddies stands for radiative cooling.
//
// Units: the planet's radius is 1, time is in days of 86,400 s, speeds inside the model in radians
// a day (the record converts winds to m/s where it says so). Longitudes are the map's: 0 at u = 0
// and growing east, which is growing u (planet_maps.h); latitudes in degrees, +90 at +y.
//
// Lifecycle: SimulateAtmosphere runs once at build time and returns a record of the flow over
// the span the dye needs; the record is saved to a cache file and read back by the map maker.
// Deterministic: one fixed transform geometry, a fixed order of every sum, a seeded generator,
// so the same settings give the same record on every run and with any number of threads.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assets/cube_grid.h"
#include "tools/assets/jets.h"
#include "tools/assets/noise.h"

namespace assets {

// Jupiter, as the model sees it.
constexpr double kPlanetRadiusMetres = 71.492e6;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kRotationDays = 9.9250 / 24.0;  // System III, 9 h 55 min 30 s
// A speed in m/s in the model's radians a day.
constexpr double kMetresPerSecond = kSecondsPerDay / kPlanetRadiusMetres;

struct AtmosphereSettings {
    int maxDegree = 341;               // spherical-harmonic truncation, about 0.35 degrees a step
    double timeStep = 0.016;           // days at most; whole steps fit between snapshots
    double spinUpDays = 60.0;          // before the record starts
    double recordDays = 8.0;           // the span kept, ending at the map's moment
    double snapshotEvery = 0.25;       // days between the kept velocities
    double deformationRadius = 0.025;  // planet radii (about 1,800 km)
    double deepFlowShare = 0.6;        // the deep layer moves with this share of the jets
    double zonalRelaxDays = 4.0;       // the zonal mean's pull toward the jets
    double eddyDampingDays = 15.0;     // radiative damping of the eddies
    double hyperviscousDays = 0.05;    // e-folding time of the smallest scale kept
    double pulsesPerDay = 150.0;       // convective pulses over the whole planet
    double pulseSpeed = 15.0;          // m/s, their peak winds
    double pulseRadius = 0.6;          // degrees, the smallest (the largest are twice as wide)
    double holdDays = 2.0;             // how fast a seeded storm is topped up
    uint64_t seed = 0x77EA7E5u;
};

// A storm of the population, seeded as a vortex: an elliptical Gaussian of potential vorticity.
struct VortexSeed {
    float latitude, longitude;    // degrees (longitude as the map's, growing east)
    float halfWidth, halfHeight;  // degrees along east and north
    float peakSpeed;              // m/s, the winds at its rim
    bool anticyclone;             // turning against the planet (high pressure), or with it
    uint8_t kind;                 // the caller's tag, carried through to the record
    bool held = true;  // topped up when it weakens; if not, seeded once and left to the flow
};

// Where a seeded storm went: its centre at every snapshot.
struct TrackedVortex {
    VortexSeed seed;
    std::vector<float> latitude, longitude;  // degrees, one per snapshot
    // The first snapshot at which it had merged into a stronger neighbour or died away (and was
    // no longer followed), or the snapshot count if it lived to the end.
    uint32_t lostAt = 0;
};

struct AtmosphereRecord {
    AtmosphereSettings settings;
    // Snapshot times in days, ascending; the last is 0, the map's moment.
    std::vector<double> days;
    // The stream function at each snapshot: spherical-harmonic coefficients, triangular to
    // settings.maxDegree, in libsharp's order (m major, l from m up).
    std::vector<std::vector<std::complex<double>>> streamFunction;
    std::vector<TrackedVortex> vortices;
    // The eastward wind's zonal mean at the map's moment, m/s, every half degree from -90 to 90.
    std::vector<float> zonalWind;
    // The eddies' kinetic energy (m^2/s^2, the mean over the sphere) once a simulated day, from
    // the start: flat once the weather is steady.
    std::vector<float> eddyEnergy;
};

// Runs the simulation. `jets` south to north (jets.h).
AtmosphereRecord SimulateAtmosphere(const AtmosphereSettings& settings,
                                    const std::vector<JetExtreme>& jets,
                                    const std::vector<VortexSeed>& seeds);

// A digest of everything the simulation depends on (its inputs and the simulator's own sources):
// a cached record is used only when its key equals the key of the run that would make it.
uint64_t AtmosphereKey(const AtmosphereSettings& settings, const std::vector<JetExtreme>& jets,
                       const std::vector<VortexSeed>& seeds);

// The cache file: a fixed little-endian layout behind a magic and the key. Load checks every
// count against the bytes left and fails on anything it does not expect, with a reason.
std::vector<uint8_t> SaveAtmosphere(const AtmosphereRecord& record, uint64_t key);
bool LoadAtmosphere(const uint8_t* data, size_t size, uint64_t expectedKey,
                    AtmosphereRecord& record, std::string& error);

// The recorded winds as velocities on the unit sphere, for tracing: each snapshot synthesised
// onto a cube grid (no pole, no seam), read with bilinear filtering in space and linearly in
// time. Velocities are tangent vectors in radians a day; `day` is clamped to the record's span.
class WeatherField {
  public:
    WeatherField(const AtmosphereRecord& record, uint32_t cubeFace);

    Vec3f Velocity(Vec3f p, double day) const;

  private:
    std::vector<double> days_;
    std::vector<CubeGrid<Vec3f>> snapshots_;
};

// Unit vectors of the map's frame at a direction: east (toward growing u) and north.
Vec3f EastAt(Vec3f p);
Vec3f NorthAt(Vec3f p);
// Direction of a latitude and a map longitude (degrees), and back.
Vec3f DirectionAt(double latitudeDeg, double longitudeDeg);
double LatitudeOf(Vec3f p);
double LongitudeOf(Vec3f p);

}  // namespace assets
