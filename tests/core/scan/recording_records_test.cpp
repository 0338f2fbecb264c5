/*
 * Checks the in-memory records of videos, drives and snapshots, and the list of disks they are
 * read from. A drive holds plain pointers to video records, so merging drives and setting a level
 * work on videos that something else, here the fixture, must keep alive. Snapshots sit inside
 * their video and are reached through it. The disk list is filled by hand in one test and in the
 * other from a mount table, judged with a small sysfs tree built in a temporary folder.
 */
#include "core/scan/disk_list.h"
#include "core/scan/recording_records.h"

#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace wendax;

namespace {

// A plain struct that each test creates for itself. It owns the videos, so it has to outlive the
// segments made from them.
struct Fixture {
    CXRKExtList exts;
    // Must stay below exts: members are initialized in the order they are declared, and this one
    // calls into exts.
    SXRKExtItem* mov = exts.AddExt(QStringLiteral("mov"), kIconMovFile);
    // Held by pointer so that a video keeps its address when the vector grows; segments keep those
    // addresses.
    std::vector<std::unique_ptr<SXRKVideoExtItem>> videos;

    SXRKVideoExtItem* video(const QString& name)
    {
        videos.push_back(std::make_unique<SXRKVideoExtItem>(mov, QStringLiteral("/card/REC"), name, QString(32, u'0'), false));
        return videos.back().get();
    }

    // Also creates the video that the segment starts with, so each call adds one to videos. The
    // start point comes before the end point, longitude before latitude.
    SXRKSegmentExtItem segment(const QString& name, std::int32_t start, std::int32_t end, std::int32_t lon0, std::int32_t lat0,
                               std::int32_t lon1, std::int32_t lat1)
    {
        SXRKSegmentExtItem s(video(name));
        s.tStart = start;
        s.tEnd = end;
        s.nStartLon = lon0;
        s.nStartLat = lat0;
        s.nEndLon = lon1;
        s.nEndLat = lat1;
        return s;
    }
};

} // namespace

TEST(Records, BoundedTextStoresNothingThatDoesNotFit)
{
    Text16 ext;
    EXPECT_TRUE(ext.assign(QString(15, u'a')));
    EXPECT_EQ(ext.size(), 15);
    // One character less than the size in the type's name is the most that fits. A text that is
    // too long is not cut: the 15 letters stored before are gone as well.
    EXPECT_FALSE(ext.assign(QString(16, u'a')));
    EXPECT_TRUE(ext.isEmpty());
    Text256 name(QString(256, u'x'));
    EXPECT_TRUE(name.isEmpty());
}

TEST(Records, ConstructorsSetKindsAndNames)
{
    Fixture f;
    SXRKVideoExtItem* v = f.video(QStringLiteral("20261216_0815"));
    EXPECT_EQ(v->nType, kEntryVideo);
    EXPECT_EQ(v->szName, QStringLiteral("20261216_0815"));
    EXPECT_EQ(v->fDistance, 0.0f);
    EXPECT_EQ(v->pSegment, nullptr);
    EXPECT_EQ(v->VideoPath(), QStringLiteral("/card/REC/20261216_0815.mov"));
    EXPECT_EQ(v->PathWithExtension(QStringLiteral(".nmea")), QStringLiteral("/card/REC/20261216_0815.nmea"));

    const SXRKSegmentExtItem s(v);
    EXPECT_EQ(s.nType, kEntrySegment);
    EXPECT_TRUE(s.szName.isEmpty());
    // -1 marks a time that is not known; the merge test uses the same value for a drive without
    // positions.
    EXPECT_EQ(s.tStart, -1);
    EXPECT_EQ(s.tEnd, -1);
    EXPECT_EQ(s.vecVideo.size(), 1u);

    // Set before the snapshot is built, because a snapshot takes its level from its video at
    // construction.
    v->nLevel = 1;
    const SXRKImageExtItem image(v, QStringLiteral("/card/REC/Images/x_61500.jpg"), QStringLiteral("01:01"), 61.5);
    EXPECT_EQ(image.nType, kEntryImage);
    EXPECT_EQ(image.nLevel, 1);
}

TEST(Records, FindExtIgnoresCaseAndOneLeadingDot)
{
    CXRKExtList exts;
    SXRKExtItem* mov = exts.AddExt(QStringLiteral("mov"), kIconMovFile);
    SXRKExtItem* ts = exts.AddExt(QStringLiteral("ts"), kIconOtherVideoFile);
    EXPECT_EQ(exts.FindExt(u"MOV"), mov);
    EXPECT_EQ(exts.FindExt(u".Ts"), ts);
    // Only one dot is skipped, so ".ts" remains and matches nothing.
    EXPECT_EQ(exts.FindExt(u"..ts"), nullptr);
    EXPECT_EQ(exts.FindExt(u"mkv"), nullptr);
}

