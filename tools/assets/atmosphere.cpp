/*
 * Simulates a one-layer, PV-conserving atmosphere on a sphere, saves and reloads the result, and
 * turns it into velocities that can be sampled on a cube face. The model's state is the spectral
 * PV anomaly q: stepping goes from q to stream function to winds on the Gauss grid, multiplies
 * fields there, and transforms the tendency back. Between steps, an upkeep pass tracks the seeded
 * storms on that grid and adds small random vortices. The record keeps stream functions rather
 * than winds, so a reader has to rebuild the same grid from maxDegree and take the gradient again.
 * Angles are radians and times are days inside the model, while latitudes and longitudes are
 * handled in degrees.
 */
#include "tools/assets/atmosphere.h"

#include "tools/assets/atmosphere_digest.h"

#include <libsharp/sharp.h>
#include <libsharp/sharp_almhelpers.h>
#include <libsharp/sharp_geomhelpers.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
using Complex = std::complex<double>;

// libsharp shares each transform out over OpenMP threads. At these sizes two threads gain most of
// what more would, and a small transform runs best on one: the barriers cost more than the work
// they share, and many small runs side by side (the tests) would otherwise crowd every core.
void UseThreadsFor(int maxDegree) {
    // The setting outlives this call and governs the calling thread's later parallel regions, so
    // it has to be made before the first transform, which already runs inside Model's constructor.
    omp_set_num_threads(maxDegree >= 200 ? 2 : 1);
}

// The transforms between spherical-harmonic coefficients and the Gauss grid, with libsharp's
// descriptions of both owned here. Rows of the grid are rings from north to south, each `nlon`
// points from longitude 0 eastward; the grid has 3 maxDegree + 1 points round or more and half
// as many rings, so the product of two fields is transformed back without aliasing.
class Transforms {
  public:
    explicit Transforms(int maxDegree) : lmax_(maxDegree) {
        // Rounds 3 lmax + 1 up to a multiple of 16. For lmax = 85 that is 256 columns and 128
        // rings; for lmax = 8 it is 25 raised to 32, with 16 rings. The ring count is therefore
        // always even, and no ring lies on the equator.
        nlon_ = (3 * lmax_ + 1 + 15) / 16 * 16;
        nlat_ = nlon_ / 2;
        sharp_make_triangular_alm_info(lmax_, lmax_, 1, &alm_);
        sharp_make_gauss_geom_info(nlat_, nlon_, 0.0, 1, nlon_, &geom_);
        theta_.assign(nlat_, 0.0);
        weight_.assign(nlat_, 0.0);
        for (int k = 0; k < geom_->npairs; ++k) {
            // libsharp stores rings as north-south pairs, not in map order. The row is recovered
            // from the ring's offset into the map, which is nlon_ times the row because the
            // geometry was made with that stride. A pair without a second ring marks it with a
            // non-positive nph.
            for (const sharp_ringinfo* ring : {&geom_->pair[k].r1, &geom_->pair[k].r2}) {
                if (ring->nph <= 0)
                    continue;
                const size_t row = static_cast<size_t>(ring->ofs / nlon_);
                theta_[row] = ring->theta;
                weight_[row] = ring->weight;
            }
        }
        count_ = static_cast<size_t>(sharp_alm_count(alm_));
        degree_.assign(count_, 0);
        order_.assign(count_, 0);
        // Coefficients are held for m >= 0, which is enough for a real field. The position of (l,
        // m) is libsharp's choice, so the degree and order of each slot are tabulated here and the
        // rest of the code asks Degree(k) and Order(k) instead of assuming a layout.
        for (int m = 0; m <= lmax_; ++m) {
            for (int l = m; l <= lmax_; ++l) {
                const size_t k = static_cast<size_t>(sharp_alm_index(alm_, l, m));
                degree_[k] = l;
                order_[k] = m;
            }
        }
    }
    ~Transforms() {
        sharp_destroy_alm_info(alm_);
        sharp_destroy_geom_info(geom_);
    }
    // The two libsharp descriptions are raw owned pointers freed in the destructor, so a copy
    // would free them twice.
    Transforms(const Transforms&) = delete;
    Transforms& operator=(const Transforms&) = delete;

    int Rings() const { return nlat_; }
    int Columns() const { return nlon_; }
    size_t Points() const { return size_t(nlat_) * nlon_; }
    size_t Coefficients() const { return count_; }
    int Degree(size_t k) const { return degree_[k]; }
    int Order(size_t k) const { return order_[k]; }
    double Colatitude(int ring) const { return theta_[ring]; }
    double LatitudeDeg(int ring) const { return 90.0 - theta_[ring] / kDegree; }
    // Quadrature weight of one point of the ring (they sum to 4 pi over the sphere).
    double Weight(int ring) const { return weight_[ring]; }

    // The map is resized and overwritten, not added to. The const_cast is there because libsharp
    // takes untyped mutable pointers for both sides; in this direction the coefficients are its
    // input.
    void Synthesize(const std::vector<Complex>& coefficients, std::vector<double>& map) const {
        map.resize(Points());
        void* a[1] = {const_cast<Complex*>(coefficients.data())};
        void* m[1] = {map.data()};
        sharp_execute(SHARP_ALM2MAP, 0, a, m, geom_, alm_, SHARP_DP, nullptr, nullptr);
    }
    // d/dtheta (theta the colatitude) and d/dlongitude / sin(theta) of the field.
    void Gradient(const std::vector<Complex>& coefficients, std::vector<double>& dTheta,
                  std::vector<double>& dEast) const {
        // Fed a stream function, the two outputs are directly the eastward wind (dTheta) and the
        // northward wind (dEast). Tendency, EddyEnergy, ZonalWind and WeatherField all rely on
        // this pairing and sign.
        dTheta.resize(Points());
        dEast.resize(Points());
        void* a[1] = {const_cast<Complex*>(coefficients.data())};
        void* m[2] = {dTheta.data(), dEast.data()};
        sharp_execute(SHARP_ALM2MAP_DERIV1, 1, a, m, geom_, alm_, SHARP_DP, nullptr, nullptr);
    }
    // The inverse of Synthesize for fields within maxDegree; finer detail in the map is cut off.
    // It is linear, so several additions can be gathered in one map and analysed once, as Upkeep
    // does.
    void Analyse(const std::vector<double>& map, std::vector<Complex>& coefficients) const {
        coefficients.resize(count_);
        void* a[1] = {coefficients.data()};
        void* m[1] = {const_cast<double*>(map.data())};
        sharp_execute(SHARP_MAP2ALM, 0, a, m, geom_, alm_, SHARP_DP, nullptr, nullptr);
        // A real field has real m = 0 coefficients; keep rounding from growing an imaginary part.
        for (size_t k = 0; k < count_; ++k)
            if (order_[k] == 0)
                coefficients[k].imag(0.0);
    }

