#include "core/gps_info.h"

#include "core/file_name.h"
#include "core/gpmf_telemetry.h"
#include "core/mov_telemetry.h"
#include "core/novatek_telemetry.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

namespace wendax {

namespace {

constexpr double kKnotsToKmh = 1.853;
constexpr double kMinLatitude = 18193798.0;
constexpr double kMaxLatitude = 53505568.0;
constexpr double kGSensorLimit = 2000.0;
constexpr std::size_t kFieldBuffer = 100;

double toMillionths(double degrees, double minutes, double seconds)
{
    return ((minutes * 60.0 + seconds) / 3600.0 + degrees) * 1000000.0;
}

// RMC sentences of these talkers are read; the tokenizer knows their names.
constexpr std::string_view kRmcNames[] = {"$GPRMC", "$GNRMC", "$GLRMC", "$GARMC", "$GBRMC", "$BDRMC"};
constexpr std::string_view kGSensorName = "$GSENSOR";

bool isRmcName(const char* name)
{
    for (const std::string_view rmc : kRmcNames)
        if (rmc.substr(1) == name)
            return true;
    return false;
}

// Copies one field into a zeroed buffer; a missing or over-long field reads as empty.
struct Field {
    char text[kFieldBuffer] = {};
    Field(const CNmeaSentence& s, int index) { s.GetField(index, text, kFieldBuffer - 1); }
};

void scanTriple(const char* text, int& a, int& b, int& c)
{
    a = b = c = 0;
    std::sscanf(text, "%2d%2d%2d", &a, &b, &c); // NOLINT(cert-err34-c): a field that does not supply a value leaves 0
}

std::int32_t readLe32(const unsigned char* p)
{
    const std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}

float readLeFloat(const unsigned char* p)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(readLe32(p));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint16_t low16(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu); }

} // namespace

const char* TelemetrySourceName(ETelemetrySource source)
{
    switch (source) {
    case ETelemetrySource::None:
        return "";
    case ETelemetrySource::Nmea:
        return "nmea";
    case ETelemetrySource::Container:
        return "container";
    case ETelemetrySource::Novatek:
        return "novatek";
    case ETelemetrySource::Gpmf:
        return "gpmf";
    }
    return "";
}

std::int32_t TruncToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    if (t < double(std::numeric_limits<std::int32_t>::min()) || t > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return static_cast<std::int32_t>(t);
}

//   "-12.50" -> -12.5,  "+3" -> 3,  "1.2.3" -> 1.23,  "12.3a" -> 0,  "" -> 0
double ParseDecimal(const char* text, std::size_t length)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0;
    double divisor = 1;
    bool fraction = false;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (fraction) {
                divisor *= 10;
                value += (c - '0') / divisor;
            } else {
                value = value * 10 + (c - '0');
            }
        } else if (c == '.') {
            fraction = true;
        } else {
            return 0;
        }
    }
    return negative ? -value : value;
}

double ParseDecimal(const char* text) { return ParseDecimal(text, std::strlen(text)); }

//   "4807.038" -> 48 degrees, 7 minutes, 2.28 seconds
void SplitNmeaCoordinate(const char* text, double& degrees, double& minutes, double& seconds)
{
    const std::size_t length = std::strlen(text);
    const char* dot = static_cast<const char*>(std::memchr(text, '.', length));
    const std::size_t p = dot ? std::size_t(dot - text) : length;

    // "0" followed by the text from the point on.
    char frac[kFieldBuffer + 1] = {'0'};
    const std::size_t fracLength = std::min(length - p, kFieldBuffer - 1);
    std::memcpy(frac + 1, text + p, fracLength);
    seconds = ParseDecimal(frac, fracLength + 1) * 60.0;
    minutes = p > 2 ? ParseDecimal(text + p - 2, 2) : 0.0;
    degrees = p > 2 ? ParseDecimal(text, p - 2) : 0.0;
}

//   4807.038 -> 48 degrees, 7 minutes, 0.038 * 60 seconds
void SplitFloatCoordinate(double value, double& degrees, double& minutes, double& seconds)
{
    degrees = std::trunc(value / 100.0);
    minutes = std::trunc(value - degrees * 100.0);
    seconds = (value - std::trunc(value)) * 60.0;
}

void CGPSInfo::Clear()
{
    m_gps.clear();
    m_gsensor.clear();
    m_gsensorSentences = 0;
    m_source = ETelemetrySource::None;
}

