/*
 * Checks how CGPSInfo turns NMEA text and binary container blocks into GPS and G-sensor records,
 * along with the free functions that read decimals, digit triples and coordinates. Small builders
 * compose RMC sentences whose course works as a tag, so a test can tell from nAngle which sentence
 * a record came from. Text reaches the reader as single sentences, as one string, as a file or
 * through a device that hands it out in pieces, and the results are compared with known numbers or
 * with each other. The later tests cover what is decided across sentences: merging talkers that
 * report the same second, and when a wrong checksum costs a fix. The last two watch read sizes and
 * memory on large input.
 */
#include "core/telemetry/gps_info.h"

#include "test_support.h"

#include <QIODevice>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace wendax;

namespace {

// Feeds the lines straight to ParseSentence, so no line end is needed and the steps that look at a
// text as a whole, such as merging talkers, can be left out of the picture.
CGPSInfo parseLines(std::initializer_list<const char*> lines)
{
    CGPSInfo info;
    for (const char* line : lines)
        info.ParseSentence(line, std::strlen(line));
    return info;
}

// Worked numbers for this line: 4807.038 is 48 + 7.038 / 60 = 48.1173 degrees, 01131.000 is 11 +
// 31 / 60 = 11.516667 degrees, and the speed 22.4 times 1.853 gives 41.5072.
const char kExampleRmc[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// "$" + body + "*hh" with the right checksum + CR LF.
std::string sentence(const std::string& body)
{
    // The checksum is the XOR of the characters between "$" and "*", neither included. The cast
    // keeps a character above 0x7F from being sign-extended, which would print more than two hex
    // digits.
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    // Needs six bytes: "*", two hex digits, CR, LF and the closing zero.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return '$' + body + tail;
}

// An RMC body of talker `talker` ("GP", "GN", ...) at 08:15:ss on 16.12.26
// with the course `course` (which tells the fixes apart).
std::string rmc(const char* talker, const char* second, int course)
{
    // The seconds are passed as text so that fractions fit too: "00.50" gives the time 081500.50.
    // The result has neither "$" nor checksum; sentence() adds both, and a test may change the
    // body before that.
    return std::string(talker) + "RMC,0815" + second + ",A,4807.038,N,01131.000,E,010.0," + std::to_string(course)
        + ".0,161226,,,A";
}

std::string rmcWithStatus(const char* talker, const char* second, char status, int course)
{
    // The first ",A," is the status field, since just the talker and the time come before it; the
    // closing ",A" has no comma after it. Because the status is changed before sentence() computes
    // the checksum, the result is an intact sentence that reports an invalid fix, not a damaged
    // one.
    std::string body = rmc(talker, second, course);
    body[body.find(",A,") + 1] = status;
    return body;
}

// Every field a reader hands on, compared record by record.
void expectSameRecords(const CGPSInfo& a, const CGPSInfo& b)
{
    // The counts must agree before the loops, which dereference the records of both sides by the
    // same index. A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_EQ(a.GetGPSCount(), b.GetGPSCount());
    ASSERT_EQ(a.GetGSensorCount(), b.GetGSensorCount());
    for (std::size_t i = 0; i < a.GetGPSCount(); ++i) {
        const S_GPSINFO& x = *a.GetGPSInfo(i);
        const S_GPSINFO& y = *b.GetGPSInfo(i);
        EXPECT_EQ(std::memcmp(&x.stTime, &y.stTime, sizeof x.stTime), 0) << i;
        EXPECT_EQ(x.cStatus, y.cStatus) << i;
        EXPECT_EQ(x.dbLatitude, y.dbLatitude) << i;
        EXPECT_EQ(x.dbLongitude, y.dbLongitude) << i;
        EXPECT_EQ(x.dbSpeed, y.dbSpeed) << i;
        EXPECT_EQ(x.nAngle, y.nAngle) << i;
    }
    // dbX is enough to tell samples apart in the text this is used with, where the $GSENSOR lines
    // all end in ",2,3".
    for (std::size_t i = 0; i < a.GetGSensorCount(); ++i)
        EXPECT_EQ(a.GetGSensor(i)->dbX, b.GetGSensor(i)->dbX) << i;
}

// Text handed out in pieces of at most `piece` bytes; it notes the largest
// read it was asked for. `filler` bytes of other sentences come before the
// text when given, made up as they are read (a large side file that costs no
// memory of its own).
class CPieceDevice : public QIODevice {
public:
    CPieceDevice(std::string text, std::size_t piece, std::uint64_t filler = 0)
        : m_text(std::move(text)), m_piece(piece), m_filler(filler)
    {
        // Unbuffered, so that the size a reader asks for arrives in readData() as it is; with
        // QIODevice's own buffer in between, m_largest would show the buffer's requests instead.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // A sequential device cannot be sought in, so the reader has to take the text in one pass from
    // front to back.
    bool isSequential() const override { return true; }
    qint64 largestRequest() const { return m_largest; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Notes what was asked for, not what is returned: a reader that wants the whole text at
        // once shows up here even when m_piece gives it little.
        m_largest = std::max(m_largest, maxSize);
        // Neither an RMC nor a $GSENSOR sentence, so the filler adds no records however much of it
        // is read.
        static const std::string kLine = "$GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";
        const std::uint64_t total = m_filler + m_text.size();
        // At the end total - m_at is 0, so the read returns 0 bytes. The type is spelled out
        // because the three values have to share one for std::min.
        const std::uint64_t n = std::min<std::uint64_t>({std::uint64_t(maxSize), m_piece, total - m_at});
        // One read may cover many filler lines and run on into the text, so it is put together
        // from stretches that are contiguous in memory.
        for (std::uint64_t done = 0; done < n;) {
            const std::uint64_t left = n - done;
            std::uint64_t k;
            if (m_at < m_filler) {
                // Taking the place in the line from m_at lets a read continue where the last one
                // stopped. The line has 70 bytes: at m_at = 150 the copy starts at offset 10 and
                // takes at most 60 bytes, less if the request or the filler ends sooner.
                const std::uint64_t offset = m_at % kLine.size();
                k = std::min({left, kLine.size() - offset, m_filler - m_at});
                std::memcpy(data + done, kLine.data() + offset, k);
            } else {
                k = left;
                std::memcpy(data + done, m_text.data() + (m_at - m_filler), k);
            }
            done += k;
            m_at += k;
        }
        return qint64(n);
    }
    // Pure virtual in QIODevice, so it has to be defined; -1 reports an error to anyone who
    // writes.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::string m_text;
    std::uint64_t m_piece;
    std::uint64_t m_filler;
    // Position in filler and text taken together: the text's first byte is at m_filler.
    std::uint64_t m_at = 0;
    qint64 m_largest = 0;
};

// The peak resident size of this process since the last reset, in kB; -1
// where the kernel does not tell.
long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "VmHWM:     12345 kB": the label's six characters are cut off, then the
    // padding, and the first word left is the number.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Makes the peak resident size start again from the present size.
bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs is how Linux resets the peak. The flush matters: write() just
    // fills QFile's buffer, and a refusal by the kernel would go unseen without it.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
}

} // namespace

TEST(ParseDecimal, ReadsStrictDecimals)
{
    // The rules differ from strtod: a stray letter or a leading blank makes the whole text 0
    // instead of ending the number, and a second point is passed over, so "1.2.3" reads as 1.23.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},          {"0", 0},         {"12", 12},         {"-12.5", -12.5},  {"+3.25", 3.25},
        {"1.2.3", 1.23},  {"12.3a", 0},     {" 1", 0},          {"-", 0},          {".5", 0.5},
        {"0022.4", 22.4}, {"4807.038", 4807.038},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseDecimal(c.text), c.value) << c.text;
}