  private:
    int lmax_, nlon_ = 0, nlat_ = 0;
    sharp_alm_info* alm_ = nullptr;
    sharp_geom_info* geom_ = nullptr;
    std::vector<double> theta_, weight_;
    size_t count_ = 0;
    std::vector<int> degree_, order_;
};

// The PV anomaly of a Gaussian vortex whose rim winds reach `speed` (radians a day) for a mean
// radius r: small vortices (r << Ld) turn as plain vorticity patches, large ones as lenses whose
// winds are set by the deformation radius; the blend of the two limits is close enough to seed.
double VortexAmplitude(double speed, double radius, double deformationRadius) {
    // Both limits are joined by the factor 1 + 0.372 (r / Ld)^2: it is near 1 for a small vortex
    // and 1.372 at r = Ld. With speed 0.1 and r = Ld = 0.05 the result is 0.1 * 1.372 / 0.01595,
    // about 8.6 per day. Radius and deformation radius both divide, so neither may be zero.
    const double small = 0.319 * radius;
    const double ratio = radius / deformationRadius;
    return speed * (1.0 + 0.372 * ratio * ratio) / small;
}

// Adds amplitude * exp(-(de^2 / a^2 + dn^2 / b^2)) around a centre to a grid map, where de and dn
// are the offsets along the centre's east and north (radians), reaching four radii.
void AddGaussian(const Transforms& grid, std::vector<double>& map, double latDeg, double lonDeg,
                 double halfWidthDeg, double halfHeightDeg, double amplitude) {
    const Vec3f centre = DirectionAt(latDeg, lonDeg);
    const Vec3f east = EastAt(centre), north = NorthAt(centre);
    const double a = halfWidthDeg * kDegree, b = halfHeightDeg * kDegree;
    // At four radii the Gaussian has fallen to exp(-16), about 1e-7, so cutting it there leaves no
    // visible edge. The larger radius sets the reach, and distances are straight chords between
    // unit vectors, not arcs.
    const double reach = 4.0 * std::max(a, b);
    const double latReach = reach / kDegree;
    const double cosLat = std::cos(latDeg * kDegree);
    const int columns = grid.Columns();
    int span = columns;  // near a pole every longitude
    if (cosLat > 0.05) {
        // Meridians close up toward the poles, so the same distance covers more columns. With 256
        // columns, a reach of 8 degrees at latitude 60 needs 8 / 0.5 / 360 * 256 = 11.4, hence 12
        // + 1 = 13 columns on either side.
        span = static_cast<int>(std::ceil(latReach / cosLat / 360.0 * columns)) + 1;
        span = std::min(span, columns / 2);
    }
    const int middle = static_cast<int>(std::lround(lonDeg / 360.0 * columns));
    for (int ring = 0; ring < grid.Rings(); ++ring) {
        const double lat = grid.LatitudeDeg(ring);
        if (std::fabs(lat - latDeg) > latReach)
            continue;
        // Once the span reaches half the ring, the loop switches to visiting every column exactly
        // once. Running from middle - span to middle + span would then pass some column twice and
        // add the Gaussian to it twice.
        const int first = span >= columns / 2 ? 0 : middle - span;
        const int last = span >= columns / 2 ? columns - 1 : middle + span;
        for (int c = first; c <= last; ++c) {
            // The first remainder can be negative in C++, so the column count is added before the
            // second: with 256 columns, c = -3 becomes 253.
            const int column = ((c % columns) + columns) % columns;
            const Vec3f p = DirectionAt(lat, 360.0 * column / columns);
            const Vec3f d = p - centre;
            if (Dot(d, d) > reach * reach)
                continue;
            const double de = Dot(d, east) / a, dn = Dot(d, north) / b;
            map[size_t(ring) * columns + column] += amplitude * std::exp(-(de * de + dn * dn));
        }
    }
}

// A storm's state during the run. Its index in live_ is the same as in seeds_ and in the record's
// vortices, so dead storms are flagged and never erased.
struct LiveVortex {
    double lat, lon;   // degrees
    double amplitude;  // the PV anomaly it is held at, signed
    bool alive = true;
    double peak = 0.0;  // its last measured anomaly, signed like amplitude
};

class Model {
  public:
    // The order matters: k2_ and dt_ come before the tables that use them, SetJets needs k2_, and
    // AddPulses reads belt_, which SetJets fills.
    Model(const AtmosphereSettings& settings, const std::vector<JetExtreme>& jets,
          const std::vector<VortexSeed>& seeds)
        : s_(settings), grid_(settings.maxDegree), random_(settings.seed), seeds_(seeds) {
        const double ld = s_.deformationRadius;
        k2_ = 1.0 / (ld * ld);
        // The step is shortened so that a whole number fits between snapshots: with snapshotEvery
        // 0.25 and timeStep 0.1, three steps of 0.0833 days. The 1e-9 keeps a ratio that rounding
        // left a hair above a whole number from costing an extra step.
        stepsPerSnapshot_ =
            std::max(1, static_cast<int>(std::ceil(s_.snapshotEvery / s_.timeStep - 1e-9)));
        dt_ = s_.snapshotEvery / stepsPerSnapshot_;
        const size_t n = grid_.Coefficients();
        invert_.resize(n);
        hyper_.resize(n);
        const double lmax = s_.maxDegree;
        const double top = lmax * (lmax + 1.0);
        for (size_t k = 0; k < n; ++k) {
            const double l = grid_.Degree(k);
            const double eigen = l * (l + 1.0);
            // Solves q = laplacian(psi) - psi / Ld^2, where the laplacian multiplies degree l by
            // -l (l + 1). The k2_ term also keeps the divisor from being zero at l = 0.
            invert_[k] = -1.0 / (eigen + k2_);
            const double scaled = eigen / top;
            // A damping factor for one step of length dt_. The highest degree decays by e in
            // hyperviscousDays, and the fourth power spares the larger scales: with maxDegree 100,
            // degree 50 has scaled = 2550 / 10100 = 0.25 and decays about 250 times more slowly.
            // The table holds only for this dt_.
            hyper_[k] = std::exp(-dt_ / s_.hyperviscousDays * std::pow(scaled, 4));
        }
        SetJets(jets);
        // The run starts from the jets' balanced state, with the storms and two days' worth of
        // pulses laid over it.
        q_ = target_;
        std::vector<double> seedMap(grid_.Points(), 0.0);
        for (const VortexSeed& seed : seeds_) {
            LiveVortex v;
            v.lat = seed.latitude;
            v.lon = seed.longitude;
            // The geometric mean of the two half-widths, so a stretched storm gets the amplitude
            // of the round one of equal area.
            const double radius = std::sqrt(seed.halfWidth * seed.halfHeight) * kDegree;
            // An anticyclone's vorticity is against the planet's spin: negative in the north.
            const double sign = (seed.anticyclone == (seed.latitude >= 0.0f)) ? -1.0 : 1.0;
            v.amplitude = sign * VortexAmplitude(seed.peakSpeed * kMetresPerSecond, radius, ld);
            v.peak = v.amplitude;
            AddGaussian(grid_, seedMap, v.lat, v.lon, seed.halfWidth, seed.halfHeight, v.amplitude);
            live_.push_back(v);
        }
        AddPulses(seedMap, 2.0);
        std::vector<Complex> added;
        grid_.Analyse(seedMap, added);
        for (size_t k = 0; k < n; ++k)
            q_[k] += added[k];
    }

