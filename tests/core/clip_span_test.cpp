// The span of a drive an export covers: its pieces per recording, its
// telemetry renumbered from 0, and that telemetry written back as a side file
// the loader reads as it was.
#include "core/clip_span.h"
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/nmea_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace wendax;

struct PieceCase {
    const char* name;
    std::vector<double> durations;
    double from;
    double to;
    std::vector<SClipPiece> pieces;
};

S_GPSINFO fix(int second, double latitude)
{
    S_GPSINFO f;
    f.stTime = {2026, 12, 0, 16, 8, 15, std::uint16_t(second), 0};
    f.cStatus = 'A';
    f.dbLatitude = latitude;
    f.dbLongitude = 11516667;
    f.dbSpeed = 41.5072;
    f.nAngle = 84;
    return f;
}

} // namespace

TEST(ClipSpan, CutsTheSpanIntoPiecesOfTheRecordings)
{
    const std::vector<PieceCase> cases{
        {"inside one", {10, 10, 10}, 2.5, 7.5, {{0, 2.5, 7.5}}},
        {"across two", {10, 10, 10}, 7, 14, {{0, 7, 10}, {1, 0, 4}}},
        {"over all three", {10, 10, 10}, 5, 25, {{0, 5, 10}, {1, 0, 10}, {2, 0, 5}}},
        {"starts at a boundary", {10, 10}, 10, 12, {{1, 0, 2}}},
        {"past the drive's end", {10, 10}, 15, 99, {{1, 5, 10}}},
        {"after the drive", {10, 10}, 25, 30, {}},
        {"empty span", {10}, 5, 5, {}},
        {"reversed span", {10}, 6, 5, {}},
    };
    for (const PieceCase& c : cases) {
        const std::vector<SClipPiece> pieces = PlanClipPieces(c.durations, c.from, c.to);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].video, c.pieces[i].video) << c.name;
            EXPECT_DOUBLE_EQ(pieces[i].from, c.pieces[i].from) << c.name;
            EXPECT_DOUBLE_EQ(pieces[i].to, c.pieces[i].to) << c.name;
        }
    }
}

TEST(ClipSpan, TelemetryIsRenumberedFromTheStartsSecondAcrossRecordings)
{
    // Two recordings of 3 s; the second lacks its last record and has no G-sensor.
    CGPSInfo a, b;
    for (int i = 0; i < 3; ++i) {
        a.AddGPSInfo(fix(i, 48000000 + i));
        a.AddGSensorSample({double(i), 0, 1000});
    }
    for (int i = 0; i < 2; ++i)
        b.AddGPSInfo(fix(3 + i, 48000010 + i));
    CGPSInfo span;
    SpanTelemetry({&a, &b}, {3, 3}, 1.5, 5.5, span);
    // Seconds 1 to 5 of the drive.
    ASSERT_EQ(span.GetGPSCount(), 5u);
    EXPECT_DOUBLE_EQ(span.GetGPSInfo(0)->dbLatitude, 48000001);
    EXPECT_DOUBLE_EQ(span.GetGPSInfo(1)->dbLatitude, 48000002);
    EXPECT_DOUBLE_EQ(span.GetGPSInfo(2)->dbLatitude, 48000010);
    EXPECT_DOUBLE_EQ(span.GetGPSInfo(3)->dbLatitude, 48000011);
    EXPECT_NE(span.GetGPSInfo(4)->cStatus, 'A') << "a missing record keeps its second, invalid";
    ASSERT_EQ(span.GetGSensorCount(), 2u) << "only the first recording has samples";
    EXPECT_DOUBLE_EQ(span.GetGSensor(0)->dbX, 1);
}

namespace {

QByteArray lines(std::initializer_list<QByteArray> bodies)
{
    QByteArray text;
    for (const QByteArray& body : bodies)
        text += NmeaSentence(body);
    return text;
}

std::string_view view(const QByteArray& text) { return {text.constData(), std::size_t(text.size())}; }

} // namespace

