#include "core/scan/video_tools.h"

#include "core/files/folders.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace wendax;


namespace {

// A file name that a shell would turn into several commands.
const QString kHostileName = QStringLiteral("-x $(touch pwned1); 'q' \"d\" `touch pwned2` & * ? \\ %d.mov");

QString TempFolderOf(const QString& base)
{
    return QDir(base).absoluteFilePath(QStringLiteral("wendax-%1").arg(::getuid())) + u'/';
}

void WriteScript(const QString& path, const QByteArray& body)
{
    test::writeFile(QFileInfo(path).absolutePath(), QFileInfo(path).fileName(), "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Width and height from the JPEG's start-of-frame segment; {0, 0} when none.
std::pair<int, int> JpegSize(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    const QByteArray b = f.readAll();
    qsizetype i = 2;
    while (i + 9 < b.size() && static_cast<uchar>(b[i]) == 0xFF) {
        const auto marker = static_cast<uchar>(b[i + 1]);
        const int len = (static_cast<uchar>(b[i + 2]) << 8) | static_cast<uchar>(b[i + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            const int h = (static_cast<uchar>(b[i + 5]) << 8) | static_cast<uchar>(b[i + 6]);
            const int w = (static_cast<uchar>(b[i + 7]) << 8) | static_cast<uchar>(b[i + 8]);
            return {w, h};
        }
        i += 2 + len;
    }
    return {0, 0};
}

// Every test gets its own temporary base and leaves the process-wide settings
// as it found them.
class VideoToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base_.isValid());
        SetTempFolderBase(base_.path());
    }
    void TearDown() override
    {
        DeleteThumbnails();
        SetTempFolderBase({});
        SetProgramFolderOverride({});
        SetExternalToolTimeout(0);
    }
    QString Temp() const { return TempFolderOf(base_.path()); }

    QTemporaryDir base_;
    QTemporaryDir work_;
};

// Real recordings made once with the system's ffmpeg: a good MOV, its first
// half (the index atom that ffmpeg writes last is missing) and noise.
class VideoFilesTest : public VideoToolsTest {
protected:
    static void SetUpTestSuite()
    {
        files_ = std::make_unique<QTemporaryDir>();
        good_ = files_->filePath(QStringLiteral("good.mov"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=duration=1:size=160x120:rate=10"), QStringLiteral("-c:v"),
                      QStringLiteral("mjpeg"), good_});
        ffmpeg.waitForFinished(60000);
        QFile f(good_);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = f.readAll();
        truncated_ = test::writeFile(files_->path(), QStringLiteral("truncated.mov"), bytes.left(bytes.size() / 2));
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + 13) % 251);
        garbage_ = test::writeFile(files_->path(), QStringLiteral("garbage.mov"), noise);
    }
    static void TearDownTestSuite() { files_.reset(); }

    void SetUp() override
    {
        VideoToolsTest::SetUp();
        ASSERT_TRUE(QFileInfo(good_).size() > 0) << "ffmpeg could not make the sample recording";
    }

    // Copies a sample into the work folder under another name.
    QString CopyAs(const QString& sample, const QString& name) const
    {
        const QString path = QDir(work_.path()).filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(sample, path));
        return path;
    }

    static std::unique_ptr<QTemporaryDir> files_;
    static QString good_, truncated_, garbage_;
};
std::unique_ptr<QTemporaryDir> VideoFilesTest::files_;
QString VideoFilesTest::good_, VideoFilesTest::truncated_, VideoFilesTest::garbage_;

// ---------------------------------------------------------------- broken-file check