TEST(ScanTwoDigitTriple, ReadsWhatSscanfReads)
{
    // The times and dates of RMC sentences were read with sscanf's
    // "%2d%2d%2d"; the hand-made reader must give the same numbers.
    const char* const cases[] = {
        "",       "123519",  "1235",    "1",       "12a519", "2208-1", "-1-2-3", "+1+2+3", "+",     "-",
        "1-",     "1+x",     "-x12",    " 12 34",  "\t1\v2\f3", "  ",    "1 ",     "123519.000", "071804.00",
        "99999",  "0",       "00",      "a12",     "--12",   "1-23",   "12 - 3", "9\r8\n7",
    };
    for (const char* text : cases) {
        // sscanf leaves a number it does not reach untouched, so the reference starts from 0. The
        // tested function starts from -7 below, which shows that it sets all three itself. For
        // "12a519" both must give 12, 0, 0; for "2208-1", where the sign takes one of the two
        // places, 22, 8, -1.
        int ea = 0, eb = 0, ec = 0;
        std::sscanf(text, "%2d%2d%2d", &ea, &eb, &ec); // NOLINT(cert-err34-c): the reference reading
        int a = -7, b = -7, c = -7;
        ScanTwoDigitTriple(text, a, b, c);
        EXPECT_EQ(a, ea) << '"' << text << '"';
        EXPECT_EQ(b, eb) << '"' << text << '"';
        EXPECT_EQ(c, ec) << '"' << text << '"';
    }
}

