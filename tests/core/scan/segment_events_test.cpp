// The scan finds each drive's events on its own thread and keeps them in
// the scan cache, so a warm start shows the events of recordings whose
// telemetry (inside the video) it has not read again.
#include "core/scan/card_scanner.h"

#include "core/files/folders.h"
#include "core/scan/scan_cache.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wendax;

namespace {

// Gives each test the shared demo card but a temporary folder of its own. The scan cache lives in
// that folder, so a second scanner in the same test starts warm, while another test starts cold.
class SegmentEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_card = test::sharedDemoCard(QStringLiteral("segment-events-card"));
        ASSERT_FALSE(m_card.isEmpty());
        SetProgramFolderOverride(test::binDir());
        SetTempFolderBase(m_temp.path());
    }
    void TearDown() override
    {
        SetProgramFolderOverride({});
        SetTempFolderBase({});
    }
    // Thresholds are set before ScanAll because the scan itself looks for the events and compares
    // cached ones against them.
    void scan(CXRKFileDetect& scanner, const SEventThresholds& thresholds = {})
    {
        scanner.AddDefaultExts();
        scanner.SetRootPath(m_card);
        scanner.SetMakeThumbnails(false);
        scanner.SetEventThresholds(thresholds);
        ASSERT_GT(scanner.ScanAll(), 0);
    }
    // Gives -1 when the card has no emergency recording.
    static int emergencyIndex(const CXRKFileDetect& scanner)
    {
        for (int i = 0; i < scanner.GetCount(); ++i)
            if (scanner.GetVideo(i)->bEmergency)
                return i;
        return -1;
    }
    static std::vector<EEventKind> kinds(const SXRKSegmentExtItem* segment)
    {
        std::vector<EEventKind> k;
        for (const SDriveEvent& e : segment->vecEvents)
            k.push_back(e.kind);
        return k;
    }

    QTemporaryDir m_temp;
    QString m_card;
};

} // namespace

TEST_F(SegmentEventsTest, ContainerEventsComeWithTheRescanAndFromTheCacheOnTheNextStart)
{
    using K = EEventKind;
    std::vector<SDriveEvent> found;
    {
        CXRKFileDetect scanner;
        scan(scanner);
        // The side-file drive is read whole: no events in its calm driving.
        const SXRKSegmentExtItem* first = scanner.GetVideo(0)->pSegment;
        // Found with an empty list is a full answer: the drive was searched and has none. Unknown
        // means the search is still to come, even when the list already holds a camera mark.
        EXPECT_EQ(first->eEvents, EDriveEvents::Found);
        EXPECT_TRUE(first->vecEvents.empty());
        // The emergency recording's telemetry is inside it, not read yet: its
        // camera mark is known, the rest is not.
        const int emc = emergencyIndex(scanner);
        ASSERT_GE(emc, 0);
        EXPECT_EQ(scanner.GetVideo(emc)->pSegment->eEvents, EDriveEvents::Unknown);
        EXPECT_EQ(kinds(scanner.GetVideo(emc)->pSegment), std::vector<K>{K::Camera});

        scanner.RescanVideo(emc);
        // The segment is asked for again after the rescan instead of using a pointer taken before
        // it.
        const SXRKSegmentExtItem* read = scanner.GetVideo(emc)->pSegment;
        EXPECT_EQ(read->eEvents, EDriveEvents::Found);
        EXPECT_EQ(kinds(read), (std::vector<K>{K::Camera, K::Impact}));
        found = read->vecEvents;
        scanner.WaitForAddressWorker();
    }
    {
        CXRKFileDetect warm;
        scan(warm);
        const int emc = emergencyIndex(warm);
        const SXRKSegmentExtItem* segment = warm.GetVideo(emc)->pSegment;
        // With the telemetry still unread, the impact below can only have come from the cache.
        EXPECT_FALSE(warm.ContainerTelemetryRead(*warm.GetVideo(emc)));
        EXPECT_EQ(segment->eEvents, EDriveEvents::Found);
        EXPECT_EQ(segment->vecEvents, found) << "as the rescan found them";
        warm.WaitForAddressWorker();
    }
    {
        // What was found with other thresholds is not taken.
        SEventThresholds other;
        // Cached events carry the key of the thresholds they were found with. Raising impactG
        // changes that key, so the scan falls back to what it knows without telemetry, the camera
        // mark.
        other.impactG = 3;
        CXRKFileDetect scanner;
        scan(scanner, other);
        const SXRKSegmentExtItem* segment = scanner.GetVideo(emergencyIndex(scanner))->pSegment;
        EXPECT_EQ(segment->eEvents, EDriveEvents::Unknown);
        EXPECT_EQ(kinds(segment), std::vector<K>{K::Camera});
        scanner.WaitForAddressWorker();
    }
}

