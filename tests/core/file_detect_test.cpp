/*
 * Runs the card scanner on a temporary folder laid out like a camera's card and checks the videos,
 * drives, snapshots and titles it comes up with. Videos and side files are written first, then
 * ScanAll runs and the results are read from the same scanner. Progress goes to a fake dialog that
 * logs what it is told, so the order of calls can be compared as text. Drive titles come from a
 * worker that goes on after ScanAll has returned, so a test that reads them calls
 * WaitForAddressWorker first.
 */
#include "core/file_detect.h"

#include "core/media_utils.h"
#include "core/recording_id.h"
#include "core/progress_protocol.h"
#include "core/reverse_geocoder.h"

#include "http_test_server.h"
#include "test_support.h"

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace wendax;
using namespace std::chrono_literals;

namespace {

// Camera-like files for every test: one real tiny MOV (so the broken-file
// check passes), one JPEG, all made once with ffmpeg.
class ScannerTest : public ::testing::Test {
protected:
    // Needs ffmpeg on the search path. The two files are only copied from here on, so the tests
    // share them without affecting each other.
    static void SetUpTestSuite()
    {
        s_media = new QTemporaryDir;
        const QString mov = s_media->filePath(QStringLiteral("clip.mov"));
        const QString jpg = s_media->filePath(QStringLiteral("still.jpg"));
        for (const QStringList& args : {
                 QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=1:size=64x48:rate=5"),
                             QStringLiteral("-c:v"), QStringLiteral("mjpeg"), mov},
                 QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=red:s=16x16"),
                             QStringLiteral("-frames:v"), QStringLiteral("1"), jpg}}) {
            QProcess p;
            p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")} + args);
            // waitForFinished is also false when the program could not be started, so a machine
            // without ffmpeg fails here and not later with missing files.
            ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }

    // Thumbnails are off by default here; a test that needs them turns them on after this has run.
    void SetUp() override
    {
        SetProgramFolderOverride(test::binDir());
        SetTempFolderBase(m_temp.path());
        m_card = m_cardDir.path();
        m_scanner.AddDefaultExts();
        m_scanner.SetRootPath(m_card);
        m_scanner.SetSnapshotFolder(QStringLiteral("Images/"));
        m_scanner.SetMakeThumbnails(false);
    }
    void TearDown() override
    {
        // The wait comes before the overrides are cleared, so that the address worker doesn't see
        // the program and temp folders change while it runs.
        m_scanner.WaitForAddressWorker();
        SetProgramFolderOverride({});
        SetTempFolderBase({});
    }

    // A playable video at card-relative `path`, written at `when`.
    QString addVideo(const QString& path, const QDateTime& when)
    {
        // The path may name folders that don't exist yet. QFile::copy doesn't overwrite, so each
        // path can be used once per test.
        const QString full = QDir(m_card).filePath(path);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile::copy(s_media->filePath(QStringLiteral("clip.mov")), full);
        QFile f(full);
        // setFileTime needs an open file. ReadWrite keeps the content, where WriteOnly alone would
        // cut the copied video to zero bytes.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(when, QFileDevice::FileModificationTime);
        return full;
    }

