#pragma once
// Distances between positions of driven tracks.

#include <cstdint>

namespace wendax {

// A position in millionths of a degree.
struct SGeoPoint {
    std::int32_t nLon = 0;
    std::int32_t nLat = 0;
};

// Great-circle distance in metres on a sphere of radius 6 367 000 m. The
// intermediate steps keep the single-precision roundings the recorded
// distances were always computed with, so sums match to the last bit.
float GetDistance(SGeoPoint p, SGeoPoint q);

} // namespace wendax
