// The span of a drive an export covers: its pieces per recording, its
// telemetry renumbered from 0, and that telemetry written back as a side file
// the loader reads as it was.
#include "core/clip_span.h"
#include "core/gps_info.h"
#include "core/nmea_writer.h"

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
