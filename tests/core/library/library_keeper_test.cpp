// Keeping a card's recordings in the library folder and its catalog.
#include "core/library/file_digest.h"
#include "core/library/kept_recording.h"
#include "core/library/library_keeper.h"
#include "core/library/library_rebuild.h"

#include "library_fixture.h"

#include <QSet>
#include <sys/mount.h>

namespace wendax {
namespace {

using test::LibraryTest;

// Runs a fresh CLibraryKeeper over recordings taken from m_scanner and checks the outcome in the
// catalog, the library folder and the card. Tests call scan() first, since the selections handed
// to keep() point at the scanner's items.
class KeeperTest : public LibraryTest {
protected:
    // Builds a new keeper for each call, so nothing passes from one keep to the next but the
    // catalog, the folder and m_events. m_library and m_events are read at the call, so a test may
    // change them up to that point.
    SKeepReport keep(const std::vector<const SXRKVideoExtItem*>& which, const std::atomic<bool>* cancel = nullptr,
                     std::function<void(const SKeepProgress&)> progress = {})
    {
        CLibraryKeeper keeper(m_catalog, m_library);
        keeper.SetCancel(cancel);
        keeper.SetProgress(std::move(progress));
        keeper.SetEventFinder(m_events);
        return keeper.Keep(which, m_card);
    }
    SKeepReport keepAll() { return keep(AllRecordings(m_scanner)); }

    // Every row's files are there, whole, and every library file but the
    // catalog's own is in a row.
    void expectRowsAndFilesAgree()
    {
        // Paths are gathered from the recording, file and snapshot rows while the digests are
        // checked. The second loop then goes the other way and finds files that no row names.
        QSet<QString> filed;
        for (const SKeptRecording& r : m_catalog.Find({})) {
            filed << r.path;
            // A failed ASSERT leaves only this helper; the calling test goes on after it.
            const auto digest = DigestFile(QDir(m_library).filePath(r.path));
            ASSERT_TRUE(digest) << r.path.toStdString();
            EXPECT_EQ(digest->digest, r.digest) << r.path.toStdString();
            for (const SCatalogFile& f : m_catalog.Files(r.id))
                filed << f.path;
            for (const SCatalogSnapshot& s : m_catalog.Snapshots(r.id))
                filed << s.path;
        }
        for (const QString& file : libraryFiles())
            EXPECT_TRUE(filed.contains(file)) << "in no row: " << file.toStdString();
    }

