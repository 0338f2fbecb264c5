#include "core/media_utils.h"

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
class MediaUtilsTest : public ::testing::Test {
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
class MediaFilesTest : public MediaUtilsTest {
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
        MediaUtilsTest::SetUp();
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
std::unique_ptr<QTemporaryDir> MediaFilesTest::files_;
QString MediaFilesTest::good_, MediaFilesTest::truncated_, MediaFilesTest::garbage_;

// ---------------------------------------------------------------- folders

TEST_F(MediaUtilsTest, TempFolderIsPrivateAndPerUser)
{
    const QString folder = GetTempFolder();
    EXPECT_EQ(folder, Temp());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(GetTempFolder(), folder) << "an existing folder of ours is used again";
}

TEST_F(MediaUtilsTest, TempFolderBaseComesFromTheEnvironmentWithoutASetter)
{
    SetTempFolderBase({});
    QTemporaryDir other;
    qputenv("WENDAX_TEMP_DIR", QFile::encodeName(other.path()));
    const QString folder = GetTempFolder();
    qunsetenv("WENDAX_TEMP_DIR");
    EXPECT_EQ(folder, TempFolderOf(other.path()));
}

TEST_F(MediaUtilsTest, TempFolderRefusesWhatItCannotTrust)
{
    const QByteArray name = QFile::encodeName(Temp().chopped(1));
    QTemporaryDir elsewhere;

    // A symbolic link planted at our name, even to a private folder.
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), name.constData()), 0);
    EXPECT_TRUE(GetTempFolder().isEmpty());
    ::unlink(name.constData());

    // A plain file.
    test::writeFile(base_.path(), QFileInfo(Temp().chopped(1)).fileName(), "x");
    EXPECT_TRUE(GetTempFolder().isEmpty());
    ::unlink(name.constData());

    // Our folder, but others could write into it.
    ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
    ::chmod(name.constData(), 0777);
    EXPECT_TRUE(GetTempFolder().isEmpty());

    // Our folder that others could only read: tightened and used.
    ::chmod(name.constData(), 0755);
    EXPECT_EQ(GetTempFolder(), Temp());
    struct stat st {};
    ::lstat(name.constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // A folder of another user.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
        EXPECT_TRUE(GetTempFolder().isEmpty());
    }
}

TEST_F(MediaUtilsTest, ProgramFolderCanBeOverriddenAndRestored)
{
    const QString own = QCoreApplication::applicationDirPath();
    EXPECT_EQ(GetProgramFolder(), own);
    SetProgramFolderOverride(work_.path() + u'/');
    EXPECT_EQ(GetProgramFolder(), work_.path());
    SetProgramFolderOverride({});
    EXPECT_EQ(GetProgramFolder(), own);
}

TEST(MediaPaths, BuildAndSplitPaths)
{
    EXPECT_EQ(MakePath(QStringLiteral("/card/REC"), QStringLiteral("clip"), QStringLiteral(".mov")),
              QStringLiteral("/card/REC/clip.mov"));
    EXPECT_EQ(MakePath(QStringLiteral("/card/REC"), QStringLiteral("clip"), QStringLiteral("mov")),
              QStringLiteral("/card/REC/clip.mov"));
    EXPECT_EQ(MakePath(QStringLiteral("/card/REC"), QStringLiteral("clip"), QString()),
              QStringLiteral("/card/REC/clip"));

    struct SCase {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    };
    const SCase cases[] = {
        {"/card/REC/clip.MOV", "/card/REC/", "clip", ".MOV"},
        {"/card/REC/clip.tar.gz", "/card/REC/", "clip.tar", ".gz"},
        {"/card/REC.d/clip", "/card/REC.d/", "clip", ""},
        {"clip.mov", "", "clip", ".mov"},
        {"/card/REC/", "/card/REC/", "", ""},
        {"/card/.hidden", "/card/", "", ".hidden"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.path);
        QString dir, name, ext;
        SplitPath(QString::fromUtf8(c.path), &dir, &name, &ext);
        EXPECT_EQ(dir, QString::fromUtf8(c.dir));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(ext, QString::fromUtf8(c.ext));
        EXPECT_EQ(GetFolderOfPath(QString::fromUtf8(c.path)), dir);
    }
    QString onlyName;
    SplitPath(QStringLiteral("/a/b.c"), nullptr, &onlyName, nullptr);
    EXPECT_EQ(onlyName, QStringLiteral("b"));
}

