// wendax-tool snapshot on the demo card's recordings: telemetry from the side
// file or the container, the identifier, the name and the folder.
#include "core/files/file_name.h"
#include "core/files/folders.h"
#include "core/files/recording_id.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/telemetry_source.h"
#include "engine/capture/snapshot_command.h"
#include "engine/capture/capture_demo_card.h"
#include "engine/engine_media.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

using namespace wendax;

namespace {

// Checks the snapshot command from outside: by its exit code, its two output streams and the JPEG
// it leaves. run() calls the command inside the test process with string-backed streams, so a test
// can compare the printed path, while the last test starts wendax-tool itself to get real parallel
// processes. The fixture points the program's temporary folder into a directory of the test's own
// and supplies the shared demo card. expectGeotagged() then reads the picture's tags back with
// exiftool and compares them with a fix that the test loads from the telemetry by itself. Because
// the card is shared, snapshots go to the test's directory, and a test that wants them beside the
// video copies the recording first.
struct SRun {
    int code = -1;
    QString out;
    QString err;
};

SRun run(const QStringList& args)
{
    SRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = RunSnapshotCommand(args, out, err);
    // Flushed here because the streams outlive the making of the return value: text still held in
    // them would otherwise be missing from r.
    out.flush();
    err.flush();
    return r;
}

QJsonObject exifOf(const QString& path)
{
    QByteArray out;
    wendax::test::RunProgram(QStringLiteral("exiftool"),
                             {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-GPSLatitude"),
                              QStringLiteral("-GPSLongitude"), QStringLiteral("-UserComment"), path},
                             &out);
    return QJsonDocument::fromJson(out).array().at(0).toObject();
}

// Degrees as the GPS block stores them: whole degrees, whole minutes and
// seconds cut to four decimals.
double storedDegrees(double deg, double min, double sec)
{
    // For 35 degrees, 40 minutes and 12.34567 seconds this gives 35 + 40/60 + 12.3456/3600, about
    // 35.670096. A fraction in the degrees or minutes is dropped, not carried into the next
    // smaller unit.
    return std::trunc(deg) + std::trunc(min) / 60.0 + std::trunc(sec * 10000) / 10000 / 3600.0;
}

class SnapshotCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The base is a setting of the whole process, so TearDown has to take it back before
        // m_temp is destroyed and its directory removed. GoogleTest calls TearDown even when the
        // assertion below fails.
        SetTempFolderBase(m_temp.path());
        m_card = wendax::test::captureDemoCard();
        ASSERT_FALSE(m_card.isEmpty()) << "the demo card generator did not run";
    }
    void TearDown() override { SetTempFolderBase({}); }

    // Needs a valid fix (status 'A'). The assertion on it leaves only this helper when it fails:
    // the calling test is marked as failed but carries on with its next line.
    void expectGeotagged(const QString& snapshot, const QString& video, const S_GPSINFO& fix)
    {
        const QJsonObject tags = exifOf(snapshot);
        ASSERT_EQ(fix.cStatus, 'A');
        // One step in the fourth decimal of a second is 0.0001 / 3600, about 0.00000003 degrees.
        // The tolerance therefore allows some three steps of rounding, but not a neighbouring fix
        // that differs by more than that.
        EXPECT_NEAR(tags.value(QStringLiteral("GPSLatitude")).toDouble(),
                    storedDegrees(fix.dbLatDeg, fix.dbLatMin, fix.dbLatSec), 1e-7);
        EXPECT_NEAR(tags.value(QStringLiteral("GPSLongitude")).toDouble(),
                    storedDegrees(fix.dbLonDeg, fix.dbLonMin, fix.dbLonSec), 1e-7);
        // NUL characters in the comment are removed first, since they would make the text differ
        // from the identifier although it prints the same.
        EXPECT_EQ(tags.value(QStringLiteral("UserComment")).toString().remove(QChar(0)), ComputeRecordingId(video));
    }

    QTemporaryDir m_temp;
    QString m_card;
};

} // namespace