    // Empty unless a test sets it. keep() hands it to the keeper each time, so it has to be set
    // before the keep that should use it.
    LibraryEventFinder m_events;
};

TEST_F(KeeperTest, KeepsACardIntoDayFoldersWithItsFilesAndNeverWritesTheCard)
{
    // A snapshot of the first recording, taken in the player.
    const QJsonArray recordings = test::cardManifest(m_card)[QStringLiteral("recordings")].toArray();
    const QString first = recordings[0].toObject()[QStringLiteral("path")].toString();
    const QString firstStem = QFileInfo(first).completeBaseName();
    // The snapshot is named after its recording: the recording's stem, an underscore and a number.
    addSnapshot(QDir(m_card).filePath(first), firstStem + QStringLiteral("_00000300.jpg"));
    scan();
    // Taken after the snapshot was added, so that the later comparison shows only what the keep
    // did to the card.
    const auto cardBefore = test::folderTree(m_card);

    const SKeepReport report = keepAll();
    EXPECT_TRUE(report.ok()) << report.errors.join(u'\n').toStdString();
    EXPECT_EQ(report.kept, m_scanner.GetCount());
    EXPECT_EQ(test::folderTree(m_card), cardBefore);

    // The expected paths are worked out from the card's manifest and not from the scanner, so a
    // mistake in the scan cannot hide one in the keep.
    QStringList expected;
    for (const QJsonValue& v : recordings) {
        const QJsonObject r = v.toObject();
        const QDate day = QDateTime::fromString(r[QStringLiteral("start")].toString(), Qt::ISODate).date();
        // The first arg fills the year, the second fills the date and the suffix together. An
        // emergency recording that starts on 2026-12-16 gives 2026/2026-12-16/EMC/, a normal one
        // 2026/2026-12-16/.
        const QString folder = QStringLiteral("%1/%2%3/").arg(day.year()).arg(day.toString(Qt::ISODate),
                                                              r[QStringLiteral("kind")].toString() == u"emergency" ? QStringLiteral("/EMC") : QString());
        expected << folder + QFileInfo(r[QStringLiteral("path")].toString()).fileName();
        if (r[QStringLiteral("sideFile")].isString())
            expected << folder + QFileInfo(r[QStringLiteral("sideFile")].toString()).fileName();
    }
    expected << QStringLiteral("2026/2026-12-16/Images/") + firstStem + QStringLiteral("_00000300.jpg");
    // Both lists are compared as one joined string, so their order matters as much as their
    // contents.
    expected.sort();
    EXPECT_EQ(libraryFiles().join(u' ').toStdString(), expected.join(u' ').toStdString());
    // Both days are there: the second drive began after midnight.
    EXPECT_TRUE(expected.join(u' ').contains(QStringLiteral("2026/2026-12-17/")));
    // The card's file times stay with the copies (the scanner orders by them).
    for (const QString& kept : expected) {
        const QString name = QFileInfo(kept).fileName();
        for (const auto& [path, stat] : cardBefore) {
            // Matching by bare file name takes in side files and the snapshot as well as the
            // videos. The second value of each tree entry is the file time in milliseconds.
            if (QFileInfo(path).fileName() == name) {
                EXPECT_EQ(QFileInfo(QDir(m_library).filePath(kept)).lastModified().toMSecsSinceEpoch(), stat.second) << name.toStdString();
            }
        }
    }
    expectRowsAndFilesAgree();
    // Positions come from side files and from the containers alike.
    for (const SKeptRecording& r : m_catalog.Find({}))
        EXPECT_FALSE(m_catalog.Positions(r.id).empty()) << r.path.toStdString();
}

TEST_F(KeeperTest, KeepingTheSameCardTwiceCopiesNothingButWhatIsNew)
{
    scan();
    ASSERT_TRUE(keepAll().ok());
    // The tree records sizes and file times beside the paths, so the comparison below covers more
    // than the set of names.
    const auto libraryBefore = test::folderTree(m_library);

    const SKeepReport again = keepAll();
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.kept, 0);
    EXPECT_EQ(again.alreadyKept, m_scanner.GetCount());
    EXPECT_EQ(again.bytesCopied, 0);
    EXPECT_EQ(test::folderTree(m_library), libraryBefore);

