#include "core/telemetry/geo_distance.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace wendax;


namespace {

double Haversine(double lon1, double lat1, double lon2, double lat2)
{
    const double r = std::numbers::pi / 180.0;
    const double a = std::sin((lat1 - lat2) * r / 2);
    const double b = std::sin((lon1 - lon2) * r / 2);
    const double h = a * a + std::cos(lat1 * r) * std::cos(lat2 * r) * b * b;
    return 2 * 6367000.0 * std::asin(std::sqrt(h));
}

SGeoPoint Micro(double lon, double lat)
{
    return {static_cast<std::int32_t>(std::lround(lon * 1e6)), static_cast<std::int32_t>(std::lround(lat * 1e6))};
}

TEST(GeoDistance, SamePointIsZeroAndAQuarterMeridianIsAQuarterOfTheCircle)
{
    EXPECT_EQ(GetDistance(Micro(116.397, 39.909), Micro(116.397, 39.909)), 0.0f);
    EXPECT_EQ(GetDistance({0, 0}, {0, 0}), 0.0f);
    const double quarter = 12734000.0 * std::numbers::pi / 4;
    EXPECT_NEAR(GetDistance({0, 0}, {0, 90000000}), quarter, quarter * 1e-6);
    EXPECT_EQ(GetDistance({0, 0}, {0, 90000000}), GetDistance({0, 90000000}, {0, 0}));
    // Antipodes: the argument of arcsin reaches 1.
    EXPECT_EQ(GetDistance({0, 0}, {180000000, 0}), 20002522.0f);
}

TEST(GeoDistance, KeepsTheSinglePrecisionStepsToTheLastBit)
{
    // Values worked out step by step apart from this code, with the C
    // library's sinf and cosf: a sum of many such steps drifts when one
    // rounding differs.
    EXPECT_EQ(GetDistance({121473701, 31230416}, {121473901, 31230516}), 22.014854431152344f); // 0x41b01e6c
    EXPECT_EQ(GetDistance({2352200, 48856600}, {-127600, 51507200}), 343314.1875f); // 0x48a7a246
}

TEST(GeoDistance, RealWorldPairsMatchTheHaversine)
{
    // Tolerances of the single-precision steps: a few parts in ten million,
    // at least a few centimetres; across the date line the longitude angle is
    // close to pi, where a float keeps only about 1e-7 rad of the small rest.
    struct SPair {
        const char* what;
        double lon1, lat1, lon2, lat2;
        double tolerance; // metres
    };
    const SPair pairs[] = {
        {"Paris to London", 2.3522, 48.8566, -0.1276, 51.5072, 0.5},
        {"one second of driving", 121.473701, 31.230416, 121.473901, 31.230516, 0.01},
        {"across the date line", 179.9, -16.5, -179.9, -16.5, 1.0},
        {"Sydney to Santiago", 151.2093, -33.8688, -70.6693, -33.4489, 2.0},
        {"along a parallel far north", 20.0, 69.6, 21.0, 69.6, 0.05},
    };
    for (const SPair& p : pairs) {
        SCOPED_TRACE(p.what);
        const SGeoPoint a = Micro(p.lon1, p.lat1);
        const SGeoPoint b = Micro(p.lon2, p.lat2);
        const double expected = Haversine(a.nLon / 1e6, a.nLat / 1e6, b.nLon / 1e6, b.nLat / 1e6);
        EXPECT_NEAR(GetDistance(a, b), expected, p.tolerance);
        EXPECT_EQ(GetDistance(a, b), GetDistance(b, a));
    }
}

} // namespace
