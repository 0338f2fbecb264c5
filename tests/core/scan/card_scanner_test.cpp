#include "core/files/file_name.h"
#include "core/scan/card_scanner.h"
#include "core/scan/drive_summary.h"

#include "core/files/folders.h"
#include "core/files/recording_id.h"
#include "core/reverse_geocoder.h"
#include "core/scan/progress_protocol.h"
#include "core/scan/video_tools.h"
#include "core/telemetry/geo_distance.h"

#include "http_test_server.h"
#include "core/mp4_fixture.h"
#include "test_support.h"

#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wendax;
using namespace std::chrono_literals;

namespace {

// Camera-like files for every test: one real tiny MOV (so the broken-file
// check passes), one JPEG, all made once with ffmpeg.
class ScannerTest : public ::testing::Test {
protected:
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
            ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }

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
        m_scanner.WaitForAddressWorker();
        SetProgramFolderOverride({});
        SetTempFolderBase({});
    }

    // A playable video at card-relative `path`, written at `when`.
    QString addVideo(const QString& path, const QDateTime& when)
    {
        const QString full = QDir(m_card).filePath(path);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile::copy(s_media->filePath(QStringLiteral("clip.mov")), full);
        QFile f(full);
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
            const auto nmea = [](double deg) { return std::floor(deg) * 100 + (deg - std::floor(deg)) * 60; };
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
        return QDateTime(QDate(2026, 12, 16), QTime(hour, minute, second), Qt::UTC);
    }

    static QTemporaryDir* s_media;
    QTemporaryDir m_temp, m_cardDir;
    QString m_card;
    CXRKFileDetect m_scanner;
};

QTemporaryDir* ScannerTest::s_media = nullptr;

// The dialog as the worker sees it; its window can come late and the user can cancel.
class FakeDialog : public CProgressProtocol {
public:
    std::atomic<bool> window{false};
    int cancelAtPos = -1;
    int cancelInRange = -1; // counted from 1; -1 any
    int ranges = 0;
    bool closeOnCancel = false; // the dialog's window goes away with the cancel
    std::function<void(int pos)> onPos; // runs on the scan's thread as each item shows
    std::function<void(int range)> onRange; // as each range shows, counted from 1
    std::function<void()> onLook; // runs on the scan's thread each time it looks for the window
    std::mutex mutex;
    QStringList log;

protected:
    bool WindowExists() const override
    {
        if (onLook)
            onLook();
        return window;
    }
    void ShowRange(int upper, int lower) override
    {
        ++ranges;
        record(QStringLiteral("range %1/%2").arg(lower).arg(upper));
        if (onRange)
            onRange(ranges);
    }
    void ShowPos(int pos) override
    {
        record(QStringLiteral("pos %1").arg(pos));
        if (onPos)
            onPos(pos);
        if (pos == cancelAtPos && (cancelInRange < 0 || ranges == cancelInRange) && !bFinished) { // the user presses Cancel while this item shows
            bFinished = true;
            bRangeSet = false;
            window = !closeOnCancel;
        }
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
    test::writeFile(m_card, QStringLiteral("rec/broken.mov"), QByteArray(5000, 'x'));

    ASSERT_EQ(m_scanner.ScanAll(), 5);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("e1"), QStringLiteral("r1"), QStringLiteral("EMA0001"), QStringLiteral("ema0002"), QStringLiteral("clip")}));
    const bool emergency[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_scanner.GetVideo(i)->bEmergency, emergency[i]) << i;
    // The path keeps the extension as written on disk.
    EXPECT_EQ(m_scanner.GetVideo(4)->VideoPath(), QDir(m_card).filePath(QStringLiteral("rec/clip.Mp4")));
    EXPECT_EQ(m_scanner.GetVideo(4)->pExtItem->szExt, QStringLiteral("mp4"));
    EXPECT_EQ(m_scanner.GetVideo(0)->szMD5.size(), 32);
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
    const char* sideExt[] = {"NMEA", "nme", "txt", "nmea"};
    double lon = 121.4, lat = 31.2;
    for (int i = 0; i < 4; ++i) {
        const QString base = QStringLiteral("REC/v%1").arg(i);
        addVideo(base + QStringLiteral(".MOV"), starts[i]);
        test::writeFile(m_card, base + u'.' + QLatin1String(sideExt[i]), nmeaTrack(starts[i], 60, lon, lat));
        lon += 0.0001 * 59 + 0.0002;
        lat += 0.0001 * 59 + 0.0002;
    }
    m_scanner.ScanAll();
    ASSERT_EQ(m_scanner.Segments().size(), 2u);
    const SXRKSegmentExtItem& drive = m_scanner.Segments()[0];
    ASSERT_EQ(drive.vecVideo.size(), 3u);
    EXPECT_EQ(drive.vecVideo[0]->szFileName, QStringLiteral("v0"));
    EXPECT_EQ(drive.vecVideo[2]->szFileName, QStringLiteral("v2"));
    EXPECT_EQ(drive.nStartLon, 121400000);
    EXPECT_EQ(drive.tEnd - drive.tStart, 2 * 72 + 59);
    for (int i = 0; i < 4; ++i) {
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
        test::writeFile(m_card, QStringLiteral("REC/w%1.nmea").arg(i), nmeaTrack(starts[i], 60, 4.0 + 0.0061 * i, 40.0 + 0.0061 * i, 'W'));
    }
    m_scanner.ScanAll();
    EXPECT_EQ(m_scanner.Segments().size(), 3u);
    EXPECT_LT(m_scanner.Segments()[0].nStartLon, 0);
}

TEST_F(ScannerTest, AttachesSnapshotsWhoseCommentIsTheVideoIdentifier)
{
    const QString video = addVideo(QStringLiteral("REC/20261216_080000.MOV"), at(8, 0, 0));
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
            for (char c : comment) {
                bytes.push_back(Exiv2::byte(c));
                bytes.push_back(0);
            }
            bytes.push_back(0);
            bytes.push_back(0);
            Exiv2::DataValue value(bytes.data(), long(bytes.size()), Exiv2::invalidByteOrder, Exiv2::undefined);
            exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
        }
        image->setExifData(exif);
        image->writeMetadata();
    };
    const std::string idText = id.toStdString();
    snapshot(QStringLiteral("20261216_080000_00061500.jpg"), idText, false);
    snapshot(QStringLiteral("20261216_080000_3723000.JPG"), idText, true);
    snapshot(QStringLiteral("20261216_080000_12345678901.jpg"), idText, false);
    snapshot(QStringLiteral("20261216_080000_00001000.jpg"), std::string(32, 'f'), false); // another recording's
    snapshot(QStringLiteral("other_00001000.jpg"), idText, false);

    ASSERT_EQ(m_scanner.ScanAll(), 1);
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
    test::writeFile(m_card, QStringLiteral("REC/bad.MOV"), QByteArray(100, '\0'));
    const auto snapshotTree = [&] {
        QStringList entries;
        QDirIterator it(m_card, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            entries << f.filePath() + QString::number(f.size()) + f.lastModified().toString(Qt::ISODateWithMs);
        }
        entries.sort();
        return entries;
    };
    const QStringList before = snapshotTree();
    m_scanner.SetMakeThumbnails(true);
    EXPECT_EQ(m_scanner.ScanAll(), 1);
    EXPECT_EQ(snapshotTree(), before);
    EXPECT_TRUE(QFileInfo::exists(GetThumbnailPath(QDir(m_card).filePath(QStringLiteral("REC/a.MOV")))));
    DeleteThumbnails();
}