    // A snapshot taken since is kept with its recording.
    const QString still = addSnapshot(firstNormal().VideoPath(), firstNormal().szFileName.str() + QStringLiteral("_00000100.jpg"));
    // The scan is repeated because the snapshot was added after the scanner last looked at the
    // card.
    scan();
    const SKeepReport third = keepAll();
    // Equal to the snapshot's size alone, which shows that its recording was not copied a second
    // time. The row count below stays the same because the snapshot hangs on a row that exists
    // already.
    EXPECT_EQ(third.bytesCopied, QFileInfo(still).size());
    EXPECT_EQ(m_catalog.RecordingCount(), m_scanner.GetCount());
    expectRowsAndFilesAgree();
}

TEST_F(KeeperTest, KeepsTheEmergencyRecordingsOrOneDrive)
{
    scan();
    const SKeepReport emergency = keep(EmergencyRecordings(m_scanner));
    EXPECT_EQ(emergency.kept, 1);
    for (const SKeptRecording& r : m_catalog.Find({}))
        EXPECT_TRUE(r.emergency && r.path.contains(QStringLiteral("/EMC/"))) << r.path.toStdString();

    const SXRKSegmentExtItem& drive = *firstNormal().pSegment;
    // All of the drive's recordings count as newly kept, so the emergency recording kept before is
    // not among them; it would have been told as already kept.
    EXPECT_EQ(keep(DriveRecordings(drive)).kept, int(drive.vecVideo.size()));
    EXPECT_EQ(m_catalog.RecordingCount(), 1 + int(drive.vecVideo.size()));
    // One drive row for the drive's recordings.
    QSet<qint64> drives;
    // The emergency row is left out because it may belong to another drive than the one kept here.
    for (const SKeptRecording& r : m_catalog.Find({})) {
        if (!r.emergency)
            drives << r.driveId;
    }
    EXPECT_EQ(drives.size(), 1);
}

TEST_F(KeeperTest, AnotherRecordingUnderTheSameNameGetsTheNextFreeName)
{
    scan();
    const SXRKVideoExtItem& first = firstNormal();
    const QString day = LibraryDayFolder(RecordingStart(first));
    const QString name = first.szFileName.str();
    // Puts different contents under the very name the recording would take. The file is in no
    // catalog row, so only the folder itself can tell that the name is in use.
    test::writeFile(QDir(m_library).filePath(day), name + u'.' + first.szDiskExt.str(), "another camera's recording");

    EXPECT_EQ(keep({&first}).kept, 1);
    // The number goes between the stem and the extension, so clip.mov would become clip (2).mov.
    const QString renamed = day + u'/' + name + QStringLiteral(" (2).") + first.szDiskExt.str();
    EXPECT_TRUE(m_catalog.FindByDigest(DigestFile(first.VideoPath())->digest)->path == renamed);
    // Only the video's name was in use, yet the side file takes the same number: the two belong
    // together by their common stem.
    EXPECT_TRUE(libraryFiles().contains(day + u'/' + name + QStringLiteral(" (2).NMEA"))) << libraryFiles().join(u' ').toStdString();
}

TEST_F(KeeperTest, CancelledKeepLeavesNoPartFileAndTheNextOneGoesOn)
{
    scan();
    std::atomic<bool> cancel{false};
    std::atomic<int> described{0};
    // Cancel comes while the second recording is about to be copied.
    m_events = [&](const CGPSInfo&) {
        // The finder doubles as a hook into the middle of the keep. The second call sets the flag,
        // so the first recording can be finished while the second is not.
        if (++described == 2)
            cancel = true;
        return std::vector<SLibraryEvent>{};
    };
    const SKeepReport cut = keep(AllRecordings(m_scanner), &cancel, [&](const SKeepProgress& p) { EXPECT_GE(p.bytesTotal, p.bytesLeft); });
    EXPECT_TRUE(cut.cancelled);
    EXPECT_LT(cut.kept, m_scanner.GetCount());
    EXPECT_TRUE(hiddenLibraryFiles().isEmpty()) << hiddenLibraryFiles().join(u' ').toStdString();
    expectRowsAndFilesAgree();

    // The finder refers to local variables of this test, while m_events lives on in the fixture
    // after they are gone.
    m_events = {};
    const SKeepReport rest = keepAll();
    EXPECT_TRUE(rest.ok());
    EXPECT_EQ(rest.kept + rest.alreadyKept, m_scanner.GetCount());
    // What the cut keep finished is recognised and not copied again, so each recording is counted
    // exactly once over the two keeps.
    EXPECT_EQ(rest.alreadyKept, cut.kept);
    expectRowsAndFilesAgree();
}

TEST_F(KeeperTest, AFullDiskLeavesNoPartFileNorRowAndTheNextKeepGoesOn)
{
    qint64 cardBytes = 0;
    for (const auto& [path, stat] : test::folderTree(m_card))
        cardBytes += stat.first;
    // Half of the card's bytes in units of 1024, so the keep must run out of room on the way. A
    // card of 8388608 bytes gives a disk size of 4096.
    test::SmallDisk disk(int(cardBytes / 2 / 1024));
    if (!disk.Mounted())
        GTEST_SKIP() << "no privilege to mount a small disk";
    m_library = disk.FilePath(QStringLiteral("library"));
    scan();

    const SKeepReport full = keepAll();
    EXPECT_FALSE(full.ok());
    EXPECT_GT(full.failed, 0);
    // This is the beginning of the C library's English text for ENOSPC, so the report has to carry
    // the system's own reason.
    EXPECT_TRUE(full.errors.join(u' ').contains(QStringLiteral("No space left"))) << full.errors.join(u'\n').toStdString();
    EXPECT_LT(m_catalog.RecordingCount(), m_scanner.GetCount());
    EXPECT_TRUE(hiddenLibraryFiles().isEmpty()) << hiddenLibraryFiles().join(u' ').toStdString();
    // Whatever did reach the library must be whole. Each file is compared with the card's file of
    // the same bare name, because the day folders exist only in the library.
    for (const QString& file : libraryFiles()) {
        const QString onCard = [&] {
            for (const auto& [path, stat] : test::folderTree(m_card)) {
                if (QFileInfo(path).fileName() == QFileInfo(file).fileName())
                    return QDir(m_card).filePath(path);
            }
            return QString();
        }();
        EXPECT_EQ(DigestFile(QDir(m_library).filePath(file))->digest, DigestFile(onCard)->digest) << "partial: " << file.toStdString();
    }

    // Room again: the keep goes on where it stopped.
    const QByteArray more = "size=" + QByteArray::number(cardBytes * 4 / 1024 + 1024) + "k";
    // MS_REMOUNT changes the size of the mounted disk and leaves its files in place, so the next
    // keep meets what the first one left. The kernel ignores source and type here, hence the null
    // pointers.
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk.Path()).constData(), nullptr, MS_REMOUNT, more.constData()), 0);
    const SKeepReport rest = keepAll();
    EXPECT_TRUE(rest.ok()) << rest.errors.join(u'\n').toStdString();
    EXPECT_EQ(m_catalog.RecordingCount(), m_scanner.GetCount());
    expectRowsAndFilesAgree();
}