TEST(ClipSpan, ASpansSideFileIsTheCamerasSentencesOfThoseSeconds)
{
    // Recording a (3 s): a fix with its course to the hundredth and five
    // different samples; a second reported by two talkers; a last second
    // whose fix was damaged on the card and that has three samples only.
    const QByteArray a0 = lines({"GPRMC,081500.000,A,4807.0380,N,01131.0000,E,22.40,89.92,161226,,,A", "GSENSOR,1,2,1001",
                                 "GSENSOR,3,4,1002", "GSENSOR,5,6,1003", "GSENSOR,7,8,1004", "GSENSOR,9,10,1005"});
    const QByteArray a1 = lines({"GPRMC,081501.000,A,4807.0390,N,01131.0010,E,22.50,90.01,161226,,,A",
                                 "GNRMC,081501.000,A,4807.0391,N,01131.0011,E,22.50,90.01,161226,,,A", "GSENSOR,11,12,1006",
                                 "GSENSOR,13,14,1007", "GSENSOR,15,16,1008", "GSENSOR,17,18,1009", "GSENSOR,19,20,1010"});
    QByteArray damaged = NmeaSentence("GPRMC,081502.000,A,4807.0400,N,01131.0020,E,22.60,90.10,161226,,,A");
    damaged[damaged.indexOf('*') + 1] = damaged[damaged.indexOf('*') + 1] == '0' ? '1' : '0';
    const QByteArray a2short = lines({"GSENSOR,21,22,1011", "GSENSOR,23,24,1012", "GSENSOR,25,26,1013"});
    // Recording b (3 s) ends a second early, with LF line ends, after a line the loader does not read.
    QByteArray b0 = lines({"GPRMC,081503.000,A,4807.0410,N,01131.0030,E,22.70,91.50,161226,,,A", "GSENSOR,31,32,1021",
                           "GSENSOR,0,0,1", "GSENSOR,0,0,1", "GSENSOR,0,0,1", "GSENSOR,0,0,1"});
    QByteArray b1 = lines({"GPRMC,081504.000,V,,,,,,,161226,,,N", "GSENSOR,41,42,1031", "GSENSOR,0,0,1", "GSENSOR,0,0,1",
                           "GSENSOR,0,0,1", "GSENSOR,0,0,1"});
    b0.replace("\r\n", "\n");
    b1.replace("\r\n", "\n");
    const QByteArray textA = a0 + a1 + damaged + a2short;
    const QByteArray textB = "garbage before $GPVTG,1,2\r\n" + b0 + b1;

    CGPSInfo a, b;
    a.LoadNmeaText(view(textA));
    b.LoadNmeaText(view(textB));
    ASSERT_EQ(a.GetGPSCount(), 3u);
    ASSERT_EQ(a.GetGSensorCount(), 3u);
    const std::vector<SNmeaSecond> secondsA = SplitNmeaSeconds(view(textA));
    const std::vector<SNmeaSecond> secondsB = SplitNmeaSeconds(view(textB));
    ASSERT_EQ(secondsA.size(), 3u);
    ASSERT_EQ(secondsB.size(), 2u);
    EXPECT_EQ(secondsA[0].text, a0);
    EXPECT_EQ(secondsA[1].text, a1) << "two talkers of one second stay one second";

    // Seconds 1 to 5 of the drive.
    const QByteArray span = SpanNmeaText({{&a, &secondsA}, {&b, &secondsB}}, {3, 3}, 1.5, 5.5);
    const QByteArray mended = NmeaSentence("GPRMC,081502.000,V,,,,,,,161226,,,N");
    const QByteArray zeros = lines({"GSENSOR,0,0,0", "GSENSOR,0,0,0"});
    const QByteArray missing = NmeaRmcSentence(S_GPSINFO{}) + zeros + zeros + NmeaSentence("GSENSOR,0,0,0");
    EXPECT_EQ(span, a1 + mended + a2short + zeros + b0 + b1 + missing);

    // What the loader reads from it is the span's telemetry.
    CGPSInfo want, got;
    SpanTelemetry({&a, &b}, {3, 3}, 1.5, 5.5, want);
    got.LoadNmeaText(view(span));
    ASSERT_EQ(got.GetGPSCount(), 5u);
    ASSERT_EQ(got.GetGSensorCount(), 5u);
    ASSERT_EQ(want.GetGPSCount(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got.GetGPSInfo(i)->cStatus == 'A', want.GetGPSInfo(i)->cStatus == 'A') << i;
        EXPECT_EQ(got.GetGPSInfo(i)->stTime.wSecond, want.GetGPSInfo(i)->stTime.wSecond) << i;
        EXPECT_DOUBLE_EQ(got.GetGPSInfo(i)->dbLatitude, want.GetGPSInfo(i)->dbLatitude) << i;
        EXPECT_DOUBLE_EQ(got.GetGSensor(i)->dbX, want.GetGSensor(i)->dbX) << i;
    }
    EXPECT_EQ(got.GetGPSInfo(1)->cStatus, 'V') << "the damaged fix is not believed in the copy either";

    // Every sentence carries its right checksum.
    for (const QByteArray& line : span.split('\n')) {
        const QByteArray sentence = line.trimmed();
        if (!sentence.isEmpty()) {
            EXPECT_EQ(CheckNmeaChecksum(sentence.constData(), std::size_t(sentence.size())), ENmeaChecksum::Good)
                << sentence.constData();
        }
    }
}