// The limits are inclusive and hold in both directions: 500 passes and 501 does not, 15 passes and
// 16 does not. Each failing case breaks a single limit while the other differences are 0.
TEST(Records, AdjacencyNeedsPositivePointsWithin500AndTimesWithin15Seconds)
{
    const struct {
        std::int32_t dLon, dLat, dTime;
        bool adjacent;
    } cases[] = {
        {500, 500, 15, true}, {-500, -500, -15, true}, {501, 0, 0, false},
        {0, 501, 0, false},   {0, 0, 16, false},       {0, 0, -10, true},
    };
    const std::int32_t lon = 121000000, lat = 31000000, t = 1800000000;
    for (const auto& c : cases)
        EXPECT_EQ(IsAdjacent(lon, lat, t, lon + c.dLon, lat + c.dLat, t + c.dTime), c.adjacent)
            << c.dLon << " " << c.dLat << " " << c.dTime;
    // Both points are identical here, so the negative coordinate alone makes them not adjacent.
    EXPECT_FALSE(IsAdjacent(-lon, lat, t, -lon, lat, t)); // west of Greenwich
    EXPECT_FALSE(IsAdjacent(lon, -lat, t, lon, -lat, t)); // south of the equator
}

TEST(Records, TryMergeJoinsAtTheEndOrTheFront)
{
    Fixture f;
    SXRKSegmentExtItem a = f.segment(QStringLiteral("a"), 1000, 1060, 100000, 200000, 100400, 200400);
    const SXRKSegmentExtItem b = f.segment(QStringLiteral("b"), 1070, 1130, 100600, 200600, 101000, 201000);
    a.szName = QStringLiteral("kept");
    // b begins 10 seconds after a ends and 200 units away on both axes, so it joins at the end.
    // The end time and end point then come from b, while the name of a stays.
    ASSERT_TRUE(a.TryMerge(b));
    EXPECT_EQ(a.vecVideo.size(), 2u);
    EXPECT_EQ(a.vecVideo[1]->szName, QStringLiteral("b"));
    EXPECT_EQ(a.tEnd, 1130);
    EXPECT_EQ(a.nEndLon, 101000);
    EXPECT_EQ(a.szName, QStringLiteral("kept"));

    // A drive that ended just before this one began joins at the front.
    const SXRKSegmentExtItem early = f.segment(QStringLiteral("early"), 900, 995, 99000, 199000, 99800, 199700);
    // early ends at 995, five seconds before a starts, and lies 200 and 300 units from its start
    // point. Its video goes to the front, and the start time and point move back to those of
    // early.
    ASSERT_TRUE(a.TryMerge(early));
    EXPECT_EQ(a.vecVideo.front()->szName, QStringLiteral("early"));
    EXPECT_EQ(a.tStart, 900);
    EXPECT_EQ(a.nStartLat, 199000);

    // The time would fit, 1140 against the new end 1130, but the longitude is 399000 units off.
    const SXRKSegmentExtItem far = f.segment(QStringLiteral("far"), 1140, 1200, 500000, 500000, 500000, 500000);
    EXPECT_FALSE(a.TryMerge(far));
    const SXRKSegmentExtItem unknown = f.segment(QStringLiteral("none"), -1, -1, 0, 0, 0, 0);
    EXPECT_FALSE(a.TryMerge(unknown));
    // The two refused merges added no video: a, b and early remain.
    EXPECT_EQ(a.vecVideo.size(), 3u);
}

TEST(Records, SetLevelReachesEverySnapshotOfEveryVideo)
{
    Fixture f;
    SXRKVideoExtItem* v1 = f.video(QStringLiteral("v1"));
    SXRKVideoExtItem* v2 = f.video(QStringLiteral("v2"));
    v1->vecImage.emplace_back(v1, QStringLiteral("p1"), QStringLiteral("00:01"), 1.0);
    v2->vecImage.emplace_back(v2, QStringLiteral("p2"), QStringLiteral("00:02"), 2.0);
    // A second snapshot on one video shows that the level goes past the first.
    v2->vecImage.emplace_back(v2, QStringLiteral("p3"), QStringLiteral("00:03"), 3.0);
    SXRKSegmentExtItem s(v1);
    s.vecVideo.push_back(v2);
    s.SetLevel(1);
    EXPECT_EQ(s.nLevel, 1);
    for (const SXRKVideoExtItem* v : s.vecVideo) {
        EXPECT_EQ(v->nLevel, 1);
        for (const SXRKImageExtItem& image : v->vecImage)
            EXPECT_EQ(image.nLevel, 1);
    }
}

TEST(Records, SortsVideosByWriteTime)
{
    Fixture f;
    std::vector<SXRKVideoExtItem*> sorted;
    for (std::uint64_t t : {30u, 10u, 20u}) {
        // The name is the time as text, so the order after sorting can be read from the names.
        SXRKVideoExtItem* v = f.video(QString::number(t));
        v->ftLastWrite = t + (std::uint64_t(1) << 40); // compared as 64-bit times
        sorted.push_back(v);
    }
    SortVideosByTime(sorted);
    EXPECT_EQ(sorted[0]->szName, QStringLiteral("10"));
    EXPECT_EQ(sorted[2]->szName, QStringLiteral("30"));
}