    // `seconds` fixes from `start`, starting at (lon, lat) degrees, moving 0.0001° a second.
    static QByteArray nmeaTrack(const QDateTime& start, int seconds, double lon, double lat, char ew = 'E')
    {
        QByteArray text;
        for (int s = 0; s < seconds; ++s) {
            const QDateTime t = start.addSecs(s);
            const double la = lat + 0.0001 * s, lo = lon + 0.0001 * s;
            // NMEA writes degrees and minutes in one number: 31.2° is 31 * 100 + 0.2 * 60 =
            // 3112.0000. This holds for positive degrees only, so a western longitude is passed as
            // a positive number with ew = 'W'.
            const auto nmea = [](double deg) { return std::floor(deg) * 100 + (deg - std::floor(deg)) * 60; };
            // Latitude is padded to 9 characters and longitude to 10, so 4° becomes 00400.0000.
            // The checksum is a fixed 00 and not computed; the tests expect such fixes to count
            // all the same.
            text += QStringLiteral("$GPRMC,%1.000,A,%2,N,%3,%4,20.0,45.0,%5,,,A*00\r\n")
                        .arg(t.toString(QStringLiteral("hhmmss")))
                        .arg(nmea(la), 9, 'f', 4, u'0')
                        .arg(nmea(lo), 10, 'f', 4, u'0')
                        .arg(QLatin1Char(ew))
                        .arg(t.toString(QStringLiteral("ddMMyy")))
                        .toLatin1();
            text += "$GSENSOR,10,20,980\r\n";
        }
        return text;
    }

    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < m_scanner.GetCount(); ++i)
            out << m_scanner.GetVideo(i)->szFileName.str();
        return out;
    }

    // Seconds since 1970 of a local calendar time, as the segments keep times.
    static QDateTime at(int hour, int minute, int second)
    {
        // UTC keeps the result the same in whatever time zone the tests run, and makes a file's
        // time agree with the digits nmeaTrack prints.
        return QDateTime(QDate(2026, 12, 16), QTime(hour, minute, second), Qt::UTC);
    }

    // Shared by the whole suite: made in SetUpTestSuite and deleted in TearDownTestSuite, which
    // also removes the folder from disk.
    static QTemporaryDir* s_media;
    // Declared before m_scanner, so they are destroyed after it and the folders outlast the
    // scanner that uses them.
    QTemporaryDir m_temp, m_cardDir;
    QString m_card;
    CXRKFileDetect m_scanner;
};

QTemporaryDir* ScannerTest::s_media = nullptr;

// The dialog as the worker sees it; its window can come late and the user can cancel.
class FakeDialog : public CProgressProtocol {
public:
    // Atomic because one test sets it from a second thread while the scan is asking for it.
    std::atomic<bool> window{false};
    // Item positions start at 1, so -1 never matches and nothing is cancelled.
    int cancelAtPos = -1;
    // Guards log while record() appends. The tests read log without it, once the scan has
    // returned.
    std::mutex mutex;
    QStringList log;

protected:
    bool WindowExists() const override { return window; }
    // The upper bound comes first in the call but second in the log: ShowRange(4, 0) gives "range
    // 0/4".
    void ShowRange(int upper, int lower) override { record(QStringLiteral("range %1/%2").arg(lower).arg(upper)); }
    void ShowPos(int pos) override
    {
        record(QStringLiteral("pos %1").arg(pos));
        // Setting the flag from inside the call ties the cancel to a known item, with no
        // dependence on thread timing.
        if (pos == cancelAtPos) // the user presses Cancel while this item shows
            bFinished = true;
    }
    void PostClose() override { record(QStringLiteral("close")); }

private:
    void record(const QString& line)
    {
        const std::lock_guard lock(mutex);
        log << line;
    }
};

} // namespace

