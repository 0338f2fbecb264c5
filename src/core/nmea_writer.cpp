#include "core/nmea_writer.h"

#include "core/gps_info.h"

#include <cmath>
#include <cstdio>

namespace wendax {

namespace {

// Millionths of a degree as NMEA "dddmm.mmmm": whole degrees, then minutes
// with four decimals, rounded in ten-thousandths of a minute so that 59.99996
// carries into the next degree instead of printing minute 60.
QByteArray coordinateText(double millionths, int degreeDigits)
{
    const long long units = std::llround(std::fabs(millionths) / 1e6 * 60.0 * 10000.0);
    const long long degrees = units / 600000;
    const long long rest = units % 600000;
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld", degreeDigits, degrees, rest / 10000, rest % 10000);
    return text;
}

// A G-sensor value as ParseDecimal reads it back: no exponent, whole
// thousandths of g as an integer.
QByteArray axisText(double value)
{
    if (!std::isfinite(value))
        return "0";
    return QByteArray::number(value, 'f', value == std::trunc(value) ? 0 : 3);
}

} // namespace

QByteArray NmeaSentence(const QByteArray& body)
{
    unsigned char sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return '$' + body + tail;
}

QByteArray NmeaRmcSentence(const S_GPSINFO& fix)
{
    const SSystemTime& t = fix.stTime;
    char time[16];
    std::snprintf(time, sizeof time, "%02u%02u%02u.000", unsigned(t.wHour % 100), unsigned(t.wMinute % 100),
                  unsigned(t.wSecond % 100));
    char date[16];
    std::snprintf(date, sizeof date, "%02u%02u%02u", unsigned(t.wDay % 100), unsigned(t.wMonth % 100),
                  unsigned(t.wYear % 100));
    QByteArray body = QByteArray("GPRMC,") + time;
    if (fix.cStatus == 'A') {
        const double knots = std::isfinite(fix.dbSpeed) && fix.dbSpeed > 0 ? fix.dbSpeed / 1.853 : 0.0;
        char motion[48];
        std::snprintf(motion, sizeof motion, "%.2f,%d.00", knots, int(fix.nAngle));
        body += ",A," + coordinateText(fix.dbLatitude, 2) + (fix.dbLatitude < 0 ? ",S," : ",N,")
                + coordinateText(fix.dbLongitude, 3) + (fix.dbLongitude < 0 ? ",W," : ",E,") + motion + ','
                + date + ",,,A";
    } else {
        body += QByteArray(",V,,,,,,,") + date + ",,,N";
    }
    return NmeaSentence(body);
}

QByteArray NmeaGSensorSentence(const S_GSENSOR& sample)
{
    return NmeaSentence("GSENSOR," + axisText(sample.dbX) + ',' + axisText(sample.dbY) + ',' + axisText(sample.dbZ));
}

QByteArray NmeaSideFileText(const CGPSInfo& info, std::size_t first, std::size_t count)
{
    QByteArray out;
    out.reserve(qsizetype(count) * 200);
    for (std::size_t i = first; i < first + count; ++i) {
        if (const S_GPSINFO* fix = info.GetGPSInfo(i))
            out += NmeaRmcSentence(*fix);
        if (const S_GSENSOR* sample = info.GetGSensor(i)) {
            const QByteArray sentence = NmeaGSensorSentence(*sample);
            for (int k = 0; k < kGSensorSentencesPerFix; ++k)
                out += sentence;
        }
    }
    return out;
}

} // namespace wendax