TEST(SplitCoordinate, SplitsDegreesMinutesSeconds)
{
    // The two digits before the point are minutes, what precedes them is degrees, and the fraction
    // of a minute times 60 is seconds: .038 * 60 = 2.28. With no degree digits, as in "07.5", the
    // minutes come out as 0 too and just .5 * 60 = 30 seconds remain.
    double d, m, s;
    SplitNmeaCoordinate("4807.038", d, m, s);
    EXPECT_DOUBLE_EQ(d, 48);
    EXPECT_DOUBLE_EQ(m, 7);
    EXPECT_NEAR(s, 2.28, 1e-12);
    SplitNmeaCoordinate("07.5", d, m, s); // no degree digits
    EXPECT_EQ(d, 0);
    EXPECT_EQ(m, 0);
    EXPECT_DOUBLE_EQ(s, 30);
    SplitNmeaCoordinate("12345", d, m, s); // no point
    EXPECT_EQ(d, 123);
    EXPECT_EQ(m, 45);
    EXPECT_EQ(s, 0);

    // The same split done on a number: 11331.5 is 113 degrees, 31 minutes and .5 * 60 = 30
    // seconds.
    SplitFloatCoordinate(11331.5, d, m, s);
    EXPECT_EQ(d, 113);
    EXPECT_EQ(m, 31);
    EXPECT_DOUBLE_EQ(s, 30);
}

TEST(GpsInfo, ReadsAGprmcSentence)
{
    const CGPSInfo info = parseLines({kExampleRmc});
    ASSERT_EQ(info.GetGPSCount(), 1u);
    const S_GPSINFO& g = *info.GetGPSInfo(0);
    EXPECT_EQ(g.stTime.wHour, 12);
    EXPECT_EQ(g.stTime.wMinute, 35);
    EXPECT_EQ(g.stTime.wSecond, 19);
    EXPECT_EQ(g.stTime.wDay, 23);
    EXPECT_EQ(g.stTime.wMonth, 3);
    // 2000 is added to the two-digit year whatever it is, so 94 becomes 2094.
    EXPECT_EQ(g.stTime.wYear, 2094);
    EXPECT_EQ(g.cStatus, 'A');
    EXPECT_EQ(g.cNS, 'N');
    EXPECT_EQ(g.cEW, 'E');
    EXPECT_NEAR(g.dbLatitude, 48117300, 1e-6);
    EXPECT_NEAR(g.dbLongitude, 11516666.666667, 1e-5);
    EXPECT_NEAR(g.dbLatSec, 2.28, 1e-12);
    EXPECT_NEAR(g.dbSpeed, 41.5072, 1e-9);
    // The course 084.4 loses its fraction.
    EXPECT_EQ(g.nAngle, 84);
}

TEST(GpsInfo, ReadsTheRmcOfEveryGnssTalkerInTextOrder)
{
    // One record per sentence, in the order of the text, whatever the talker;
    // other sentences and talkers are not read.
    const std::string text =
        "$GNRMC,100001,A,4807.038,N,01131.000,E,1.0,10.0,230394,,,D,V*38\n"
        "$GPGGA,100001,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
        "$GLRMC,100002,A,4807.038,N,01131.000,E,2.0,20.0,230394,,*6A\n"
        "$GARMC,100003,A,4807.038,N,01131.000,E,3.0,30.0,230394,,*6A\n"
        "$GBRMC,100004,A,4807.038,N,01131.000,E,4.0,40.0,230394,,*6A\r\n"
        "$GQRMC,100005,A,4807.038,N,01131.000,E,5.0,50.0,230394,,*6A\n"
        "$BDRMC,100006,A,4807.038,N,01131.000,E,6.0,60.0,230394,,*6A\n"
        "$GPRMC,100007,A,4807.038,N,01131.000,E,7.0,70.0,230394,,*6A\n"
        "$PGRMC,100008,A,4807.038,N,01131.000,E,8.0,80.0,230394,,*6A\n";
    // The five sentences with *6A that are read differ in talker and digits in such a way that the
    // checksum can fit one of them at most. The fixes still count as valid because a text whose
    // checksums are mostly wrong is read as it stands.
    CGPSInfo info;
    info.LoadNmeaText(text);
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Nmea);
    ASSERT_EQ(info.GetGPSCount(), 6u);
    // The seconds left out are 5 ($GQRMC) and 8 ($PGRMC, whose letters merely resemble a talker
    // with RMC). Each second occurs once among the sentences read, so no talkers are merged here.
    const int seconds[] = {1, 2, 3, 4, 6, 7};
    for (std::size_t i = 0; i < 6; ++i) {
        const S_GPSINFO& g = *info.GetGPSInfo(i);
        EXPECT_EQ(g.stTime.wSecond, seconds[i]);
        EXPECT_EQ(g.nAngle, seconds[i] * 10);
        EXPECT_EQ(g.cStatus, 'A');
        EXPECT_NEAR(g.dbLatitude, 48117300, 1e-6);
    }
}