TEST_F(ScannerTest, FindsVideosInEmcRootAndRecWithTheirKinds)
{
    addVideo(QStringLiteral("EMC/e1.MOV"), at(8, 0, 0));
    addVideo(QStringLiteral("r1.mov"), at(8, 1, 0));
    addVideo(QStringLiteral("rec/EMA0001.MOV"), at(8, 2, 0)); // REC matched without regard to case
    addVideo(QStringLiteral("rec/ema0002.mov"), at(8, 3, 0));
    addVideo(QStringLiteral("rec/clip.Mp4"), at(8, 4, 0));
    addVideo(QStringLiteral("rec/skip.mkv"), at(8, 5, 0));
    addVideo(QStringLiteral("rec/.hidden.mov"), at(8, 6, 0));
    addVideo(QStringLiteral("rec/sub/deep.mov"), at(8, 7, 0));
    // Name and folder are right, so only a look at the content can turn this one down.
    test::writeFile(m_card, QStringLiteral("rec/broken.mov"), QByteArray(5000, 'x'));

    ASSERT_EQ(m_scanner.ScanAll(), 5);
    // The expected order follows the write times, which run on from EMC through the root to rec.
    // By name, clip would come before ema0002.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("e1"), QStringLiteral("r1"), QStringLiteral("EMA0001"), QStringLiteral("ema0002"), QStringLiteral("clip")}));
    // e1 counts through its folder and EMA0001 through its name. ema0002 doesn't count, so letter
    // case matters in that prefix, though not in the folder name or the extension.
    const bool emergency[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_scanner.GetVideo(i)->bEmergency, emergency[i]) << i;
    // The path keeps the extension as written on disk.
    EXPECT_EQ(m_scanner.GetVideo(4)->VideoPath(), QDir(m_card).filePath(QStringLiteral("rec/clip.Mp4")));
    EXPECT_EQ(m_scanner.GetVideo(4)->pExtItem->szExt, QStringLiteral("mp4"));
    EXPECT_EQ(m_scanner.GetVideo(0)->szMD5.size(), 32);
    // Turns Unix milliseconds into Windows file time: add the 11644473600000 ms between 1601 and
    // 1970, then multiply by 10000, as a millisecond holds 10000 units of 100 ns.
    EXPECT_EQ(m_scanner.GetVideo(0)->ftLastWrite, std::uint64_t(at(8, 0, 0).toMSecsSinceEpoch() + 11644473600000LL) * 10000u);
    // No side file anywhere: one segment per video, no back pointers.
    ASSERT_EQ(m_scanner.Segments().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_scanner.GetVideo(i)->pSegment, nullptr);
        EXPECT_EQ(m_scanner.GetVideo(i)->fDistance, -1.0f);
    }
}

TEST_F(ScannerTest, GroupsConsecutiveDrivesFromSideFiles)
{
    // Three one-minute files with 12 s gaps, each starting 0.0002° from where
    // the last ended, then a fourth after a 20 s gap.
    const QDateTime starts[] = {at(8, 0, 0), at(8, 1, 12), at(8, 2, 24), at(8, 3, 40)};
    // Different extensions and letter cases on purpose: each of them has to be found as the side
    // file of its video.
    const char* sideExt[] = {"NMEA", "nme", "txt", "nmea"};
    double lon = 121.4, lat = 31.2;
    for (int i = 0; i < 4; ++i) {
        const QString base = QStringLiteral("REC/v%1").arg(i);
        addVideo(base + QStringLiteral(".MOV"), starts[i]);
        test::writeFile(m_card, base + u'.' + QLatin1String(sideExt[i]), nmeaTrack(starts[i], 60, lon, lat));
        // Sixty fixes make 59 steps, so the last fix lies 0.0059° from the first and the next file
        // starts 0.0002° beyond it.
        lon += 0.0001 * 59 + 0.0002;
        lat += 0.0001 * 59 + 0.0002;
    }
    m_scanner.ScanAll();
    // The starts are 72, 72 and 76 s apart. With 60 s of track in each file that leaves gaps of
    // 12, 12 and 16 s, and the drive has to break at the last one.
    ASSERT_EQ(m_scanner.Segments().size(), 2u);
    const SXRKSegmentExtItem& drive = m_scanner.Segments()[0];
    ASSERT_EQ(drive.vecVideo.size(), 3u);
    EXPECT_EQ(drive.vecVideo[0]->szFileName, QStringLiteral("v0"));
    EXPECT_EQ(drive.vecVideo[2]->szFileName, QStringLiteral("v2"));
    // Positions are kept in millionths of a degree: 121.4° is 121400000.
    EXPECT_EQ(drive.nStartLon, 121400000);
    // The third file starts 2 * 72 = 144 s after the first and its last fix comes 59 s later, 203
    // s in all.
    EXPECT_EQ(drive.tEnd - drive.tStart, 2 * 72 + 59);
    for (int i = 0; i < 4; ++i) {
        // Compares addresses: the back pointer has to lead to the very element that Segments()
        // hands out, not to a copy.
        EXPECT_EQ(m_scanner.GetVideo(i)->pSegment, &m_scanner.Segments()[i < 3 ? 0 : 1]);
        EXPECT_EQ(m_scanner.GetVideo(i)->gpsInfo.GetGPSCount(), 60u);
        // 59 steps of 0.0001° in both axes at 31° N: 11.11 m north, 9.50 m east, 14.62 m each.
        EXPECT_NEAR(m_scanner.GetVideo(i)->fDistance, 59 * 14.62, 59 * 0.1);
    }
}