TEST_F(KeeperTest, ARecordingGoneFromTheCardFailsAloneAndLeavesNothingOfIt)
{
    scan();
    // Pulled out, or deleted by the camera's loop, since the scan.
    const SXRKVideoExtItem& gone = firstNormal();
    // The scanner still lists the recording, so the keeper learns only while keeping that the file
    // is gone.
    ASSERT_TRUE(QFile::remove(gone.VideoPath()));
    const SKeepReport report = keepAll();
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(report.kept, m_scanner.GetCount() - 1);
    // An ASSERT, because the next line reads the first error and needs it to exist.
    ASSERT_EQ(report.errors.size(), 1);
    EXPECT_TRUE(report.errors[0].contains(gone.szFileName.str())) << report.errors[0].toStdString();
    EXPECT_TRUE(hiddenLibraryFiles().isEmpty());
    for (const QString& file : libraryFiles())
        EXPECT_FALSE(file.contains(gone.szFileName.str() + u'.' + gone.szDiskExt.str())) << file.toStdString();
    // The loop above looks only for the video's name; this also finds anything else left without a
    // row.
    expectRowsAndFilesAgree();
}

TEST_F(KeeperTest, RefusesALibraryFolderOnTheCard)
{
    scan();
    m_library = QDir(m_card).filePath(QStringLiteral("Wendax"));
    const auto before = test::folderTree(m_card);
    const SKeepReport report = keepAll();
    EXPECT_EQ(report.kept, 0);
    // The refusal counts for each recording on its own, not once for the whole keep.
    EXPECT_EQ(report.failed, m_scanner.GetCount());
    EXPECT_EQ(test::folderTree(m_card), before);
}