TEST_F(VideoFilesTest, CheckerScriptTellsBrokenFromGoodFiles)
{
    SetProgramFolderOverride(test::binDir());
    ASSERT_TRUE(QFileInfo::exists(test::helperDir() + QStringLiteral("/cmd.sh")));
    struct SCase {
        const char* what;
        QString path;
        bool broken;
    };
    const SCase cases[] = {
        {"good", good_, false},
        {"truncated", truncated_, true},
        {"garbage", garbage_, true},
        {"good, hostile name", CopyAs(good_, kHostileName), false},
        {"garbage, hostile name", CopyAs(garbage_, QStringLiteral("Invalid ") + kHostileName), true},
        {"good, named like the marker", CopyAs(good_, QStringLiteral("Invalid data.mov")), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsVideoBroken(c.path), c.broken);
    }
    // A missing file cannot be read; its name must not mark it either.
    EXPECT_FALSE(IsVideoBroken(work_.filePath(QStringLiteral("Invalid.mov"))));

    // Nothing in the names ran.
    for (const QString& dir : {work_.path(), Temp(), QDir::currentPath(), test::binDir(), test::helperDir()}) {
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pwned1"))) << dir.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pwned2"))) << dir.toStdString();
    }
}

// A stand-in checker in a program tree of its own: it writes the video
// file's contents as the log, so each case chooses the log text.
class FakeCheckerTest : public VideoToolsTest {
protected:
    void SetUp() override
    {
        VideoToolsTest::SetUp();
        SetProgramFolderOverride(program_.bin());
    }
    void Checker(const QByteArray& body) { WriteScript(program_.helpers() + QStringLiteral("/cmd.sh"), body); }

    test::ProgramTree program_;
};

TEST_F(FakeCheckerTest, OnlyTheExactWordInvalidInTheLogMarksABrokenFile)
{
    Checker("cat \"$2\" > \"$WENDAX_CHECK_LOG_DIR/checkVideo.log\"\n");
    struct SCase {
        QByteArray log;
        bool broken;
    };
    const SCase cases[] = {
        {"[mov,mp4 @ 0x1] moov atom not found\n<video>: Invalid data found when processing input\n", true},
        {"Invalid", true},
        {"warning: invalid data\n", false},
        {"INVALID\n", false},
        {"", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.log.toStdString());
        EXPECT_EQ(IsVideoBroken(test::writeFile(work_.path(), QStringLiteral("v.mov"), c.log)), c.broken);
    }
}