TEST(GpsInfo, MarksFixesOutsideTheBandOrWithoutPositionInvalid)
{
    // A rejected fix still makes a record, even from the sentence with empty fields, so six lines
    // give six records and the later ones keep their index.
    const CGPSInfo info = parseLines({
        "$GPRMC,123519,A,5407.038,N,01131.000,E,022.4,084.4,230394,,*6A", // north of the band
        "$GPRMC,123519,A,4807.038,N,00000.000,E,022.4,084.4,230394,,*6A", // no longitude
        "$GPRMC,123519,A,4807.038,S,01131.000,E,022.4,084.4,230394,,*6A", // southern latitude
        "$GPRMC,123519,A,4807.038,N,01131.000,W,022.4,084.4,230394,,*6A", // west stays valid
        "$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,,*6A", // receiver says invalid
        "$GPRMC,,V,,,,,,,,,,N*53",
    });
    ASSERT_EQ(info.GetGPSCount(), 6u);
    const char expectedStatus[] = {'V', 'V', 'V', 'A', 'V', 'V'};
    for (std::size_t i = 0; i < 6; ++i) {
        const S_GPSINFO& g = *info.GetGPSInfo(i);
        EXPECT_EQ(g.cStatus, expectedStatus[i]) << i;
        if (g.cStatus != 'A') {
            EXPECT_EQ(g.dbLatitude, 0) << i;
            EXPECT_EQ(g.dbLongitude, 0) << i;
        }
    }
    // West turns the sign of the longitude and does not make the fix invalid, unlike a southern
    // latitude in NMEA text.
    EXPECT_NEAR(info.GetGPSInfo(3)->dbLongitude, -11516666.666667, 1e-5);
    // Split fields stay filled even when the fix is rejected by the band.
    EXPECT_EQ(info.GetGPSInfo(0)->dbLatDeg, 54);
}

TEST(GpsInfo, ReadsMalformedFieldsAsZero)
{
    // Bad fields do not cost the record. The date 2208-1 reads as day 22, month 8, year -1, and
    // the speed 12.3a becomes 0 as a whole, not 12.3.
    const CGPSInfo info = parseLines({
        "$GPRMC,12a519,A,4807.038,N,01131.000,E,12.3a,99999999999999,2208-1,,*6A",
    });
    ASSERT_EQ(info.GetGPSCount(), 1u);
    const S_GPSINFO& g = *info.GetGPSInfo(0);
    EXPECT_EQ(g.stTime.wHour, 12);
    EXPECT_EQ(g.stTime.wMinute, 0); // "%2d" stops at the 'a'
    EXPECT_EQ(g.stTime.wYear, 1999); // "-1" + 2000
    EXPECT_EQ(g.dbSpeed, 0);
    EXPECT_EQ(g.nAngle, 0); // a course that does not fit an int is 0
}

TEST(GpsInfo, KeepsEveryFifthGSensorSampleClamped)
{
    // Of the six $GSENSOR samples the first and the sixth are kept, indexes 0 and 5. The sixth
    // shows the limits: 2500 and -2500 become 2000 and -2000, while 12.5 keeps its fraction.
    const CGPSInfo info = parseLines({
        "$GSENSOR,1,2,3", "$GSENSOR,0,0,0", "$GSENSOR,0,0,0", "$GSENSOR,0,0,0", "$GSENSOR,0,0,0",
        "$GSENSOR,2500,-2500,12.5", "$GSENSORD,9,9,9",
    });
    ASSERT_EQ(info.GetGSensorCount(), 2u);
    EXPECT_EQ(info.GetGSensor(0)->dbZ, 3);
    EXPECT_EQ(info.GetGSensor(1)->dbX, 2000);
    EXPECT_EQ(info.GetGSensor(1)->dbY, -2000);
    EXPECT_EQ(info.GetGSensor(1)->dbZ, 12.5);
    // An index past the end gives a null pointer, so callers have to check it or stay below the
    // count.
    EXPECT_EQ(info.GetGSensor(2), nullptr);
}