    // Steps through spin-up and then the kept stretch, with the last kept snapshot at day 0. With
    // spinUpDays 100, recordDays 20 and snapshotEvery 0.5 there are 200 spin-up snapshots and 41
    // kept ones, total is 240, and days run from -20 to 0.
    AtmosphereRecord Run() {
        AtmosphereRecord record;
        record.settings = s_;
        record.vortices.resize(seeds_.size());
        for (size_t k = 0; k < seeds_.size(); ++k)
            record.vortices[k].seed = seeds_[k];
        const int spinSnapshots = static_cast<int>(std::lround(s_.spinUpDays / s_.snapshotEvery));
        const int keptSnapshots =
            static_cast<int>(std::lround(s_.recordDays / s_.snapshotEvery)) + 1;
        const int total = spinSnapshots + keptSnapshots - 1;
        const int perDay = std::max(1, static_cast<int>(std::lround(1.0 / s_.snapshotEvery)));
        // Pulses and the storms' upkeep about ten times a day, in whole steps.
        const int upkeepEvery = std::max(1, static_cast<int>(std::lround(0.1 / dt_)));
        int step = 0;
        // Snapshot 0 is the initial state, recorded before any step is taken.
        for (int snapshot = 0; snapshot <= total; ++snapshot) {
            if (snapshot > 0) {
                for (int k = 0; k < stepsPerSnapshot_; ++k) {
                    Step();
                    if (++step % upkeepEvery == 0)
                        Upkeep(upkeepEvery * dt_);
                }
            }
            // Energy is sampled during spin-up as well, so this list starts earlier than days and
            // has its own length.
            if (snapshot % perDay == 0)
                record.eddyEnergy.push_back(static_cast<float>(EddyEnergy()));
            if (snapshot < spinSnapshots)
                continue;
            const int kept = snapshot - spinSnapshots;
            record.days.push_back((kept - (keptSnapshots - 1)) * s_.snapshotEvery);
            std::vector<Complex> psi(q_.size());
            // Recomputed from q_, because psi_ still belongs to the last Runge-Kutta stage, not to
            // the finished step.
            for (size_t k = 0; k < q_.size(); ++k)
                psi[k] = q_[k] * invert_[k];
            record.streamFunction.push_back(std::move(psi));
            for (size_t v = 0; v < live_.size(); ++v) {
                TrackedVortex& tracked = record.vortices[v];
                // A lost storm goes on recording its last position, so both lists stay as long as
                // days, which LoadAtmosphere requires. lostAt ends one past the last kept snapshot
                // at which the storm was alive; for a survivor that is the number of kept
                // snapshots.
                tracked.latitude.push_back(static_cast<float>(live_[v].lat));
                tracked.longitude.push_back(static_cast<float>(live_[v].lon));
                if (live_[v].alive)
                    tracked.lostAt = static_cast<uint32_t>(kept + 1);
            }
        }
        record.zonalWind = ZonalWind();
        return record;
    }

  private:
    // Meant to run once, since belt_ is appended to. It needs k2_ to be set already.
    void SetJets(const std::vector<JetExtreme>& jets) {
        // The jets' vorticity, -(1 / cos) d(u cos) / dlat, ring by ring, and from it the zonal PV
        // the relaxation pulls toward; the deep layer's share of the jets enters the background
        // gradient of q, with the planet's own.
        const double omega = 2.0 * kPi / kRotationDays;
        std::vector<double> vorticity(grid_.Points());
        background_.resize(grid_.Rings());
        for (int ring = 0; ring < grid_.Rings(); ++ring) {
            const double lat = grid_.LatitudeDeg(ring);
            const double h = 0.01;
            auto flux = [&](double at) {
                return ZonalWindAt(jets, at) * kMetresPerSecond * std::cos(at * kDegree);
            };
            // A centred difference across 0.02 degrees of latitude. Gauss rings never lie on a
            // pole, so the division by the cosine stays finite.
            const double zeta =
                -(flux(lat + h) - flux(lat - h)) / (2.0 * h * kDegree) / std::cos(lat * kDegree);
            std::fill_n(&vorticity[size_t(ring) * grid_.Columns()], grid_.Columns(), zeta);
            const double theta = grid_.Colatitude(ring);
            const double u = ZonalWindAt(jets, lat) * kMetresPerSecond;
            // The derivative with respect to colatitude of the fixed part of the PV: f = 2 omega
            // cos(theta) gives -2 omega sin(theta), and the deep stream function over Ld^2 gives
            // k2_ times the deep wind, since u = dpsi/dtheta.
            background_[ring] = -2.0 * omega * std::sin(theta) + k2_ * s_.deepFlowShare * u;
            belt_.push_back(zeta * lat > 0.0);  // cyclonic shear
        }
        grid_.Analyse(vorticity, target_);
        for (size_t k = 0; k < target_.size(); ++k) {
            const double l = grid_.Degree(k);
            // The jets depend on latitude alone, so whatever stands at m > 0 is rounding. The
            // mean, l = 0, is dropped too, as vorticity sums to zero over a sphere and the factor
            // below would divide by zero.
            if (grid_.Order(k) != 0 || l == 0) {
                target_[k] = 0.0;
                continue;
            }
            // q = zeta - psi / Ld^2 with psi = -zeta / (l (l + 1)).
            target_[k] *= 1.0 + k2_ / (l * (l + 1.0));
        }
    }