TEST_F(SegmentEventsTest, NewThresholdsFindTheEventsOfEveryDriveAgain)
{
    CXRKFileDetect scanner;
    scan(scanner);
    const SXRKSegmentExtItem* first = scanner.GetVideo(0)->pSegment;
    ASSERT_TRUE(first->vecEvents.empty());
    // The demo drive sets off at 0.18 g.
    SEventThresholds keen;
    // Only brakeG is lowered. The 0.18 g of setting off lies above 0.15, so a drive that had no
    // events with the default thresholds now gets some.
    keen.brakeG = 0.15;
    scanner.SetEventThresholds(keen);
    // New events come in two steps: RefindEvents works them out aside, and ApplyRefoundEvents puts
    // them into the drives. Until the second call, readers of a segment see the old list.
    scanner.RefindEvents();
    EXPECT_TRUE(first->vecEvents.empty()) << "the drives keep theirs until the new ones are applied";
    scanner.ApplyRefoundEvents();
    first = scanner.GetVideo(0)->pSegment;
    ASSERT_FALSE(first->vecEvents.empty());
    for (const SDriveEvent& e : first->vecEvents) {
        EXPECT_TRUE(e.kind == EEventKind::HardBraking || e.kind == EEventKind::HardAcceleration) << EventKindName(e.kind);
        EXPECT_GE(e.peak, 0.15);
        // The recording is an index into the drive's own videos. The cast turns a negative one
        // into a huge number, so this one comparison checks both bounds.
        EXPECT_LT(std::size_t(e.recording), first->vecVideo.size());
    }
    scanner.WaitForAddressWorker();
}

TEST(ScanCacheEvents, KeptWithTheirEntryUntilTheFileIsCheckedAgain)
{
    const SScanCacheKey key{QStringLiteral("/card/EMC/a.MOV"), 100, 2000, 3000, 42, 7};
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    SRecordingEvents events;
    events.thresholds = EventThresholdsKey({});
    events.events.push_back({EEventKind::Impact, 5, 0, 5, 1, 1.75, 28624658, 77230396, 1797412677});
    // The negative position and the -1 at the end check that signs survive the round trip. The
    // fractional value above, 1.75, is exact in binary floating point, so the events can be
    // compared with == after reading.
    events.events.push_back({EEventKind::Stop, 70, 0, 70, 61, 0, -33000000, -70000000, -1});

    CScanCache cache;
    cache.Parse({}, QStringLiteral("probe"));
    // Events hang on a verdict's entry, so Store has to come first. The result tells whether the
    // cache changed: false without an entry, true for new events, false for the same ones again.
    EXPECT_FALSE(cache.StoreEvents(key, events)) << "no entry for the file";
    cache.Store(key, {id, false});
    EXPECT_TRUE(cache.StoreEvents(key, events));
    EXPECT_FALSE(cache.StoreEvents(key, events)) << "unchanged";
    const QByteArray bytes = cache.Serialize();

    CScanCache again;
    again.Parse(bytes, QStringLiteral("probe"));
    ASSERT_NE(again.EventsOf(key), nullptr);
    EXPECT_EQ(*again.EventsOf(key), events);
    SScanCacheKey changed = key;
    changed.size = 101;
    EXPECT_EQ(again.EventsOf(changed), nullptr);
    // Even an identical verdict for the same key clears the events, so they have to be stored
    // again after each Store.
    again.Store(key, {id, false});
    EXPECT_EQ(again.EventsOf(key), nullptr) << "a new verdict drops them";

    // Cut anywhere inside the events: the entry is damaged and dropped.
    const qsizetype eventsStart = bytes.size() - 1 - 8 - 4 - 2 * (1 + 4 + 4 + 8 + 4 + 4 + 8);
    // The events take the last 79 bytes: 1 + 8 + 4 ahead of them, then two of 33 bytes each. The
    // first cut removes all 79 and the last only one byte. Each time the verdict goes too, though
    // its own bytes are whole. The loop stops short of the full size, where the entry would be
    // read.
    for (qsizetype cut = eventsStart; cut < bytes.size(); ++cut) {
        CScanCache read;
        read.Parse(bytes.left(cut), QStringLiteral("probe"));
        EXPECT_EQ(read.Count(), 0) << cut;
    }
}