const S_GPSINFO* CGPSInfo::GetGPSInfo(std::size_t index) const
{
    return index < m_gps.size() ? &m_gps[index] : nullptr;
}

const S_GSENSOR* CGPSInfo::GetGSensor(std::size_t index) const
{
    return index < m_gsensor.size() ? &m_gsensor[index] : nullptr;
}

bool CGPSInfo::LoadNmeaFile(const QString& path)
{
    Clear();
    if (path.isEmpty())
        return false;
    QFile file;
    if (!OpenFile(file, path, QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 0 || std::uint64_t(size) >= std::numeric_limits<std::size_t>::max())
        return false;

    // The whole file plus a terminating zero: the text ends at the first zero byte.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[std::size_t(size) + 1]);
    if (!buffer)
        return false;
    const qint64 got = file.read(buffer.get(), size);
    file.close();
    if (got <= 0)
        return false;
    buffer[std::size_t(got)] = '\0';
    LoadNmeaText(std::string_view(buffer.get(), std::size_t(got)));
    return true;
}

void CGPSInfo::LoadNmeaText(std::string_view bytes)
{
    Clear();
    m_source = ETelemetrySource::Nmea;
    // The text ends at the first zero byte.
    const std::string_view text = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));

    // The next occurrence of each name. A name's next occurrence is searched
    // again only once the scan has passed it, so a name that is absent costs
    // one search, not one per line.
    constexpr std::size_t kNames = std::size(kRmcNames) + 1;
    const auto name = [](std::size_t i) { return i < std::size(kRmcNames) ? kRmcNames[i] : kGSensorName; };
    std::size_t next[kNames];
    for (std::size_t i = 0; i < kNames; ++i)
        next[i] = text.find(name(i));
    std::size_t pos = 0;
    for (;;) {
        std::size_t start = std::string_view::npos;
        for (std::size_t i = 0; i < kNames; ++i) {
            if (next[i] != std::string_view::npos && next[i] < pos)
                next[i] = text.find(name(i), pos);
            start = std::min(start, next[i]);
        }
        if (start == std::string_view::npos)
            break;
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            break; // a last sentence without a line end is not read
        ParseSentence(text.data() + start, end - start);
        pos = end;
    }
}

bool CGPSInfo::ParseSentence(const char* line, std::size_t length)
{
    m_sentence.SetSentence(line, length); // starts with a Reset
    const Field name(m_sentence, 0);
    if (isRmcName(name.text)) {
        AddRMC();
    } else if (std::strcmp(name.text, "GSENSOR") == 0) {
        // Cameras write several samples per second; one in five is kept.
        if (m_gsensorSentences % 5 == 0)
            AddGSensor();
        ++m_gsensorSentences;
    }
    return true;
}

//   $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//   $GNRMC,071804.00,A,5000.0000,N,900.0000,E,0.0,,190826,,,D,V*38
void CGPSInfo::AddRMC()
{
    S_GPSINFO info;
    int hour, minute, second, day, month, year;
    scanTriple(Field(m_sentence, 1).text, hour, minute, second);
    scanTriple(Field(m_sentence, 9).text, day, month, year);
    if (year < 2000)
        year += 2000;
    info.stTime.wYear = static_cast<std::uint16_t>(year);
    info.stTime.wMonth = static_cast<std::uint16_t>(month);
    info.stTime.wDay = static_cast<std::uint16_t>(day);
    info.stTime.wHour = static_cast<std::uint16_t>(hour);
    info.stTime.wMinute = static_cast<std::uint16_t>(minute);
    info.stTime.wSecond = static_cast<std::uint16_t>(second);

    info.cStatus = Field(m_sentence, 2).text[0];
    info.cNS = Field(m_sentence, 4).text[0];
    info.cEW = Field(m_sentence, 6).text[0];

    // False (and the fix invalid) for a coordinate without a position.
    const auto convert = [&](int field, bool negative, double& value, double& deg, double& min, double& sec) {
        const Field text(m_sentence, field);
        if (IsNoPosition(ParseDecimal(text.text))) {
            info.cStatus = 'V';
            return false;
        }
        SplitNmeaCoordinate(text.text, deg, min, sec);
        value = toMillionths(deg, min, sec);
        if (negative)
            value = -value;
        return true;
    };
    convert(5, info.cEW == 'W', info.dbLongitude, info.dbLonDeg, info.dbLonMin, info.dbLonSec);
    // Fixes outside the band the cameras are sold for are taken as invalid.
    if (convert(3, info.cNS == 'S', info.dbLatitude, info.dbLatDeg, info.dbLatMin, info.dbLatSec)
        && (info.dbLatitude < kMinLatitude || info.dbLatitude > kMaxLatitude))
        info.cStatus = 'V';

    info.dbSpeed = ParseDecimal(Field(m_sentence, 7).text) * kKnotsToKmh;
    info.nAngle = TruncToInt32(ParseDecimal(Field(m_sentence, 8).text));
    if (info.cStatus != 'A') {
        info.dbLatitude = 0;
        info.dbLongitude = 0;
    }
    m_gps.push_back(info);
}