TEST(GpsInfo, LoadNmeaFileFindsSentencesAnywhereAndNeedsALineEnd)
{
    QTemporaryDir dir;
    const QString path = test::writeFile(dir.path(), QStringLiteral("a.nmea"),
        "garbage line\r\n"
        "$GPGGA,1*00$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
        "$GSENSOR,1,2,3\n"
        "$GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A"); // no line end
    CGPSInfo info;
    ASSERT_TRUE(info.LoadNmeaFile(path));
    // The $GPRMC stuck to the end of the GGA sentence is found; the one for 123520 is dropped
    // because no line end shows that it is complete.
    EXPECT_EQ(info.GetGPSCount(), 1u);
    EXPECT_EQ(info.GetGSensorCount(), 1u);

    // Reloading replaces the content.
    const QString only = test::writeFile(dir.path(), QStringLiteral("b.nmea"), "$GSENSOR,1,2,3\n");
    // Loaded into the same object on purpose: the GPS record of the first file must be gone.
    ASSERT_TRUE(info.LoadNmeaFile(only));
    EXPECT_EQ(info.GetGPSCount(), 0u);
    EXPECT_EQ(info.GetGSensorCount(), 1u);
}

TEST(GpsInfo, LoadNmeaFileRefusesEmptyAndMissingFiles)
{
    QTemporaryDir dir;
    CGPSInfo info;
    EXPECT_FALSE(info.LoadNmeaFile(QString()));
    EXPECT_FALSE(info.LoadNmeaFile(dir.filePath(QStringLiteral("missing.nmea"))));
    EXPECT_FALSE(info.LoadNmeaFile(test::writeFile(dir.path(), QStringLiteral("empty.nmea"), {})));
    EXPECT_FALSE(info.LoadNmeaFile(dir.path())); // a folder
    // Text stops at the first zero byte.
    EXPECT_TRUE(info.LoadNmeaFile(test::writeFile(dir.path(), QStringLiteral("nul.nmea"), QByteArray("\0$GSENSOR,1,2,3\n", 16))));
    // The load above succeeds although it yields nothing, since the file is not empty. Its bytes
    // are given with their length, 16, because a plain C string would end at the leading zero.
    EXPECT_EQ(info.GetGSensorCount(), 0u);
}

TEST(GpsInfo, SurvivesBinaryGarbage)
{
    QTemporaryDir dir;
    QByteArray junk;
    // A generator with a fixed start value: unsigned arithmetic wraps in a defined way, so the
    // bytes are the same on each run and a failure can be repeated.
    std::uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        junk += char(x >> 24);
        if (i % 997 == 0)
            junk += "$GPRMC,";
        if (i % 991 == 0)
            junk += "$GSENSOR,";
    }
    CGPSInfo info;
    EXPECT_TRUE(info.LoadNmeaFile(test::writeFile(dir.path(), QStringLiteral("junk.nmea"), junk)));
    // How many records come out is left open; what must hold is that a fix marked valid has a
    // finite latitude.
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i)
        EXPECT_TRUE(info.GetGPSInfo(i)->cStatus != 'A' || std::isfinite(info.GetGPSInfo(i)->dbLatitude));
}

