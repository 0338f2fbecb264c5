#include "core/telemetry/gps_info.h"

#include "core/files/file_name.h"
#include "core/telemetry/gpmf_telemetry.h"
#include "core/telemetry/mov_telemetry.h"
#include "core/telemetry/novatek_telemetry.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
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

constexpr int kCombinedTalker = 1; // $GNRMC: the receiver's fix from all its systems
static_assert(kRmcNames[kCombinedTalker] == "$GNRMC");

// The index of an RMC sentence's talker in kRmcNames, -1 for another sentence.
// Every name has the same length and ends in "RMC", so most sentences are
// told apart on their length or their last three bytes.
int rmcTalker(std::string_view name)
{
    if (name.size() != kRmcNames[0].size() - 1 || name.substr(2) != "RMC")
        return -1;
    for (std::size_t i = 0; i < std::size(kRmcNames); ++i)
        if (kRmcNames[i].substr(1, 2) == name.substr(0, 2))
            return int(i);
    return -1;
}

bool sameSecond(const SSystemTime& a, const SSystemTime& b)
{
    return a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wDay == b.wDay
        && a.wMonth == b.wMonth && a.wYear == b.wYear;
}

// Which of two fixes of one second a record keeps: a valid one, then one
// whose checksum was right, then the combined talker's; on a tie the first.
int fixRank(const S_GPSINFO& fix, bool damaged, int talker)
{
    return (fix.cStatus == 'A' ? 4 : 0) + (damaged ? 0 : 2) + (talker == kCombinedTalker ? 1 : 0);
}

// Finds the sentences the loader reads in text handed over piece by piece
// and gives each line to the container. A sentence starts at the first "$"
// that begins one of the names and ends before the next CR or LF; the scan
// goes on after that line end, so a name inside a line read is not read
// again. The text ends at its first zero byte; a sentence without a line end
// before it is not read. Of a line only the first CNmeaSentence::kMaxText
// bytes are kept (all the tokenizer would keep).
class CNmeaScanner {
public:
    explicit CNmeaScanner(CGPSInfo& info) : m_info(info) {}

    // Scans data[0, size). When `last` is false more text may follow, and a
    // "$" too near the end to tell whether a name starts there is left for
    // the next piece: the answer is the number of bytes used, and the rest
    // (fewer than kLongestName) must come again at the front of the next
    // piece. Ended() tells when a zero byte ended the text.
    std::size_t Scan(const char* data, std::size_t size, bool last)
    {
        if (m_ended)
            return size;
        if (const void* zero = std::memchr(data, '\0', size)) {
            size = std::size_t(static_cast<const char*>(zero) - data);
            last = true;
            m_ended = true;
        }
        std::size_t pos = 0;
        while (pos < size) {
            if (m_inLine) {
                pos = takeLine(data, pos, size);
                continue;
            }
            const void* dollar = std::memchr(data + pos, '$', size - pos);
            if (!dollar)
                return size;
            const std::size_t at = std::size_t(static_cast<const char*>(dollar) - data);
            switch (matchName(data + at, size - at)) {
            case EMatch::Name:
                m_inLine = true;
                m_lineLength = 0;
                pos = at;
                break;
            case EMatch::NeedMore:
                if (!last)
                    return at;
                return size;
            case EMatch::None:
                pos = at + 1;
                break;
            }
        }
        return size;
    }

    bool Ended() const { return m_ended; }

    static constexpr std::size_t kLongestName = kGSensorName.size();

private:
    enum class EMatch { None, Name, NeedMore };

    static EMatch matchName(const char* p, std::size_t available)
    {
        bool more = false;
        const auto test = [&](std::string_view name) {
            if (available >= name.size())
                return std::memcmp(p, name.data(), name.size()) == 0;
            more = more || std::memcmp(p, name.data(), available) == 0;
            return false;
        };
        for (const std::string_view rmc : kRmcNames)
            if (test(rmc))
                return EMatch::Name;
        if (test(kGSensorName))
            return EMatch::Name;
        return more ? EMatch::NeedMore : EMatch::None;
    }

    // Adds the line's bytes from pos up to its end or the piece's; at the
    // line end the line is read and the scan goes on from there.
    std::size_t takeLine(const char* data, std::size_t pos, std::size_t size)
    {
        std::size_t end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        const std::size_t keep = std::min(end - pos, sizeof m_line - m_lineLength);
        std::memcpy(m_line + m_lineLength, data + pos, keep);
        m_lineLength += keep;
        if (end < size) {
            m_info.ParseSentence(m_line, m_lineLength);
            m_inLine = false;
        }
        return end;
    }