//   $GSENSOR,12,-40,980
void CGPSInfo::AddGSensor()
{
    S_GSENSOR s;
    s.dbX = std::clamp(ParseDecimal(Field(m_sentence, 1).text), -kGSensorLimit, kGSensorLimit);
    s.dbY = std::clamp(ParseDecimal(Field(m_sentence, 2).text), -kGSensorLimit, kGSensorLimit);
    s.dbZ = std::clamp(ParseDecimal(Field(m_sentence, 3).text), -kGSensorLimit, kGSensorLimit);
    m_gsensor.push_back(s);
}

// Payload layout (offsets from byte 16 of the block, little-endian):
//   32 hour, 36 minute, 40 second, 44 year, 48 month, 52 day (int32 each)
//   56 status, 57 N/S, 58 E/W, 60 latitude, 64 longitude, 68 speed (knots),
//   72 course (float each), 76 X, 80 Y, 84 Z (int32 each)
void CGPSInfo::AddMovRecord(const unsigned char (&p)[kMovBlockPayloadSize])
{
    const auto axis = [](std::int32_t v) { return std::clamp(double(v), -kGSensorLimit, kGSensorLimit) * 10.0; };
    m_gsensor.push_back({axis(readLe32(p + 76)), axis(readLe32(p + 80)), axis(readLe32(p + 84))});

    S_GPSINFO info;
    std::uint16_t year = low16(readLe32(p + 44));
    if (year < 2000)
        year = static_cast<std::uint16_t>(year + 2000);
    info.stTime.wYear = year;
    info.stTime.wMonth = low16(readLe32(p + 48));
    info.stTime.wDay = low16(readLe32(p + 52));
    info.stTime.wHour = low16(readLe32(p + 32));
    info.stTime.wMinute = low16(readLe32(p + 36));
    info.stTime.wSecond = low16(readLe32(p + 40));
    info.cStatus = static_cast<char>(p[56]);
    info.cNS = static_cast<char>(p[57]);
    info.cEW = static_cast<char>(p[58]);

    // A coordinate without a position is kept as it came; no latitude band here.
    const auto convert = [](double v, bool negative, double& deg, double& min, double& sec) {
        if (IsNoPosition(v))
            return v;
        SplitFloatCoordinate(v, deg, min, sec);
        const double millionths = toMillionths(deg, min, sec);
        return negative ? -millionths : millionths;
    };
    info.dbLongitude = convert(readLeFloat(p + 64), info.cEW == 'W', info.dbLonDeg, info.dbLonMin, info.dbLonSec);
    info.dbLatitude = convert(readLeFloat(p + 60), info.cNS == 'S', info.dbLatDeg, info.dbLatMin, info.dbLatSec);

    const double speed = double(readLeFloat(p + 68)) * kKnotsToKmh;
    info.dbSpeed = speed > 0 ? speed : 0.0;
    info.nAngle = TruncToInt32(readLeFloat(p + 72));
    if (info.cStatus != 'A') {
        info.dbLatitude = 0;
        info.dbLongitude = 0;
    }
    m_gps.push_back(info);
}

bool CGPSInfo::LoadMovFile(const QString& path)
{
    Clear();
    QFile file;
    if (!OpenFile(file, path, QIODevice::ReadOnly))
        return false;
    m_source = ETelemetrySource::Container;
    WalkMovContainer(file, *this);
    // A file with the marker whose walk found blocks is what the walk was
    // made for. Otherwise the walk may have read blocks where there are none
    // (a GoPro file's empty tracks look like sound tracks to it), so a reader
    // that recognises the file replaces what the walk found.
    if (m_telemetryMarker && !m_gps.empty())
        return true;
    if (ReadGpmfTelemetry(file, *this))
        m_source = ETelemetrySource::Gpmf;
    else if (ReadNovatekTelemetry(file, *this))
        m_source = ETelemetrySource::Novatek;
    return true;
}

} // namespace wendax
