#include "telemetry.h"

#include "core/telemetry/nmea_writer.h"

#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace wendax::democard {

namespace {

constexpr double kKnotsPerKmh = 1.0 / 1.852; // what the receiver reports
constexpr double kPlayerKmhPerKnot = 1.853;  // what the player multiplies by
constexpr qint64 kUnitsPerDegree = 600000;   // ten-thousandths of a minute

qint64 toUnits(double degrees) { return std::llround(std::fabs(degrees) * double(kUnitsPerDegree)); }

// ddmm.mmmm (or dddmm.mmmm) as one number, the way the container stores it.
double unitsAsNumber(qint64 units)
{
    return double(units / kUnitsPerDegree) * 100.0 + double(units % kUnitsPerDegree) / 10000.0;
}

// A coordinate in the ddmm.mmmm form read back in millionths of a degree.
double numberAsMillionths(double v)
{
    const double degrees = std::trunc(v / 100.0);
    return (degrees + (v - degrees * 100.0) / 60.0) * 1e6;
}

QByteArray coordinateText(qint64 units, int degreeDigits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld", degreeDigits, static_cast<long long>(units / kUnitsPerDegree),
        static_cast<long long>(units % kUnitsPerDegree / 10000), static_cast<long long>(units % 10000));
    return QByteArray(text);
}

QByteArray centiText(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", value / 100, value % 100);
    return QByteArray(text);
}

// Appends "$" + body + "*hh\r\n".
void appendSentence(QByteArray& out, const QByteArray& body) { out += NmeaSentence(body); }

void putLe32(QByteArray& block, int offset, std::uint32_t v) { qToLittleEndian(v, block.data() + offset); }
void putLe32(QByteArray& block, int offset, std::int32_t v) { qToLittleEndian(v, block.data() + offset); }
void putFloat(QByteArray& block, int offset, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putLe32(block, offset, bits);
}

int storedAxis(int milliG) { return int(std::lround(milliG / 10.0)); }

} // namespace

CameraFix cameraFix(const RoutePoint& point)
{
    CameraFix fix;
    fix.time = point.time;
    fix.valid = point.fix;
    fix.g = point.g;
    if (point.fix) {
        fix.latitudeUnits = toUnits(point.latitude);
        fix.longitudeUnits = toUnits(point.longitude);
        fix.speedCentiKnots = int(std::lround(point.speedKmh * kKnotsPerKmh * 100.0));
        fix.courseCentiDegrees = int(std::lround(point.courseDeg * 100.0)) % 36000;
    }
    return fix;
}

ReadBackFix readBackFromSideFile(const CameraFix& fix)
{
    ReadBackFix r;
    r.g.assign(fix.g.begin(), fix.g.end());
    if (!fix.valid)
        return r;
    r.status = 'A';
    r.latitude = double(fix.latitudeUnits) * 1e6 / double(kUnitsPerDegree);
    r.longitude = double(fix.longitudeUnits) * 1e6 / double(kUnitsPerDegree);
    r.speedKmh = fix.speedCentiKnots / 100.0 * kPlayerKmhPerKnot;
    r.course = fix.courseCentiDegrees / 100.0;
    return r;
}

ReadBackFix readBackFromContainer(const CameraFix& fix)
{
    ReadBackFix r;
    const GSample& g = fix.g[0];
    r.g.push_back({storedAxis(g.x) * 10, storedAxis(g.y) * 10, storedAxis(g.z) * 10});
    if (!fix.valid)
        return r;
    r.status = 'A';
    r.latitude = numberAsMillionths(double(float(unitsAsNumber(fix.latitudeUnits))));
    r.longitude = numberAsMillionths(double(float(unitsAsNumber(fix.longitudeUnits))));
    r.speedKmh = std::max(0.0, double(float(fix.speedCentiKnots / 100.0)) * kPlayerKmhPerKnot);
    r.course = double(float(fix.courseCentiDegrees / 100.0));
    return r;
}

QByteArray telemetryBlock(const CameraFix& fix)
{
    QByteArray block(kTelemetryBlockSize, '\0');
    qToBigEndian(std::uint32_t(kTelemetryBlockSize), block.data());
    std::memcpy(block.data() + 4, "GPS ", 4);

    const QDate d = fix.time.date();
    const QTime t = fix.time.time();
    putLe32(block, 48, std::int32_t(t.hour()));
    putLe32(block, 52, std::int32_t(t.minute()));
    putLe32(block, 56, std::int32_t(t.second()));
    putLe32(block, 60, std::int32_t(d.year() % 100));
    putLe32(block, 64, std::int32_t(d.month()));
    putLe32(block, 68, std::int32_t(d.day()));
    block[72] = fix.valid ? 'A' : 'V';
    block[73] = 'N';
    block[74] = 'E';
    if (fix.valid) {
        putFloat(block, 76, float(unitsAsNumber(fix.latitudeUnits)));
        putFloat(block, 80, float(unitsAsNumber(fix.longitudeUnits)));
        putFloat(block, 84, float(fix.speedCentiKnots / 100.0));
        putFloat(block, 88, float(fix.courseCentiDegrees / 100.0));
    }
    // The accelerometer works without a fix.
    putLe32(block, 92, std::int32_t(storedAxis(fix.g[0].x)));
    putLe32(block, 96, std::int32_t(storedAxis(fix.g[0].y)));
    putLe32(block, 100, std::int32_t(storedAxis(fix.g[0].z)));
    return block;
}

//   $GPRMC,081503.000,A,4807.0380,N,01131.0000,E,22.40,84.40,161226,,,A*6B
//   $GSENSOR,12,-40,1003*5C   (five of these per second)
QByteArray nmeaSideFile(const std::vector<CameraFix>& fixes)
{
    QByteArray out;
    out.reserve(qsizetype(fixes.size()) * 200);
    for (const CameraFix& fix : fixes) {
        const QByteArray time = fix.time.toString(QStringLiteral("HHmmss.zzz")).toLatin1();
        const QByteArray date = fix.time.toString(QStringLiteral("ddMMyy")).toLatin1();
        if (fix.valid) {
            appendSentence(out, "GPRMC," + time + ",A," + coordinateText(fix.latitudeUnits, 2) + ",N,"
                    + coordinateText(fix.longitudeUnits, 3) + ",E," + centiText(fix.speedCentiKnots) + ','
                    + centiText(fix.courseCentiDegrees) + ',' + date + ",,,A");
        } else {
            appendSentence(out, "GPRMC," + time + ",V,,,,,,," + date + ",,,N");
        }
        for (const GSample& g : fix.g)
            appendSentence(out, "GSENSOR," + QByteArray::number(g.x) + ',' + QByteArray::number(g.y) + ',' + QByteArray::number(g.z));
    }
    return out;
}

} // namespace wendax::democard