TEST(ClipSpan, AFileWithoutRightChecksumsIsCopiedWithThemComputed)
{
    // Most checksums wrong: the camera never computed them, and the loader reads the sentences as they stand.
    const QByteArray text = "$GPRMC,081500.000,A,4807.0380,N,01131.0000,E,22.40,89.92,161226,,,A*00\r\n"
                            "$GSENSOR,1,2,3*00\r\n";
    const std::vector<SNmeaSecond> seconds = SplitNmeaSeconds(view(text));
    ASSERT_EQ(seconds.size(), 1u);
    EXPECT_EQ(seconds[0].text, NmeaSentence("GPRMC,081500.000,A,4807.0380,N,01131.0000,E,22.40,89.92,161226,,,A")
                                   + NmeaSentence("GSENSOR,1,2,3"));
}

TEST(NmeaWriter, WhatTheLoaderReadsBackIsWhatWasWritten)
{
    CGPSInfo camera;
    camera.LoadNmeaText("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
                        "$GSENSOR,12,-40,980\r\n$GSENSOR,1,1,1\r\n$GSENSOR,1,1,1\r\n$GSENSOR,1,1,1\r\n$GSENSOR,1,1,1\r\n"
                        "$GPRMC,123520,V,,,,,,,230394,,,N*00\r\n"
                        "$GSENSOR,-2000,7.5,0\r\n$GSENSOR,1,1,1\r\n$GSENSOR,1,1,1\r\n$GSENSOR,1,1,1\r\n$GSENSOR,1,1,1\r\n");
    ASSERT_EQ(camera.GetGPSCount(), 2u);
    ASSERT_EQ(camera.GetGSensorCount(), 2u);
    CGPSInfo back;
    back.LoadNmeaText(NmeaSideFileText(camera, 0, 2).toStdString());
    ASSERT_EQ(back.GetGPSCount(), 2u);
    ASSERT_EQ(back.GetGSensorCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const S_GPSINFO& want = *camera.GetGPSInfo(i);
        const S_GPSINFO& got = *back.GetGPSInfo(i);
        EXPECT_EQ(got.cStatus, want.cStatus);
        EXPECT_EQ(got.stTime.wYear, want.stTime.wYear);
        EXPECT_EQ(got.stTime.wDay, want.stTime.wDay);
        EXPECT_EQ(got.stTime.wSecond, want.stTime.wSecond);
        EXPECT_NEAR(got.dbLatitude, want.dbLatitude, 1e-3);
        EXPECT_NEAR(got.dbLongitude, want.dbLongitude, 1e-3);
        EXPECT_NEAR(got.dbSpeed, want.dbSpeed, 0.01);
        EXPECT_EQ(got.nAngle, want.nAngle);
        EXPECT_EQ(back.GetGSensor(i)->dbX, camera.GetGSensor(i)->dbX);
        EXPECT_EQ(back.GetGSensor(i)->dbY, camera.GetGSensor(i)->dbY);
    }
    // The sentences carry the camera's checksums.
    const QByteArray rmc = NmeaRmcSentence(*camera.GetGPSInfo(0));
    unsigned sum = 0;
    for (const char c : rmc.mid(1, rmc.indexOf('*') - 1))
        sum ^= static_cast<unsigned char>(c);
    EXPECT_EQ(rmc.mid(rmc.indexOf('*') + 1, 2).toUInt(nullptr, 16), sum);
    EXPECT_TRUE(rmc.endsWith("\r\n"));
}

TEST(NmeaWriter, CoordinatesCarryIntoTheNextDegreeAndKeepTheirHemisphere)
{
    S_GPSINFO f = fix(0, 47999999.9999);
    f.dbLongitude = -122999999.9999;
    const QByteArray rmc = NmeaRmcSentence(f);
    EXPECT_TRUE(rmc.contains(",4800.0000,N,12300.0000,W,")) << rmc.constData();
    f.cStatus = 'V';
    EXPECT_TRUE(NmeaRmcSentence(f).startsWith("$GPRMC,081500.000,V,,,,,,,161226,,,N*")) << NmeaRmcSentence(f).constData();
}

TEST(ClipSpan, SideFilesTakeTheVideosBaseName)
{
    const SClipFiles files = ClipFilesFor(QStringLiteral("/out/crash.at.junction.mp4"));
    EXPECT_EQ(files.video, QStringLiteral("/out/crash.at.junction.mp4"));
    EXPECT_EQ(files.nmea, QStringLiteral("/out/crash.at.junction.NMEA"));
    EXPECT_EQ(files.gpx, QStringLiteral("/out/crash.at.junction.gpx"));
}

class ClipSpanSettings : public test::SettingsTest {};

TEST_F(ClipSpanSettings, TheOverlaysSpeedUnitIsTheOneTheSettingsDialogStores)
{
    EXPECT_FALSE(ReadSpeedUnitIsMph()) << "km/h by default";
    SRenderSettings settings;
    settings.SpeedUnit = ESpeedUnit::Mph;
    SaveRenderSettings(settings);
    EXPECT_TRUE(ReadSpeedUnitIsMph());
    settings.SpeedUnit = ESpeedUnit::Kmh;
    SaveRenderSettings(settings);
    EXPECT_FALSE(ReadSpeedUnitIsMph());
}