TEST_F(ScannerTest, DrivesWestOfGreenwichNeverMerge)
{
    const QDateTime starts[] = {at(8, 0, 0), at(8, 1, 12), at(8, 2, 24)};
    for (int i = 0; i < 3; ++i) {
        addVideo(QStringLiteral("REC/w%1.MOV").arg(i), starts[i]);
        // The step of 0.0061° is the same 0.0059 + 0.0002 as in the grouping test, and the starts
        // are again 72 s apart. Time and degrees would thus allow one drive, and what keeps the
        // files apart is the western longitude.
        test::writeFile(m_card, QStringLiteral("REC/w%1.nmea").arg(i), nmeaTrack(starts[i], 60, 4.0 + 0.0061 * i, 40.0 + 0.0061 * i, 'W'));
    }
    m_scanner.ScanAll();
    EXPECT_EQ(m_scanner.Segments().size(), 3u);
    EXPECT_LT(m_scanner.Segments()[0].nStartLon, 0);
}

TEST_F(ScannerTest, AttachesSnapshotsWhoseCommentIsTheVideoIdentifier)
{
    const QString video = addVideo(QStringLiteral("REC/20261216_080000.MOV"), at(8, 0, 0));
    // Computed from the file on the card, as the snapshots have to carry exactly the identifier
    // the scanner will work out for this video.
    const QString id = ComputeRecordingId(video);
    const auto snapshot = [&](const QString& name, const std::string& comment, bool ascii) {
        const QString path = QDir(m_card).filePath(QStringLiteral("REC/Images/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::copy(s_media->filePath(QStringLiteral("still.jpg")), path);
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        if (ascii) {
            Exiv2::AsciiValue value(comment);
            exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
        } else {
            // As the player writes it: UTF-16LE and a zero character, no character-code prefix.
            std::vector<Exiv2::byte> bytes;
            // Each plain character becomes its own byte followed by a zero byte. A text of 32
            // characters takes 64 bytes, and 66 with the closing zero character.
            for (char c : comment) {
                bytes.push_back(Exiv2::byte(c));
                bytes.push_back(0);
            }
            bytes.push_back(0);
            bytes.push_back(0);
            // The type "undefined" stores the bytes as they are, so the file really holds the raw
            // UTF-16 text.
            Exiv2::DataValue value(bytes.data(), long(bytes.size()), Exiv2::invalidByteOrder, Exiv2::undefined);
            exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
        }
        image->setExifData(exif);
        image->writeMetadata();
    };
    const std::string idText = id.toStdString();
    // The digits after the last underscore are milliseconds: 00061500 is 61.5 s, titled 01:01.
    snapshot(QStringLiteral("20261216_080000_00061500.jpg"), idText, false);
    // No padding, an upper-case extension and a plain text comment. 3723000 ms is 1 h 2 min 3 s,
    // titled 01:02:03.
    snapshot(QStringLiteral("20261216_080000_3723000.JPG"), idText, true);
    // Eleven digits, of which the expected time uses the first nine: 123456789 ms is 123456.789 s.
    snapshot(QStringLiteral("20261216_080000_12345678901.jpg"), idText, false);
    snapshot(QStringLiteral("20261216_080000_00001000.jpg"), std::string(32, 'f'), false); // another recording's
    // The identifier fits but the name doesn't start with the video's name. Both have to match for
    // a snapshot to be attached.
    snapshot(QStringLiteral("other_00001000.jpg"), idText, false);

    ASSERT_EQ(m_scanner.ScanAll(), 1);
    // This is a copy, so sorting it leaves the scanner's own list alone. The test makes no claim
    // about the order in which snapshots are found.
    auto images = m_scanner.GetVideo(0)->vecImage;
    std::sort(images.begin(), images.end(), [](const auto& a, const auto& b) { return a.dbSeconds < b.dbSeconds; });
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].szName, QStringLiteral("01:01"));
    EXPECT_DOUBLE_EQ(images[0].dbSeconds, 61.5);
    EXPECT_EQ(images[1].szName, QStringLiteral("01:02:03"));
    EXPECT_DOUBLE_EQ(images[1].dbSeconds, 3723);
    EXPECT_DOUBLE_EQ(images[2].dbSeconds, 123456.789);
    EXPECT_EQ(images[0].pVideoItem, m_scanner.GetVideo(0));
}

