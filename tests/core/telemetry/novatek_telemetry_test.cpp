/*
 * Checks how GPS blocks are found in a container and turned into GPS and G-sensor entries. Most
 * tests build a file in memory from atoms, pass it through read() and compare the entries with two
 * known fixes, one per block layout. Blocks are reached either through the index inside moov or,
 * without one, by going through the top-level free atoms. One test feeds single blocks straight to
 * AddNovatekBlock, and the last loads sample files from disk through LoadMovFile.
 */
#include "core/telemetry/gps_info.h"
#include "core/telemetry/novatek_telemetry.h"

#include "core/mp4_fixture.h"
#include "test_support.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace wendax;
using test::atom;
using test::be32;
using test::NovatekFix;
using test::novatekAtom;

namespace {

// The order is hour, minute, second, then year less 2000, month, day, the status and hemisphere
// letters, latitude, longitude, speed, angle and three acceleration values. Positions are degrees
// times 100 plus minutes, so 3351.5f is 33 degrees 51.5 minutes.
const NovatekFix kNorthEast{10, 20, 30, 21, 10, 13, "ANE", 5000.0f, 3000.0f, 48.59f, 7.5f, 30, -250, 1};
const NovatekFix kSouthWest{14, 22, 5, 26, 4, 6, "ASW", 3351.5f, 15112.25f, 3.39f, 207.44f, 5, 0, 0};

std::string timeOf(const S_GPSINFO& g)
{
    // Nothing is validated here, so a zero month or day prints as 00 and can be compared too.
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", g.stTime.wYear, g.stTime.wMonth, g.stTime.wDay, g.stTime.wHour,
                             g.stTime.wMinute, g.stTime.wSecond).toStdString();
}

CGPSInfo read(const QByteArray& file, bool& found)
{
    // QBuffer takes a pointer to a non-const array, and the copy has to outlive the buffer.
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CGPSInfo info;
    found = ReadNovatekTelemetry(buffer, info);
    return info;
}

// Expects kNorthEast at index i; callers assert the GPS count first, as the pointers are
// dereferenced unchecked. Position 5000.0f gives exactly 50 degrees, stored in millionths. The
// speed is widened from float because double(48.59f) differs from 48.59. The angle 7.5 loses its
// fraction, and the acceleration values come out ten times as large, so -250 becomes -2500.
void expectNorthEast(const CGPSInfo& info, std::size_t i)
{
    const S_GPSINFO& g = *info.GetGPSInfo(i);
    EXPECT_EQ(timeOf(g), "2021-10-13 10:20:30");
    EXPECT_EQ(g.cStatus, 'A');
    EXPECT_EQ(g.cNS, 'N');
    EXPECT_EQ(g.cEW, 'E');
    EXPECT_DOUBLE_EQ(g.dbLatitude, 50000000.0);
    EXPECT_DOUBLE_EQ(g.dbLongitude, 30000000.0);
    EXPECT_DOUBLE_EQ(g.dbSpeed, double(48.59f) * 1.853);
    EXPECT_EQ(g.nAngle, 7);
    const S_GSENSOR& s = *info.GetGSensor(i);
    EXPECT_EQ(s.dbX, 300.0);
    EXPECT_EQ(s.dbY, -2500.0);
    EXPECT_EQ(s.dbZ, 10.0);
}

// Expects kSouthWest at index i. South and west make the position negative, here about
// -33858333.3, while the separate degree and minute parts stay positive. Minutes divided by 60 are
// not exact, hence the tolerance.
void expectSouthWestMoved(const CGPSInfo& info, std::size_t i)
{
    const S_GPSINFO& g = *info.GetGPSInfo(i);
    EXPECT_EQ(timeOf(g), "2026-04-06 14:22:05");
    EXPECT_EQ(g.cStatus, 'A');
    EXPECT_NEAR(g.dbLatitude, -(33 + 51.5 / 60) * 1e6, 0.01);
    EXPECT_NEAR(g.dbLongitude, -(151 + 12.25 / 60) * 1e6, 0.01);
    EXPECT_EQ(g.dbLatDeg, 33);
    EXPECT_EQ(g.dbLonMin, 12);
    EXPECT_DOUBLE_EQ(g.dbSpeed, double(3.39f) * 1.853);
    EXPECT_EQ(g.nAngle, 207);
    EXPECT_EQ(info.GetGSensor(i)->dbX, 50.0);
}

} // namespace

