#include "core/telemetry/gpmf_telemetry.h"

#include "core/telemetry/gpmf_track.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/mp4_box.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

namespace wendax {

namespace {

constexpr double kStandardGravity = 9.80665; // m/s² in one g
constexpr double kAccelLimit = 20000.0; // thousandths of g; as far as a container record reaches
constexpr double kMsToKmh = 3.6;
constexpr int kMaxNesting = 4;
// A payload holds about a second; one that claims more than a minute comes
// from a broken time table, and the seconds it claims would all be empty.
constexpr std::uint64_t kMaxSecondsPerPayload = 60;

// ---------------------------------------------------------------- payload

// One GPMF key-length-value header, big-endian:
//   'G' 'P' 'S' '5'  'l'  20  00 12    type int32, 20 bytes a sample, 18 samples
struct Klv {
    std::uint32_t key = 0;
    char type = 0;
    std::size_t sampleSize = 0;
    std::size_t repeat = 0;
    const unsigned char* data = nullptr;
    std::size_t length = 0; // sampleSize * repeat, without the padding
};

bool isKeyChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}

// The KLV at `at` of `size` bytes; `next` is where the one after it starts
// (the data is padded to 32 bits). Data must fit; a nest that runs past the
// end (a payload cut short) holds what there is.
bool readKlv(const unsigned char* p, std::size_t size, std::size_t at, Klv& klv, std::size_t& next)
{
    if (size - at < 8 || !isKeyChar(p[at]) || !isKeyChar(p[at + 1]) || !isKeyChar(p[at + 2]) || !isKeyChar(p[at + 3]))
        return false;
    klv.key = Be32(p + at);
    klv.type = static_cast<char>(p[at + 4]);
    klv.sampleSize = p[at + 5];
    klv.repeat = Be16(p + at + 6);
    klv.length = klv.sampleSize * klv.repeat;
    klv.data = p + at + 8;
    const std::size_t room = size - at - 8;
    const std::size_t padded = (klv.length + 3) & ~std::size_t(3);
    if (padded > room) {
        if (klv.type != 0)
            return false;
        klv.length = room;
        next = size;
        return true;
    }
    next = at + 8 + padded;
    return true;
}

std::size_t typeSize(char type)
{
    switch (type) {
    case 'b': case 'B': case 'c':
        return 1;
    case 's': case 'S':
        return 2;
    case 'l': case 'L': case 'f': case 'q':
        return 4;
    case 'd': case 'j': case 'J': case 'Q':
        return 8;
    default:
        return 0;
    }
}

// One number of a numeric type; NaN for a type that is not a number.
double number(char type, const unsigned char* p)
{
    switch (type) {
    case 'b':
        return double(static_cast<std::int8_t>(p[0]));
    case 'B':
        return double(p[0]);
    case 's':
        return double(static_cast<std::int16_t>(Be16(p)));
    case 'S':
        return double(Be16(p));
    case 'l':
        return double(static_cast<std::int32_t>(Be32(p)));
    case 'L':
        return double(Be32(p));
    case 'q':
        return double(static_cast<std::int32_t>(Be32(p))) / 65536.0;
    case 'j':
        return double(static_cast<std::int64_t>(Be64(p)));
    case 'J':
        return double(Be64(p));
    case 'Q':
        return double(static_cast<std::int64_t>(Be64(p))) / 4294967296.0;
    case 'f': {
        const std::uint32_t bits = Be32(p);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    case 'd': {
        const std::uint64_t bits = Be64(p);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    default:
        return std::nan("");
    }
}

// The numbers of one KLV, sample after sample, each divided by its scale
// (one divisor for all, or one per element). Empty when the type is not a
// number or a divisor is zero.
std::vector<double> scaledNumbers(const Klv& klv, const std::vector<double>& scale, std::size_t& perSample)
{
    std::vector<double> out;
    const std::size_t width = typeSize(klv.type);
    perSample = width ? klv.sampleSize / width : 0;
    if (perSample == 0 || klv.type == 'c')
        return out;
    for (const double s : scale)
        if (s == 0 || !std::isfinite(s))
            return out;
    out.reserve(perSample * klv.repeat);
    for (std::size_t r = 0; r < klv.repeat; ++r) {
        for (std::size_t e = 0; e < perSample; ++e) {
            const double divisor = scale.empty() ? 1.0 : scale[std::min(e, scale.size() - 1)];
            const double v = number(klv.type, klv.data + r * klv.sampleSize + e * width) / divisor;
            out.push_back(std::isfinite(v) ? v : 0.0);
        }
    }
    return out;
}

std::string text(const Klv& klv)
{
    std::string s(reinterpret_cast<const char*>(klv.data), klv.length);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// Which camera axis each ACCL channel holds, upper case positive: the
// stream's ORIO when it has one, else the order the camera family writes.
std::string channelOrder(const std::string& orio, const std::string& device)
{
    if (orio.size() == 3)
        return orio;
    if (device.find("HERO6") != std::string::npos || device.find("HERO7") != std::string::npos)
        return "YxZ";
    if (device.find("Fusion") != std::string::npos)
        return "yXZ";
    return "ZXY";
}

// Camera axes (Z up, X right, Y forward) to the record's axes (X forward,
// Y right, Z up), m/s² to thousandths of g.
std::array<double, 3> toRecordAxes(const double* channels, const std::string& order)
{
    double camera[3] = {0, 0, 0}; // X, Y, Z
    for (std::size_t c = 0; c < 3; ++c) {
        const char axis = order[c];
        const int index = (axis | 0x20) - 'x';
        if (index >= 0 && index < 3)
            camera[index] = (axis >= 'a' ? -channels[c] : channels[c]);
    }
    const auto milliG = [](double v) { return std::clamp(v / kStandardGravity * 1000.0, -kAccelLimit, kAccelLimit); };
    return {milliG(camera[1]), milliG(camera[0]), milliG(camera[2])};
}

struct Decoder {
    SGpmfPayload& out;
    std::string device;

    // One nest level (a device or a stream): its sticky properties apply to
    // the data that follows them in the same nest.
    void walk(const unsigned char* p, std::size_t size, int depth)
    {
        std::vector<double> scale;
        std::string orio;
        Klv klv;
        std::size_t next = 0;
        for (std::size_t at = 0; at < size && readKlv(p, size, at, klv, next); at = next) {
            std::size_t perSample = 0;
            switch (klv.key) {
            case Mp4Type("DEVC"):
            case Mp4Type("STRM"):
                if (klv.type == 0 && depth < kMaxNesting)
                    walk(klv.data, klv.length, depth + 1);
                break;
            case Mp4Type("DVNM"):
                device = text(klv);
                break;
            case Mp4Type("SCAL"):
                scale = scaledNumbers(klv, {}, perSample);
                break;
            case Mp4Type("ORIO"):
                orio = text(klv);
                break;
            case Mp4Type("GPSU"):
                if (out.utc.empty())
                    out.utc = text(klv);
                break;
            case Mp4Type("GPSF"):
                if (const std::vector<double> v = scaledNumbers(klv, {}, perSample); out.fix < 0 && !v.empty())
                    out.fix = int(std::clamp(v.front(), -1.0, 3.0));
                break;
            case Mp4Type("GPS5"):
                if (const std::vector<double> v = scaledNumbers(klv, scale, perSample); perSample >= 4)
                    for (std::size_t i = 0; i + perSample <= v.size(); i += perSample)
                        out.gps.push_back({v[i], v[i + 1], v[i + 3]});
                break;
            case Mp4Type("ACCL"):
                if (const std::vector<double> v = scaledNumbers(klv, scale, perSample); perSample >= 3) {
                    const std::string order = channelOrder(orio, device);
                    for (std::size_t i = 0; i + perSample <= v.size(); i += perSample)
                        out.accel.push_back(toRecordAxes(v.data() + i, order));
                }
                break;
            default:
                break;
            }
        }
    }
};

// ---------------------------------------------------------------- records

// Decoded payloads by sample index, kept while a cursor may still need them.
// Each payload is read once. The samples of a real track do not overlap, so
// together they are never larger than the file; a table whose samples are
// larger (the same bytes listed over and over) is read no further than that.
class PayloadCache {
public:
    PayloadCache(QIODevice& file, const SGpmfTrack& track) : m_file(file), m_track(track), m_budget(std::uint64_t(file.size())) {}

    const SGpmfPayload& get(std::size_t index)
    {
        auto found = m_decoded.find(index);
        if (found != m_decoded.end())
            return found->second;
        SGpmfPayload& payload = m_decoded[index];
        const SGpmfSample& s = m_track.samples[index];
        if (s.size > 0 && s.size <= kMaxGpmfReadSize && s.size <= m_budget && s.offset <= std::uint64_t(m_file.size())) {
            m_budget -= s.size;
            m_bytes.resize(s.size);
            if (ReadMp4Bytes(m_file, qint64(s.offset), m_bytes.data(), s.size))
                DecodeGpmfPayload(m_bytes.data(), m_bytes.size(), payload);
        }
        return payload;
    }

    void dropBefore(std::size_t index) { m_decoded.erase(m_decoded.begin(), m_decoded.lower_bound(index)); }

private:
    QIODevice& m_file;
    const SGpmfTrack& m_track;
    std::map<std::size_t, SGpmfPayload> m_decoded;
    std::vector<unsigned char> m_bytes;
    std::uint64_t m_budget; // bytes still to be read
};

// The first sample of one stream (GPS or accelerometer) at or after a time:
// the samples of a payload are spread evenly over its duration.
struct Cursor {
    std::size_t payload = 0;

    // Finds the first sample at or after tick `from`; false when there is
    // none before tick `until`. `sample` is its index in the payload and
    // `offset` its ticks after the payload's start.
    template<typename Count>
    bool find(PayloadCache& cache, const SGpmfTrack& track, std::uint64_t from, std::uint64_t until, Count count,
              std::size_t& sample, std::uint64_t& offset)
    {
        for (; payload < track.samples.size(); ++payload) {
            const SGpmfSample& s = track.samples[payload];
            const std::size_t n = count(cache.get(payload));
            if (n == 0)
                continue;
            std::size_t j = 0;
            if (from > s.start) {
                const std::uint64_t into = from - s.start;
                if (into >= s.duration)
                    continue;
                j = std::size_t((into * n + s.duration - 1) / s.duration);
                if (j >= n)
                    continue;
            }
            offset = s.duration * j / n;
            if (s.start + offset >= until)
                return false;
            sample = j;
            return true;
        }
        return false;
    }
};

// "yymmddhhmmss.sss", UTC.
QDateTime utcTime(const std::string& gpsu)
{
    int f[6];
    if (gpsu.size() < 12)
        return {};
    for (int i = 0; i < 6; ++i) {
        const char a = gpsu[std::size_t(2 * i)], b = gpsu[std::size_t(2 * i + 1)];
        if (a < '0' || a > '9' || b < '0' || b > '9')
            return {};
        f[i] = (a - '0') * 10 + (b - '0');
    }
    int ms = 0;
    if (gpsu.size() >= 16 && gpsu[12] == '.' && std::all_of(gpsu.begin() + 13, gpsu.begin() + 16, [](char c) { return c >= '0' && c <= '9'; }))
        ms = std::stoi(gpsu.substr(13, 3));
    const QDate date(2000 + f[0], f[1], f[2]);
    const QTime time(f[3], f[4], f[5], ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

void splitDegrees(double v, double& degrees, double& minutes, double& seconds)
{
    v = std::fabs(v);
    degrees = std::trunc(v);
    const double m = (v - degrees) * 60.0;
    minutes = std::trunc(m);
    seconds = (m - minutes) * 60.0;
}

S_GPSINFO noFix()
{
    S_GPSINFO g;
    g.cStatus = 'V';
    return g;
}

S_GPSINFO gpsRecord(const SGpmfPayload& p, std::size_t j, double secondsIntoPayload)
{
    S_GPSINFO g;
    if (const QDateTime base = utcTime(p.utc); base.isValid()) {
        const QDateTime t = base.addMSecs(qint64(secondsIntoPayload * 1000.0));
        g.stTime.wYear = static_cast<std::uint16_t>(t.date().year());
        g.stTime.wMonth = static_cast<std::uint16_t>(t.date().month());
        g.stTime.wDay = static_cast<std::uint16_t>(t.date().day());
        g.stTime.wHour = static_cast<std::uint16_t>(t.time().hour());
        g.stTime.wMinute = static_cast<std::uint16_t>(t.time().minute());
        g.stTime.wSecond = static_cast<std::uint16_t>(t.time().second());
    }
    const SGpmfPayload::Fix& f = p.gps[j];
    const bool onEarth = std::fabs(f.latitude) <= 90 && std::fabs(f.longitude) <= 180;
    g.cStatus = p.fix >= 2 && onEarth && !(IsNoPosition(f.latitude) && IsNoPosition(f.longitude)) ? 'A' : 'V';
    g.cNS = f.latitude < 0 ? 'S' : 'N';
    g.cEW = f.longitude < 0 ? 'W' : 'E';
    splitDegrees(f.latitude, g.dbLatDeg, g.dbLatMin, g.dbLatSec);
    splitDegrees(f.longitude, g.dbLonDeg, g.dbLonMin, g.dbLonSec);
    if (g.cStatus == 'A') {
        g.dbLatitude = f.latitude * 1000000.0;
        g.dbLongitude = f.longitude * 1000000.0;
    }
    g.dbSpeed = f.speed > 0 ? f.speed * kMsToKmh : 0.0;
    return g;
}

// GPMF carries no course: it is the bearing to the next second's fix, kept
// from the second before while the camera moves less than a metre.
void fillCourses(std::vector<S_GPSINFO>& gps)
{
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRad = std::numbers::pi / 180.0;
    std::int32_t course = 0;
    for (std::size_t i = 0; i < gps.size(); ++i) {
        if (i + 1 < gps.size() && gps[i].cStatus == 'A' && gps[i + 1].cStatus == 'A') {
            const double lat1 = gps[i].dbLatitude / 1e6 * kRad, lat2 = gps[i + 1].dbLatitude / 1e6 * kRad;
            const double dLon = (gps[i + 1].dbLongitude - gps[i].dbLongitude) / 1e6 * kRad;
            const double north = lat2 - lat1;
            const double east = dLon * std::cos((lat1 + lat2) / 2);
            if (std::hypot(north, east) * kEarthRadius >= 1.0) {
                const double bearing = std::atan2(std::sin(dLon) * std::cos(lat2),
                                                  std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon));
                course = TruncToInt32(std::fmod(bearing / kRad + 360.0, 360.0));
            }
        }
        gps[i].nAngle = course;
    }
}

} // namespace

//   DEVC null 4 n
//     DVNM 'c' 1 9 "GoPro Max"
//     STRM null 4 m
//       GPSF 'L' 4 1 3
//       GPSU 'U' 16 1 "191118234514.000"
//       SCAL 'l' 4 5 10000000 10000000 1000 1000 100
//       GPS5 'l' 20 18 <lat lon alt speed2d speed3d> ...
//     STRM null 4 k
//       ORIO 'c' 1 3 "ZXY"
//       SCAL 's' 2 1 418
//       ACCL 's' 6 200 <z x y> ...
bool DecodeGpmfPayload(const unsigned char* data, std::size_t size, SGpmfPayload& out)
{
    out = SGpmfPayload{};
    Klv first;
    std::size_t next = 0;
    if (!data || !readKlv(data, size, 0, first, next))
        return false;
    Decoder{out, {}}.walk(data, size, 0);
    return true;
}

bool ReadGpmfTelemetry(QIODevice& file, CGPSInfo& info)
{
    SGpmfTrack track;
    if (!FindGpmfTrack(file, track))
        return false;
    info.ClearRecords();
    if (track.samples.empty())
        return true;

    const std::uint64_t ticks = track.samples.back().start + track.samples.back().duration;
    const std::uint64_t seconds = std::min({(ticks + track.timescale - 1) / track.timescale, kMaxGpmfSeconds,
                                            track.samples.size() * kMaxSecondsPerPayload});
    PayloadCache cache(file, track);
    Cursor gpsCursor, accelCursor;
    std::vector<S_GPSINFO> gps;
    gps.reserve(std::size_t(seconds));
    for (std::uint64_t i = 0; i < seconds; ++i) {
        const std::uint64_t from = i * track.timescale, until = from + track.timescale;
        std::size_t j = 0;
        std::uint64_t offset = 0;
        if (gpsCursor.find(cache, track, from, until, [](const SGpmfPayload& p) { return p.gps.size(); }, j, offset))
            gps.push_back(gpsRecord(cache.get(gpsCursor.payload), j, double(offset) / double(track.timescale)));
        else
            gps.push_back(noFix());
        if (accelCursor.find(cache, track, from, until, [](const SGpmfPayload& p) { return p.accel.size(); }, j, offset)) {
            const auto& a = cache.get(accelCursor.payload).accel[j];
            info.AddGSensorSample({a[0], a[1], a[2]});
        } else {
            info.AddGSensorSample({});
        }
        cache.dropBefore(std::min(gpsCursor.payload, accelCursor.payload));
    }
    fillCourses(gps);
    for (const S_GPSINFO& g : gps)
        info.AddGPSInfo(g);
    return true;
}

} // namespace wendax
