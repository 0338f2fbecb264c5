// Merging a drive's videos into the one track the map draws.
#include "core/telemetry/track_merge.h"

#include "core/scan/recording_records.h"
#include "core/track_page.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace wendax;

namespace {

// A video with `fixes` valid GPS records at latitude 30 + k/1000 degrees
// (k = firstK, firstK + 1, ...) and, every third record, a record without a fix.
std::unique_ptr<SXRKVideoExtItem> videoWith(SXRKExtItem* ext, const char* name, int records, int firstK)
{
    auto video = std::make_unique<SXRKVideoExtItem>(ext, QStringLiteral("/card/REC"), QString::fromLatin1(name),
                                                    QString(), false);
    for (int i = 0; i < records; ++i) {
        const QByteArray line = i % 3 == 2
            ? QByteArray("$GPRMC,120000,V,,,,,,,010124,,,N")
            : "$GPRMC,120000,A,30" + QByteArray::number(double(firstK + i) * 0.06, 'f', 4).rightJustified(7, '0')
                  + ",N,12000.000,E,10.0,90.0,010124,,,A";
        video->gpsInfo.ParseSentence(line.constData(), std::size_t(line.size()));
    }
    return video;
}

} // namespace

TEST(TrackMerge, AppendsVideosInSegmentOrderAndNotesWhereEachBegins)
{
    SXRKExtItem ext;
    auto first = videoWith(&ext, "FILE0001", 4, 0);
    auto noGps = videoWith(&ext, "FILE0002", 0, 0);
    auto last = videoWith(&ext, "FILE0003", 3, 100);
    noGps->nTrackStart = 77;
    first->nTrackStart = 9;
    SXRKSegmentExtItem segment(first.get());
    segment.vecVideo.push_back(noGps.get());
    segment.vecVideo.push_back(last.get());

    const STrackPoints track = MergeSegmentTrack(segment);
    ASSERT_EQ(track.nCount, 7);
    ASSERT_EQ(track.dbLatitudes.size(), 7u);
    ASSERT_EQ(track.dbLongitudes.size(), 7u);
    EXPECT_EQ(first->nTrackStart, 0);
    EXPECT_EQ(noGps->nTrackStart, 77); // skipped, left as it was
    EXPECT_EQ(last->nTrackStart, 4);
    // Records without a fix stay in the track as zeros, so index = second.
    const double expectedLat[] = {30000000, 30001000, 0, 30003000, 30100000, 30101000, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(track.dbLatitudes[std::size_t(i)], expectedLat[i], 0.01) << i;
        EXPECT_NEAR(track.dbLongitudes[std::size_t(i)], expectedLat[i] == 0 ? 0 : 120000000, 0.01) << i;
    }
}

TEST(TrackMerge, SecondVideoPositionsFollowTheFirstVideosRecords)
{
    SXRKExtItem ext;
    auto a = videoWith(&ext, "A", 60, 0);
    auto b = videoWith(&ext, "B", 40, 60);
    SXRKSegmentExtItem segment(a.get());
    segment.vecVideo.push_back(b.get());
    const STrackPoints track = MergeSegmentTrack(segment);
    EXPECT_EQ(track.nCount, 100);
    EXPECT_EQ(b->nTrackStart, 60);

    // While B plays at second 5 the page is told record 65.
    QTemporaryDir dir;
    ASSERT_TRUE(WritePositionFile(dir.path(), 5 + b->nTrackStart));
    QFile file(QDir(dir.path()).filePath(QStringLiteral("GMaplatlng.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "65");
}

TEST(TrackMerge, SegmentWithoutGpsGivesAnEmptyTrack)
{
    SXRKExtItem ext;
    auto a = videoWith(&ext, "A", 0, 0);
    SXRKSegmentExtItem segment(a.get());
    STrackPoints track = MergeSegmentTrack(segment);
    EXPECT_EQ(track.nCount, 0);
    EXPECT_TRUE(track.dbLatitudes.empty());
    EXPECT_EQ(AppendGpsRecords(track, a->gpsInfo), -1);
    EXPECT_EQ(track.nCount, 0);
}