TEST_F(KeeperTest, ACatalogDeletedOrDamagedIsMadeAgainFromTheFolder)
{
    // The finder depends on nothing but the telemetry, so the keep and the rebuild must arrive at
    // the same events for the same recording.
    m_events = [](const CGPSInfo& telemetry) {
        return telemetry.GetGPSCount() > 0 ? std::vector<SLibraryEvent>{{QStringLiteral("knock"), 2}} : std::vector<SLibraryEvent>{};
    };
    // The path of REC/x without its last part is REC, so the text file lands in REC/Images among
    // the places for snapshots.
    test::writeFile(QFileInfo(QDir(m_card).filePath(QStringLiteral("REC/x"))).path() + QStringLiteral("/Images"),
                    QStringLiteral("placeholder.txt"), "not a snapshot");
    scan();
    ASSERT_TRUE(keepAll().ok());
    // Puts each recording into one line of text and leaves out the row ids, which a catalog made
    // anew may hand out differently. The order of the rows still counts.
    const auto summary = [](CLibraryCatalog& catalog) {
        QStringList rows;
        for (const SKeptRecording& r : catalog.Find({})) {
            QStringList files;
            for (const SCatalogFile& f : catalog.Files(r.id))
                files << f.role + u'=' + f.path;
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                        .arg(r.path, r.digest)
                        .arg(r.start)
                        .arg(r.emergency)
                        .arg(catalog.Positions(r.id).size())
                        .arg(catalog.Events(r.id).size())
                        .arg(files.join(u','));
        }
        return rows;
    };
    const QStringList kept = summary(m_catalog);
    // Closed before its file is removed or overwritten below, where another catalog object opens
    // the same place.
    m_catalog.Close();

    // The first round removes the file and rebuilds it; the second overwrites that rebuilt file
    // with bytes that have no SQLite header. The catalog object of each round is gone before the
    // next begins.
    for (const bool damage : {false, true}) {
        const QString file = catalogConnection().sqliteFile;
        if (damage)
            test::writeFile(QFileInfo(file).path(), QFileInfo(file).fileName(), QByteArray(8192, '\x5a'));
        else
            ASSERT_TRUE(QFile::remove(file));
        CLibraryCatalog catalog;
        QString aside;
        ASSERT_TRUE(OpenCatalogForRebuild(catalog, catalogConnection(), &aside)) << catalog.LastError().toStdString();
        // Only a damaged file is set aside, and its new place is told. A deleted one leaves
        // nothing to move.
        EXPECT_EQ(!aside.isEmpty(), damage);
        const SRebuildReport rebuilt = RebuildCatalog(catalog, m_library, m_events);
        EXPECT_EQ(rebuilt.failed, 0) << rebuilt.errors.join(u'\n').toStdString();
        EXPECT_EQ(summary(catalog), kept) << (damage ? "damaged" : "deleted");
    }
}