TEST(GpsInfo, AddMovRecordDecodesABlock)
{
    unsigned char payload[kMovBlockPayloadSize] = {};
    // Writes the value low byte first. It goes through an unsigned type so that the shift is well
    // defined for negative numbers such as -2500.
    const auto put32 = [&](int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            payload[at + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    // Stores the float's bit pattern; memcpy reads it without breaking the aliasing rules.
    const auto putFloat = [&](int at, float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(at, static_cast<std::int32_t>(bits));
    };
    // Hour, minute and second lie at 32 to 40, year, month and day at 44 to 52, each in four
    // bytes; the year counts from 2000, so 15 is 2015.
    put32(32, 15); put32(36, 37); put32(40, 57); put32(44, 15); put32(48, 10); put32(52, 13);
    payload[56] = 'A'; payload[57] = 'S'; payload[58] = 'W';
    putFloat(60, 4807.038f); putFloat(64, 1131.0f); putFloat(68, 10.0f);
    putFloat(72, std::numeric_limits<float>::quiet_NaN());
    put32(76, 300); put32(80, -2500); put32(84, 0);

    CGPSInfo info;
    info.AddMovRecord(payload);
    ASSERT_EQ(info.GetGSensorCount(), 1u);
    // The stored values are multiplied by 10 and then limited: 300 gives 3000, while -2500 would
    // give -25000 and stops at -20000. The limit is ten times that of the $GSENSOR text.
    EXPECT_EQ(info.GetGSensor(0)->dbX, 3000);
    EXPECT_EQ(info.GetGSensor(0)->dbY, -20000);
    const S_GPSINFO& g = *info.GetGPSInfo(0);
    EXPECT_EQ(g.stTime.wYear, 2015);
    EXPECT_EQ(g.stTime.wHour, 15);
    EXPECT_EQ(g.stTime.wDay, 13);
    // No latitude band for container telemetry: the southern fix stays valid.
    EXPECT_NEAR(g.dbLatitude, -48117300, 2.0); // float precision of the stored value
    EXPECT_NEAR(g.dbLongitude, -11516666.67, 2.0);
    // The stored speed of 10 times 1.853, the same factor as for RMC.
    EXPECT_NEAR(g.dbSpeed, 18.53, 1e-9);
    EXPECT_EQ(g.nAngle, 0); // NaN course

    // The same block is changed and added again, so the second record differs from the first just
    // in the status and the speed. The position has to be 0 although its bytes are still there,
    // and the negative speed must not come through.
    payload[56] = 'V';
    putFloat(68, -5.0f);
    info.AddMovRecord(payload);
    EXPECT_EQ(info.GetGPSInfo(1)->dbLatitude, 0);
    EXPECT_EQ(info.GetGPSInfo(1)->dbSpeed, 0);
}

TEST(GpsInfo, OneRecordPerSecondWhenSeveralTalkersReportIt)
{
    struct SCase {
        const char* what;
        std::vector<std::string> bodies;
        std::vector<int> courses; // of the records, in order
        std::vector<char> statuses;
    };
    // What the cases pin down: a valid fix goes before an invalid one, and among valid ones GN
    // goes before the others, whatever the order in the text. A talker that reports the same
    // second again opens a new record, which is why GP 10, GN 20, GP 11 gives 20 and then 11.
    const SCase cases[] = {
        {"GP and GN each second: the combined talker's fix",
         {rmc("GP", "00", 10), rmc("GN", "00", 20), rmc("GP", "01", 11), rmc("GN", "01", 21),
          rmc("GP", "02", 12), rmc("GN", "02", 22)},
         {20, 21, 22}, {'A', 'A', 'A'}},
        {"GN before GP", {rmc("GN", "00", 20), rmc("GP", "00", 10), rmc("GN", "01", 21)}, {20, 21}, {'A', 'A'}},
        {"three talkers in one second", {rmc("GL", "00", 30), rmc("GP", "00", 10), rmc("GN", "00", 20)}, {20}, {'A'}},
        {"a valid fix wins over the combined talker's invalid one",
         {rmc("GP", "00", 10), rmcWithStatus("GN", "00", 'V', 20)}, {10}, {'A'}},
        {"an invalid fix gives way to a valid one",
         {rmcWithStatus("GN", "00", 'V', 20), rmc("GL", "00", 30)}, {30}, {'A'}},
        {"one talker several times a second: a record each",
         {rmc("GP", "00.00", 1), rmc("GP", "00.50", 2)}, {1, 2}, {'A', 'A'}},
        {"seconds of different talkers", {rmc("GP", "00", 10), rmc("GN", "01", 21)}, {10, 21}, {'A', 'A'}},
        {"the same talker again after another one", {rmc("GP", "00", 10), rmc("GN", "00", 20), rmc("GP", "00", 11)},
         {20, 11}, {'A', 'A'}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        // A GGA sentence follows each RMC, so the sentences of one second are not neighbours in
        // the text; merging has to work across it.
        for (const std::string& body : c.bodies)
            text += sentence(body) + sentence("GPGGA,081500,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        CGPSInfo info;
        info.LoadNmeaText(text);
        ASSERT_EQ(info.GetGPSCount(), c.courses.size());
        for (std::size_t i = 0; i < c.courses.size(); ++i) {
            EXPECT_EQ(info.GetGPSInfo(i)->nAngle, c.courses[i]) << i;
            EXPECT_EQ(info.GetGPSInfo(i)->cStatus, c.statuses[i]) << i;
        }
    }

    // Record i is second i of the recording: the snapshot at 5 s is 08:15:05.
    std::string drive;
    // Sixteen sentences for eight seconds: without merging, index 5 would hold second 2 and a
    // lookup by recording time would run at half speed.
    for (int second = 0; second < 8; ++second) {
        const std::string ss = (second < 10 ? "0" : "") + std::to_string(second);
        drive += sentence(rmc("GP", ss.c_str(), second)) + sentence(rmc("GN", ss.c_str(), second));
    }
    CGPSInfo info;
    info.LoadNmeaText(drive);
    ASSERT_EQ(info.GetGPSCount(), 8u);
    EXPECT_EQ(info.GetGPSInfo(5)->stTime.wSecond, 5);
}

TEST(GpsInfo, AWrongChecksumKeepsTheSecondButGivesNoFix)
{
    std::string damaged = sentence(rmc("GP", "01", 11));
    // Changed after sentence() has added the checksum, so the two no longer agree. The time and
    // date are intact, which lets the record keep its place in the sequence.
    damaged[damaged.find("4807.038")] = '3'; // 3807.038: a digit changed on the way
    // Three of the four checksums are right, so the writer's checksums count as meaningful and the
    // one mismatch is acted on.
    const std::string text = sentence(rmc("GP", "00", 10)) + damaged + sentence(rmc("GP", "02", 12))
        + sentence(rmc("GP", "03", 13));
    CGPSInfo info;
    info.LoadNmeaText(text);
    ASSERT_EQ(info.GetGPSCount(), 4u);
    const S_GPSINFO& bad = *info.GetGPSInfo(1);
    EXPECT_EQ(bad.cStatus, 'V');
    EXPECT_EQ(bad.stTime.wSecond, 1) << "the record keeps its second";
    EXPECT_EQ(bad.stTime.wDay, 16);
    EXPECT_EQ(bad.dbLatitude, 0);
    EXPECT_EQ(bad.dbLongitude, 0);
    EXPECT_EQ(bad.dbLatDeg, 0);
    EXPECT_EQ(bad.dbSpeed, 0);
    EXPECT_EQ(bad.nAngle, 0);
    for (std::size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(info.GetGPSInfo(i)->cStatus, 'A') << i;
        EXPECT_EQ(info.GetGPSInfo(i)->stTime.wSecond, i) << i;
    }

    // A damaged sentence of a second another talker reports well: that one's fix.
    std::string damagedGn = sentence(rmc("GN", "00", 20));
    damagedGn[damagedGn.find("4807.038")] = '3';
    // GN would normally win over GP within a second; its damaged sentence counts as having no fix,
    // so the course is GP's 10 and not 20.
    info.LoadNmeaText(damagedGn + sentence(rmc("GP", "00", 10)) + sentence(rmc("GP", "01", 11)));
    ASSERT_EQ(info.GetGPSCount(), 2u);
    EXPECT_EQ(info.GetGPSInfo(0)->cStatus, 'A');
    EXPECT_EQ(info.GetGPSInfo(0)->nAngle, 10);

    // The same through a file.
    QTemporaryDir dir;
    ASSERT_TRUE(info.LoadNmeaFile(test::writeFile(dir.path(), QStringLiteral("a.nmea"), QByteArray::fromStdString(text))));
    ASSERT_EQ(info.GetGPSCount(), 4u);
    EXPECT_EQ(info.GetGPSInfo(1)->cStatus, 'V');
}

TEST(GpsInfo, ChecksumsOfAWriterThatGetsMostOfThemWrongAreNotActedOn)
{
    // Cameras that write "*00" (or files whose positions were edited by
    // hand): their checksums say nothing, the fixes are read as they stand.
    const std::string text = "$GPRMC,081500,A,4807.038,N,01131.000,E,010.0,10.0,161226,,,A*00\r\n"
                             "$GPRMC,081501,A,4807.038,N,01131.000,E,010.0,11.0,161226,,,A*00\r\n"
                             + sentence(rmc("GP", "02", 12));
    CGPSInfo info;
    info.LoadNmeaText(text);
    // Two of the three checksums do not fit their text, so mismatches are ignored and even the *00
    // sentences keep their fixes.
    ASSERT_EQ(info.GetGPSCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(info.GetGPSInfo(i)->cStatus, 'A') << i;
    // A sentence without a checksum is read as it stands.
    info.LoadNmeaText(sentence(rmc("GP", "00", 10)) + "$" + rmc("GP", "01", 11) + "\r\n");
    // A missing checksum is not a wrong one, even beside a sentence whose checksum fits.
    ASSERT_EQ(info.GetGPSCount(), 2u);
    EXPECT_EQ(info.GetGPSInfo(1)->cStatus, 'A');
}

TEST(GpsInfo, ReadingInPiecesGivesWhatTheWholeTextGives)
{
    // Names, lines and the zero byte cut by the pieces' ends in every place.
    std::string text = "junk $G $GPR $GSENSO\n";
    text += sentence(rmc("GP", "00", 10)) + sentence(rmc("GN", "00", 20));
    text += "$GPGGA,1*00$GPRMC,081501,A,4807.038,N,01131.000,E,010.0,11.0,161226,,,A*0F\n";
    text += "$$GSENSOR,1,2,3\n$GSENSORD,9,9,9\r\n";
    // With the $$GSENSOR line before them these make 13 samples, of which indexes 0, 5 and 10 are
    // kept: the 3 expected below. A reader that lost its count between pieces would keep others,
    // and dbX would show it.
    for (int i = 0; i < 12; ++i)
        text += "$GSENSOR," + std::to_string(i) + ",2,3\n";
    text += "$" + rmc("GP", "02", 12) + std::string(1500, ',') + "\n"; // longer than the tokenizer keeps
    // The sentence of second 04 is cut after 20 characters, so it has no line end when the zero
    // byte comes.
    text += sentence(rmc("BD", "03", 13)) + sentence(rmc("GP", "04", 14)).substr(0, 20);
    // The zero is added as a char; as a string literal it would count as empty and vanish. The
    // complete sentence of second 05 behind it must not be read.
    text += '\0' + sentence(rmc("GP", "05", 15));
    CGPSInfo whole;
    whole.LoadNmeaText(text);
    ASSERT_EQ(whole.GetGPSCount(), 4u); // 00, 01, 02, 03; 04 has no line end before the zero
    ASSERT_EQ(whole.GetGSensorCount(), 3u);

    // A piece size of 1 puts a boundary between any two bytes; the others make boundaries fall at
    // shifting places in names, numbers and line ends.
    for (const std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), std::size_t(7),
                                    std::size_t(8), std::size_t(13), CGPSInfo::kNmeaReadSize}) {
        SCOPED_TRACE(piece);
        CPieceDevice device(text, piece);
        CGPSInfo pieces;
        EXPECT_TRUE(pieces.LoadNmeaDevice(device));
        expectSameRecords(pieces, whole);
    }
    // Without the zero byte the last sentence has no line end and is not read.
    CPieceDevice cut(text.substr(0, text.find('\0')), 3);
    CGPSInfo info;
    EXPECT_TRUE(info.LoadNmeaDevice(cut));
    expectSameRecords(info, whole);

    CPieceDevice empty(std::string(), 8);
    EXPECT_FALSE(info.LoadNmeaDevice(empty));
}

TEST(GpsInfo, ALargeSideFileIsReadInBoundedPieces)
{
    // 256 MB of other sentences and one fix at the end: read through one
    // piece at a time, never asked for more.
    CPieceDevice device(sentence(rmc("GP", "00", 10)), std::size_t(1) << 30, std::uint64_t(256) << 20);
    CGPSInfo info;
    ASSERT_TRUE(info.LoadNmeaDevice(device));
    ASSERT_EQ(info.GetGPSCount(), 1u);
    EXPECT_EQ(info.GetGPSInfo(0)->nAngle, 10);
    EXPECT_LE(device.largestRequest(), qint64(CGPSInfo::kNmeaReadSize));
}

TEST(GpsInfo, LoadNmeaFileHoldsNoMoreThanAPieceOfTheFile)
{
    // Tries the reset once up front, so a kernel without it skips the test before the large file
    // is written.
    if (!resetPeakResident() || peakResidentKb() < 0)
        GTEST_SKIP() << "the kernel does not report the peak resident size here";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.nmea"));
    {
        // The inner scope closes the file, which writes out what QFile still buffers, and frees
        // the block before anything is measured.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray::fromStdString(sentence("GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39"));
        // As many whole lines as fit into 1 MB; written 64 times they make nearly 64 MB without a
        // sentence that gives a record.
        const QByteArray block = line.repeated(int((1 << 20) / line.size()));
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(file.write(block), block.size());
        file.write(QByteArray::fromStdString(sentence(rmc("GP", "00", 10))));
    }
    // Reset again, because writing the file may have raised the peak. Right after the reset the
    // peak equals the present size, which makes it the base for the growth.
    ASSERT_TRUE(resetPeakResident());
    const long before = peakResidentKb();
    CGPSInfo info;
    ASSERT_TRUE(info.LoadNmeaFile(path));
    const long grown = peakResidentKb() - before;
    ASSERT_EQ(info.GetGPSCount(), 1u);
    // The limit is 8 MB, far above what reading in pieces needs and far below the 64 MB that
    // holding the whole file would add.
    EXPECT_LT(grown, 8 * 1024) << "the 64 MB file cost " << grown << " kB";
}
