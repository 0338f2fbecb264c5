#include "route.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wendax::democard {

namespace {

constexpr double kEarthRadius = 6371000.0;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kGravity = 9.80665;
constexpr double kStep = 1.0 / kGSamplesPerSecond; // seconds between two G-sensor samples
constexpr double kMaxSpeed = 78.0 / 3.6;
constexpr double kDegToRad = std::numbers::pi / 180.0;

struct Place {
    double latitude;
    double longitude;
};

// City centres inside the latitude band the cameras are sold for, east of Greenwich.
constexpr Place kPlaces[] = {
    {48.1374, 11.5755},  {31.2304, 121.4737}, {39.9042, 116.4074}, {30.5728, 104.0668},
    {41.0082, 28.9784},  {28.6139, 77.2090},  {35.6762, 139.6503}, {30.0444, 31.2357},
    {48.2082, 16.3738},  {23.1291, 113.2644}, {37.5665, 126.9780}, {52.2297, 21.0122},
};

enum class Phase { Parked, Cruise, Stop, Turn };

int clampAxis(double v) { return static_cast<int>(std::lround(std::clamp(v, -2000.0, 2000.0))); }

} // namespace

std::uint64_t Rng::next()
{
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::uniform(double lo, double hi)
{
    const double unit = double(next() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * unit;
}

int Rng::range(int lo, int hi)
{
    const auto span = std::uint64_t(std::int64_t(hi) - lo + 1);
    return lo + int(next() % span);
}

double bearing(double latA, double lonA, double latB, double lonB)
{
    const double p1 = latA * kDegToRad;
    const double p2 = latB * kDegToRad;
    const double dl = (lonB - lonA) * kDegToRad;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    const double deg = std::atan2(y, x) / kDegToRad;
    return deg < 0 ? deg + 360.0 : deg;
}

double distanceMetres(double latA, double lonA, double latB, double lonB)
{
    const double dp = (latB - latA) * kDegToRad;
    const double dl = (lonB - lonA) * kDegToRad;
    const double h = std::sin(dp / 2) * std::sin(dp / 2)
        + std::cos(latA * kDegToRad) * std::cos(latB * kDegToRad) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

void startingPlace(Rng& rng, double& latitude, double& longitude)
{
    const Place& p = kPlaces[rng.range(0, int(std::size(kPlaces)) - 1)];
    latitude = p.latitude + rng.uniform(-0.02, 0.02);
    longitude = p.longitude + rng.uniform(-0.02, 0.02);
}

std::vector<RoutePoint> simulateDrive(const DrivePlan& plan, Rng& rng)
{
    std::vector<RoutePoint> points;
    points.reserve(std::size_t(plan.seconds) + 1);

    double lat = plan.latitude;
    double lon = plan.longitude;
    double heading = rng.uniform(0, 360);
    double course = heading;
    double speed = 0; // m/s
    double turn = 0;  // deg/s as steered; the car turns only while it rolls
    double distance = 0;
    double prevLat = lat;
    double prevLon = lon;

    Phase phase = Phase::Parked;
    int phaseLeft = plan.coldStartSeconds + rng.range(1, 3);
    double targetSpeed = 0;
    double targetTurn = 0;
    int turnDirection = 0;
    int turnDelay = 0;

    for (int s = 0; s <= plan.seconds; ++s) {
        RoutePoint p;
        p.time = plan.start.addSecs(s);
        p.fix = s >= plan.coldStartSeconds;
        p.latitude = lat;
        p.longitude = lon;
        p.speedKmh = speed * 3.6;
        // The course is what the receiver derives from the movement; standing
        // still keeps the last one.
        if (s > 0 && distanceMetres(prevLat, prevLon, lat, lon) >= 0.5)
            course = bearing(prevLat, prevLon, lat, lon);
        p.courseDeg = course;
        p.distance = distance;
        p.turnRate = turn * std::min(1.0, speed / 4.0);
        prevLat = lat;
        prevLon = lon;

        if (--phaseLeft <= 0) {
            const double r = rng.uniform(0, 1);
            if (phase != Phase::Parked && phase != Phase::Stop && s > 25 && r < 0.12) {
                phase = Phase::Stop; // traffic light
                targetSpeed = 0;
                targetTurn = 0;
                phaseLeft = rng.range(6, 18);
            } else if (phase != Phase::Parked && phase != Phase::Turn && r < 0.32) {
                phase = Phase::Turn; // slow down, then turn into a side street
                targetSpeed = 18.0 / 3.6;
                targetTurn = 0;
                turnDirection = rng.chance(0.5) ? 1 : -1;
                turnDelay = 3;
                phaseLeft = 10;
            } else {
                phase = Phase::Cruise;
                targetSpeed = rng.uniform(28, 64) / 3.6;
                targetTurn = rng.uniform(-2.5, 2.5);
                phaseLeft = rng.range(10, 35);
            }
        }
        if (phase == Phase::Turn) {
            if (turnDelay > 0)
                --turnDelay;
            else
                targetTurn = turnDirection * 13.0;
        }
        // Keep well inside the latitude band and east of Greenwich on long drives.
        double wanted = -1;
        if (lat > 52.6)
            wanted = 180;
        else if (lat < 19.2)
            wanted = 0;
        else if (lon < 1.0)
            wanted = 90;
        else if (lon > 179.0)
            wanted = 270;
        if (wanted >= 0)
            targetTurn = std::clamp(std::remainder(wanted - heading, 360.0) * 0.5, -8.0, 8.0);

        const bool hard = std::find(plan.hardEvents.begin(), plan.hardEvents.end(), s) != plan.hardEvents.end();
        const int bumpAt = (speed > 3 && rng.chance(0.07)) ? rng.range(0, kGSamplesPerSecond - 2) : -1;
        for (int k = 0; k < kGSamplesPerSecond; ++k) {
            const double newSpeed = std::clamp(speed + std::clamp((targetSpeed - speed) * 0.6, -3.0, 1.8) * kStep, 0.0, kMaxSpeed);
            const double accel = (newSpeed - speed) / kStep;
            speed = newSpeed;
            turn += std::clamp(targetTurn - turn, -8.0 * kStep, 8.0 * kStep);
            const double rolling = turn * std::min(1.0, speed / 4.0);
            heading = std::fmod(heading + rolling * kStep + 360.0, 360.0);
            const double step = speed * kStep;
            lat += step * std::cos(heading * kDegToRad) / kMetresPerDegree;
            lon += step * std::sin(heading * kDegToRad) / (kMetresPerDegree * std::cos(lat * kDegToRad));
            distance += step;

            double x = speed * rolling * kDegToRad / kGravity * 1000.0 + rng.uniform(-6, 6);
            double y = accel / kGravity * 1000.0 + rng.uniform(-6, 6);
            double z = 1000.0 + rng.uniform(-8, 8);
            if (k == bumpAt) {
                z += rng.range(250, 550);
                y += rng.range(-60, 60);
            } else if (bumpAt >= 0 && k == bumpAt + 1) {
                z -= rng.range(150, 350);
            }
            // The knock falls on the second's first sample, the one the
            // container blocks keep.
            if (hard && k == 0) {
                z += 1400;
                y -= 1300;
                x += 700;
            } else if (hard && k == 1) {
                z -= 700;
                y -= 500;
                x -= 400;
            }
            p.g[std::size_t(k)] = {clampAxis(x), clampAxis(y), clampAxis(z)};
        }
        points.push_back(p);
    }
    return points;
}

} // namespace wendax::democard