    // Refreshes psi_ from q_. Tendency overwrites psi_ with the stream function of whichever stage
    // it was given, so EddyEnergy and ZonalWind call this first.
    void StreamFunction() {
        psi_.resize(q_.size());
        for (size_t k = 0; k < q_.size(); ++k)
            psi_[k] = q_[k] * invert_[k];
    }

    // dq/dt for the PV anomaly q (all but f and the deep layer's part).
    void Tendency(const std::vector<Complex>& q, std::vector<Complex>& out) {
        psi_.resize(q.size());
        for (size_t k = 0; k < q.size(); ++k)
            psi_[k] = q[k] * invert_[k];
        grid_.Gradient(psi_, u_, v_);  // u = dpsi/dtheta east, v = dpsi/dlon / sin north
        grid_.Gradient(q, qTheta_, qEast_);
        const int columns = grid_.Columns();
        jacobian_.resize(grid_.Points());
        for (int ring = 0; ring < grid_.Rings(); ++ring) {
            const double g = background_[ring];
            const size_t row = size_t(ring) * columns;
            for (int c = 0; c < columns; ++c) {
                // Products are formed point by point on the grid. The background gradient g joins
                // only the northward term, since f and the deep flow vary with latitude alone.
                const size_t i = row + c;
                // u . grad q with d/dnorth = -d/dtheta.
                jacobian_[i] = u_[i] * qEast_[i] - v_[i] * (qTheta_[i] + g);
            }
        }
        grid_.Analyse(jacobian_, out);
        const double relax = 1.0 / s_.zonalRelaxDays, damp = 1.0 / s_.eddyDampingDays;
        for (size_t k = 0; k < q.size(); ++k) {
            // The sign turns advection into a tendency. The zonal part (m = 0) is then drawn back
            // to the jets over zonalRelaxDays, while the eddies are drawn toward zero over
            // eddyDampingDays.
            out[k] = -out[k];
            if (grid_.Order(k) == 0)
                out[k] -= (q[k] - target_[k]) * relax;
            else
                out[k] -= q[k] * damp;
        }
    }

    // One step of the three-stage, strong-stability-preserving Runge-Kutta scheme. Each stage is a
    // blend of q_ with a forward Euler step, so q_ has to stay untouched until the last line. The
    // hyperviscous factor is applied once, to the finished step, which treats that stiff term
    // exactly and keeps it from limiting dt_.
    void Step() {
        const size_t n = q_.size();
        stage_.resize(n);
        Tendency(q_, rate_);
        for (size_t k = 0; k < n; ++k)
            stage_[k] = q_[k] + dt_ * rate_[k];
        Tendency(stage_, rate_);
        for (size_t k = 0; k < n; ++k)
            stage_[k] = 0.75 * q_[k] + 0.25 * (stage_[k] + dt_ * rate_[k]);
        Tendency(stage_, rate_);
        for (size_t k = 0; k < n; ++k)
            q_[k] = (q_[k] + 2.0 * (stage_[k] + dt_ * rate_[k])) / 3.0 * hyper_[k];
    }

    // Convective pulses for `days` of weather into a grid map: small vortices at random places,
    // densest in the belts and near the equator, two thirds of them anticyclones.
    void AddPulses(std::vector<double>& map, double days) {
        // The fraction of a pulse left over is carried to the next call. At 25 pulses a day and
        // 0.09 days the debt grows by 2.25: two pulses now and 0.25 kept, so the average rate
        // holds however short the interval is.
        pulseDebt_ += s_.pulsesPerDay * days;
        while (pulseDebt_ >= 1.0) {
            pulseDebt_ -= 1.0;
            double lat = 0.0;
            // Rejection sampling: a latitude is kept with a probability equal to its density. In a
            // belt that is 1 at the equator, 0.44 at 24 degrees and 0.12 at 48, and elsewhere 0.35
            // of that. It never reaches zero, so the loop ends. Every try uses up random numbers,
            // so changing the order or number of draws changes all later weather from the same
            // seed.
            for (;;) {
                lat = std::asin(random_.Range(-1.0, 1.0)) / kDegree;  // even over the sphere
                // Moist convection is strongest in the tropics' belts; the temperate and polar
                // regions see far fewer storms, so their bands stay calm and streaky.
                const int ring = RingNear(lat);
                const double tropics = std::exp(-std::pow(lat / 24.0, 4.0));
                double density = (belt_[ring] ? 1.0 : 0.35) * (0.12 + 0.88 * tropics);
                if (random_.Unit() < density)
                    break;
            }
            const double lon = random_.Range(0.0, 360.0);
            const double radius = s_.pulseRadius * std::pow(2.0, random_.Unit());  // degrees
            // Width is multiplied and height divided by the stretch, so their geometric mean
            // remains `radius`, the value VortexAmplitude is given below.
            const double stretch = random_.Range(1.0, 1.6);
            const bool anticyclone = random_.Unit() < 2.0 / 3.0;
            const double sign = (anticyclone == (lat >= 0.0)) ? -1.0 : 1.0;
            const double speed = s_.pulseSpeed * kMetresPerSecond * random_.Range(0.5, 1.2);
            AddGaussian(grid_, map, lat, lon, radius * stretch, radius / stretch,
                        sign * VortexAmplitude(speed, radius * kDegree, s_.deformationRadius));
        }
    }

    int RingNear(double latDeg) const {
        const int rings = grid_.Rings();
        // Treats the rings as evenly spaced, which Gauss rings nearly are; that is enough for
        // looking up a belt. With 128 rings, latitude 90 gives -0.5, which rounds to -1, and -90
        // gives 127.5, which rounds to 128, hence the clamp.
        const int ring = static_cast<int>(std::lround((90.0 - latDeg) / 180.0 * rings - 0.5));
        return std::clamp(ring, 0, rings - 1);
    }