TEST_F(ScannerTest, NeverWritesToTheCard)
{
    addVideo(QStringLiteral("REC/a.MOV"), at(8, 0, 0));
    test::writeFile(m_card, QStringLiteral("REC/a.NMEA"), nmeaTrack(at(8, 0, 0), 5, 121.4, 31.2));
    // A video that can't be played: it is left out of the count of 1 below, yet has to stay on the
    // card untouched.
    test::writeFile(m_card, QStringLiteral("REC/bad.MOV"), QByteArray(100, '\0'));
    const auto snapshotTree = [&] {
        QStringList entries;
        QDirIterator it(m_card, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            // Path, size and modification time together show a file that was added, removed,
            // resized or rewritten.
            entries << f.filePath() + QString::number(f.size()) + f.lastModified().toString(Qt::ISODateWithMs);
        }
        // QDirIterator promises no order, so the entries are sorted to make two listings
        // comparable.
        entries.sort();
        return entries;
    };
    const QStringList before = snapshotTree();
    // Thumbnails are files the scan itself writes, so they are turned on here to show that they
    // end up outside the card.
    m_scanner.SetMakeThumbnails(true);
    EXPECT_EQ(m_scanner.ScanAll(), 1);
    EXPECT_EQ(snapshotTree(), before);
    EXPECT_TRUE(QFileInfo::exists(GetThumbnailPath(QDir(m_card).filePath(QStringLiteral("REC/a.MOV")))));
    DeleteThumbnails();
}

TEST_F(ScannerTest, WorkerRepeatsTheRangeUntilTheWindowExistsThenClosesIt)
{
    addVideo(QStringLiteral("REC/a.MOV"), at(8, 0, 0));
    addVideo(QStringLiteral("REC/b.MOV"), at(8, 1, 0));
    FakeDialog dialog;
    m_scanner.SetProgress(&dialog);
    // The test's own thread plays the worker by calling ScanAll, while this one plays the window.
    std::thread ui([&] {
        std::this_thread::sleep_for(350ms); // the modal window shows up late
        dialog.window = true;
    });
    EXPECT_EQ(m_scanner.ScanAll(), 2);
    // The thread uses the dialog by reference, so it has to end before the dialog does.
    ui.join();
    // Either the range landed before the items or the worker waited for the
    // window at the end; in both cases it finished exactly once, last.
    EXPECT_EQ(dialog.log.count(QStringLiteral("close")), 1);
    EXPECT_EQ(dialog.log.last(), QStringLiteral("close"));
    EXPECT_TRUE(dialog.bFinished);
    EXPECT_FALSE(dialog.bRangeSet);
}

