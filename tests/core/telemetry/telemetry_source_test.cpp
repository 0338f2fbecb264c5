/*
 * Checks where a recording's GPS data comes from: a text file beside it with the same base name
 * wins, and the recording itself is read only when there is none. One temporary folder is filled
 * step by step, so each lookup depends on the files written before it, and a single CGPSInfo is
 * reused for every load.
 */
#include "core/telemetry/gps_info.h"
#include "core/telemetry/telemetry_source.h"

#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wendax;

TEST(TelemetrySource, SideFilesComeFirstInTheirOrderAndAnyCase)
{
    QTemporaryDir dir;
    const QString rmc = QStringLiteral("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    test::writeFile(dir.path(), QStringLiteral("a.TXT"), rmc.toLatin1());
    EXPECT_EQ(FindSideFile(dir.path(), QStringLiteral("a")), dir.filePath(QStringLiteral("a.TXT")));
    test::writeFile(dir.path(), QStringLiteral("a.Nme"), rmc.toLatin1());
    EXPECT_EQ(FindSideFile(dir.path(), QStringLiteral("a")), dir.filePath(QStringLiteral("a.Nme")));
    // Two sentences here against one in the other files, so the count of 2 below proves that
    // a.nmea was the file loaded.
    test::writeFile(dir.path(), QStringLiteral("a.nmea"), (rmc + rmc).toLatin1());
    EXPECT_EQ(FindSideFile(dir.path(), QStringLiteral("a")), dir.filePath(QStringLiteral("a.nmea")));
    EXPECT_EQ(FindSideFile(dir.path(), QStringLiteral("b")), QString());
    QDir(dir.path()).mkdir(QStringLiteral("c.nmea")); // a folder is no side file
    EXPECT_EQ(FindSideFile(dir.path(), QStringLiteral("c")), QString());

    CGPSInfo info;
    EXPECT_TRUE(LoadRecordingTelemetry(dir.filePath(QStringLiteral("a.MOV")), info));
    EXPECT_EQ(info.GetGPSCount(), 2u);
    // No side file: only a MOV/MP4 container is read, and it must exist.
    EXPECT_FALSE(LoadRecordingTelemetry(dir.filePath(QStringLiteral("b.mp4")), info));
    EXPECT_FALSE(LoadRecordingTelemetry(dir.filePath(QStringLiteral("b.avi")), info));
    // An unreadable container still loads successfully, with zero records replacing the two loaded
    // earlier.
    EXPECT_TRUE(LoadRecordingTelemetry(test::writeFile(dir.path(), QStringLiteral("d.Mp4"), "not a container"), info));
    EXPECT_EQ(info.GetGPSCount(), 0u);
    EXPECT_TRUE(IsTelemetryContainer(QStringLiteral("/x/y.MOV")));
    EXPECT_FALSE(IsTelemetryContainer(QStringLiteral("/x/y.ts")));
}
