#pragma once
// GPS and accelerometer data of cameras that write a GPMF metadata track
// (sample description `gpmd`, one payload of about a second per sample).

#include <QIODevice>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace wendax {

class CGPSInfo;

// What the readers use from one GPMF payload.
struct SGpmfPayload {
    struct Fix {
        double latitude = 0; // degrees, north positive
        double longitude = 0; // degrees, east positive
        double speed = 0; // 2D ground speed, m/s
    };
    std::vector<Fix> gps; // GPS5 samples, in order
    std::string utc; // GPSU text, "yymmddhhmmss.sss"
    int fix = -1; // GPSF: 0 none, 2 2D, 3 3D; -1 when absent
    std::vector<std::array<double, 3>> accel; // ACCL samples in thousandths of g, forward/right/up
};

// Decodes one payload; what it cannot read (an unknown key, a size that
// runs past the payload, a type that is not a number) is skipped. False
// when the bytes are not GPMF at all.
bool DecodeGpmfPayload(const unsigned char* data, std::size_t size, SGpmfPayload& out);

// True when the file has a GPMF track; the records of `info` are then
// replaced by one GPS and one G-sensor record per second of the track (the
// first sample of each second; a second without a sample gives an invalid
// fix or a zero sample). A fix is valid when GPSF says 2D or 3D; its time is
// GPSU plus the sample's place in the payload; its course, which GPMF does
// not carry, is the bearing to the next second's fix. Otherwise `info` is
// left as it was.
bool ReadGpmfTelemetry(QIODevice& file, CGPSInfo& info);

} // namespace wendax