TEST_F(KeeperTest, FindsKeptRecordingsByDayPlaceAndEventOnAKnownCard)
{
    m_events = [](const CGPSInfo& telemetry) {
        // A knock wherever the G-sensor's X axis passes 0.5 g.
        std::vector<SLibraryEvent> out;
        for (std::size_t i = 0; i < telemetry.GetGSensorCount(); ++i) {
            if (std::abs(telemetry.GetGSensor(i)->dbX) > 500) {
                out.push_back({QStringLiteral("knock"), 0});
                // One event is enough for the search below, however many samples pass the limit.
                break;
            }
        }
        return out;
    };
    scan();
    ASSERT_TRUE(keepAll().ok());
    const QJsonArray recordings = test::cardManifest(m_card)[QStringLiteral("recordings")].toArray();
    // A point of the second drive, and the recordings that pass within 25 m
    // of it (by the manifest's fixes).
    const QJsonArray fixes = recordings[3].toObject()[QStringLiteral("fixes")].toArray();
    const QJsonObject middle = fixes[fixes.size() / 2].toObject();
    // The status A marks a valid fix. Without it the coordinates could not serve as the centre of
    // the search.
    ASSERT_EQ(middle[QStringLiteral("status")].toString(), u"A");
    // The manifest holds millionths of a degree, so 31230416 stands for 31.230416.
    const double lat = middle[QStringLiteral("lat")].toDouble() / 1e6, lon = middle[QStringLiteral("lon")].toDouble() / 1e6;
    // The haversine distance from latitude and longitude in degrees, with the Earth's mean radius
    // in metres. It is worked out here so that the expected names do not depend on the catalog's
    // own search.
    const auto metres = [](double a, double b, double c, double d) {
        const double k = 3.14159265358979323846 / 180;
        const double h = std::pow(std::sin((c - a) * k / 2), 2) + std::cos(a * k) * std::cos(c * k) * std::pow(std::sin((d - b) * k / 2), 2);
        return 2 * 6371008.8 * std::asin(std::sqrt(h));
    };
    QStringList secondDay, knocked, near;
    for (const QJsonValue& v : recordings) {
        const QJsonObject r = v.toObject();
        const QString name = QFileInfo(r[QStringLiteral("path")].toString()).fileName();
        if (r[QStringLiteral("start")].toString().startsWith(QStringLiteral("2026-12-17")))
            secondDay << name;
        for (const QJsonValue& f : r[QStringLiteral("fixes")].toArray()) {
            const QJsonObject fix = f.toObject();
            for (const QJsonValue& g : fix[QStringLiteral("gsensor")].toArray()) {
                // Knocks are taken from all fixes, valid or not, while the distance test below
                // accepts only those with status A.
                if (std::abs(g.toArray()[0].toDouble()) > 500 && !knocked.contains(name))
                    knocked << name;
            }
            if (fix[QStringLiteral("status")].toString() == u"A" && !near.contains(name)
                && metres(lat, lon, fix[QStringLiteral("lat")].toDouble() / 1e6, fix[QStringLiteral("lon")].toDouble() / 1e6) <= 25)
                near << name;
        }
    }
    const auto names = [&](const SLibraryQuery& q) {
        QStringList out;
        for (const SKeptRecording& r : m_catalog.Find(q))
            out << r.name;
        out.sort();
        return out.join(u' ').toStdString();
    };
    secondDay.sort();
    near.sort();
    // Guards the comparison below: two empty lists would be equal and prove nothing.
    ASSERT_FALSE(near.isEmpty());
    // The same date as first and last day selects that one day, so both ends of the range are
    // included.
    EXPECT_EQ(names({QDate(2026, 12, 17), QDate(2026, 12, 17), {}, {}, {}}), secondDay.join(u' ').toStdString());
    EXPECT_EQ(names({{}, {}, {}, SGeoCircle{lat, lon, 25}, {}}), near.join(u' ').toStdString());
    // The conditions narrow one another. The point lies on the drive of the 17th, so together with
    // the 16th nothing is left.
    EXPECT_EQ(names({QDate(2026, 12, 16), QDate(2026, 12, 16), {}, SGeoCircle{lat, lon, 25}, {}}), std::string());
    knocked.sort();
    ASSERT_FALSE(knocked.isEmpty());
    EXPECT_EQ(names({{}, {}, {}, {}, QStringLiteral("knock")}), knocked.join(u' ').toStdString());
}

TEST_F(KeeperTest, TellsWhatACardPutInHoldsThatIsNotKept)
{
    scan();
    // With an empty event finder no drive can count for its events, so only the emergency
    // recording is missing.
    SNotYetKept missing = NotYetKept(m_scanner, &m_catalog, {});
    EXPECT_EQ(missing.emergency, 1);
    EXPECT_EQ(missing.recordings.size(), 1u);
    const LibraryEventFinder everyDriveHasOne = [](const CGPSInfo&) { return std::vector<SLibraryEvent>{{QStringLiteral("knock"), 1}}; };
    missing = NotYetKept(m_scanner, &m_catalog, everyDriveHasOne);
    // The emergency recording's drive is told as the emergency recording.
    EXPECT_EQ(missing.eventDrives, int(m_scanner.Segments().size()) - missing.emergency);
    EXPECT_EQ(int(missing.recordings.size()), m_scanner.GetCount());
    // The list from NotYetKept goes straight into the keep, after which the same question must
    // find nothing.
    ASSERT_TRUE(keep(missing.recordings).ok());
    missing = NotYetKept(m_scanner, &m_catalog, everyDriveHasOne);
    EXPECT_EQ(missing.emergency + missing.eventDrives, 0);
}

} // namespace
} // namespace wendax
