#include "core/telemetry/nmea_writer.h"

#include "core/telemetry/gps_info.h"
#include "core/telemetry/nmea_sentence.h"

#include <algorithm>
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

// The names the loader reads a sentence by (CGPSInfo's scanner looks for the same).
constexpr std::string_view kRmcNames[] = {"$GPRMC", "$GNRMC", "$GLRMC", "$GARMC", "$GBRMC", "$BDRMC"};
constexpr std::string_view kGSensorName = "$GSENSOR";

bool startsSentence(std::string_view rest)
{
    const auto starts = [&](std::string_view name) { return rest.substr(0, name.size()) == name; };
    return std::any_of(std::begin(kRmcNames), std::end(kRmcNames), starts) || starts(kGSensorName);
}

bool isRmcName(const QByteArray& name)
{
    const std::string_view text(name.constData(), std::size_t(name.size()));
    return std::any_of(std::begin(kRmcNames), std::end(kRmcNames), [&](std::string_view n) { return n.substr(1) == text; });
}

// "$" + body + "*" + its checksum, without a line end.
QByteArray checksummed(const QByteArray& body)
{
    QByteArray sentence = NmeaSentence(body);
    sentence.chop(2);
    return sentence;
}

// One sentence found in the text and the line end after it.
struct SFoundSentence {
    std::string_view line;
    std::string_view end;
};

// The sentences as the loader's scanner finds them: from the first "$" that
// starts a name it reads up to the next CR or LF, and goes on after it; the
// text ends at its first zero byte, and a sentence without a line end
// before it is not read.
template <typename F>
void forEachSentence(std::string_view text, F&& take)
{
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t at = text.find('$', pos);
        if (at == std::string_view::npos)
            return;
        if (!startsSentence(text.substr(at))) {
            pos = at + 1;
            continue;
        }
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            return;
        const std::size_t endLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        take(SFoundSentence{text.substr(at, end - at), text.substr(end, endLength)});
        pos = end + endLength;
    }
}

QByteArray field(const CNmeaSentence& sentence, int index)
{
    const char* text = sentence.GetFieldPtr(index);
    return text ? QByteArray(text, qsizetype(sentence.GetFieldLength(index))) : QByteArray();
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

std::vector<SNmeaSecond> SplitNmeaSeconds(std::string_view text)
{
    // The loader's verdict on the file's RMC checksums: they count unless
    // most of them are wrong.
    std::size_t good = 0, bad = 0;
    forEachSentence(text, [&](const SFoundSentence& s) {
        if (s.line.substr(0, kGSensorName.size()) == kGSensorName)
            return;
        const ENmeaChecksum checksum = CheckNmeaChecksum(s.line.data(), std::min(s.line.size(), CNmeaSentence::kMaxText));
        good += checksum == ENmeaChecksum::Good;
        bad += checksum == ENmeaChecksum::Bad;
    });
    const bool checksumsCount = bad <= good;

    std::vector<SNmeaSecond> seconds;
    CGPSInfo records; // numbers the RMC sentences as the loader does (talkers of one second make one record)
    std::size_t gsensorSentences = 0;
    std::size_t current = 0; // the second of the sentence before
    CNmeaSentence tokens;
    forEachSentence(text, [&](const SFoundSentence& s) {
        const std::size_t length = std::min(s.line.size(), CNmeaSentence::kMaxText);
        tokens.SetSentence(s.line.data(), length);
        const QByteArray name = field(tokens, 0);
        const bool gsensor = name == "GSENSOR";
        const bool rmc = isRmcName(name);
        QByteArray line(s.line.data(), qsizetype(s.line.size()));
        if (CheckNmeaChecksum(s.line.data(), length) == ENmeaChecksum::Bad) {
            if (rmc && checksumsCount)
                line = checksummed(name + ',' + field(tokens, 1) + ",V,,,,,,," + field(tokens, 9) + ",,,N");
            else
                line = checksummed(line.mid(1, line.lastIndexOf('*') - 1));
        }
        if (rmc) {
            records.ParseSentence(s.line.data(), length);
            current = records.GetGPSCount() - 1;
        } else if (gsensor) {
            current = gsensorSentences++ / kGSensorSentencesPerFix;
        }
        if (seconds.size() <= current)
            seconds.resize(current + 1);
        SNmeaSecond& second = seconds[current];
        second.text += line + QByteArray(s.end.data(), qsizetype(s.end.size()));
        second.gsensor += gsensor ? 1 : 0;
        second.fix = second.fix || rmc;
    });
    return seconds;
}

QByteArray NmeaGSensorPadding(int present)
{
    QByteArray padding;
    for (int i = std::max(0, present); i < kGSensorSentencesPerFix; ++i)
        padding += NmeaGSensorSentence(S_GSENSOR{});
    return padding;
}

} // namespace wendax