TEST(DiskList, FindsSourcesByPathAndKind)
{
    CXRKDiskList disks;
    disks.AddDisk(kDiskCardRec, QStringLiteral("/media/card/REC"));
    disks.AddDisk(kDiskCardEmergency, QStringLiteral("/media/card/EmgRec"));
    disks.AddDisk(kDiskLocal, QStringLiteral("/home/me/Videos"), 7);
    // Without an icon argument the kind of the source decides; the 7 passed for the local folder
    // is used as given.
    EXPECT_EQ(disks.GetAt(0)->nIcon, CXRKDiskList::kIconCard);
    EXPECT_EQ(disks.GetAt(1)->nIcon, CXRKDiskList::kIconEmergency);
    EXPECT_EQ(disks.GetAt(2)->nIcon, 7);
    EXPECT_EQ(disks.FindDiskByPath(QStringLiteral("/MEDIA/card/rec")), disks.GetAt(0));
    EXPECT_EQ(disks.FindDiskByType(kDiskLocal), disks.GetAt(2));
    EXPECT_EQ(disks.FindDiskByType(42), nullptr);
    EXPECT_EQ(disks.FindDiskByPath(QStringLiteral("/nowhere")), nullptr);
}

TEST(DiskList, FindsCameraFoldersOnRemovableVolumesOnly)
{
    QTemporaryDir root;
    const QString base = root.path();
    // A fake sysfs: sdb is a removable card reader with partition sdb1; sda is a fixed disk.
    for (const char* dir : {"sys/sdb", "sys/sdb1/partition", "sys/sda", "sys/sda1/partition"})
        QDir().mkpath(base + u'/' + QLatin1String(dir));
    test::writeFile(base, QStringLiteral("sys/sdb/removable"), "1\n");
    test::writeFile(base, QStringLiteral("sys/sda/removable"), "0\n");
    // sdb1/.. must reach the disk as it does in sysfs.
    QDir(base + QStringLiteral("/sys/sdb1")).removeRecursively();
    QDir(base + QStringLiteral("/sys/sda1")).removeRecursively();
    QDir().mkpath(base + QStringLiteral("/sys/sdb/sdb1/partition"));
    QDir().mkpath(base + QStringLiteral("/sys/sda/sda1/partition"));
    // The removable flag belongs to the disk, not to the partition. Through this link sdb1/..
    // leads to sys/sdb, where the flag lies; from a real folder it would lead to sys.
    QFile::link(base + QStringLiteral("/sys/sdb/sdb1"), base + QStringLiteral("/sys/sdb1"));
    QFile::link(base + QStringLiteral("/sys/sda/sda1"), base + QStringLiteral("/sys/sda1"));

    // The space is deliberate: a mount table writes it as \040, and the parsed mount point must
    // have it back.
    const QString card = base + QStringLiteral("/mnt/MY CARD");
    // Has a REC folder just like the card, so only the removable flag keeps it out of the list.
    const QString fixed = base + QStringLiteral("/data");
    for (const QString& dir : {card + QStringLiteral("/REC"), card + QStringLiteral("/EmgRec"), fixed + QStringLiteral("/REC")})
        QDir().mkpath(dir);
    const QByteArray mounts = "proc /proc proc rw 0 0\n"
                              "/dev/sda1 " + fixed.toUtf8() + " ext4 rw 0 0\n"
                              "/dev/sdb1 " + QByteArray(card.toUtf8()).replace(" ", "\\040") + " vfat rw 0 0\n";
    const QList<SMountedVolume> volumes = ParseMountTable(mounts, base + QStringLiteral("/sys"));
    // The proc line counts as a volume too, which is why the disks stand at 1 and 2.
    ASSERT_EQ(volumes.size(), 3);
    EXPECT_EQ(volumes[2].mountPoint, card);
    EXPECT_TRUE(volumes[2].removable);
    EXPECT_FALSE(volumes[1].removable);

    CXRKDiskList disks;
    disks.AddDisk(kDiskLocal, QStringLiteral("/old"));
    // Returns the number of cards, not of entries: one card with two camera folders gives 1 and a
    // list of 2. The "/old" entry is gone, so the list is rebuilt and not extended.
    EXPECT_EQ(disks.EnumRemovableDrives(volumes), 1);
    ASSERT_EQ(disks.GetCount(), 2);
    EXPECT_EQ(disks.GetAt(0)->szPath, card + QStringLiteral("/REC"));
    EXPECT_EQ(disks.GetAt(1)->nType, kDiskCardEmergency);

    // The card goes away: nothing is offered.
    EXPECT_EQ(disks.EnumRemovableDrives(ParseMountTable("/dev/sda1 " + fixed.toUtf8() + " ext4 rw 0 0\n", base + QStringLiteral("/sys"))), 0);
    EXPECT_EQ(disks.GetCount(), 0);
    // Desktop automount points count as removable whatever the device says.
    EXPECT_TRUE(ParseMountTable("/dev/sdc1 /media/me/CAM vfat rw 0 0\n", base + QStringLiteral("/sys")).front().removable);
}