TEST_F(ScannerTest, ProgressShowsEachItemAndCancelKeepsWhatWasDone)
{
    for (int i = 0; i < 4; ++i)
        addVideo(QStringLiteral("REC/v%1.MOV").arg(i), at(8, i, 0));
    FakeDialog dialog;
    dialog.window = true;
    m_scanner.SetProgress(&dialog);
    EXPECT_EQ(m_scanner.ScanAll(), 4);
    // With the window there from the start nothing is repeated, so the whole log can be compared.
    EXPECT_EQ(dialog.log, (QStringList{QStringLiteral("range 0/4"), QStringLiteral("pos 1"), QStringLiteral("pos 2"),
                                       QStringLiteral("pos 3"), QStringLiteral("pos 4"), QStringLiteral("close")}));

    FakeDialog cancelling;
    cancelling.window = true;
    cancelling.cancelAtPos = 2;
    m_scanner.SetProgress(&cancelling);
    EXPECT_EQ(m_scanner.ScanAll(), 4);
    // Cancelled while item 2 showed: item 3 is dropped at the next check, and nothing closes the dialog twice.
    EXPECT_EQ(m_scanner.Segments().size(), 2u);
    // All four videos were listed before the items were worked through, so a cancel costs the
    // later ones their segment but not their place in the list.
    EXPECT_EQ(m_scanner.GetCount(), 4);
    EXPECT_EQ(cancelling.log.count(QStringLiteral("close")), 0);
}

TEST_F(ScannerTest, EmptySourceStillOpensAndClosesTheDialog)
{
    FakeDialog dialog;
    dialog.window = true;
    m_scanner.SetProgress(&dialog);
    // This folder is never created. A scan with no items still has to send its range and its
    // close, or a dialog that waits for them would stay open.
    m_scanner.SetRootPath(m_cardDir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(m_scanner.ScanAll(), 0);
    EXPECT_EQ(dialog.log, (QStringList{QStringLiteral("range 0/0"), QStringLiteral("close")}));
}

TEST_F(ScannerTest, RescanReadsTheContainerTelemetry)
{
    addVideo(QStringLiteral("REC/a.MOV"), at(8, 0, 0));
    addVideo(QStringLiteral("REC/b.MOV"), at(8, 1, 0));
    FakeDialog dialog;
    dialog.window = true;
    // Runs before the dialog is attached, so the log below holds the rescan alone.
    m_scanner.ScanAll();
    m_scanner.SetProgress(&dialog);
    m_scanner.RescanVideo(1);
    // RescanVideo takes an index from 0 while positions count from 1, so video 1 shows as "pos 2".
    EXPECT_EQ(dialog.log, (QStringList{QStringLiteral("range 0/0"), QStringLiteral("pos 2"), QStringLiteral("close")}));
    EXPECT_EQ(m_scanner.Segments()[1].vecVideo.front(), m_scanner.GetVideo(1));
    EXPECT_EQ(m_scanner.GetVideo(1)->pSegment, &m_scanner.Segments()[1]);
    m_scanner.RescanVideo(7); // out of range: nothing changes, the dialog still closes
}

TEST_F(ScannerTest, AddressWorkerTitlesDrivesOfItsOwnScanOnly)
{
    for (int i = 0; i < 2; ++i) {
        // Ten minutes and a whole degree apart, so the two files can't join into one drive.
        addVideo(QStringLiteral("REC/d%1.MOV").arg(i), at(8, 10 * i, 0));
        test::writeFile(m_card, QStringLiteral("REC/d%1.nmea").arg(i), nmeaTrack(at(8, 10 * i, 0), 3, 121.4 + i, 31.2));
    }
    addVideo(QStringLiteral("REC/nogps.MOV"), at(9, 0, 0));

    // The first scan's lookups hold until the test lets them go, which is
    // after the second scan has started; the second scan's answer at once.
    const auto lookup = [](std::int32_t lon, SAddressInfo* out) {
        // Whole-number division leaves the degrees: 121400000 gives 121 and 122400000 gives 122,
        // so each title shows which drive it was made for.
        out->tszStreet = QStringLiteral("Road %1").arg(lon / 1000000);
        out->tszDistrict = QStringLiteral("District ");
        return true;
    };
    std::atomic<bool> release{false};
    m_scanner.SetGeocoder([&](std::int32_t, std::int32_t, SAddressInfo* out) {
        // Holds a lookup for at most 100 * 50 ms = 5 s, so a test that stops early doesn't leave
        // the worker waiting forever.
        for (int i = 0; i < 100 && !release; ++i)
            std::this_thread::sleep_for(50ms);
        out->tszStreet = QStringLiteral("Old road");
        return true;
    });
    // Atomic because the callback counts on the worker's side while the test reads it here.
    std::atomic<int> named{0};
    m_scanner.SetSegmentNamedCallback([&] { ++named; });
    m_scanner.ScanAll();

    m_scanner.SetGeocoder([&](std::int32_t lon, std::int32_t, SAddressInfo* out) { return lookup(lon, out); });
    m_scanner.ScanAll();
    // release is still false here, so the first scan's worker may sit in its lookup while the
    // second scan's titles are complete.
    m_scanner.WaitForAddressWorker();
    ASSERT_EQ(m_scanner.Segments().size(), 3u);
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("District Road 121 to District Road 121"));
    EXPECT_EQ(m_scanner.GetSegmentName(1), QStringLiteral("District Road 122 to District Road 122"));
    EXPECT_EQ(m_scanner.GetSegmentName(2), QStringLiteral("nogps")); // no position: the first video's name
    // One call for each drive of the second scan, including the one named without a position. The
    // first scan adds none.
    EXPECT_EQ(named, 3);

    release = true; // the retired worker ends without writing or notifying
    // The held lookup checks release every 50 ms, so 400 ms leaves the old worker time to end and
    // to show any late write.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("District Road 121 to District Road 121"));
    EXPECT_EQ(named, 3);
}

