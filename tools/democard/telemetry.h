#pragma once
// Telemetry as the camera writes it: route points rounded to what the side
// file and the container blocks carry, and what the player reads back from
// them (for the manifest).

#include "route.h"

#include <QByteArray>
#include <QDateTime>
#include <array>
#include <vector>

namespace wendax::democard {

// One second of telemetry in the units of the formats. Coordinates are north
// and east of the origin (the route never leaves that quarter).
struct CameraFix {
    QDateTime time; // camera clock
    bool valid = false;
    qint64 latitudeUnits = 0;  // ten-thousandths of an arc minute
    qint64 longitudeUnits = 0; // ten-thousandths of an arc minute
    int speedCentiKnots = 0;
    int courseCentiDegrees = 0;
    std::array<GSample, kGSamplesPerSecond> g;
};

CameraFix cameraFix(const RoutePoint& point);

// What the player's loaders give for one fix, in their units: millionths of a
// degree, km/h (knots x 1.853), degrees, thousandths of g.
struct ReadBackFix {
    char status = 'V';
    double latitude = 0;
    double longitude = 0;
    double speedKmh = 0;
    double course = 0;
    std::vector<GSample> g; // every sample of the second as written
};

ReadBackFix readBackFromSideFile(const CameraFix& fix);
ReadBackFix readBackFromContainer(const CameraFix& fix);

// Size of the telemetry block written after each sound chunk; the player reads
// its bytes 16 to 103.
inline constexpr int kTelemetryBlockSize = 104;

// The block for one second: date, time, status, ddmm.mmmm coordinates as
// floats, speed in knots, course, and the G-sensor sample of the second's
// start divided by 10 (the player multiplies by 10). Little-endian.
QByteArray telemetryBlock(const CameraFix& fix);

// The NMEA side file of one recording: per second one $GPRMC and five
// $GSENSOR sentences, CR LF line ends, checksums.
QByteArray nmeaSideFile(const std::vector<CameraFix>& fixes);

} // namespace wendax::democard