TEST_F(ScannerTest, WorkerRepeatsTheRangeUntilTheWindowExistsThenClosesIt)
{
    for (int minute = 0; minute < 2; ++minute) { // with positions: the drive's addresses are looked up
        const QString name = QStringLiteral("REC/%1").arg(QChar(u'a' + minute));
        addVideo(name + QStringLiteral(".MOV"), at(8, minute, 0));
        test::writeFile(m_card, name + QStringLiteral(".NMEA"), nmeaTrack(at(8, minute, 0), 5, 121.4, 31.2));
    }
    // The modal window shows up late: after the worker first looked for it,
    // or only once the scan's work is done and the drive's address lookups
    // begin (while the worker waits for the window at the end).
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "window at the end" : "window after the first look");
        FakeDialog dialog;
        int looks = 0;
        if (!atTheEnd)
            dialog.onLook = [&] { dialog.window = ++looks > 1; };
        m_scanner.SetGeocoder([&dialog, atTheEnd](std::int32_t, std::int32_t, SAddressInfo*) {
            if (atTheEnd)
                dialog.window = true;
            return false;
        });
        m_scanner.SetProgress(&dialog);
        EXPECT_EQ(m_scanner.ScanAll(), 2);
        m_scanner.WaitForAddressWorker();
        m_scanner.SetProgress(nullptr);
        // Either way the worker finished exactly once, last.
        EXPECT_EQ(dialog.log.count(QStringLiteral("close")), 1) << dialog.log.join(u',').toStdString();
        EXPECT_EQ(dialog.log.last(), QStringLiteral("close"));
        EXPECT_TRUE(dialog.bFinished);
        EXPECT_FALSE(dialog.bRangeSet);
        if (atTheEnd)
            EXPECT_EQ(dialog.log, QStringList{QStringLiteral("close")}) << "shown to a window that did not exist";
        else
            EXPECT_TRUE(dialog.log.contains(QStringLiteral("range 0/2"))) << dialog.log.join(u',').toStdString();
    }
}

TEST_F(ScannerTest, ProgressShowsEachItemAndCancelKeepsWhatWasDone)
{
    for (int i = 0; i < 4; ++i)
        addVideo(QStringLiteral("REC/v%1.MOV").arg(i), at(8, i, 0));
    FakeDialog dialog;
    dialog.window = true;
    m_scanner.SetProgress(&dialog);
    EXPECT_EQ(m_scanner.ScanAll(), 4);
    // The checks of the four files, then the telemetry pass over them.
    const QStringList pass = {QStringLiteral("range 0/4"), QStringLiteral("pos 1"), QStringLiteral("pos 2"),
                              QStringLiteral("pos 3"), QStringLiteral("pos 4")};
    EXPECT_EQ(dialog.log, QStringList{QStringLiteral("range 0/0")} + pass + pass + QStringList{QStringLiteral("close")});

    FakeDialog cancelling;
    cancelling.window = true;
    cancelling.cancelAtPos = 2;
    m_scanner.SetProgress(&cancelling);
    cancelling.cancelInRange = 3; // the telemetry pass, after the start and the checks
    EXPECT_EQ(m_scanner.ScanAll(), 4);
    // Cancelled while item 2 showed: item 3 is dropped at the next check, and nothing closes the dialog twice.
    EXPECT_EQ(m_scanner.Segments().size(), 2u);
    EXPECT_EQ(m_scanner.GetCount(), 4);
    EXPECT_EQ(cancelling.log.count(QStringLiteral("close")), 0);
}

TEST_F(ScannerTest, EmptySourceStillOpensAndClosesTheDialog)
{
    FakeDialog dialog;
    dialog.window = true;
    m_scanner.SetProgress(&dialog);
    m_scanner.SetRootPath(m_cardDir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(m_scanner.ScanAll(), 0);
    EXPECT_EQ(dialog.log, (QStringList{QStringLiteral("range 0/0"), QStringLiteral("range 0/0"),
                                       QStringLiteral("range 0/0"), QStringLiteral("close")}));
}

TEST_F(ScannerTest, RescanBringsTheContainerTelemetryToTheDrive)
{
    // Two recordings of one drive whose telemetry is only inside the container.
    const QString manifestPath = m_temp.filePath(QStringLiteral("manifest.json"));
    const test::ProcessResult made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
        {QStringLiteral("--out"), m_card, QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"), QStringLiteral("2"),
         QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--fps"), QStringLiteral("1"),
         QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"), QStringLiteral("0"), QStringLiteral("--telemetry"),
         QStringLiteral("container"), QStringLiteral("--cold-start"), QStringLiteral("1"), QStringLiteral("--quiet"), QStringLiteral("--manifest"), manifestPath});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QFile manifestFile(manifestPath);
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QJsonArray recordings = QJsonDocument::fromJson(manifestFile.readAll()).object().value(QStringLiteral("recordings")).toArray();
    ASSERT_EQ(recordings.size(), 2);

    ASSERT_EQ(m_scanner.ScanAll(), 2);
    ASSERT_EQ(m_scanner.Segments().size(), 2u);
    EXPECT_EQ(m_scanner.Segments()[1].tStart, -1) << "no side file: nothing known before the rescan";
    FakeDialog dialog;
    dialog.window = true;
    m_scanner.SetProgress(&dialog);
    m_scanner.RescanVideo(1);
    EXPECT_EQ(dialog.log, (QStringList{QStringLiteral("range 0/0"), QStringLiteral("pos 2"), QStringLiteral("close")}));

    SXRKVideoExtItem* video = m_scanner.GetVideo(1);
    QJsonObject recording;
    for (const QJsonValue& r : recordings)
        if (video->VideoPath().endsWith(r.toObject().value(QStringLiteral("path")).toString()))
            recording = r.toObject();
    ASSERT_FALSE(recording.isEmpty());
    const QJsonArray fixes = recording.value(QStringLiteral("fixes")).toArray();
    ASSERT_EQ(fixes.size(), 4);
    int firstValid = -1, lastValid = -1;
    for (int i = 0; i < fixes.size(); ++i) {
        if (fixes[i].toObject().value(QStringLiteral("status")).toString() == QStringLiteral("A")) {
            lastValid = i;
            if (firstValid < 0)
                firstValid = i;
        }
    }
    ASSERT_GE(firstValid, 0);
    const QJsonObject first = fixes[firstValid].toObject(), last = fixes[lastValid].toObject();

    const SXRKSegmentExtItem& drive = m_scanner.Segments()[1];
    EXPECT_EQ(video->gpsInfo.GetGPSCount(), 4u);
    EXPECT_EQ(drive.vecVideo, std::vector<SXRKVideoExtItem*>{video});
    EXPECT_EQ(video->pSegment, &drive);
    EXPECT_EQ(m_scanner.GetVideo(0)->pSegment, &m_scanner.Segments()[0]);
    EXPECT_EQ(drive.nStartLat, std::int32_t(first.value(QStringLiteral("lat")).toDouble()));
    EXPECT_EQ(drive.nStartLon, std::int32_t(first.value(QStringLiteral("lon")).toDouble()));
    EXPECT_EQ(drive.nEndLat, std::int32_t(last.value(QStringLiteral("lat")).toDouble()));
    EXPECT_EQ(drive.nEndLon, std::int32_t(last.value(QStringLiteral("lon")).toDouble()));
    EXPECT_EQ(drive.tEnd - drive.tStart, lastValid - firstValid);
    EXPECT_GT(drive.tStart, 0);
    EXPECT_TRUE(drive.bTelemetryMarker);
    EXPECT_GT(video->fDistance, 0.0f);
    m_scanner.RescanVideo(7); // out of range: nothing changes, the dialog still closes
    EXPECT_EQ(m_scanner.Segments()[1].tStart, drive.tStart);
}