TEST(NovatekTelemetry, ReadsTheBlocksTheGpsIndexLists)
{
    // Blocks inside mdat, found only through the index; the index also holds
    // an unused entry and one that points at bytes without the GPS tag. A
    // loose block atom after moov is not taken when the index lists blocks.
    const QByteArray ftyp = atom("ftyp", QByteArray("isom\0\0\2\0isomavc1", 16));
    const QByteArray junk(256, '\x5a');
    const QByteArray mdatBody = junk + novatekAtom(kNorthEast) + junk + novatekAtom(kSouthWest, /*moved=*/true);
    // File offset of the mdat body: 24 bytes of ftyp plus the 8-byte mdat header give 32.
    const std::uint32_t mdat = std::uint32_t(ftyp.size() + 8);
    // After the entry count come pairs of offset and size. With 256 bytes for the junk and for the
    // block, the two real blocks lie at 256 and 768 in the body, that is 288 and 800 in the file.
    // The last pair points at the junk.
    const QByteArray index = atom("gps ", be32(0x101) + be32(4) + be32(mdat + 256) + be32(256) + be32(0) + be32(0)
                                              + be32(mdat + 768) + be32(256) + be32(mdat) + be32(256));
    const QByteArray file = ftyp + atom("mdat", mdatBody) + atom("moov", atom("mvhd", QByteArray(100, '\0')) + index)
        + novatekAtom(kNorthEast);
    bool found = false;
    const CGPSInfo info = read(file, found);
    ASSERT_TRUE(found);
    ASSERT_EQ(info.GetGPSCount(), 2u);
    ASSERT_EQ(info.GetGSensorCount(), 2u);
    expectNorthEast(info, 0);
    expectSouthWestMoved(info, 1);
}

TEST(NovatekTelemetry, WithoutAnIndexReadsTheTopLevelFreeAtomsInFileOrder)
{
    // 58 bytes keep the time of day but nothing of the date or status, which then read as zero.
    const QByteArray cut = novatekAtom({1, 2, 3, 21, 10, 13, "ANE", 5000.0f, 3000.0f, 1.0f, 1.0f}).left(58);
    const QByteArray file = atom("ftyp", "isom") + atom("free", QByteArray(64, '\0')) + novatekAtom(kNorthEast)
        + atom("mdat", QByteArray(100, '\1')) + novatekAtom(kSouthWest, /*moved=*/true)
        + atom("moov", atom("mvhd", QByteArray(100, '\0'))) + cut;
    bool found = false;
    const CGPSInfo info = read(file, found);
    ASSERT_TRUE(found);
    ASSERT_EQ(info.GetGPSCount(), 3u);
    expectNorthEast(info, 0);
    expectSouthWestMoved(info, 1);
    // The block cut by the end of the file still stands for its second.
    EXPECT_EQ(timeOf(*info.GetGPSInfo(2)), "2000-00-00 01:02:03");
    EXPECT_EQ(info.GetGPSInfo(2)->cStatus, 0);
}

