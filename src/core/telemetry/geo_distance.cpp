#include "core/telemetry/geo_distance.h"

#include <cmath>

namespace wendax {

float GetDistance(SGeoPoint p, SGeoPoint q)
{
    // Half and whole millionths of a degree in radians, single-precision
    // values kept as doubles: every recorded distance was computed with them.
    constexpr double kHalfMicroDegree = 8.726646072432231e-9;
    constexpr double kMicroDegree = 1.7453292144864463e-8;

    const float a = std::sin(static_cast<float>(
        static_cast<double>(static_cast<std::int64_t>(p.nLat) - q.nLat) * kHalfMicroDegree));
    const float b = std::sin(static_cast<float>(
        static_cast<double>(static_cast<std::int64_t>(p.nLon) - q.nLon) * kHalfMicroDegree));
    const float u = std::cos(static_cast<float>(p.nLat * kMicroDegree));
    const float v = std::cos(static_cast<float>(q.nLat * kMicroDegree));
    const double h = static_cast<double>(a) * a + static_cast<double>(u) * v * b * b;
    const double e = std::sqrt(h);
    if (e < 1.0)
        return static_cast<float>(12734000.0 * std::asin(e));
    return 20002522.0f;
}

} // namespace wendax