// The side file of the middle video of a drive is deleted after the scan, and
// that video is then played: its drive is rebuilt without the side file's
// fixes (and splits), every video stays in exactly one drive, and the drive
// after it is left as it was.
TEST_F(ScannerTest, RescanRebuildsOnlyTheDriveOfTheVideo)
{
    const QDateTime starts[] = {at(8, 0, 0), at(8, 1, 0), at(8, 2, 0), at(9, 0, 0)};
    double lon = 121.4, lat = 31.2;
    for (int i = 0; i < 4; ++i) {
        const QString base = QStringLiteral("REC/v%1").arg(i);
        addVideo(base + QStringLiteral(".MOV"), starts[i]);
        test::writeFile(m_card, base + QStringLiteral(".nmea"), nmeaTrack(starts[i], 60, lon, lat));
        lon += 0.0001 * 60;
        lat += 0.0001 * 60;
    }
    m_scanner.ScanAll();
    ASSERT_EQ(m_scanner.Segments().size(), 2u);
    ASSERT_EQ(m_scanner.Segments()[0].vecVideo.size(), 3u);
    const std::int32_t lastDriveStart = m_scanner.Segments()[1].tStart;

    ASSERT_TRUE(QFile::remove(QDir(m_card).filePath(QStringLiteral("REC/v1.nmea"))));
    m_scanner.RescanVideo(1); // the container holds no telemetry

    std::vector<std::vector<QString>> drives;
    std::map<const SXRKVideoExtItem*, int> seen;
    for (const SXRKSegmentExtItem& drive : m_scanner.Segments()) {
        drives.emplace_back();
        for (const SXRKVideoExtItem* v : drive.vecVideo) {
            drives.back().push_back(v->szFileName.str());
            ++seen[v];
            EXPECT_EQ(v->pSegment, &drive);
        }
    }
    EXPECT_EQ(drives, (std::vector<std::vector<QString>>{{QStringLiteral("v0")}, {QStringLiteral("v1")},
                                                          {QStringLiteral("v2")}, {QStringLiteral("v3")}}));
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(m_scanner.Segments()[1].tStart, -1) << "v1 has no fix any more";
    EXPECT_EQ(m_scanner.Segments()[3].tStart, lastDriveStart);
}