TEST_F(FakeCheckerTest, ArgumentsReachTheCheckerUnchanged)
{
    // Each check's log folder lies in the temporary folder and goes away with
    // the check; the stand-in leaves its findings one level up.
    Checker("printf '%s' \"$1\" > \"$WENDAX_CHECK_LOG_DIR/../arg1\"\n"
            "printf '%s' \"$2\" > \"$WENDAX_CHECK_LOG_DIR/../arg2\"\n"
            "printf '%s' \"$#\" > \"$WENDAX_CHECK_LOG_DIR/../argc\"\n");
    const QString video = test::writeFile(work_.path(), kHostileName, "x");
    EXPECT_FALSE(IsVideoBroken(video));
    auto read = [this](const char* name) {
        return QString::fromUtf8(test::readFile(Temp() + QString::fromLatin1(name), "<missing>"));
    };
    EXPECT_EQ(read("arg1"), program_.helpers());
    EXPECT_EQ(read("arg2"), video);
    EXPECT_EQ(read("argc"), QStringLiteral("2"));
    EXPECT_FALSE(QFileInfo::exists(work_.filePath(QStringLiteral("pwned1"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned1"))));
}

TEST_F(FakeCheckerTest, AnOldLogIsNotReadAgain)
{
    Checker("exit 0\n"); // writes no log
    test::writeFile(Temp(), QStringLiteral("checkVideo.log"), "Invalid data found when processing input\n");
    EXPECT_FALSE(IsVideoBroken(test::writeFile(work_.path(), QStringLiteral("v.mov"), "x")));
}

TEST_F(FakeCheckerTest, ChecksAtOnceReadTheirOwnLogs)
{
    // The scanner checks several files at the same time. Each check here
    // waits for all the others twice: every check has started before any
    // writes its log, and every log is written before any check ends.
    constexpr int kChecks = 6;
    Checker("meet() {\n"
            "  mkdir -p \"$WENDAX_CHECK_LOG_DIR/../$1\"\n"
            "  : > \"$WENDAX_CHECK_LOG_DIR/../$1/$$\"\n"
            "  n=0\n"
            "  while [ \"$(ls \"$WENDAX_CHECK_LOG_DIR/../$1\" | wc -l)\" -lt " + QByteArray::number(kChecks)
            + " ] && [ $n -lt 2000 ]; do sleep 0.01; n=$((n + 1)); done\n"
              "}\n"
              "meet started\n"
              "cat \"$2\" > \"$WENDAX_CHECK_LOG_DIR/checkVideo.log\"\n"
              "meet written\n");
    std::vector<std::thread> checks;
    std::atomic<int> wrong{0};
    for (int i = 0; i < kChecks; ++i) {
        const bool broken = i % 2 == 0;
        const QString video = test::writeFile(work_.path(), QStringLiteral("v%1.mov").arg(i), broken ? "Invalid" : "fine");
        checks.emplace_back([&wrong, video, broken] { wrong += IsVideoBroken(video) != broken; });
    }
    for (std::thread& t : checks)
        t.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(FakeCheckerTest, NoCheckerMeansNotBroken)
{
    EXPECT_FALSE(IsVideoBroken(test::writeFile(work_.path(), QStringLiteral("v.mov"), "Invalid")));
}

TEST_F(FakeCheckerTest, ACheckerThatHangsIsStoppedAndCountsAsNotBroken)
{
    // The log already says Invalid; an unfinished check must not be believed.
    // The grandchild stands for an ffprobe below the script: it must go too.
    Checker("echo Invalid > \"$WENDAX_CHECK_LOG_DIR/checkVideo.log\"\n"
            "sleep 600 &\n"
            "echo $! > \"$WENDAX_CHECK_LOG_DIR/../child\"\n"
            "wait\n");
    SetExternalToolTimeout(500);
    EXPECT_FALSE(IsVideoBroken(test::writeFile(work_.path(), QStringLiteral("v.mov"), "x")));

    QFile pidFile(Temp() + QStringLiteral("child"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t child = pidFile.readAll().trimmed().toInt();
    ASSERT_GT(child, 0);
    // Killed with the group; the zombie is reaped by init shortly after.
    EXPECT_TRUE(test::waitFor([child] {
        QFile status(QStringLiteral("/proc/%1/stat").arg(child));
        return !status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z ");
    }, 5000)) << "the checker's child still runs";
}

// ---------------------------------------------------------------- frames and thumbnails

TEST_F(VideoFilesTest, ExtractFrameWritesTheFirstFrameAtTheGivenSize)
{
    const QString picture = work_.filePath(QStringLiteral("frame.jpg"));
    ExtractFrame(good_, picture, 80, 60);
    EXPECT_EQ(JpegSize(picture), std::make_pair(80, 60));

    // Names that ffmpeg would read as options, protocols or frame patterns.
    const QString hostile = CopyAs(good_, kHostileName);
    const QString hostilePicture = work_.filePath(QStringLiteral("-%d concat:x 'y' $(touch pwned1).jpg"));
    ExtractFrame(hostile, hostilePicture, 32, 24);
    EXPECT_EQ(JpegSize(hostilePicture), std::make_pair(32, 24));
    EXPECT_FALSE(QFileInfo::exists(work_.filePath(QStringLiteral("pwned1"))));
}

TEST_F(VideoFilesTest, ExtractFrameLeavesNothingWhenTheVideoHasNoFrame)
{
    const QString picture = work_.filePath(QStringLiteral("frame.jpg"));
    ExtractFrame(garbage_, picture, 80, 60);
    ExtractFrame(truncated_, picture, 80, 60);
    QDirIterator it(work_.path(), QDir::Files);
    while (it.hasNext())
        ADD_FAILURE() << "left behind: " << it.next().toStdString();
}

TEST_F(VideoFilesTest, ExtractFrameRunsTheExtractorOnlyWhileThePictureIsMissing)
{
    // The program's own ffmpeg among its helpers wins over the system's; this
    // one counts its runs.
    test::ProgramTree program;
    const QString counter = work_.filePath(QStringLiteral("runs"));
    const QString system = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    WriteScript(program.helpers() + QStringLiteral("/ffmpeg"),
                "echo run >> '" + QFile::encodeName(counter) + "'\nexec '" + QFile::encodeName(system) + "' \"$@\"\n");
    SetProgramFolderOverride(program.bin());

    const QString picture = work_.filePath(QStringLiteral("frame.jpg"));
    ExtractFrame(good_, picture, 80, 60);
    ExtractFrame(good_, picture, 80, 60);
    QFile runs(counter);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    EXPECT_EQ(runs.readAll(), QByteArray("run\n"));
    EXPECT_EQ(JpegSize(picture), std::make_pair(80, 60));
}

TEST_F(VideoFilesTest, AHangingExtractorIsStoppedAndLeavesNoPicture)
{
    test::ProgramTree program;
    WriteScript(program.helpers() + QStringLiteral("/ffmpeg"), "exec sleep 600\n");
    SetProgramFolderOverride(program.bin());
    SetExternalToolTimeout(300);
    const QString picture = work_.filePath(QStringLiteral("frame.jpg"));
    ExtractFrame(good_, picture, 80, 60);
    EXPECT_FALSE(QFileInfo::exists(picture));
    EXPECT_TRUE(QDir(work_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(VideoFilesTest, ThumbnailPathIsTempFolderFileTimeAndName)
{
    const QString video = CopyAs(good_, QStringLiteral("CLIP0001.MOV"));
    {
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime(QDate(2024, 5, 6), QTime(7, 12, 9), QTimeZone::utc()),
                      QFileDevice::FileModificationTime);
    }
    if (QDateTime::currentDateTime().offsetFromUtc() == 0) {
        // The low half of this file time is negative and keeps its sign.
        EXPECT_EQ(GetThumbnailPath(video), Temp() + QStringLiteral("31104900-1250317696CLIP0001.jpg"));
    }
    const std::int64_t t = GetLocalFileTime(video);
    ASSERT_NE(t, 0);
    const QString path = GetThumbnailPath(video);
    EXPECT_EQ(path, Temp() + QString::number(static_cast<std::int32_t>(t >> 32))
                        + QString::number(static_cast<std::int32_t>(t & 0xFFFFFFFF)) + QStringLiteral("CLIP0001.jpg"));
    EXPECT_TRUE(path.startsWith(Temp()));

    // Same name and time elsewhere: the same thumbnail.
    QTemporaryDir other;
    const QString twin = other.filePath(QStringLiteral("CLIP0001.MOV"));
    ASSERT_TRUE(QFile::copy(video, twin));
    {
        QFile f(twin);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QFileInfo(video).lastModified(), QFileDevice::FileModificationTime);
    }
    EXPECT_EQ(GetThumbnailPath(twin), path);

    SetTempFolderBase(work_.filePath(QStringLiteral("missing/base")));
    EXPECT_TRUE(GetThumbnailPath(video).isEmpty()) << "no temporary folder, no thumbnail path";
}

TEST_F(VideoFilesTest, ThumbnailsAreMadeOnceAndDeletedTogether)
{
    std::vector<QString> videos;
    for (int i = 0; i < 6; ++i)
        videos.push_back(CopyAs(good_, QStringLiteral("clip%1.mov").arg(i)));

    // Several scan workers at once.
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&videos, w] {
            for (std::size_t i = static_cast<std::size_t>(w); i < videos.size(); i += 3)
                MakeThumbnail(videos[i], 80, 60);
        });
    for (std::thread& t : workers)
        t.join();
    for (const QString& v : videos)
        EXPECT_EQ(JpegSize(GetThumbnailPath(v)), std::make_pair(80, 60)) << v.toStdString();

    // A second request for one video registers it again; deleting copes.
    MakeThumbnail(videos[0], 80, 60);
    const QString unrelated = test::writeFile(Temp(), QStringLiteral("Track.html"), "<html/>");
    DeleteThumbnails();
    for (const QString& v : videos)
        EXPECT_FALSE(QFileInfo::exists(GetThumbnailPath(v))) << v.toStdString();
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    DeleteThumbnails(); // an empty register is fine
}

} // namespace