    // Every tenth of a day: follow each seeded storm to where its anomaly now peaks, top it up
    // where it has weakened, note the ones that merged or died, and add the pulses.
    void Upkeep(double days) {
        grid_.Synthesize(q_, anomaly_);
        const int columns = grid_.Columns();
        // Taking each ring's mean away removes the jets, so that Follow measures the storm alone.
        for (int ring = 0; ring < grid_.Rings(); ++ring) {
            double* row = &anomaly_[size_t(ring) * columns];
            double mean = 0.0;
            for (int c = 0; c < columns; ++c)
                mean += row[c];
            mean /= columns;
            for (int c = 0; c < columns; ++c)
                row[c] -= mean;
        }
        std::vector<double> added(grid_.Points(), 0.0);
        for (size_t k = 0; k < live_.size(); ++k) {
            LiveVortex& v = live_[k];
            if (!v.alive)
                continue;
            Follow(v, seeds_[k]);
            // Peak and amplitude share a sign, so the ratio is never negative. A storm of
            // amplitude -8 that now peaks at -1 stands at 0.125 and is given up for good.
            if (v.peak / v.amplitude < 0.15) {
                v.alive = false;
                continue;
            }
            // Dividing by the amplitude makes the test work for both signs. For amplitude -8, peak
            // -6 and holdDays 1, the shortfall is -2 and an upkeep of 0.1 days adds -0.2 at the
            // centre. A storm stronger than its amplitude is left alone, and the min keeps a long
            // interval from overshooting.
            const double shortfall = v.amplitude - v.peak;
            if (seeds_[k].held && shortfall / v.amplitude > 0.0)
                AddGaussian(grid_, added, v.lat, v.lon, seeds_[k].halfWidth, seeds_[k].halfHeight,
                            shortfall * std::min(1.0, days / s_.holdDays));
        }
        // Two storms that met are one: the weaker is no longer followed (or held). Two followers
        // that found the same core see the same peak; the later seed gives way, or both would
        // go on topping one storm up.
        centres_.resize(live_.size());
        for (size_t k = 0; k < live_.size(); ++k)
            centres_[k] = DirectionAt(live_[k].lat, live_[k].lon);
        // Each pair is met in both orders and liveness is tested anew, so one of the two always
        // survives. If storms 2 and 5 share a peak, the pass (2, 5) changes nothing and (5, 2)
        // drops storm 5. Storms of opposite sign are never merged.
        for (size_t a = 0; a < live_.size(); ++a) {
            for (size_t b = 0; b < live_.size(); ++b) {
                if (a == b || !live_[a].alive || !live_[b].alive)
                    continue;
                if ((live_[a].amplitude > 0) != (live_[b].amplitude > 0))
                    continue;
                const Vec3f d = centres_[a] - centres_[b];
                const double reach =
                    0.5 * std::min(seeds_[a].halfHeight, seeds_[b].halfHeight) * kDegree;
                const double pa = std::fabs(live_[a].peak), pb = std::fabs(live_[b].peak);
                if (Dot(d, d) < reach * reach && (pa < pb || (pa == pb && a > b)))
                    live_[a].alive = false;
            }
        }
        AddPulses(added, days);
        std::vector<Complex> coefficients;
        grid_.Analyse(added, coefficients);
        for (size_t k = 0; k < q_.size(); ++k)
            q_[k] += coefficients[k];
    }

    // Moves a storm's centre to the weighted middle of its anomaly's core, searched in a window
    // round where it was.
    void Follow(LiveVortex& v, const VortexSeed& seed) {
        const int columns = grid_.Columns();
        const double sign = v.amplitude > 0.0 ? 1.0 : -1.0;
        const double latReach = 1.2 * seed.halfHeight + 1.0;
        // Widens the window in longitude toward the poles: for a half-width of 10 degrees at
        // latitude 60 it is 13.5 / 0.5 = 27 degrees either way. The floor of 0.1 and the cap of
        // 180 keep it finite near a pole.
        const double cosLat = std::max(0.1, std::cos(v.lat * kDegree));
        const double lonReach = std::min(180.0, (1.2 * seed.halfWidth + 1.5) / cosLat);
        const int span = static_cast<int>(std::ceil(lonReach / 360.0 * columns));
        const int middle = static_cast<int>(std::lround(v.lon / 360.0 * columns));
        double peak = 0.0;
        for (int pass = 0; pass < 2; ++pass) {
            double sum = 0.0, sumLat = 0.0, sumLon = 0.0;
            for (int ring = 0; ring < grid_.Rings(); ++ring) {
                const double lat = grid_.LatitudeDeg(ring);
                if (std::fabs(lat - v.lat) > latReach)
                    continue;
                for (int c = middle - span; c <= middle + span; ++c) {
                    const int column = ((c % columns) + columns) % columns;
                    const double value = sign * anomaly_[size_t(ring) * columns + column];
                    if (pass == 0) {
                        peak = std::max(peak, value);
                        continue;
                    }
                    const double w = value - 0.5 * peak;
                    if (w <= 0.0)
                        continue;
                    sum += w;
                    sumLat += w * lat;
                    // Uses the unwrapped c, so a core lying across longitude 0 averages properly.
                    // With 360 columns, points at 358 and 362 average to 360, which the fmod below
                    // brings to 0; the wrapped values 358 and 2 would give 180.
                    sumLon += w * (360.0 * c / columns);
                }
            }
            if (pass == 1 && sum > 0.0) {
                v.lat = std::clamp(sumLat / sum, -89.0, 89.0);
                v.lon = std::fmod(sumLon / sum + 720.0, 360.0);
            }
        }
        // If nothing in the window has the storm's sign, the peak stays 0, the centre stays put,
        // and Upkeep then counts the storm as lost.
        v.peak = sign * peak;
    }

    // The area mean of half the squared wind after each ring's own mean is taken out, converted to
    // metres squared per second squared. The quadrature weight is per point, so a ring counts for
    // weight times columns in the area.
    double EddyEnergy() {
        StreamFunction();
        grid_.Gradient(psi_, u_, v_);
        const int columns = grid_.Columns();
        double energy = 0.0, area = 0.0;
        for (int ring = 0; ring < grid_.Rings(); ++ring) {
            const size_t row = size_t(ring) * columns;
            double mu = 0.0, mv = 0.0;
            for (int c = 0; c < columns; ++c)
                mu += u_[row + c], mv += v_[row + c];
            mu /= columns, mv /= columns;
            double sum = 0.0;
            for (int c = 0; c < columns; ++c) {
                const double du = u_[row + c] - mu, dv = v_[row + c] - mv;
                sum += 0.5 * (du * du + dv * dv);
            }
            energy += grid_.Weight(ring) * sum;
            area += grid_.Weight(ring) * columns;
        }
        const double perMetre = 1.0 / kMetresPerSecond;
        return energy / area * perMetre * perMetre;
    }