TEST(NovatekTelemetry, LayoutIsRecognisedByADateAndAStatusLetter)
{
    struct Case {
        const char* what;
        QByteArray atom;
        const char* time; // not checked when null
        char status;
    };
    // Moved blocks that each break one of the two signs; both are needed for that layout to be
    // chosen.
    NovatekFix badStatus = kSouthWest;
    badStatus.status = "XNE";
    NovatekFix badMonth = kSouthWest;
    badMonth.month = 13;
    const Case cases[] = {
        {"first layout", novatekAtom(kNorthEast), "2021-10-13 10:20:30", 'A'},
        {"moved layout", novatekAtom(kSouthWest, true), "2026-04-06 14:22:05", 'A'},
        // Neither layout recognised: read as the first one (garbage, no status),
        // as the walk reads its blocks.
        {"moved, no status letter", novatekAtom(badStatus, true), nullptr, 0},
        {"moved, no date", novatekAtom(badMonth, true), nullptr, 0},
        {"first layout, no status letter", novatekAtom({1, 2, 3, 21, 10, 13, "-NE", 0, 0, 0, 0}), "2021-10-13 01:02:03", '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGPSInfo info;
        // The block starts at the atom: its "GPS " tag is 8 bytes in.
        AddNovatekBlock(reinterpret_cast<const unsigned char*>(c.atom.constData()), std::size_t(c.atom.size()), info);
        ASSERT_EQ(info.GetGPSCount(), 1u);
        if (c.time) {
            EXPECT_EQ(timeOf(*info.GetGPSInfo(0)), c.time);
        }
        EXPECT_EQ(info.GetGPSInfo(0)->cStatus, c.status);
    }
}

TEST(NovatekTelemetry, FilesWithoutBlocksAreLeftAlone)
{
    CGPSInfo info;
    for (const QByteArray& file : {QByteArray(), QByteArray("not a container"), atom("free", "GPS"),
                                   atom("moov", atom("gps ", be32(0) + be32(1) + be32(0x7fffff00) + be32(256)))}) {
        // Starts as true so that the check fails unless the reader itself reports false. The files
        // include a free atom too short for the four-byte tag and an index entry that points past
        // the end.
        bool found = true;
        EXPECT_EQ(read(file, found).GetGPSCount(), 0u);
        EXPECT_FALSE(found);
    }
}

// The README of the real-data folder gives what these blocks hold; exiftool
// reads nothing from these rebuilt containers.
TEST(NovatekTelemetry, RealBlocksInBothLayouts)
{
    const QString dir = test::realDataDir();
    CGPSInfo info;
    ASSERT_TRUE(info.LoadMovFile(dir + QStringLiteral("/dashcamigo_novatek_2e-drive-730.mp4")));
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Novatek);
    ASSERT_EQ(info.GetGPSCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const S_GPSINFO& g = *info.GetGPSInfo(i);
        // Seconds 57 to 59; the single appended digit works because i stays below 3.
        EXPECT_EQ(timeOf(g), "2021-10-13 15:37:5" + std::to_string(7 + i));
        EXPECT_EQ(g.cStatus, 'A');
        EXPECT_EQ(g.cNS, 'N');
        EXPECT_EQ(g.cEW, 'E');
    }
    EXPECT_DOUBLE_EQ(info.GetGPSInfo(0)->dbLatitude, 50000000.0);
    EXPECT_DOUBLE_EQ(info.GetGPSInfo(0)->dbLongitude, 30000000.0);
    EXPECT_NEAR(info.GetGPSInfo(0)->dbSpeed, 48.59 * 1.853, 1e-4);
    EXPECT_EQ(info.GetGPSInfo(0)->nAngle, 7);

    // Loads into the same object, so a count of 8 also shows that the first file's three entries
    // are gone.
    ASSERT_TRUE(info.LoadMovFile(dir + QStringLiteral("/dashcamigo_novatek_viofo-a119-mini2-coldstart.mp4")));
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Novatek);
    ASSERT_EQ(info.GetGPSCount(), 8u);
    // The clock jumps by three hours where the status turns from V to A, and the last three blocks
    // share one second. They are kept as separate entries, neither merged nor dropped.
    const char* times[] = {"2026-04-06 11:22:01", "2026-04-06 11:22:02", "2026-04-06 11:22:03", "2026-04-06 11:22:04",
                           "2026-04-06 14:22:05", "2026-04-06 14:22:06", "2026-04-06 14:22:06", "2026-04-06 14:22:06"};
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const S_GPSINFO& g = *info.GetGPSInfo(i);
        EXPECT_EQ(timeOf(g), times[i]);
        EXPECT_EQ(g.cStatus, i < 4 ? 'V' : 'A');
        // Entries without a fix stay in the list with a latitude of zero.
        EXPECT_EQ(g.dbLatitude == 0, i < 4);
    }
    const S_GPSINFO& fix = *info.GetGPSInfo(4);
    EXPECT_DOUBLE_EQ(fix.dbLatitude, 50000000.0);
    EXPECT_DOUBLE_EQ(fix.dbLongitude, 30000000.0);
    EXPECT_NEAR(fix.dbSpeed, 3.39 * 1.853, 1e-4);
    EXPECT_EQ(fix.nAngle, 207);
}
