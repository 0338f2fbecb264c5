#pragma once
// Simulated drives: where the car is, how fast it goes and what the G-sensor
// feels, second by second. Everything the card shows (pictures, sound,
// telemetry) is derived from these points, so the three agree.

#include <QDateTime>
#include <array>
#include <cstdint>
#include <vector>

namespace wendax::democard {

// Small, portable generator (splitmix64): the same seed gives the same card on
// every standard library, which std::*_distribution does not promise.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    double uniform(double lo, double hi); // [lo, hi)
    int range(int lo, int hi);            // [lo, hi]
    bool chance(double p) { return uniform(0, 1) < p; }

private:
    std::uint64_t m_state;
};

// One acceleration sample in thousandths of g: X across the car (right
// positive), Y along it (forward positive), Z up (gravity reads about +1000).
struct GSample {
    int x = 0;
    int y = 0;
    int z = 0;
    bool operator==(const GSample&) const = default;
};

inline constexpr int kGSamplesPerSecond = 5;

// The state of the car at the start of one second of a drive, and the
// G-sensor samples taken during that second.
struct RoutePoint {
    QDateTime time;      // camera clock, no time zone (kept as UTC)
    bool fix = false;    // the GPS has a position
    double latitude = 0; // degrees, north positive
    double longitude = 0; // degrees, east positive
    double speedKmh = 0;
    double courseDeg = 0; // bearing of the movement into this point, 0..360
    double distance = 0;  // metres driven since the start of the drive
    double turnRate = 0;  // degrees per second, right positive (the road's bend in the picture)
    std::array<GSample, kGSamplesPerSecond> g;
};

struct DrivePlan {
    QDateTime start;
    double latitude = 0;  // where the car is parked when the drive starts
    double longitude = 0;
    int seconds = 0;      // length of the drive
    int coldStartSeconds = 0; // first seconds without a GPS fix
    std::vector<int> hardEvents; // seconds with a hard knock (pothole, near collision)
};

// Simulates one drive: returns `plan.seconds + 1` points (the extra one ends
// the last second, for pictures between two fixes). Speeds stay below
// 80 km/h and the route stays north of 18.7 N, south of 53 N and east of
// Greenwich, so consecutive fixes are never more than ~25 m apart.
std::vector<RoutePoint> simulateDrive(const DrivePlan& plan, Rng& rng);

// A plausible starting place for the first drive, chosen by the seed: near one
// of a few cities north of the equator and east of Greenwich.
void startingPlace(Rng& rng, double& latitude, double& longitude);

// Initial bearing from point a to point b in degrees 0..360.
double bearing(double latA, double lonA, double latB, double lonB);
// Great-circle distance in metres.
double distanceMetres(double latA, double lonA, double latB, double lonB);

} // namespace wendax::democard