    // The eastward wind averaged round each ring of the current state, in metres per second,
    // resampled to 361 latitudes half a degree apart. Index k stands for -90 + k / 2, so the
    // equator is 180. LoadAtmosphere insists on this length.
    std::vector<float> ZonalWind() {
        StreamFunction();
        grid_.Gradient(psi_, u_, v_);
        const int columns = grid_.Columns();
        std::vector<double> lat(grid_.Rings()), mean(grid_.Rings());
        for (int ring = 0; ring < grid_.Rings(); ++ring) {
            double sum = 0.0;
            for (int c = 0; c < columns; ++c)
                sum += u_[size_t(ring) * columns + c];
            lat[ring] = grid_.LatitudeDeg(ring);
            mean[ring] = sum / columns / kMetresPerSecond;
        }
        std::vector<float> wind;
        for (int k = 0; k <= 360; ++k) {
            const double at = -90.0 + 0.5 * k;
            // Rings run north to south.
            int ring = 0;
            while (ring + 1 < grid_.Rings() && lat[ring + 1] > at)
                ++ring;
            // Poleward of the outermost rings there is nothing to interpolate with, so the nearest
            // ring's mean is used.
            double value = mean[ring];
            if (ring + 1 < grid_.Rings() && at <= lat[ring] && at >= lat[ring + 1]) {
                const double t = (lat[ring] - at) / (lat[ring] - lat[ring + 1]);
                value = mean[ring] + (mean[ring + 1] - mean[ring]) * t;
            }
            wind.push_back(static_cast<float>(value));
        }
        return wind;
    }

    AtmosphereSettings s_;
    // Must be declared before the members whose sizes follow from it; maxDegree fixes both the
    // grid and the coefficient count for the model's lifetime.
    Transforms grid_;
    SeededRandom random_;
    std::vector<VortexSeed> seeds_;
    double k2_ = 0.0, dt_ = 0.0;
    int stepsPerSnapshot_ = 1;
    double pulseDebt_ = 0.0;
    // invert_ and hyper_ have one entry per coefficient, background_ and belt_ one per ring.
    std::vector<double> invert_, hyper_, background_;
    std::vector<bool> belt_;
    // q_ is the state that carries over between steps, and target_ is fixed after construction.
    // psi_, stage_ and rate_, like the grid maps below, are buffers kept to avoid allocating in
    // every step.
    std::vector<Complex> q_, target_, psi_, stage_, rate_;
    std::vector<double> u_, v_, qTheta_, qEast_, jacobian_, anomaly_;
    std::vector<LiveVortex> live_;
    std::vector<Vec3f> centres_;  // the storms' centres during one upkeep
};

// The cache file's writer and reader: little-endian, every count checked against what is left.
class Writer {
  public:
    void Bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    // Shifting the value out byte by byte makes the file the same on any host: 0x0102 is written
    // as 02 01 and six zeros.
    void U64(uint64_t v) {
        for (int k = 0; k < 8; ++k)
            out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void F64(double v) {
        // Copies the bit pattern, so a value comes back exactly and the key hashes the same bits
        // that the file holds.
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        U64(bits);
    }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
    }
    std::vector<uint8_t> out;
};

// Walks a buffer it does not own, which must outlive it. The U64 and F32 reads check the remaining
// length first and consume nothing when it is too short.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
    bool U64(uint64_t& v) {
        if (left_ < 8)
            return false;
        v = 0;
        for (int k = 0; k < 8; ++k)
            v |= uint64_t(p_[k]) << (8 * k);
        p_ += 8, left_ -= 8;
        return true;
    }
    bool F64(double& v) {
        uint64_t bits;
        if (!U64(bits))
            return false;
        std::memcpy(&v, &bits, 8);
        return true;
    }
    bool F32(float& v) {
        if (left_ < 4)
            return false;
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= uint32_t(p_[k]) << (8 * k);
        p_ += 4, left_ -= 4;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    // A count of items of `itemBytes` each that must fit in what is left.
    bool Count(uint64_t& n, uint64_t itemBytes) {
        // Divides what is left instead of multiplying n, so a huge count cannot overflow its way
        // past the test. With 100 bytes left and 8 per item, at most 12 are accepted. Callers
        // check this before any resize, so a damaged count cannot ask for vast memory.
        return U64(n) && n <= left_ / std::max<uint64_t>(1, itemBytes);
    }
    size_t Left() const { return left_; }

  private:
    const uint8_t* p_;
    size_t left_;
};

constexpr uint64_t kMagic = 0x314D544156525551ull;  // "QURVATM1"

// The order of the fields is the file format and also feeds AtmosphereKey. ReadSettings has to
// list them in the same order, and a field added here changes both layout and key.
void WriteSettings(Writer& w, const AtmosphereSettings& s) {
    w.U64(static_cast<uint64_t>(s.maxDegree));
    for (double v : {s.timeStep, s.spinUpDays, s.recordDays, s.snapshotEvery, s.deformationRadius,
                     s.deepFlowShare, s.zonalRelaxDays, s.eddyDampingDays, s.hyperviscousDays,
                     s.pulsesPerDay, s.pulseSpeed, s.pulseRadius, s.holdDays})
        w.F64(v);
    w.U64(s.seed);
}

bool ReadSettings(Reader& r, AtmosphereSettings& s) {
    uint64_t degree = 0;
    // The range is tested before the cast to int, and it also bounds the coefficient count that
    // LoadAtmosphere derives: 2049 * 2050 / 2 = 2,100,225 at most.
    if (!r.U64(degree) || degree < 8 || degree > 2048)
        return false;
    s.maxDegree = static_cast<int>(degree);
    for (double* v :
         {&s.timeStep, &s.spinUpDays, &s.recordDays, &s.snapshotEvery, &s.deformationRadius,
          &s.deepFlowShare, &s.zonalRelaxDays, &s.eddyDampingDays, &s.hyperviscousDays,
          &s.pulsesPerDay, &s.pulseSpeed, &s.pulseRadius, &s.holdDays})
        if (!r.F64(*v))
            return false;
    return r.U64(s.seed);
}