TEST_F(MediaUtilsTest, FileExistsNeedsAnEnterableFolder)
{
    const QString file = test::writeFile(work_.path(), QStringLiteral("sub/clip.mov"), "x");
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(work_.path() + QStringLiteral("/sub")));
    EXPECT_FALSE(FileExists(work_.path() + QStringLiteral("/sub/other.mov")));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_TRUE(IsFolderAccessible(work_.path()));
    EXPECT_FALSE(IsFolderAccessible(file));
    EXPECT_FALSE(IsFolderAccessible(work_.path() + QStringLiteral("/none")));

    if (::geteuid() == 0)
        return; // root enters every folder
    const QString sub = work_.path() + QStringLiteral("/sub");
    ::chmod(QFile::encodeName(sub).constData(), 0600);
    EXPECT_FALSE(IsFolderAccessible(sub));
    EXPECT_FALSE(FileExists(file));
    ::chmod(QFile::encodeName(sub).constData(), 0700);
}

TEST_F(MediaUtilsTest, LocalFileTimeCountsHundredNanosecondsSince1601InLocalTime)
{
    const QString file = test::writeFile(work_.path(), QStringLiteral("clip.mov"), "x");
    const QDateTime written(QDate(2024, 5, 6), QTime(7, 8, 9, 123), QTimeZone::utc());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const QDateTime since1601(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc());
    const std::int64_t utcTicks = since1601.msecsTo(written) * 10000;
    const std::int64_t offset = written.toLocalTime().offsetFromUtc();
    EXPECT_EQ(GetLocalFileTime(file), utcTicks + offset * 10000000LL);
    EXPECT_EQ(GetLocalFileTime(work_.path() + QStringLiteral("/missing.mov")), 0);
}

TEST(MediaSystem, MajorVersionIsTheKernels)
{
    utsname uts {};
    ASSERT_EQ(::uname(&uts), 0);
    EXPECT_EQ(GetWindowsMajorVersion(), std::atoi(uts.release));
    EXPECT_GT(GetWindowsMajorVersion(), 0);
}

TEST_F(MediaUtilsTest, WritesAResourceToAFile)
{
    // A real resource bundle, made by Qt's own resource compiler.
    const QString rcc = QStandardPaths::findExecutable(
        QStringLiteral("rcc"), {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)});
    if (rcc.isEmpty())
        GTEST_SKIP() << "Qt's rcc is not installed";
    QByteArray payload;
    for (int i = 0; i < 5000; ++i)
        payload.append(static_cast<char>(i % 256));
    test::writeFile(work_.path(), QStringLiteral("payload.js"), payload);
    test::writeFile(work_.path(), QStringLiteral("r.qrc"),
                    "<RCC><qresource prefix=\"/web\"><file>payload.js</file></qresource></RCC>");
    QProcess proc;
    proc.setWorkingDirectory(work_.path());
    proc.start(rcc, {QStringLiteral("--binary"), QStringLiteral("r.qrc"), QStringLiteral("-o"), QStringLiteral("r.rcc")});
    ASSERT_TRUE(proc.waitForFinished(30000));
    const QString bundle = work_.filePath(QStringLiteral("r.rcc"));
    ASSERT_TRUE(QResource::registerResource(bundle));

    const QString out = work_.filePath(QStringLiteral("out.js"));
    test::writeFile(work_.path(), QStringLiteral("out.js"), QByteArray(9000, 'o')); // truncated, not kept
    EXPECT_TRUE(WriteResourceToFile(out, QStringLiteral(":/web/payload.js"), payload.size()));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), payload);
    f.close();

    EXPECT_TRUE(WriteResourceToFile(out, QStringLiteral(":/web/payload.js"), 100));
    EXPECT_EQ(QFileInfo(out).size(), 100);
    EXPECT_FALSE(WriteResourceToFile(out, QStringLiteral(":/web/payload.js"), payload.size() + 1));
    EXPECT_FALSE(WriteResourceToFile(work_.filePath(QStringLiteral("none.js")), QStringLiteral(":/web/none.js")));
    EXPECT_FALSE(QFileInfo::exists(work_.filePath(QStringLiteral("none.js"))));
    EXPECT_FALSE(WriteResourceToFile(work_.filePath(QStringLiteral("no/folder/x.js")), QStringLiteral(":/web/payload.js")));
    QResource::unregisterResource(bundle);
}

