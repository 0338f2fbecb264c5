// The scan runner on a generated card: what it reports and on which thread,
// a cancel, the program's end, the runner destroyed under way, a rescan, and
// a card left as it was. A checker of the tests' own holds the checks where
// a test needs the worker caught in the middle of a file.
#include "core/scan/scan_runner.h"

#include "core/app_globals.h"
#include "core/files/folders.h"
#include "core/scan/card_scanner.h"
#include "core/scan/file_checks.h"
#include "core/scan/video_tools.h"
#include "core/telemetry/telemetry_source.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QThread>
#include <gtest/gtest.h>

namespace wendax {
namespace {

using test::waitFor;

// What a runner reported, in order.
struct SReports {
    QStringList stages; // "phase total"
    std::vector<std::vector<int>> items; // per stage
    int ends = 0;
    int videos = -1;
    bool cancelled = false;
    bool offThread = false; // a report came on another thread than the test's

    void listen(CScanRunner& runner)
    {
        const auto onThisThread = [this] { offThread = offThread || QThread::currentThread() != qApp->thread(); };
        QObject::connect(&runner, &CScanRunner::stageStarted, [this, onThisThread](const QString& phase, int total) {
            onThisThread();
            stages << QStringLiteral("%1 %2").arg(phase).arg(total);
            items.emplace_back();
        });
        QObject::connect(&runner, &CScanRunner::itemDone, [this, onThisThread](int position) {
            onThisThread();
            if (!items.empty())
                items.back().push_back(position);
        });
        QObject::connect(&runner, &CScanRunner::finished, [this, onThisThread, &runner](int found, bool wasCancelled) {
            onThisThread();
            EXPECT_FALSE(runner.IsRunning()) << "the catalog is the owner's once the end is told";
            ++ends;
            videos = found;
            cancelled = wasCancelled;
        });
    }
};

std::vector<int> oneTo(int n)
{
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = i + 1;
    return v;
}

class ScanRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(m_temp.filePath(QStringLiteral("temp")));
        SetTempFolderBase(m_temp.filePath(QStringLiteral("temp")));
        SetProgramFolderOverride(test::binDir());
        m_card = m_temp.filePath(QStringLiteral("CARD"));
        const test::ProcessResult made = test::runProcess(
            test::binDir() + QStringLiteral("/wendax-democard"),
            {QStringLiteral("--out"), m_card, QStringLiteral("--drives"), QStringLiteral("3"), QStringLiteral("--videos-per-drive"),
             QStringLiteral("3"), QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--size"), QStringLiteral("64x48"),
             QStringLiteral("--fps"), QStringLiteral("1"), QStringLiteral("--quiet")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        m_scanner.AddDefaultExts();
        m_scanner.SetRootPath(m_card);
        m_scanner.SetSnapshotFolder(QStringLiteral("Images/"));
        m_scanner.SetMakeThumbnails(false);
    }
    void TearDown() override
    {
        g_bAppClosing = false;
        m_scanner.WaitForAddressWorker();
        SetProgramFolderOverride({});
        SetTempFolderBase({});
    }

    // From now on every check waits, each in a checker of its own, until
    // release(); heldChecks() counts those under way. Without a probe worker
    // among that program's helpers, the checker is asked for every file.
    void holdChecks()
    {
        m_helpers = m_temp.filePath(QStringLiteral("libexec/wendax"));
        const QString checker = test::writeFile(
            m_helpers, QStringLiteral("cmd.sh"),
            "touch \"$1/held-$(basename \"$2\")\"\n"
            "while [ ! -e \"$1/release\" ]; do sleep 0.02; done\n"
            "echo fine > \"$WENDAX_CHECK_LOG_DIR/checkVideo.log\"\n");
        ASSERT_TRUE(QFile::setPermissions(checker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        SetProgramFolderOverride(m_temp.filePath(QStringLiteral("bin")));
    }
    int heldChecks() const
    {
        return int(QDir(m_helpers).entryList({QStringLiteral("held-*")}, QDir::Files).size());
    }
    void release() { test::writeFile(m_helpers, QStringLiteral("release"), ""); }
    // Starts a scan and returns once its first files are caught in their
    // checks, as many as are checked at once.
    void startWithChecksHeld(CScanRunner& runner)
    {
        holdChecks();
        ASSERT_TRUE(runner.StartScan());
        ASSERT_TRUE(waitFor([&] { return heldChecks() == kMaxParallelChecks; }));
    }

    // Every entry of the card with its size and time of change.
    QStringList cardTree() const
    {
        QStringList entries;
        QDirIterator it(m_card, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            entries << f.filePath() + u' ' + QString::number(f.size()) + u' ' + f.lastModified().toString(Qt::ISODateWithMs);
        }
        entries.sort();
        return entries;
    }

    QTemporaryDir m_temp;
    QString m_card, m_helpers;
    CXRKFileDetect m_scanner;
};

TEST_F(ScanRunnerTest, ReportsEachStageAndItsItemsOnItsThreadThenTheEndOnce)
{
    CScanRunner runner(m_scanner);
    SReports reports;
    reports.listen(runner);
    ASSERT_TRUE(runner.StartScan());
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_FALSE(runner.StartScan()) << "one run at a time";
    EXPECT_FALSE(runner.StartRescan(0));
    ASSERT_TRUE(waitFor([&] { return reports.ends > 0; }, 120000));
    QCoreApplication::processEvents(); // anything the run still had on its way
    EXPECT_EQ(reports.ends, 1);
    EXPECT_FALSE(reports.offThread);
    EXPECT_FALSE(reports.cancelled);

    const int listed = m_scanner.LastScanStats().listed;
    const int videos = m_scanner.GetCount();
    EXPECT_EQ(listed, 3 * 3 + 2); // the drives' recordings, the emergency one, the broken one
    EXPECT_EQ(videos, listed - 1);
    EXPECT_EQ(reports.videos, videos);
    EXPECT_EQ(reports.stages, (QStringList{QStringLiteral("Looking for recordings 0"),
                                           QStringLiteral("Checking recordings %1").arg(listed),
                                           QStringLiteral("Reading telemetry %1").arg(videos)}));
    ASSERT_EQ(reports.items.size(), 3u);
    EXPECT_TRUE(reports.items[0].empty());
    EXPECT_EQ(reports.items[1], oneTo(listed));
    EXPECT_EQ(reports.items[2], oneTo(videos));
    EXPECT_FALSE(m_scanner.Segments().empty());

    // Again on the same runner: a run of its own, told once more.
    ASSERT_TRUE(runner.StartScan());
    ASSERT_TRUE(waitFor([&] { return reports.ends == 2; }, 120000));
    EXPECT_EQ(reports.videos, videos);
}

// The drive of a recording whose telemetry sits in its container is rebuilt
// from it, once: a second look needs no second reading.
TEST_F(ScanRunnerTest, ARescanBringsTheContainersTelemetryToItsDrive)
{
    CScanRunner runner(m_scanner);
    SReports reports;
    reports.listen(runner);
    ASSERT_TRUE(runner.StartScan());
    ASSERT_TRUE(waitFor([&] { return reports.ends == 1; }, 120000));
    int index = -1;
    for (int i = 0; i < m_scanner.GetCount() && index < 0; ++i) {
        const SXRKVideoExtItem& v = *m_scanner.GetVideo(i);
        if (v.gpsInfo.GetGPSCount() == 0 && !v.bEmergency && IsTelemetryContainer(v.VideoPath()))
            index = i;
    }
    ASSERT_GE(index, 0) << "the demo card keeps the later drives' telemetry in their containers";
    SXRKVideoExtItem& video = *m_scanner.GetVideo(index);
    EXPECT_FALSE(m_scanner.ContainerTelemetryRead(video));

    SReports rescan;
    rescan.listen(runner);
    ASSERT_TRUE(runner.StartRescan(index));
    ASSERT_TRUE(waitFor([&] { return rescan.ends == 1; }, 60000));
    EXPECT_EQ(rescan.stages, QStringList{QStringLiteral("Reading the recording's telemetry 0")});
    ASSERT_EQ(rescan.items.size(), 1u);
    EXPECT_EQ(rescan.items[0], std::vector<int>{index + 1});
    EXPECT_EQ(rescan.videos, m_scanner.GetCount());
    EXPECT_GT(video.gpsInfo.GetGPSCount(), 0u);
    ASSERT_NE(video.pSegment, nullptr);
    EXPECT_GT(video.pSegment->tStart, 0);
    EXPECT_TRUE(m_scanner.ContainerTelemetryRead(video));

    // A new scan forgets it: the recordings are read anew.
    ASSERT_TRUE(runner.StartScan());
    ASSERT_TRUE(waitFor([&] { return reports.ends == 3; }, 120000));
    for (int i = 0; i < m_scanner.GetCount(); ++i)
        EXPECT_FALSE(m_scanner.ContainerTelemetryRead(*m_scanner.GetVideo(i)));
}

// Cancelled while the first files are checked: those finish and stay in the
// catalog, the others are left out, and the end still comes, once.
TEST_F(ScanRunnerTest, ACancelKeepsWhatWasReadAndStillEnds)
{
    CScanRunner runner(m_scanner);
    SReports reports;
    reports.listen(runner);
    ASSERT_NO_FATAL_FAILURE(startWithChecksHeld(runner));
    runner.Cancel();
    EXPECT_TRUE(runner.IsRunning()) << "the files in hand are the worker's until the end";
    release();
    ASSERT_TRUE(waitFor([&] { return reports.ends > 0; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.ends, 1);
    EXPECT_TRUE(reports.cancelled);
    EXPECT_EQ(reports.videos, kMaxParallelChecks);
    ASSERT_EQ(m_scanner.GetCount(), kMaxParallelChecks);
    for (int i = 0; i < m_scanner.GetCount(); ++i)
        EXPECT_EQ(m_scanner.GetVideo(i)->szMD5.str().size(), 32);
    EXPECT_EQ(m_scanner.LastScanStats().skipped, m_scanner.LastScanStats().listed - kMaxParallelChecks);
    EXPECT_EQ(heldChecks(), kMaxParallelChecks) << "no file was checked after the cancel";
    // No telemetry pass after the cancel.
    EXPECT_EQ(reports.stages.size(), 2);
    EXPECT_TRUE(m_scanner.Segments().empty());

    // The next run is not cancelled by the last one's cancel.
    ASSERT_TRUE(runner.StartScan());
    ASSERT_TRUE(waitFor([&] { return reports.ends == 2; }, 120000));
    EXPECT_FALSE(reports.cancelled);
    EXPECT_EQ(m_scanner.GetCount(), m_scanner.LastScanStats().listed);
}

// The window closing under a scan: the closing flag stops the run as a
// cancel does.
TEST_F(ScanRunnerTest, TheProgramsEndStopsARunAsACancelDoes)
{
    CScanRunner runner(m_scanner);
    SReports reports;
    reports.listen(runner);
    ASSERT_NO_FATAL_FAILURE(startWithChecksHeld(runner));
    g_bAppClosing = true;
    release();
    ASSERT_TRUE(waitFor([&] { return reports.ends > 0; }, 60000));
    EXPECT_TRUE(reports.cancelled);
    EXPECT_EQ(m_scanner.GetCount(), kMaxParallelChecks);
    EXPECT_EQ(heldChecks(), kMaxParallelChecks);
}

// The runner goes while its worker is in the middle of files: it waits for
// them, tells nothing afterwards, and the scanner is whole and usable.
TEST_F(ScanRunnerTest, DestroyingTheRunnerUnderWayIsSafe)
{
    auto runner = std::make_unique<CScanRunner>(m_scanner);
    SReports reports;
    reports.listen(*runner);
    ASSERT_NO_FATAL_FAILURE(startWithChecksHeld(*runner));
    release();
    runner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.ends, 0) << "nothing is told by a runner that is gone";
    EXPECT_LE(m_scanner.GetCount(), kMaxParallelChecks);

    CScanRunner next(m_scanner);
    SReports again;
    again.listen(next);
    ASSERT_TRUE(next.StartScan());
    ASSERT_TRUE(waitFor([&] { return again.ends == 1; }, 120000));
    EXPECT_FALSE(again.cancelled);
    EXPECT_EQ(m_scanner.GetCount(), m_scanner.LastScanStats().listed);
}

// A scan and a rescan through the runner, thumbnails and scan cache on:
// everything they keep goes to the private temporary folder.
TEST_F(ScanRunnerTest, NothingIsWrittenToTheCard)
{
    m_scanner.SetMakeThumbnails(true);
    const QStringList before = cardTree();
    CScanRunner runner(m_scanner);
    SReports reports;
    reports.listen(runner);
    ASSERT_TRUE(runner.StartScan());
    ASSERT_TRUE(waitFor([&] { return reports.ends == 1; }, 120000));
    ASSERT_GT(m_scanner.GetCount(), 0);
    ASSERT_TRUE(runner.StartRescan(m_scanner.GetCount() - 1));
    ASSERT_TRUE(waitFor([&] { return reports.ends == 2; }, 60000));
    EXPECT_EQ(cardTree(), before);
    EXPECT_TRUE(QFileInfo::exists(GetThumbnailPath(m_scanner.GetVideo(0)->VideoPath())));
    DeleteThumbnails();
}

} // namespace
} // namespace wendax