    CGPSInfo& m_info;
    bool m_inLine = false;
    bool m_ended = false;
    char m_line[CNmeaSentence::kMaxText];
    std::size_t m_lineLength = 0;
};

// Copies one field into a zeroed buffer; a missing or over-long field reads as empty.
struct Field {
    char text[kFieldBuffer] = {};
    Field(const CNmeaSentence& s, int index) { s.GetField(index, text, kFieldBuffer - 1); }
};

// One field in place, up to a zero byte in it (where a copy's text would
// end); a missing field is empty. The tokenizer keeps no field longer than
// a Field holds.
std::string_view fieldView(const CNmeaSentence& s, int index)
{
    const char* text = s.GetFieldPtr(index);
    if (!text)
        return {};
    const std::size_t length = s.GetFieldLength(index);
    const void* zero = std::memchr(text, '\0', length);
    return {text, zero ? std::size_t(static_cast<const char*>(zero) - text) : length};
}

double fieldDecimal(const CNmeaSentence& s, int index)
{
    const std::string_view text = fieldView(s, index);
    return ParseDecimal(text.data(), text.size());
}

char firstByte(std::string_view text) { return text.empty() ? '\0' : text.front(); }

} // namespace

//   "123519" -> 12 35 19,  "1235" -> 12 35 0,  " 1-2" -> 1 -2 0,  "x1" -> 0 0 0
// Each number may follow white space and is at most two bytes, its sign
// included; the first that does not start with a digit (after its sign)
// ends the reading. By hand: sscanf took a fifth of a side file's load.
void ScanTwoDigitTriple(std::string_view text, int& a, int& b, int& c)
{
    a = b = c = 0;
    int* const out[] = {&a, &b, &c};
    std::size_t i = 0;
    for (int* value : out) {
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
        const std::size_t end = std::min(text.size(), i + 2);
        const bool negative = i < end && text[i] == '-';
        if (i < end && (text[i] == '-' || text[i] == '+'))
            ++i;
        if (i >= end || text[i] < '0' || text[i] > '9')
            return;
        int v = 0;
        for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
            v = v * 10 + (text[i] - '0');
        *value = negative ? -v : v;
    }
}

namespace {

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
    ClearRecords();
    m_gsensorSentences = 0;
    m_source = ETelemetrySource::None;
    m_checksumsGood = 0;
    m_checksumsBad = 0;
}