// ---------------------------------------------------------------- distance

double Haversine(double lon1, double lat1, double lon2, double lat2)
{
    const double r = std::numbers::pi / 180.0;
    const double a = std::sin((lat1 - lat2) * r / 2);
    const double b = std::sin((lon1 - lon2) * r / 2);
    const double h = a * a + std::cos(lat1 * r) * std::cos(lat2 * r) * b * b;
    return 2 * 6367000.0 * std::asin(std::sqrt(h));
}

SGeoPoint Micro(double lon, double lat)
{
    return {static_cast<std::int32_t>(std::lround(lon * 1e6)), static_cast<std::int32_t>(std::lround(lat * 1e6))};
}

TEST(MediaDistance, SamePointIsZeroAndAQuarterMeridianIsAQuarterOfTheCircle)
{
    EXPECT_EQ(GetDistance(Micro(116.397, 39.909), Micro(116.397, 39.909)), 0.0f);
    EXPECT_EQ(GetDistance({0, 0}, {0, 0}), 0.0f);
    const double quarter = 12734000.0 * std::numbers::pi / 4;
    EXPECT_NEAR(GetDistance({0, 0}, {0, 90000000}), quarter, quarter * 1e-6);
    EXPECT_EQ(GetDistance({0, 0}, {0, 90000000}), GetDistance({0, 90000000}, {0, 0}));
    // Antipodes: the argument of arcsin reaches 1.
    EXPECT_EQ(GetDistance({0, 0}, {180000000, 0}), 20002522.0f);
}

TEST(MediaDistance, KeepsTheSinglePrecisionStepsToTheLastBit)
{
    // Values worked out step by step apart from this code, with the C
    // library's sinf and cosf: a sum of many such steps drifts when one
    // rounding differs.
    EXPECT_EQ(GetDistance({121473701, 31230416}, {121473901, 31230516}), 22.014854431152344f); // 0x41b01e6c
    EXPECT_EQ(GetDistance({2352200, 48856600}, {-127600, 51507200}), 343314.1875f); // 0x48a7a246
}

TEST(MediaDistance, RealWorldPairsMatchTheHaversine)
{
    // Tolerances of the single-precision steps: a few parts in ten million,
    // at least a few centimetres; across the date line the longitude angle is
    // close to pi, where a float keeps only about 1e-7 rad of the small rest.
    struct SPair {
        const char* what;
        double lon1, lat1, lon2, lat2;
        double tolerance; // metres
    };
    const SPair pairs[] = {
        {"Paris to London", 2.3522, 48.8566, -0.1276, 51.5072, 0.5},
        {"one second of driving", 121.473701, 31.230416, 121.473901, 31.230516, 0.01},
        {"across the date line", 179.9, -16.5, -179.9, -16.5, 1.0},
        {"Sydney to Santiago", 151.2093, -33.8688, -70.6693, -33.4489, 2.0},
        {"along a parallel far north", 20.0, 69.6, 21.0, 69.6, 0.05},
    };
    for (const SPair& p : pairs) {
        SCOPED_TRACE(p.what);
        const SGeoPoint a = Micro(p.lon1, p.lat1);
        const SGeoPoint b = Micro(p.lon2, p.lat2);
        const double expected = Haversine(a.nLon / 1e6, a.nLat / 1e6, b.nLon / 1e6, b.nLat / 1e6);
        EXPECT_NEAR(GetDistance(a, b), expected, p.tolerance);
        EXPECT_EQ(GetDistance(a, b), GetDistance(b, a));
    }
}