TEST_F(SnapshotCommand, SideFileTelemetryAndARelativeFolderBesideTheVideo)
{
    // A copy: the snapshots go beside the video, the shared card stays as made.
    const QString rec = m_temp.filePath(QStringLiteral("REC"));
    // Only REC is made here. The command has to create Stills itself, and beside the video, not in
    // the working directory of the test.
    QDir().mkpath(rec);
    for (const QString& name : {QStringLiteral("20261216_081500_0001.MOV"), QStringLiteral("20261216_081500_0001.NMEA")})
        ASSERT_TRUE(QFile::copy(QDir(m_card).filePath(QStringLiteral("REC/") + name), QDir(rec).filePath(name)));
    const QString video = QDir(rec).filePath(QStringLiteral("20261216_081500_0001.MOV"));
    const SRun r = run({video, QStringLiteral("--at"), QStringLiteral("3.25"), QStringLiteral("--snapshot-folder"),
                        QStringLiteral("Stills/")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The last part of the name is the time in milliseconds, padded to eight digits: 3.25 s
    // becomes 00003250.
    const QString expected = QDir(rec).filePath(QStringLiteral("Stills/20261216_081500_0001_00003250.jpg"));
    EXPECT_EQ(r.out, expected + QLatin1Char('\n'));
    // Loaded straight from the NMEA file, so the expected fix can't come from the container.
    // Second 3 is the one that 3.25 s falls into.
    CGPSInfo side;
    ASSERT_TRUE(side.LoadNmeaFile(QDir(rec).filePath(QStringLiteral("20261216_081500_0001.NMEA"))));
    ASSERT_NE(side.GetGPSInfo(3), nullptr);
    expectGeotagged(expected, video, *side.GetGPSInfo(3));

    // Again: the next free name, the first stays.
    const SRun again = run({video, QStringLiteral("--at"), QStringLiteral("3.25"), QStringLiteral("--snapshot-folder"),
                            QStringLiteral("Stills/")});
    ASSERT_EQ(again.code, 0);
    // Dropping the four characters of ".jpg" and adding the suffix gives
    // 20261216_081500_0001_00003250(2).jpg.
    EXPECT_EQ(again.out.trimmed(), expected.left(expected.size() - 4) + QStringLiteral("(2).jpg"));
    EXPECT_TRUE(QFile::exists(expected));
}

// A camera that writes MPEG-TS: its first frame is the recording's 0 (its
// demuxer counts from a clock reference 0.78 s before it), so the picture,
// the name and the geotag all belong to the time asked for.
TEST_F(SnapshotCommand, AnMpegTsIsNamedAndPlacedByTheTimeOfItsPicture)
{
    const QString rec = m_temp.filePath(QStringLiteral("REC"));
    QDir().mkpath(rec);
    const QString side = QStringLiteral("20261216_081500_0001.NMEA");
    // The side file keeps the base name it shares with the .TS made below, and so belongs to that
    // recording as it did to the .MOV.
    ASSERT_TRUE(QFile::copy(QDir(m_card).filePath(QStringLiteral("REC/") + side), QDir(rec).filePath(side)));
    const QString video = QDir(rec).filePath(QStringLiteral("20261216_081500_0001.TS"));
    ASSERT_TRUE(wendax::test::RunProgram(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
         QDir(m_card).filePath(QStringLiteral("REC/20261216_081500_0001.MOV")), QStringLiteral("-c:v"), QStringLiteral("libx264"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"),
         QStringLiteral("mpegts"), video}));
    const SRun r = run({video, QStringLiteral("--at"), QStringLiteral("3.25"), QStringLiteral("--snapshot-folder"),
                        QStringLiteral("Stills/")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString expected = QDir(rec).filePath(QStringLiteral("Stills/20261216_081500_0001_00003250.jpg"));
    EXPECT_EQ(r.out.trimmed(), expected);
    // The time asked for is chosen so that a shifted clock shows. If the 0.78 s were left in, 3.25
    // s would land on 2.47 s or 4.03 s, and the second drawn in the picture would be 2 or 4.
    EXPECT_EQ(wendax::test::DrawnSecond(QImage(expected, "JPEG")), 3) << "the picture of the third second";
    CGPSInfo telemetry;
    ASSERT_TRUE(telemetry.LoadNmeaFile(QDir(rec).filePath(side)));
    ASSERT_NE(telemetry.GetGPSInfo(3), nullptr);
    expectGeotagged(expected, video, *telemetry.GetGPSInfo(3));
}

TEST_F(SnapshotCommand, ContainerTelemetryWhenThereIsNoSideFile)
{
    const QString video = QDir(m_card).filePath(QStringLiteral("REC/20261216_091732_0004.MOV"));
    // An absolute folder is used as it is, which keeps the snapshot off the shared card.
    const QString folder = m_temp.filePath(QStringLiteral("stills"));
    const SRun r = run({video, QStringLiteral("--at"), QStringLiteral("5"), QStringLiteral("--snapshot-folder"), folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString expected = QDir(folder).filePath(QStringLiteral("20261216_091732_0004_00005000.jpg"));
    EXPECT_EQ(r.out.trimmed(), expected);
    CGPSInfo container;
    ASSERT_TRUE(container.LoadMovFile(video));
    ASSERT_NE(container.GetGPSInfo(5), nullptr);
    expectGeotagged(expected, video, *container.GetGPSInfo(5));
}

TEST_F(SnapshotCommand, UsageAndInputErrors)
{
    const QString video = QDir(m_card).filePath(QStringLiteral("REC/20261216_091732_0004.MOV"));
    // Code 2 stands for arguments that can't be used, code 1 for a recording that can't be read.
    // 1e300 is a valid finite number, so checking that the text parses is not enough to refuse it.
    // 100000 s lies far past the end of this ten-second recording, while exactly 10 s is accepted,
    // as a later test shows. The junk file exists and has content, so its failure comes from
    // reading it and not from a missing path.
    struct {
        QStringList args;
        int code;
    } cases[] = {
        {{}, 2},
        {{video}, 2},
        {{video, QStringLiteral("--at")}, 2},
        {{video, QStringLiteral("--at"), QStringLiteral("soon")}, 2},
        {{video, QStringLiteral("--at"), QStringLiteral("-1")}, 2},
        {{video, QStringLiteral("--at"), QStringLiteral("1e300")}, 2},
        {{video, QStringLiteral("--at"), QStringLiteral("1"), QStringLiteral("--frame")}, 2},
        {{video, QStringLiteral("--at"), QStringLiteral("100000")}, 2},
        {{m_temp.filePath(QStringLiteral("none.MOV")), QStringLiteral("--at"), QStringLiteral("1")}, 1},
        {{wendax::test::writeFile(m_temp.path(), QStringLiteral("junk.MOV"), QByteArray(2048, 'j')),
          QStringLiteral("--at"), QStringLiteral("1")},
         1},
    };
    for (const auto& c : cases) {
        const SRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
        // Only the input errors are held to a single line; the usage errors just have to say
        // something. Trailing line ends are trimmed first, so a count of 0 means one line.
        if (c.code == 1) {
            EXPECT_EQ(r.err.trimmed().count(u'\n'), 0) << "one error line, not the engine's diagnostics:\n"
                                                        << r.err.toStdString();
        }
    }
}

// The snapshot's own reason, in one line, and no file.
TEST_F(SnapshotCommand, WithoutAPrivateTemporaryFolderItSaysWhyAndWritesNothing)
{
    // A plain file takes the very name the private folder needs, wendax- and the user's number, so
    // the folder can't be made there.
    const QString planted = wendax::test::writeFile(m_temp.filePath(QStringLiteral("planted")),
                                                    QStringLiteral("wendax-%1").arg(::getuid()), "not a folder");
    // Replaces the base that SetUp chose; TearDown resets it as usual.
    SetTempFolderBase(QFileInfo(planted).path());
    const QString folder = m_temp.filePath(QStringLiteral("stills"));
    const SRun r = run({QDir(m_card).filePath(QStringLiteral("REC/20261216_091732_0004.MOV")), QStringLiteral("--at"),
                        QStringLiteral("2"), QStringLiteral("--snapshot-folder"), folder});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("snapshot: ")) && r.err.contains(QDir::toNativeSeparators(planted)))
        << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed().count(u'\n'), 0) << r.err.toStdString();
    // Not even the target folder may appear, so the refusal has to come before the command creates
    // it.
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(SnapshotCommand, TheEndGivesTheLastFrameNamedWithItsTime)
{
    // Ten seconds at ten frames a second: the last frame starts at 9.9 s.
    const QString video = QDir(m_card).filePath(QStringLiteral("REC/20261216_091732_0004.MOV"));
    const QString folder = m_temp.filePath(QStringLiteral("stills"));
    const SRun r = run({video, QStringLiteral("--at"), QStringLiteral("10"), QStringLiteral("--snapshot-folder"), folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // No frame starts at 10 s, so the name carries the time of the frame really taken, 9.9 s as
    // 00009900, and not the time asked for.
    const QString expected = QDir(folder).filePath(QStringLiteral("20261216_091732_0004_00009900.jpg"));
    EXPECT_EQ(r.out.trimmed(), expected);
    const QImage shot(expected, "JPEG");
    // JPEG loses detail, so the pictures are compared by their mean difference and not for
    // equality. The check against frame 0 uses the same limit and shows that 8.0 does tell two
    // frames of this recording apart.
    EXPECT_LT(wendax::test::MeanAbsDifference(shot, wendax::test::FfmpegFrame(video, 9.9)), 8.0);
    EXPECT_GT(wendax::test::MeanAbsDifference(shot, wendax::test::FfmpegFrame(video, 0)), 8.0) << "not the first frame";
}

TEST_F(SnapshotCommand, TakesARecordingWhoseNameIsNotText)
{
    // The byte 0xff can't occur in UTF-8, so this name has to pass through the encode and decode
    // functions in both directions to reach the same file again.
    const QByteArray name = EncodeFileName(m_temp.path()) + "/20261216_091732_\xff.MOV";
    QFile source(QDir(m_card).filePath(QStringLiteral("REC/20261216_091732_0004.MOV")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile target;
    ASSERT_TRUE(OpenFile(target, DecodeFileName(name), QIODevice::WriteOnly));
    const QString folder = m_temp.filePath(QStringLiteral("stills"));
    // A hex escape takes in every hex digit that follows it. Here the underscore ends it; a digit
    // or a letter from a to f directly after \xff would change the byte.
    const QByteArray expected = EncodeFileName(folder) + "/20261216_091732_\xff_00002000.jpg";
    // Qt's removal would look for the names as text and leave the files behind.
    const auto removeByBytes = qScopeGuard([&] {
        ::unlink(name.constData());
        ::unlink(expected.constData());
    });
    ASSERT_EQ(target.write(source.readAll()), source.size());
    // Closed before the command runs, so that the whole recording is on disk and not partly in the
    // buffer of this QFile.
    target.close();

    const SRun r = run({DecodeFileName(name), QStringLiteral("--at"), QStringLiteral("2"),
                        QStringLiteral("--snapshot-folder"), folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(EncodeFileName(r.out.trimmed()), expected);
    QFile snapshot;
    ASSERT_TRUE(OpenFile(snapshot, DecodeFileName(expected), QIODevice::ReadOnly));
    // 0xff 0xd8 is the marker that starts every JPEG stream.
    EXPECT_TRUE(snapshot.read(2) == QByteArray("\xff\xd8")) << "a JPEG";
}

// Eight processes at once into one folder, two of them of the same second:
// each snapshot is its own recording's picture, fix and identifier.
TEST_F(SnapshotCommand, ParallelRunsKeepTheirOwnPicturesAndNames)
{
    const QString folder = m_temp.filePath(QStringLiteral("shots"));
    const QStringList videos = QDir(QDir(m_card).filePath(QStringLiteral("REC")))
                                   .entryList({QStringLiteral("*_000[1-3].MOV")}, QDir::Files, QDir::Name);
    ASSERT_EQ(videos.size(), 3);
    struct SJob {
        QString video;
        double at;
        std::unique_ptr<QProcess> process;
    };
    std::vector<SJob> jobs;
    for (int i = 0; i < 8; ++i) {
        // i / 3 is an integer division: jobs 0 to 2 ask for 4.5 s, jobs 3 to 5 for 5.5 s and job 6
        // for 6.5 s, over the three videos in turn. Job 7 takes videos[1] at 4.5 s, exactly what
        // job 1 asks for, so these two compete for one file name.
        SJob job{QDir(m_card).filePath(QStringLiteral("REC/") + videos[i % 3]), i == 7 ? 4.5 : 4.5 + i / 3, nullptr};
        job.process = std::make_unique<QProcess>();
        QProcessEnvironment env = wendax::test::privateSettingsEnvironment();
        // All the processes share the temporary folder base of this test, so their intermediate
        // files could collide, and the check at the end looks into the folder they used.
        env.insert(QStringLiteral("WENDAX_TEMP_DIR"), m_temp.path());
        job.process->setProcessEnvironment(env);
        job.process->start(QDir(wendax::test::binDir()).filePath(QStringLiteral("wendax-tool")),
                           {QStringLiteral("snapshot"), job.video, QStringLiteral("--at"), QString::number(job.at),
                            QStringLiteral("--snapshot-folder"), folder});
        jobs.push_back(std::move(job));
    }
    QStringList written;
    // Waiting starts only after all the jobs have been started; waiting in the first loop would
    // run them one after another and test nothing parallel.
    for (SJob& job : jobs) {
        ASSERT_TRUE(job.process->waitForFinished(120000));
        EXPECT_EQ(job.process->exitCode(), 0) << job.process->readAllStandardError().toStdString();
        const QString path = QString::fromUtf8(job.process->readAllStandardOutput()).trimmed();
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        written << path;
        CGPSInfo telemetry;
        ASSERT_TRUE(LoadRecordingTelemetry(job.video, telemetry));
        // The cast cuts 4.5 to 4, the index of the second that the picture lies in.
        const S_GPSINFO* fix = telemetry.GetGPSInfo(std::size_t(job.at));
        ASSERT_NE(fix, nullptr);
        expectGeotagged(path, job.video, *fix);
        EXPECT_LT(wendax::test::MeanAbsDifference(QImage(path, "JPEG"), wendax::test::FfmpegFrame(job.video, job.at)), 8.0)
            << path.toStdString();
    }
    // Jobs 1 and 7 must have ended up with different names; if one had overwritten the other, both
    // would print the same path and only 7 would remain.
    written.removeDuplicates();
    EXPECT_EQ(written.size(), 8) << "no snapshot took another's name";
    EXPECT_TRUE(QDir(GetTempFolder()).entryList({QStringLiteral("bmptest*")}, QDir::Files).isEmpty())
        << "no intermediate file is left in the temporary folder";
}