// Two thirds of a card's recordings are deleted while the scan checks them,
// half of those replaced by FIFOs: none of those checked after the change
// becomes a recording, each is counted and named (vanished, or unreadable for
// a FIFO, which never holds the scan), and every recording listed still exists.
TEST_F(ScannerTest, FilesDeletedDuringTheScanAreLeftOutAndNamed)
{
    constexpr int kVideos = 240;
    QStringList paths;
    for (int i = 0; i < kVideos; ++i)
        paths << addVideo(QStringLiteral("REC/v%1.MOV").arg(i, 3, 10, QLatin1Char('0')), at(8, 0, 0).addSecs(60 * i));
    m_scanner.SetUseScanCache(false);
    FakeDialog dialog;
    dialog.window = true;
    QSet<QString> deleted;
    dialog.onPos = [&](int pos) {
        if (pos != 1) // the first file checked
            return;
        for (int i = 0; i < kVideos; ++i) {
            if (i % 3 != 0 && QFile::remove(paths[i])) {
                deleted.insert(QDir::cleanPath(paths[i]));
                if (i % 3 == 1) {
                    EXPECT_EQ(::mkfifo(QFile::encodeName(paths[i]).constData(), 0600), 0) << errno;
                }
            }
        }
    };
    m_scanner.SetProgress(&dialog);
    const int count = m_scanner.ScanAll();

    ASSERT_EQ(deleted.size(), qsizetype(2 * kVideos / 3));
    const CXRKFileDetect::SScanStats& stats = m_scanner.LastScanStats();
    EXPECT_EQ(stats.listed, kVideos);
    EXPECT_EQ(count + stats.vanished + stats.unreadable, kVideos);
    // The few already in hand when the deletion ran may have been finished.
    EXPECT_GE(stats.vanished + stats.unreadable, int(deleted.size()) - 16) << "of " << deleted.size();
    EXPECT_GT(stats.unreadable, 0);
    EXPECT_GT(stats.vanished, 0);
    for (int i = 0; i < count; ++i) {
        const QString path = m_scanner.GetVideo(i)->VideoPath();
        EXPECT_TRUE(QFileInfo(path).isFile() || deleted.contains(QDir::cleanPath(path))) << path.toStdString();
        EXPECT_NE(m_scanner.GetVideo(i)->szMD5.str(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    }
    ASSERT_EQ(int(m_scanner.LeftOutFiles().size()), stats.vanished + stats.unreadable);
    for (const auto& left : m_scanner.LeftOutFiles()) {
        const bool fifo = QFileInfo::exists(left.path);
        EXPECT_EQ(left.why, fifo ? CXRKFileDetect::ELeftOut::Unreadable : CXRKFileDetect::ELeftOut::Vanished);
        EXPECT_TRUE(deleted.contains(QDir::cleanPath(left.path))) << left.path.toStdString();
    }
}

// Recordings deleted after their check, while the telemetry is read (a card
// being emptied, a card pulled out), are left out and named like those the
// check found gone; so is a rear camera's file, from the recording that stays.
TEST_F(ScannerTest, FilesDeletedBeforeTheTelemetryPassAreLeftOutAndNamed)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << addVideo(QStringLiteral("REC/v%1.MOV").arg(i), at(8, i, 0));
        test::writeFile(m_card + QStringLiteral("/REC"), QStringLiteral("v%1.NMEA").arg(i),
                        nmeaTrack(at(8, i, 0), 60, 10.0 + 0.006 * i, 50.0 + 0.006 * i));
    }
    const QString rear = addVideo(QStringLiteral("REC/Rear/v0.MOV"), at(8, 0, 0));
    m_scanner.SetUseScanCache(false);
    FakeDialog dialog;
    dialog.window = true;
    const QStringList gone{paths[1], paths[4], paths[5], rear};
    dialog.onRange = [&](int range) {
        if (range != 3) // the telemetry pass begins: every file was checked
            return;
        for (const QString& path : gone) {
            ASSERT_TRUE(QFile::remove(path));
        }
    };
    m_scanner.SetProgress(&dialog);

    EXPECT_EQ(m_scanner.ScanAll(), 3);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("v0"), QStringLiteral("v2"), QStringLiteral("v3")}));
    EXPECT_TRUE(m_scanner.GetVideo(0)->vecChannels.empty());
    EXPECT_EQ(m_scanner.LastScanStats().vanished, 4);
    QStringList named;
    for (const CXRKFileDetect::SLeftOutFile& left : m_scanner.LeftOutFiles()) {
        EXPECT_EQ(left.why, CXRKFileDetect::ELeftOut::Vanished);
        named << left.path;
    }
    named.sort();
    QStringList expected = gone;
    expected.sort();
    EXPECT_EQ(named, expected);
    int listed = 0;
    for (const SXRKSegmentExtItem& drive : m_scanner.Segments())
        for (const SXRKVideoExtItem* v : drive.vecVideo) {
            EXPECT_TRUE(QFileInfo::exists(v->VideoPath())) << v->VideoPath().toStdString();
            EXPECT_EQ(v->pSegment, &drive);
            ++listed;
        }
    EXPECT_EQ(listed, 3);
}