// ---------------------------------------------------------------- broken-file check

TEST_F(MediaFilesTest, CheckerScriptTellsBrokenFromGoodFiles)
{
    SetProgramFolderOverride(test::binDir());
    ASSERT_TRUE(QFileInfo::exists(test::binDir() + QStringLiteral("/cmd.sh")));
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
    for (const QString& dir : {work_.path(), Temp(), QDir::currentPath(), test::binDir()}) {
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pwned1"))) << dir.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/pwned2"))) << dir.toStdString();
    }
}

// A stand-in checker in a program folder of its own: it writes the video
// file's contents as the log, so each case chooses the log text.
class FakeCheckerTest : public MediaUtilsTest {
protected:
    void SetUp() override
    {
        MediaUtilsTest::SetUp();
        SetProgramFolderOverride(program_.path());
    }
    void Checker(const QByteArray& body) { WriteScript(program_.filePath(QStringLiteral("cmd.sh")), body); }

    QTemporaryDir program_;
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
    EXPECT_EQ(read("arg1"), program_.path());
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

TEST_F(MediaFilesTest, ExtractFrameWritesTheFirstFrameAtTheGivenSize)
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

TEST_F(MediaFilesTest, ExtractFrameLeavesNothingWhenTheVideoHasNoFrame)
{
    const QString picture = work_.filePath(QStringLiteral("frame.jpg"));
    ExtractFrame(garbage_, picture, 80, 60);
    ExtractFrame(truncated_, picture, 80, 60);
    QDirIterator it(work_.path(), QDir::Files);
    while (it.hasNext())
        ADD_FAILURE() << "left behind: " << it.next().toStdString();
}

TEST_F(MediaFilesTest, ExtractFrameRunsTheExtractorOnlyWhileThePictureIsMissing)
{
    // ffmpeg beside the program wins over the system's; this one counts its runs.
    QTemporaryDir program;
    const QString counter = work_.filePath(QStringLiteral("runs"));
    const QString system = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    WriteScript(program.filePath(QStringLiteral("ffmpeg")),
                "echo run >> '" + QFile::encodeName(counter) + "'\nexec '" + QFile::encodeName(system) + "' \"$@\"\n");
    SetProgramFolderOverride(program.path());

    const QString picture = work_.filePath(QStringLiteral("frame.jpg"));
    ExtractFrame(good_, picture, 80, 60);
    ExtractFrame(good_, picture, 80, 60);
    QFile runs(counter);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    EXPECT_EQ(runs.readAll(), QByteArray("run\n"));
    EXPECT_EQ(JpegSize(picture), std::make_pair(80, 60));
}

TEST_F(MediaFilesTest, AHangingExtractorIsStoppedAndLeavesNoPicture)
{
    QTemporaryDir program;
    WriteScript(program.filePath(QStringLiteral("ffmpeg")), "exec sleep 600\n");
    SetProgramFolderOverride(program.path());
    SetExternalToolTimeout(300);
    const QString picture = work_.filePath(QStringLiteral("frame.jpg"));
    ExtractFrame(good_, picture, 80, 60);
    EXPECT_FALSE(QFileInfo::exists(picture));
    EXPECT_TRUE(QDir(work_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(MediaFilesTest, ThumbnailPathIsTempFolderFileTimeAndName)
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

TEST_F(MediaFilesTest, ThumbnailsAreMadeOnceAndDeletedTogether)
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