void WriteSeed(Writer& w, const VortexSeed& seed) {
    for (float v : {seed.latitude, seed.longitude, seed.halfWidth, seed.halfHeight, seed.peakSpeed})
        w.F32(v);
    // Bit 0 is anticyclone, bit 1 is held, and bits 8 to 15 are kind: a held anticyclone of kind 2
    // is stored as 0x203. With five floats before it, a seed takes 28 bytes.
    w.U64(uint64_t{seed.anticyclone} | uint64_t{seed.held} << 1 | uint64_t{seed.kind} << 8);
}

bool ReadSeed(Reader& r, VortexSeed& seed) {
    for (float* v :
         {&seed.latitude, &seed.longitude, &seed.halfWidth, &seed.halfHeight, &seed.peakSpeed})
        if (!r.F32(*v))
            return false;
    uint64_t flags = 0;
    // Bits that WriteSeed never sets (2 to 7, and 16 up) mark the record as damaged.
    if (!r.U64(flags) || flags > 0xFFFF || (flags & 0xFC) != 0)
        return false;
    seed.anticyclone = flags & 1;
    seed.held = flags & 2;
    seed.kind = static_cast<uint8_t>(flags >> 8);
    return true;
}

}  // namespace

// A unit vector with y through the north pole: longitude 0 on the equator is (0, 0, 1) and
// longitude 90 is (-1, 0, 0). LatitudeOf, LongitudeOf, EastAt and NorthAt all depend on this
// convention.
Vec3f DirectionAt(double latitudeDeg, double longitudeDeg) {
    const double lat = latitudeDeg * kDegree, lon = longitudeDeg * kDegree;
    const double c = std::cos(lat);
    return {static_cast<float>(-c * std::sin(lon)), static_cast<float>(std::sin(lat)),
            static_cast<float>(c * std::cos(lon))};
}

double LatitudeOf(Vec3f p) {
    // Rounding can leave y slightly beyond 1, where asin would return NaN.
    return std::asin(std::clamp(static_cast<double>(p.y), -1.0, 1.0)) / kDegree;
}

double LongitudeOf(Vec3f p) {
    const double lon = std::atan2(-static_cast<double>(p.x), static_cast<double>(p.z)) / kDegree;
    // A tiny negative angle plus 360 can round to exactly 360, so callers that turn the result
    // into a column have to wrap it.
    return lon < 0.0 ? lon + 360.0 : lon;
}

Vec3f EastAt(Vec3f p) {
    const Vec3f e{-p.z, 0.0f, p.x};
    const float length = std::sqrt(Dot(e, e));
    if (length < 1e-6f)
        return {-1.0f, 0.0f, 0.0f};  // at a pole any direction will do
    return e * (1.0f / length);
}

Vec3f NorthAt(Vec3f p) {
    // The y axis with its part along p removed, which needs p to be a unit vector. The fallbacks
    // at the poles are the limits reached along longitude 0, and so agree with the one in EastAt.
    const Vec3f n{-p.y * p.x, 1.0f - p.y * p.y, -p.y * p.z};
    const float length = std::sqrt(Dot(n, n));
    if (length < 1e-6f)
        return {0.0f, 0.0f, p.y > 0.0f ? -1.0f : 1.0f};
    return n * (1.0f / length);
}

AtmosphereRecord SimulateAtmosphere(const AtmosphereSettings& settings,
                                    const std::vector<JetExtreme>& jets,
                                    const std::vector<VortexSeed>& seeds) {
    UseThreadsFor(settings.maxDegree);
    Model model(settings, jets, seeds);
    return model.Run();
}

// Hashes the same bytes that the writers put in a file, along with the digest constant, so a
// change in any of these inputs gives another key and LoadAtmosphere turns the old record away.
uint64_t AtmosphereKey(const AtmosphereSettings& settings, const std::vector<JetExtreme>& jets,
                       const std::vector<VortexSeed>& seeds) {
    Writer w;
    WriteSettings(w, settings);
    for (const JetExtreme& jet : jets)
        w.F32(jet.latitude), w.F32(jet.speed);
    for (const VortexSeed& seed : seeds)
        WriteSeed(w, seed);
    w.U64(QUORVANE_ATMOSPHERE_DIGEST);
    uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (uint8_t b : w.out)
        hash = (hash ^ b) * 0x100000001b3ull;
    return hash;
}

// Writes the sections in the order LoadAtmosphere reads them, each list led by its count. A
// storm's latitudes and longitudes are interleaved under one count, so the two lists must have
// equal length.
std::vector<uint8_t> SaveAtmosphere(const AtmosphereRecord& record, uint64_t key) {
    Writer w;
    w.U64(kMagic);
    w.U64(key);
    WriteSettings(w, record.settings);
    w.U64(record.days.size());
    for (double day : record.days)
        w.F64(day);
    w.U64(record.streamFunction.size());
    for (const std::vector<Complex>& psi : record.streamFunction) {
        w.U64(psi.size());
        for (const Complex& c : psi)
            w.F64(c.real()), w.F64(c.imag());
    }
    w.U64(record.vortices.size());
    for (const TrackedVortex& v : record.vortices) {
        WriteSeed(w, v.seed);
        w.U64(v.latitude.size());
        for (size_t k = 0; k < v.latitude.size(); ++k)
            w.F32(v.latitude[k]), w.F32(v.longitude[k]);
        w.U64(v.lostAt);
    }
    for (const std::vector<float>* list : {&record.zonalWind, &record.eddyEnergy}) {
        w.U64(list->size());
        for (float f : *list)
            w.F32(f);
    }
    // w.out is a member rather than a local variable, so without the explicit move the whole
    // buffer would be copied.
    return std::move(w.out);
}