void CGPSInfo::ClearRecords()
{
    m_gps.clear();
    m_gsensor.clear();
    m_rmc = {};
    m_damaged.clear();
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
    if (!OpenFile(file, path, QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    return LoadNmeaDevice(file);
}

bool CGPSInfo::LoadNmeaDevice(QIODevice& device)
{
    BeginNmea();
    CNmeaScanner scanner(*this);
    // One piece and what the last one left unread at its end (the start of a
    // name cut by the piece's end).
    std::unique_ptr<char[]> buffer(new char[kNmeaReadSize + CNmeaScanner::kLongestName]);
    std::size_t carried = 0;
    bool readAny = false;
    bool ok = true;
    while (!scanner.Ended()) {
        const qint64 got = device.read(buffer.get() + carried, qint64(kNmeaReadSize));
        if (got < 0) {
            ok = false;
            break;
        }
        readAny = readAny || got > 0;
        const std::size_t size = carried + std::size_t(got);
        const bool last = got == 0;
        const std::size_t used = scanner.Scan(buffer.get(), size, last);
        if (last)
            break;
        carried = size - used;
        std::memmove(buffer.get(), buffer.get() + used, carried);
    }
    EndNmea();
    return ok && readAny;
}

void CGPSInfo::LoadNmeaText(std::string_view text)
{
    BeginNmea();
    CNmeaScanner(*this).Scan(text.data(), text.size(), true);
    EndNmea();
}

void CGPSInfo::BeginNmea()
{
    Clear();
    m_source = ETelemetrySource::Nmea;
}

// A sentence whose checksum is wrong was damaged on its way to the card: its
// record keeps its second, so that the records after it stay in step, but
// nothing else of it is believed. A file in which most checksums are wrong
// comes from a writer that does not compute them (some cameras, files edited
// by hand): there they say nothing and the sentences are read as they stand.
void CGPSInfo::EndNmea()
{
    if (m_checksumsBad <= m_checksumsGood) {
        for (const std::size_t i : m_damaged) {
            S_GPSINFO& fix = m_gps[i];
            const SSystemTime time = fix.stTime;
            fix = S_GPSINFO{};
            fix.stTime = time;
            fix.cStatus = 'V';
        }
    }
    m_damaged.clear();
    m_rmc = {};
}

bool CGPSInfo::ParseSentence(const char* line, std::size_t length)
{
    m_sentence.SetSentence(line, length); // starts with a Reset
    const std::string_view name = fieldView(m_sentence, 0);
    if (const int talker = rmcTalker(name); talker >= 0) {
        const ENmeaChecksum checksum = CheckNmeaChecksum(line, std::min(length, CNmeaSentence::kMaxText));
        m_checksumsGood += checksum == ENmeaChecksum::Good;
        m_checksumsBad += checksum == ENmeaChecksum::Bad;
        AddRMC(talker, checksum == ENmeaChecksum::Bad);
    } else if (name == kGSensorName.substr(1)) {
        // Cameras write several samples per second; one in five is kept.
        if (m_gsensorSentences % 5 == 0)
            AddGSensor();
        ++m_gsensorSentences;
    }
    return true;
}

//   $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//   $GNRMC,071804.00,A,5000.0000,N,900.0000,E,0.0,,190826,,,D,V*38
// Receivers that track several systems write an RMC per talker for one
// second ($GPRMC and $GNRMC, ...): a sentence of the same second as the
// record before it, from a talker that has not reported that second yet,
// goes into that record (fixRank says which fix it keeps); record i stays
// second i. A talker's own sentences each make a record, as a receiver that
// writes several fixes a second writes them.
void CGPSInfo::AddRMC(int talker, bool damaged)
{
    S_GPSINFO info;
    int hour, minute, second, day, month, year;
    ScanTwoDigitTriple(fieldView(m_sentence, 1), hour, minute, second);
    ScanTwoDigitTriple(fieldView(m_sentence, 9), day, month, year);
    if (year < 2000)
        year += 2000;
    info.stTime.wYear = static_cast<std::uint16_t>(year);
    info.stTime.wMonth = static_cast<std::uint16_t>(month);
    info.stTime.wDay = static_cast<std::uint16_t>(day);
    info.stTime.wHour = static_cast<std::uint16_t>(hour);
    info.stTime.wMinute = static_cast<std::uint16_t>(minute);
    info.stTime.wSecond = static_cast<std::uint16_t>(second);

    info.cStatus = firstByte(fieldView(m_sentence, 2));
    info.cNS = firstByte(fieldView(m_sentence, 4));
    info.cEW = firstByte(fieldView(m_sentence, 6));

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

    info.dbSpeed = fieldDecimal(m_sentence, 7) * kKnotsToKmh;
    info.nAngle = TruncToInt32(fieldDecimal(m_sentence, 8));
    if (info.cStatus != 'A') {
        info.dbLatitude = 0;
        info.dbLongitude = 0;
    }

    const unsigned bit = 1u << unsigned(talker);
    if (m_rmc.talkers != 0 && (m_rmc.talkers & bit) == 0 && !m_gps.empty() && sameSecond(m_gps.back().stTime, info.stTime)) {
        m_rmc.talkers |= bit;
        if (fixRank(info, damaged, talker) > fixRank(m_gps.back(), m_rmc.damaged, m_rmc.talker)) {
            const std::size_t index = m_gps.size() - 1;
            m_gps.back() = info;
            if (m_rmc.damaged)
                m_damaged.pop_back(); // the record's own entry, the last one
            if (damaged)
                m_damaged.push_back(index);
            m_rmc.talker = talker;
            m_rmc.damaged = damaged;
        }
        return;
    }
    if (damaged)
        m_damaged.push_back(m_gps.size());
    m_gps.push_back(info);
    m_rmc = {bit, talker, damaged};
}

//   $GSENSOR,12,-40,980
void CGPSInfo::AddGSensor()
{
    S_GSENSOR s;
    s.dbX = std::clamp(fieldDecimal(m_sentence, 1), -kGSensorLimit, kGSensorLimit);
    s.dbY = std::clamp(fieldDecimal(m_sentence, 2), -kGSensorLimit, kGSensorLimit);
    s.dbZ = std::clamp(fieldDecimal(m_sentence, 3), -kGSensorLimit, kGSensorLimit);
    m_gsensor.push_back(s);
}

// Payload layout (offsets from byte 16 of the block, little-endian):
//   32 hour, 36 minute, 40 second, 44 year, 48 month, 52 day (int32 each)
//   56 status, 57 N/S, 58 E/W, 60 latitude, 64 longitude, 68 speed (knots),
//   72 course (float each), 76 X, 80 Y, 84 Z (int32 each)
void CGPSInfo::AddMovRecord(const unsigned char (&p)[kMovBlockPayloadSize])
{
    m_rmc = {};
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