TEST_F(ScannerTest, TitlesFromASlowServerLandInTheLatestScan)
{
    addVideo(QStringLiteral("REC/d.MOV"), at(8, 0, 0));
    test::writeFile(m_card, QStringLiteral("REC/d.nmea"), nmeaTrack(at(8, 0, 0), 3, 121.4, 31.2));

    test::HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    CBaiduApiConvertWrapper client;
    SGeocoderConfig config;
    config.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    config.accessKey = QStringLiteral("k");
    // Shorter than the server's 5 s of silence, so the first scan's lookups end by time-out. Two
    // of them, for a drive's start and end, take up to 3 s, which the last sleep of 3.5 s covers.
    config.totalTimeoutMs = 1500;
    client.SetConfig(config);
    // Both scans' workers use this one client by reference, so it has to outlive their lookups.
    m_scanner.SetGeocoder([&client](std::int32_t lon, std::int32_t lat, SAddressInfo* out) {
        return client.ReverseGeocode(SGeoPoint{lon, lat}, out);
    });

    server.setSilent(std::chrono::seconds(5)); // the first scan's lookups hang until they time out
    m_scanner.ScanAll();
    // Gives the first worker time to reach the silent server before the reply is set; otherwise it
    // could get the good answer and the test would show nothing.
    std::this_thread::sleep_for(200ms);
    // The JSON comes wrapped in a function call, which the client has to strip. It holds only a
    // formatted address, so that whole text has to serve as the title.
    server.setReply(test::HttpTestServer::response(
        200, "renderReverse&&renderReverse({\"status\":0,\"result\":{\"formatted_address\":\"1 Harbour Road\"}})"));
    m_scanner.ScanAll();
    m_scanner.WaitForAddressWorker();
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("1 Harbour Road to 1 Harbour Road"));
    // The first worker gives up after its time-outs and must leave the new title alone.
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("1 Harbour Road to 1 Harbour Road"));
}
