#include "core/gps_info.h"

#include "test_support.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace wendax;

namespace {

CGPSInfo parseLines(std::initializer_list<const char*> lines)
{
    CGPSInfo info;
    for (const char* line : lines)
        info.ParseSentence(line, std::strlen(line));
    return info;
}

const char kExampleRmc[] = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

} // namespace

TEST(ParseDecimal, ReadsStrictDecimals)
{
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

TEST(SplitCoordinate, SplitsDegreesMinutesSeconds)
{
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
    EXPECT_EQ(g.stTime.wYear, 2094);
    EXPECT_EQ(g.cStatus, 'A');
    EXPECT_EQ(g.cNS, 'N');
    EXPECT_EQ(g.cEW, 'E');
    EXPECT_NEAR(g.dbLatitude, 48117300, 1e-6);
    EXPECT_NEAR(g.dbLongitude, 11516666.666667, 1e-5);
    EXPECT_NEAR(g.dbLatSec, 2.28, 1e-12);
    EXPECT_NEAR(g.dbSpeed, 41.5072, 1e-9);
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
    CGPSInfo info;
    info.LoadNmeaText(text);
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Nmea);
    ASSERT_EQ(info.GetGPSCount(), 6u);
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
    EXPECT_NEAR(info.GetGPSInfo(3)->dbLongitude, -11516666.666667, 1e-5);
    // Split fields stay filled even when the fix is rejected by the band.
    EXPECT_EQ(info.GetGPSInfo(0)->dbLatDeg, 54);
}

TEST(GpsInfo, ReadsMalformedFieldsAsZero)
{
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
    const CGPSInfo info = parseLines({
        "$GSENSOR,1,2,3", "$GSENSOR,0,0,0", "$GSENSOR,0,0,0", "$GSENSOR,0,0,0", "$GSENSOR,0,0,0",
        "$GSENSOR,2500,-2500,12.5", "$GSENSORD,9,9,9",
    });
    ASSERT_EQ(info.GetGSensorCount(), 2u);
    EXPECT_EQ(info.GetGSensor(0)->dbZ, 3);
    EXPECT_EQ(info.GetGSensor(1)->dbX, 2000);
    EXPECT_EQ(info.GetGSensor(1)->dbY, -2000);
    EXPECT_EQ(info.GetGSensor(1)->dbZ, 12.5);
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
    EXPECT_EQ(info.GetGPSCount(), 1u);
    EXPECT_EQ(info.GetGSensorCount(), 1u);

    // Reloading replaces the content.
    const QString only = test::writeFile(dir.path(), QStringLiteral("b.nmea"), "$GSENSOR,1,2,3\n");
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
    EXPECT_EQ(info.GetGSensorCount(), 0u);
}

TEST(GpsInfo, SurvivesBinaryGarbage)
{
    QTemporaryDir dir;
    QByteArray junk;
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
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i)
        EXPECT_TRUE(info.GetGPSInfo(i)->cStatus != 'A' || std::isfinite(info.GetGPSInfo(i)->dbLatitude));
}

TEST(GpsInfo, AddMovRecordDecodesABlock)
{
    unsigned char payload[kMovBlockPayloadSize] = {};
    const auto put32 = [&](int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            payload[at + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    const auto putFloat = [&](int at, float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(at, static_cast<std::int32_t>(bits));
    };
    put32(32, 15); put32(36, 37); put32(40, 57); put32(44, 15); put32(48, 10); put32(52, 13);
    payload[56] = 'A'; payload[57] = 'S'; payload[58] = 'W';
    putFloat(60, 4807.038f); putFloat(64, 1131.0f); putFloat(68, 10.0f);
    putFloat(72, std::numeric_limits<float>::quiet_NaN());
    put32(76, 300); put32(80, -2500); put32(84, 0);

    CGPSInfo info;
    info.AddMovRecord(payload);
    ASSERT_EQ(info.GetGSensorCount(), 1u);
    EXPECT_EQ(info.GetGSensor(0)->dbX, 3000);
    EXPECT_EQ(info.GetGSensor(0)->dbY, -20000);
    const S_GPSINFO& g = *info.GetGPSInfo(0);
    EXPECT_EQ(g.stTime.wYear, 2015);
    EXPECT_EQ(g.stTime.wHour, 15);
    EXPECT_EQ(g.stTime.wDay, 13);
    // No latitude band for container telemetry: the southern fix stays valid.
    EXPECT_NEAR(g.dbLatitude, -48117300, 2.0); // float precision of the stored value
    EXPECT_NEAR(g.dbLongitude, -11516666.67, 2.0);
    EXPECT_NEAR(g.dbSpeed, 18.53, 1e-9);
    EXPECT_EQ(g.nAngle, 0); // NaN course

    payload[56] = 'V';
    putFloat(68, -5.0f);
    info.AddMovRecord(payload);
    EXPECT_EQ(info.GetGPSInfo(1)->dbLatitude, 0);
    EXPECT_EQ(info.GetGPSInfo(1)->dbSpeed, 0);
}