// A recording whose index (moov) was overwritten with other data opens
// without a complaint of the demuxer but holds nothing to play: the scan
// leaves it out as damaged, with the recordings around it kept.
TEST_F(ScannerTest, ARecordingWithARandomIndexIsLeftOutAsDamaged)
{
    const test::ProcessResult made = test::runProcess(test::binDir() + QStringLiteral("/wendax-democard"),
        {QStringLiteral("--out"), m_card, QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"),
         QStringLiteral("3"), QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48"),
         QStringLiteral("--fps"), QStringLiteral("2"), QStringLiteral("--emergency"), QStringLiteral("0"), QStringLiteral("--broken"),
         QStringLiteral("0"), QStringLiteral("--quiet")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QStringList videos = QDir(m_card + QStringLiteral("/REC")).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name);
    ASSERT_EQ(videos.size(), 3);
    const QString damaged = m_card + QStringLiteral("/REC/") + videos[1];
    ASSERT_TRUE(test::scrambleMoovBody(damaged, 7));

    EXPECT_EQ(m_scanner.ScanAll(), 2);
    for (int i = 0; i < m_scanner.GetCount(); ++i)
        EXPECT_NE(m_scanner.GetVideo(i)->VideoPath(), damaged);
    ASSERT_EQ(m_scanner.LeftOutFiles().size(), 1u);
    EXPECT_EQ(m_scanner.LeftOutFiles()[0].path, damaged);
    EXPECT_EQ(m_scanner.LeftOutFiles()[0].why, CXRKFileDetect::ELeftOut::NoVideo);
    EXPECT_EQ(m_scanner.LastScanStats().broken, 1);

    // The verdict is remembered with its reason; the checker script, the
    // fallback without the probe worker, gives the same.
    EXPECT_EQ(m_scanner.ScanAll(), 2);
    EXPECT_EQ(m_scanner.LastScanStats().fromCache, 3);
    ASSERT_EQ(m_scanner.LeftOutFiles().size(), 1u);
    EXPECT_EQ(m_scanner.LeftOutFiles()[0].why, CXRKFileDetect::ELeftOut::NoVideo);
    EXPECT_EQ(CheckVideo(damaged), EVideoCheck::NoVideo);
    EXPECT_EQ(CheckVideo(m_card + QStringLiteral("/REC/") + videos[0]), EVideoCheck::Fine);
}

// A name whose bytes are not UTF-8 is listed and read by its bytes: the
// identifier is that of its data, and its side file (named alike) is its
// telemetry.
TEST_F(ScannerTest, ANameThatIsNotTextIsListedAndReadByItsBytes)
{
    addVideo(QStringLiteral("REC/good.MOV"), at(8, 0, 0));
    const QByteArray folder = EncodeFileName(QDir(m_card).filePath(QStringLiteral("REC/")));
    QFile source(s_media->filePath(QStringLiteral("clip.mov")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    writeRaw(folder + "clip\xff\xfe.MOV", source.readAll());
    writeRaw(folder + "clip\xff\xfe.NMEA", nmeaTrack(at(9, 0, 0), 5, 121.4, 31.2));

    EXPECT_EQ(m_scanner.ScanAll(), 2);
    EXPECT_TRUE(m_scanner.LeftOutFiles().empty());
    const QString name = DecodeFileName("clip\xff\xfe");
    ASSERT_TRUE(names().contains(name)) << names().join(u',').toStdString();
    const SXRKVideoExtItem* raw = m_scanner.GetVideo(int(names().indexOf(name)));
    const SXRKVideoExtItem* good = m_scanner.GetVideo(int(names().indexOf(QStringLiteral("good"))));
    EXPECT_EQ(EncodeFileName(raw->VideoPath()), folder + "clip\xff\xfe.MOV");
    EXPECT_EQ(raw->szMD5.str(), good->szMD5.str()) << "the same bytes, the same identifier";
    EXPECT_EQ(raw->gpsInfo.GetGPSCount(), 5u);
}

// A card whose own folder's name is not text: its REC folder is found by the
// bytes of the path, and the recordings in it are listed and read.
TEST_F(ScannerTest, ACardFolderWhoseNameIsNotTextIsScanned)
{
    const QByteArray card = EncodeFileName(m_card) + "/Karte\xff";
    ASSERT_EQ(::mkdir(card.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((card + "/REC").constData(), 0755), 0);
    ASSERT_TRUE(QFile::copy(s_media->filePath(QStringLiteral("clip.mov")), m_card + QStringLiteral("/plain.MOV")));
    ASSERT_EQ(::rename(EncodeFileName(m_card + QStringLiteral("/plain.MOV")).constData(), (card + "/REC/clip.MOV").constData()), 0);

    m_scanner.SetRootPath(DecodeFileName(card));
    EXPECT_EQ(m_scanner.ScanAll(), 1);
    ASSERT_EQ(names(), QStringList{QStringLiteral("clip")});
    EXPECT_EQ(EncodeFileName(m_scanner.GetVideo(0)->VideoPath()), card + "/REC/clip.MOV");
}

TEST_F(ScannerTest, AddressWorkerTitlesDrivesOfItsOwnScanOnly)
{
    for (int i = 0; i < 2; ++i) {
        addVideo(QStringLiteral("REC/d%1.MOV").arg(i), at(8, 10 * i, 0));
        test::writeFile(m_card, QStringLiteral("REC/d%1.nmea").arg(i), nmeaTrack(at(8, 10 * i, 0), 3, 121.4 + i, 31.2));
    }
    addVideo(QStringLiteral("REC/nogps.MOV"), at(9, 0, 0));

    // The first scan's lookups hold until the test lets them go, which is
    // after the second scan has started; the second scan's answer at once.
    const auto lookup = [](std::int32_t lon, SAddressInfo* out) {
        out->tszStreet = QStringLiteral("Road %1").arg(lon / 1000000);
        out->tszDistrict = QStringLiteral("District ");
        return true;
    };
    std::atomic<bool> entered{false}, release{false};
    // Held by the first scan's worker as long as it runs.
    auto firstLookup = std::make_shared<int>();
    const std::weak_ptr<int> firstWorker = firstLookup;
    m_scanner.SetGeocoder([&entered, &release, held = std::move(firstLookup)](std::int32_t, std::int32_t, SAddressInfo* out) {
        entered = true;
        for (int i = 0; i < 100 && !release; ++i)
            std::this_thread::sleep_for(50ms);
        out->tszStreet = QStringLiteral("Old road");
        return true;
    });
    std::atomic<int> named{0};
    m_scanner.SetSegmentNamedCallback([&] { ++named; });
    m_scanner.ScanAll();
    ASSERT_TRUE(test::waitFor([&] { return entered.load(); })) << "the first scan's worker looked nothing up";

    m_scanner.SetGeocoder([&](std::int32_t lon, std::int32_t, SAddressInfo* out) { return lookup(lon, out); });
    m_scanner.ScanAll();
    m_scanner.WaitForAddressWorker();
    ASSERT_EQ(m_scanner.Segments().size(), 3u);
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("District Road 121 to District Road 121"));
    EXPECT_EQ(m_scanner.GetSegmentName(1), QStringLiteral("District Road 122 to District Road 122"));
    EXPECT_EQ(m_scanner.GetSegmentName(2), QStringLiteral("nogps")); // no position: the first video's name
    EXPECT_EQ(named, 3);

    release = true; // the retired worker ends without writing or notifying
    ASSERT_TRUE(test::waitFor([&] { return firstWorker.expired(); })) << "the first worker did not end";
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
    config.totalTimeoutMs = 3000; // longer than a new scan waits for the retired worker
    client.SetConfig(config);
    // Each scan's lookup of its own, the first held by its worker as long as it runs.
    const auto lookup = [&client](std::shared_ptr<int> held) {
        return [&client, held](std::int32_t lon, std::int32_t lat, SAddressInfo* out) {
            return client.ReverseGeocode(SGeoPoint{lon, lat}, out);
        };
    };
    auto firstLookup = std::make_shared<int>();
    const std::weak_ptr<int> firstWorker = firstLookup;
    m_scanner.SetGeocoder(lookup(std::move(firstLookup)));

    server.setSilent(std::chrono::seconds(5)); // the first scan's lookups hang until they time out
    m_scanner.ScanAll();
    ASSERT_TRUE(test::waitFor([&] { return !server.requests().isEmpty(); })) << "no lookup reached the server";
    server.setReply(test::HttpTestServer::response(
        200, "renderReverse&&renderReverse({\"status\":0,\"result\":{\"formatted_address\":\"1 Harbour Road\"}})"));
    m_scanner.SetGeocoder(lookup(nullptr));
    m_scanner.ScanAll();
    m_scanner.WaitForAddressWorker();
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("1 Harbour Road to 1 Harbour Road"));
    // The first worker gives up after its time-outs and must leave the new title alone.
    ASSERT_TRUE(test::waitFor([&] { return firstWorker.expired(); })) << "the first worker did not end";
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("1 Harbour Road to 1 Harbour Road"));
}

namespace {

// Runs ScanAll on a thread of its own and waits at most a minute: a scan that
// blocks or never ends fails the test instead of hanging the run.
int scanWithin(CXRKFileDetect& scanner, bool* finished)
{
    auto result = std::make_shared<std::promise<int>>();
    std::future<int> done = result->get_future();
    std::thread([&scanner, result] { result->set_value(scanner.ScanAll()); }).detach();
    *finished = done.wait_for(60s) == std::future_status::ready;
    return *finished ? done.get() : -1;
}

} // namespace

TEST_F(ScannerTest, CancelDuringTheChecksEndsTheRunAndStaysCancelled)
{
    for (int i = 0; i < 6; ++i)
        addVideo(QStringLiteral("REC/v%1.MOV").arg(i), at(8, i, 0));
    FakeDialog dialog;
    dialog.window = true;
    dialog.cancelAtPos = 1; // Cancel after the first file was checked; the window goes
    dialog.cancelInRange = 2;
    dialog.closeOnCancel = true;
    m_scanner.SetProgress(&dialog);
    bool finished = false;
    scanWithin(m_scanner, &finished);
    ASSERT_TRUE(finished) << "the worker waited for a window that was gone";
    EXPECT_TRUE(dialog.bFinished) << "a later range call undid the cancel";
    EXPECT_EQ(dialog.log.count(QStringLiteral("close")), 0);
    // The start and the checks; no telemetry pass after the cancel.
    EXPECT_EQ(dialog.log.filter(QStringLiteral("range")), (QStringList{QStringLiteral("range 0/0"), QStringLiteral("range 0/6")}));
    EXPECT_TRUE(m_scanner.Segments().empty());
    EXPECT_LT(m_scanner.LastScanStats().checked, 6);
}

TEST(ProgressProtocolTest, RangeCallsWithinARunNeverUndoACancel)
{
    FakeDialog dialog;
    dialog.window = true;
    dialog.SetProgressRange(10, 0); // the run starts
    dialog.FinishProgress(); // Cancel
    dialog.ChangeProgressRange(20, 0);
    dialog.RepeatRangeIfMissing(20, 0);
    EXPECT_TRUE(dialog.bFinished);
    EXPECT_FALSE(dialog.bRangeSet);
    dialog.FinishWhenShown(); // returns at once: the run is over
    EXPECT_EQ(dialog.log, (QStringList{QStringLiteral("range 0/10"), QStringLiteral("close")}));
    dialog.SetProgressRange(5, 0); // the next run starts afresh
    EXPECT_FALSE(dialog.bFinished);
}

TEST_F(ScannerTest, OnlyRegularFilesAreRecordingsSideFilesOrSnapshots)
{
    const QString video = addVideo(QStringLiteral("REC/real.MOV"), at(8, 0, 0));
    const QString rec = QFileInfo(video).absolutePath();
    const auto mkfifo = [&](const QString& name) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(rec).filePath(name)).constData(), 0600), 0) << name.toStdString();
    };
    mkfifo(QStringLiteral("fifo.MOV")); // a reader would block in open()
    mkfifo(QStringLiteral("real.NMEA")); // the side file of the real video
    QDir(rec).mkpath(QStringLiteral("Images"));
    mkfifo(QStringLiteral("Images/real_1000.jpg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), QDir(rec).filePath(QStringLiteral("zero.mov")))); // never ends
    ASSERT_TRUE(QFile::link(QStringLiteral("fifo.MOV"), QDir(rec).filePath(QStringLiteral("tofifo.mov"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("real.MOV"), QDir(rec).filePath(QStringLiteral("link.mov")))); // a link to a video is one
    ASSERT_TRUE(QFile::link(QStringLiteral("gone.MOV"), QDir(rec).filePath(QStringLiteral("dangling.mov"))));

    bool finished = false;
    const int count = scanWithin(m_scanner, &finished);
    ASSERT_TRUE(finished) << "the scan blocked on a file that is not a regular file";
    EXPECT_EQ(count, 2);
    QStringList found = names();
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("link"), QStringLiteral("real")}));
    for (int i = 0; i < m_scanner.GetCount(); ++i) {
        EXPECT_EQ(m_scanner.GetVideo(i)->fDistance, -1.0f) << "a FIFO was read as a side file";
        EXPECT_TRUE(m_scanner.GetVideo(i)->vecImage.empty());
    }
    // The identifier alone refuses them too.
    EXPECT_EQ(ComputeRecordingId(QDir(rec).filePath(QStringLiteral("fifo.MOV"))), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(ComputeRecordingId(QDir(rec).filePath(QStringLiteral("zero.mov"))), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST_F(ScannerTest, ADeepFolderKeepsItsWholePathForVideoSideFileAndSnapshots)
{
    // A card copied deep into a home folder: far more than 255 characters.
    QString deep = QStringLiteral("copies");
    for (int i = 0; i < 8; ++i)
        deep += QStringLiteral("/a-rather-long-folder-name-of-a-user-%1").arg(i);
    const QString root = QDir(m_card).filePath(deep);
    ASSERT_GT(root.size(), 300);
    m_scanner.SetRootPath(root);
    const QString video = addVideo(deep + QStringLiteral("/REC/far.MOV"), at(8, 0, 0));
    test::writeFile(root, QStringLiteral("REC/far.nmea"), nmeaTrack(at(8, 0, 0), 5, 121.4, 31.2));

    ASSERT_EQ(m_scanner.ScanAll(), 1);
    const SXRKVideoExtItem& v = *m_scanner.GetVideo(0);
    EXPECT_EQ(v.szFolder.str(), QDir::cleanPath(root + QStringLiteral("/REC")));
    EXPECT_EQ(v.VideoPath(), video);
    EXPECT_EQ(v.gpsInfo.GetGPSCount(), 5u) << "the side file was looked for elsewhere";
}

TEST_F(ScannerTest, NamesAreMatchedLiterallyNotAsPatterns)
{
    const QString video = addVideo(QStringLiteral("REC/clip[1].MOV"), at(8, 0, 0));
    addVideo(QStringLiteral("REC/clip?.MOV"), at(8, 1, 0));
    const QString id = ComputeRecordingId(video);
    // Side files: the pattern clip[1].nmea would take clip1.nmea.
    test::writeFile(m_card, QStringLiteral("REC/clip1.nmea"), nmeaTrack(at(8, 0, 0), 7, 121.4, 31.2));
    test::writeFile(m_card, QStringLiteral("REC/clipX.nmea"), nmeaTrack(at(8, 0, 0), 9, 121.4, 31.2));
    // Snapshots: clip[1]_*.jpg as a pattern matches clip1_*.jpg and then
    // reads the digits from the wrong place.
    const auto snapshot = [&](const QString& name) {
        const QString path = QDir(m_card).filePath(QStringLiteral("REC/Images/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::copy(s_media->filePath(QStringLiteral("still.jpg")), path);
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        Exiv2::AsciiValue value(id.toStdString());
        exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
        image->setExifData(exif);
        image->writeMetadata();
    };
    snapshot(QStringLiteral("clip1_5000.jpg"));
    snapshot(QStringLiteral("clip[1]_2000.jpg"));

    ASSERT_EQ(m_scanner.ScanAll(), 2);
    const SXRKVideoExtItem* bracket = m_scanner.GetVideo(0)->szFileName == QStringLiteral("clip[1]") ? m_scanner.GetVideo(0) : m_scanner.GetVideo(1);
    const SXRKVideoExtItem* question = bracket == m_scanner.GetVideo(0) ? m_scanner.GetVideo(1) : m_scanner.GetVideo(0);
    EXPECT_EQ(bracket->gpsInfo.GetGPSCount(), 0u);
    EXPECT_EQ(question->gpsInfo.GetGPSCount(), 0u);
    ASSERT_EQ(bracket->vecImage.size(), 1u);
    EXPECT_DOUBLE_EQ(bracket->vecImage[0].dbSeconds, 2.0);
    EXPECT_TRUE(bracket->vecImage[0].szPath.str().endsWith(QStringLiteral("clip[1]_2000.jpg")));
}

TEST_F(ScannerTest, WarmScanReusesIdentifiersAndVerdictsOfUnchangedFilesOnly)
{
    addVideo(QStringLiteral("REC/a.MOV"), at(8, 0, 0));
    const QString b = addVideo(QStringLiteral("REC/b.MOV"), at(8, 1, 0));
    test::writeFile(m_card, QStringLiteral("REC/broken.MOV"), QByteArray(5000, 'x'));

    ASSERT_EQ(m_scanner.ScanAll(), 2);
    const QString idB = m_scanner.GetVideo(1)->szMD5.str();
    EXPECT_EQ(m_scanner.LastScanStats().checked, 3);
    EXPECT_EQ(m_scanner.LastScanStats().fromCache, 0);

    ASSERT_EQ(m_scanner.ScanAll(), 2) << "the broken verdict is remembered too";
    EXPECT_EQ(m_scanner.LastScanStats().checked, 0);
    EXPECT_EQ(m_scanner.LastScanStats().fromCache, 3);
    EXPECT_EQ(m_scanner.GetVideo(1)->szMD5.str(), idB);

    // b changes (other bytes, same size, its time set back); broken.MOV is replaced
    // by a good file: both are checked again, a is not.
    {
        QFile f(b);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 1);
        const char last = f.peek(1).at(0);
        f.write(QByteArray(1, char(last ^ 0x55)));
        f.close();
        f.open(QIODevice::ReadWrite);
        f.setFileTime(at(8, 1, 0), QFileDevice::FileModificationTime);
    }
    QFile::remove(QDir(m_card).filePath(QStringLiteral("REC/broken.MOV")));
    addVideo(QStringLiteral("REC/broken.MOV"), at(8, 2, 0));
    ASSERT_EQ(m_scanner.ScanAll(), 3);
    EXPECT_EQ(m_scanner.LastScanStats().fromCache, 1);
    EXPECT_EQ(m_scanner.LastScanStats().checked, 2);
    EXPECT_EQ(m_scanner.GetVideo(1)->szMD5.str(), ComputeRecordingId(b));
}

TEST(TelemetrySummary, EdgeRules)
{
    // Positions chosen to be exact in binary: 31°30' = 31.5°, 30.9375' = 1/64°.
    const char* p1 = "3130.0000,N,12115.0000,E";
    const char* p2 = "3130.9375,N,12115.9375,E";
    const SGeoPoint g1{121250000, 31500000}, g2{121265625, 31515625};
    const auto fix = [](const char* time, const char* date, const char* where) {
        return QStringLiteral("$GPRMC,%1.000,A,%2,10.0,45.0,%3,,,A*00").arg(QLatin1String(time), QLatin1String(where), QLatin1String(date));
    };
    const auto noFix = [](const char* time) { return QStringLiteral("$GPRMC,%1.000,V,,,,,,,161226,,,N*00").arg(QLatin1String(time)); };
    struct SCase {
        const char* what;
        QStringList lines;
        float distance;
        bool hasTimes; // tStart/tEnd set (not -1)
        int span; // tEnd - tStart
        SGeoPoint start, end;
    };
    const SCase cases[] = {
        {"no GPS record", {}, -1.0f, false, 0, {}, {}},
        {"records but no 'A'", {noFix("080000"), noFix("080001")}, -1.0f, true, 0, {}, {}},
        {"one valid fix", {fix("080000", "161226", p1)}, 0.0f, true, 0, g1, g1},
        {"leading and trailing invalid records", {noFix("075958"), noFix("075959"), fix("080000", "161226", p1), fix("080001", "161226", p2), noFix("080002")},
         GetDistance(g1, g2), true, 1, g1, g2},
        {"a drive across midnight", {fix("235959", "161226", p1), fix("000000", "171226", p2)}, GetDistance(g1, g2), true, 1, g1, g2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SXRKExtItem ext;
        SXRKVideoExtItem video(&ext, QStringLiteral("/card"), QStringLiteral("v"), QString(32, u'0'), false);
        for (const QString& line : c.lines) {
            const QByteArray bytes = line.toLatin1();
            video.gpsInfo.ParseSentence(bytes.constData(), std::size_t(bytes.size()));
        }
        video.gpsInfo.SetTelemetryMarker(true);
        SXRKSegmentExtItem segment(&video);
        SummarizeTelemetry(video, segment);
        EXPECT_EQ(video.fDistance, c.distance);
        if (!c.hasTimes) {
            EXPECT_EQ(segment.tStart, -1);
            EXPECT_EQ(segment.tEnd, -1);
            EXPECT_FALSE(segment.bTelemetryMarker);
        } else {
            EXPECT_EQ(segment.tEnd - segment.tStart, c.span);
            EXPECT_EQ(segment.tStart > 0, c.start.nLon != 0);
            EXPECT_TRUE(segment.bTelemetryMarker);
        }
        EXPECT_EQ(segment.nStartLon, c.start.nLon);
        EXPECT_EQ(segment.nStartLat, c.start.nLat);
        EXPECT_EQ(segment.nEndLon, c.end.nLon);
        EXPECT_EQ(segment.nEndLat, c.end.nLat);
    }
}

TEST_F(ScannerTest, ARetiredWorkerGivesUpItsRequestAndKeepsNothingOfItsOwner)
{
    addVideo(QStringLiteral("REC/d.MOV"), at(8, 0, 0));
    test::writeFile(m_card, QStringLiteral("REC/d.nmea"), nmeaTrack(at(8, 0, 0), 3, 121.4, 31.2));
    test::HttpTestServer server;
    ASSERT_TRUE(server.isListening());
    server.setSilent(std::chrono::seconds(120)); // accepts and never answers
    CBaiduApiConvertWrapper client;
    SGeocoderConfig config;
    config.baseUrl = server.baseUrl();
    config.accessKey = QStringLiteral("k");
    config.totalTimeoutMs = 60000;
    client.SetConfig(config);

    auto owned = std::make_shared<int>(7); // stands for whatever the lookup holds
    std::atomic<int> named{0};
    auto scanner = std::make_unique<CXRKFileDetect>();
    scanner->AddDefaultExts();
    scanner->SetMakeThumbnails(false);
    scanner->SetRootPath(m_card);
    scanner->SetAbandonableGeocoder([&client, owned](std::int32_t lon, std::int32_t lat, SAddressInfo* out, const std::atomic<bool>& retired) {
        return client.ReverseGeocode(SGeoPoint{lon, lat}, out, &retired);
    });
    scanner->SetSegmentNamedCallback([&] { ++named; });
    scanner->ScanAll();
    ASSERT_TRUE(test::waitFor([&] { return server.connectionCount() > 0; }, 30000));

    // Destroying the scanner retires the worker: its request is abandoned at
    // once (not after the minute the client would wait), and the worker is gone.
    const auto begin = std::chrono::steady_clock::now();
    scanner.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 20s);
    EXPECT_EQ(owned.use_count(), 1) << "the worker still holds what the lookup captured";
    EXPECT_EQ(named, 0);
}

TEST_F(ScannerTest, RescanRetiresTheWorkerSoNoTitleFromOldPointsLands)
{
    addVideo(QStringLiteral("REC/d.MOV"), at(8, 0, 0));
    test::writeFile(m_card, QStringLiteral("REC/d.nmea"), nmeaTrack(at(8, 0, 0), 3, 121.4, 31.2));
    std::atomic<bool> entered{false};
    m_scanner.SetAbandonableGeocoder([&](std::int32_t, std::int32_t, SAddressInfo* out, const std::atomic<bool>& retired) {
        entered = true;
        while (!retired) // a lookup that takes its time, but listens
            std::this_thread::sleep_for(10ms);
        out->tszFormattedAddress = QStringLiteral("Old place");
        return true;
    });
    m_scanner.ScanAll();
    ASSERT_TRUE(test::waitFor([&] { return entered.load(); }, 30000));

    // The container has no telemetry: the new drive has no position and is
    // titled with the video's name by the new worker.
    m_scanner.RescanVideo(0);
    m_scanner.WaitForAddressWorker();
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("d"));
}

TEST_F(ScannerTest, ATitleTooLongForTheFieldFallsBackToTheVideoName)
{
    addVideo(QStringLiteral("REC/d.MOV"), at(8, 0, 0));
    test::writeFile(m_card, QStringLiteral("REC/d.nmea"), nmeaTrack(at(8, 0, 0), 3, 121.4, 31.2));
    m_scanner.SetGeocoder([](std::int32_t, std::int32_t, SAddressInfo* out) {
        out->tszFormattedAddress = QString(200, u'x'); // "x... to x..." has 404 characters
        return true;
    });
    m_scanner.ScanAll();
    m_scanner.WaitForAddressWorker();
    EXPECT_EQ(m_scanner.GetSegmentName(0), QStringLiteral("d"));
}

// A camera with several channels: the front file is the recording, the others
// its channels, whichever naming the camera uses; a channel file whose
// recording is missing or broken is a recording of its own.
TEST_F(ScannerTest, ChannelFilesBecomeTheirRecordingsChannels)
{
    const QDateTime t = at(8, 15, 0);
    const QString front = addVideo(QStringLiteral("REC/20261216_081500_0001F.MOV"), t);
    const QString rear = addVideo(QStringLiteral("REC/20261216_081500_0001R.MOV"), t);
    const QString interior = addVideo(QStringLiteral("REC/20261216_081500_0001I.MOV"), t);
    // Only the rear file has a side file: it serves the recording.
    test::writeFile(m_card, QStringLiteral("REC/20261216_081500_0001R.NMEA"), nmeaTrack(t, 5, 120.1, 30.2));
    addVideo(QStringLiteral("EMC/Front/EMA0001.MOV"), at(8, 20, 0));
    const QString emaRear = addVideo(QStringLiteral("EMC/Rear/EMA0001.MOV"), at(8, 20, 0));
    addVideo(QStringLiteral("REC/plain.MOV"), at(8, 30, 0));
    const QString plainRear = addVideo(QStringLiteral("Rear/other-name.MOV"), at(8, 30, 1)); // beside REC, a second later
    addVideo(QStringLiteral("REC/20261216_090000_0002R.MOV"), at(9, 0, 0)); // its front is missing
    test::writeFile(m_card, QStringLiteral("REC/20261216_091000_0003F.MOV"), QByteArray(5000, 'x')); // broken
    addVideo(QStringLiteral("REC/20261216_091000_0003R.MOV"), at(9, 10, 0));

    ASSERT_EQ(m_scanner.ScanAll(), 5);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("20261216_081500_0001F"), QStringLiteral("EMA0001"), QStringLiteral("plain"),
                                    QStringLiteral("20261216_090000_0002R"), QStringLiteral("20261216_091000_0003R")}));
    EXPECT_EQ(m_scanner.LastScanStats().channelFiles, 4);
    const SXRKVideoExtItem& recording = *m_scanner.GetVideo(0);
    EXPECT_EQ(recording.VideoPath(), front);
    ASSERT_EQ(recording.vecChannels.size(), 2u);
    EXPECT_EQ(recording.vecChannels[0].kind, EChannel::Rear);
    EXPECT_EQ(recording.vecChannels[0].szPath.str(), rear);
    EXPECT_EQ(recording.vecChannels[1].kind, EChannel::Interior);
    EXPECT_EQ(recording.vecChannels[1].szPath.str(), interior);
    EXPECT_EQ(recording.gpsInfo.GetGPSCount(), 5u);
    ASSERT_NE(recording.pSegment, nullptr);
    EXPECT_GT(recording.pSegment->tStart, 0);

    const SXRKVideoExtItem& emergency = *m_scanner.GetVideo(1);
    EXPECT_TRUE(emergency.bEmergency);
    ASSERT_EQ(emergency.vecChannels.size(), 1u);
    EXPECT_EQ(emergency.vecChannels[0].szPath.str(), emaRear);
    ASSERT_EQ(m_scanner.GetVideo(2)->vecChannels.size(), 1u);
    EXPECT_EQ(m_scanner.GetVideo(2)->vecChannels[0].szPath.str(), plainRear);
    EXPECT_TRUE(m_scanner.GetVideo(3)->vecChannels.empty());
    EXPECT_TRUE(m_scanner.GetVideo(4)->vecChannels.empty());
    // The broken front file is told about as before.
    ASSERT_EQ(m_scanner.LeftOutFiles().size(), 1u);
    EXPECT_TRUE(m_scanner.LeftOutFiles()[0].path.endsWith(u"0003F.MOV"));

    // Patterns of one's own replace the defaults: without any, every file is a recording.
    m_scanner.SetChannelPatterns(CChannelPatterns::FromText(QString()));
    EXPECT_EQ(m_scanner.ScanAll(), 6); // the Front/Rear folders are not looked into
    EXPECT_EQ(m_scanner.LastScanStats().channelFiles, 0);
}

// A card whose REC folder is scanned itself (a camera card in the drive
// list): the channel folders beside it count.
TEST_F(ScannerTest, ChannelFoldersBesideTheRecordingFolder)
{
    addVideo(QStringLiteral("REC/a.MOV"), at(8, 0, 0));
    const QString rear = addVideo(QStringLiteral("R/a.MOV"), at(8, 0, 0));
    m_scanner.SetRootPath(QDir(m_card).filePath(QStringLiteral("REC")));
    ASSERT_EQ(m_scanner.ScanAll(), 1);
    ASSERT_EQ(m_scanner.GetVideo(0)->vecChannels.size(), 1u);
    EXPECT_EQ(m_scanner.GetVideo(0)->vecChannels[0].szPath.str(), rear);
}