bool LoadAtmosphere(const uint8_t* data, size_t size, uint64_t expectedKey,
                    AtmosphereRecord& record, std::string& error) {
    Reader r(data, size);
    uint64_t magic = 0, key = 0, n = 0;
    if (!r.U64(magic) || magic != kMagic) {
        error = "not an atmosphere record";
        return false;
    }
    if (!r.U64(key) || key != expectedKey) {
        error = "the atmosphere record was made from other settings";
        return false;
    }
    // Everything is read into a local record and moved out at the very end, so on failure the
    // caller's record keeps its old contents and `error` says why.
    AtmosphereRecord out;
    auto truncated = [&] {
        error = "the atmosphere record is cut short or damaged";
        return false;
    };
    if (!ReadSettings(r, out.settings) || !r.Count(n, 8))
        return truncated();
    out.days.resize(n);
    for (double& day : out.days)
        if (!r.F64(day))
            return truncated();
    const uint64_t lmax = static_cast<uint64_t>(out.settings.maxDegree);
    // The number of (l, m) pairs with 0 <= m <= l <= lmax, 45 for lmax = 8. Every snapshot must
    // match it, since WeatherField hands the data to libsharp with a layout built from maxDegree
    // alone.
    const uint64_t coefficients = (lmax + 1) * (lmax + 2) / 2;
    if (!r.Count(n, 8) || n != out.days.size())
        return truncated();
    out.streamFunction.resize(n);
    for (std::vector<Complex>& psi : out.streamFunction) {
        uint64_t m = 0;
        if (!r.Count(m, 16) || m != coefficients)
            return truncated();
        psi.resize(m);
        for (Complex& c : psi) {
            double re = 0, im = 0;
            if (!r.F64(re) || !r.F64(im))
                return truncated();
            c = {re, im};
        }
    }
    // 28 bytes is the seed alone, a lower bound on what a storm takes up; the counts inside are
    // checked as they are read.
    if (!r.Count(n, 28))
        return truncated();
    out.vortices.resize(n);
    for (TrackedVortex& v : out.vortices) {
        uint64_t m = 0, lost = 0;
        if (!ReadSeed(r, v.seed) || !r.Count(m, 8) || m != out.days.size())
            return truncated();
        v.latitude.resize(m);
        v.longitude.resize(m);
        for (size_t k = 0; k < m; ++k)
            if (!r.F32(v.latitude[k]) || !r.F32(v.longitude[k]))
                return truncated();
        if (!r.U64(lost) || lost > m)
            return truncated();
        v.lostAt = static_cast<uint32_t>(lost);
    }
    for (std::vector<float>* list : {&out.zonalWind, &out.eddyEnergy}) {
        if (!r.Count(n, 4))
            return truncated();
        list->resize(n);
        for (float& f : *list)
            if (!r.F32(f))
                return truncated();
    }
    // Leftover bytes count as damage. At least one day is required because WeatherField::Velocity
    // takes the last index as the size less one.
    if (r.Left() != 0 || out.days.empty() || out.zonalWind.size() != 361)
        return truncated();
    record = std::move(out);
    return true;
}

WeatherField::WeatherField(const AtmosphereRecord& record, uint32_t cubeFace) : days_(record.days) {
    const Transforms grid(record.settings.maxDegree);
    const int rings = grid.Rings(), columns = grid.Columns();
    std::vector<double> latitudes(rings);
    for (int ring = 0; ring < rings; ++ring)
        latitudes[ring] = grid.LatitudeDeg(ring);
    std::vector<double> east, north;
    // East and north swing round quickly near a pole, so blending those components between
    // neighbouring points would go wrong there. Cartesian vectors can be blended directly.
    std::vector<Vec3f> cartesian(grid.Points());
    snapshots_.resize(record.streamFunction.size());
    for (size_t s = 0; s < record.streamFunction.size(); ++s) {
        grid.Gradient(record.streamFunction[s], east, north);
        for (int ring = 0; ring < rings; ++ring) {
            for (int c = 0; c < columns; ++c) {
                const size_t i = size_t(ring) * columns + c;
                const Vec3f p = DirectionAt(latitudes[ring], 360.0 * c / columns);
                cartesian[i] = EastAt(p) * static_cast<float>(east[i]) +
                               NorthAt(p) * static_cast<float>(north[i]);
            }
        }
        snapshots_[s].Fill(cubeFace, [&](Vec3f p) {
            // Bilinear on the Gauss grid in Cartesian components (smooth over the poles; beyond
            // the outermost rings, the ring's own values).
            const double lat = LatitudeOf(p);
            // Latitudes fall with the index, hence the reversed comparison. The search finds the
            // first ring south of the point: with rings at 60, 20, -20 and -60, latitude 30 gives
            // r1 = 1, r0 = 0 and t = 30 / 40 = 0.75.
            const auto above = std::upper_bound(latitudes.begin(), latitudes.end(), lat,
                                                [](double a, double b) { return a > b; });
            int r1 = static_cast<int>(above - latitudes.begin());
            int r0 = r1 - 1;
            double t = 0.0;
            if (r0 < 0) {
                r0 = r1 = 0;
            } else if (r1 >= rings) {
                r0 = r1 = rings - 1;
            } else {
                t = (latitudes[r0] - lat) / (latitudes[r0] - latitudes[r1]);
            }
            const double x = LongitudeOf(p) / 360.0 * columns;
            // The remainder handles a longitude of exactly 360, where x equals the column count,
            // and c1 wraps so that the last column blends with the first.
            const int c0 = static_cast<int>(std::floor(x)) % columns;
            const int c1 = (c0 + 1) % columns;
            const float wx = static_cast<float>(x - std::floor(x));
            auto row = [&](int ring) {
                const Vec3f* values = &cartesian[size_t(ring) * columns];
                return values[c0] * (1.0f - wx) + values[c1] * wx;
            };
            return row(r0) * static_cast<float>(1.0 - t) + row(r1) * static_cast<float>(t);
        });
    }
}

// The velocity at unit vector p, in radians a day, held at the first or last snapshot outside the
// recorded days. A single snapshot returns early, which also keeps the spacing below from dividing
// by zero.
Vec3f WeatherField::Velocity(Vec3f p, double day) const {
    const size_t last = days_.size() - 1;
    if (last == 0 || day >= days_[last])
        return snapshots_[last].Sample(p);
    if (day <= days_[0])
        return snapshots_[0].Sample(p);
    // Assumes evenly spaced days, as Run writes them. With 41 days from -20 to 0, day -9.9 gives f
    // = 20.2: snapshot 20 with weight 0.8 and 21 with 0.2. The min keeps k + 1 in range should
    // rounding lift f to the last index.
    const double step = (days_[last] - days_[0]) / static_cast<double>(last);
    const double f = (day - days_[0]) / step;
    const size_t k = std::min(last - 1, static_cast<size_t>(f));
    const float w = static_cast<float>(f - static_cast<double>(k));
    const Vec3f v = snapshots_[k].Sample(p) * (1.0f - w) + snapshots_[k + 1].Sample(p) * w;
    // Blending vectors taken at different points leaves a small part along p; removing it keeps
    // the motion tangent to the sphere.
    return v - p * Dot(v, p);
}

}  // namespace assets
