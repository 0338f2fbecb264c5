/*
 * Checks the folder and path helpers against real directories, links, permissions and a real Qt
 * resource bundle. Most cases share a fixture that points the process-wide temporary base at a
 * fresh directory and clears that base and the program folder override afterwards, so a case may
 * change either one freely. Expected temporary folders are built by a small function here and not
 * by asking the tested code. The path splitting cases work on strings alone and need no fixture.
 * Some permission checks depend on the effective user, since root is not held back by mode bits.
 */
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

// The expected answer of GetTempFolder, built independently: base /tmp/x and user id 1000 give
// /tmp/x/wendax-1000/. The slash at the end belongs to the result, so callers that need the bare
// name chop one character.
QString TempFolderOf(const QString& base)
{
    return QDir(base).absoluteFilePath(QStringLiteral("wendax-%1").arg(::getuid())) + u'/';
}


// Every test gets its own temporary base and leaves the process-wide settings
// as it found them.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp and skips the test body, so no case runs against a
        // base that could not be made.
        ASSERT_TRUE(base_.isValid());
        SetTempFolderBase(base_.path());
    }
    void TearDown() override
    {
        // An empty value takes the setting away again. This runs after failed tests too, so a base
        // that is about to be deleted does not stay set for the next test.
        SetTempFolderBase({});
        SetProgramFolderOverride({});
    }
    QString Temp() const { return TempFolderOf(base_.path()); }

    // GoogleTest builds a new fixture object for each test, so both directories start empty and
    // are removed with it.
    QTemporaryDir base_;
    QTemporaryDir work_;
};

TEST_F(FoldersTest, TempFolderIsPrivateAndPerUser)
{
    const QString folder = GetTempFolder();
    EXPECT_EQ(folder, Temp());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 takes in the set-id and sticky bits as well, so the mode must be exactly 0700
    // and not merely have the right access bits.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(GetTempFolder(), folder) << "an existing folder of ours is used again";
}

TEST_F(FoldersTest, TempFolderBaseComesFromTheEnvironmentWithoutASetter)
{
    // SetUp has already set a base; it is cleared because the case is about the environment
    // variable with no base set.
    SetTempFolderBase({});
    QTemporaryDir other;
    qputenv("WENDAX_TEMP_DIR", QFile::encodeName(other.path()));
    const QString folder = GetTempFolder();
    // Unset before the check, since TearDown does not touch the environment and the value would
    // reach later tests.
    qunsetenv("WENDAX_TEMP_DIR");
    EXPECT_EQ(folder, TempFolderOf(other.path()));
}

TEST_F(FoldersTest, TempFolderRefusesWhatItCannotTrust)
{
    // The name without its closing slash. With the slash, unlink would fail on the link and on the
    // plain file, as both are not directories.
    const QByteArray name = QFile::encodeName(Temp().chopped(1));
    QTemporaryDir elsewhere;

    // A symbolic link planted at our name, even to a private folder.
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), name.constData()), 0);
    // Refusal shows as an empty string; the link must not be followed even though its target is
    // private and belongs to us.
    EXPECT_TRUE(GetTempFolder().isEmpty());
    ::unlink(name.constData());

    // A plain file.
    test::writeFile(base_.path(), QFileInfo(Temp().chopped(1)).fileName(), "x");
    EXPECT_TRUE(GetTempFolder().isEmpty());
    ::unlink(name.constData());

    // Our folder, but others could write into it.
    ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
    ::chmod(name.constData(), 0777);
    // The owner is right and the mode alone is wrong. It is set with chmod because the mode given
    // to mkdir is cut down by the umask.
    EXPECT_TRUE(GetTempFolder().isEmpty());

    // Our folder that others could only read: tightened and used.
    ::chmod(name.constData(), 0755);
    // The same folder again, now 0755: without write access for others it is kept and brought to
    // 0700, where 0777 was refused outright.
    EXPECT_EQ(GetTempFolder(), Temp());
    struct stat st {};
    ::lstat(name.constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // A folder of another user.
    if (::geteuid() == 0) {
        // Giving a folder away needs root, so this step runs for root alone. The mode is 0700 by
        // now, which leaves the owner as the one reason to refuse.
        ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
        EXPECT_TRUE(GetTempFolder().isEmpty());
    }
}

TEST_F(FoldersTest, ProgramFolderCanBeOverriddenAndRestored)
{
    const QString own = QCoreApplication::applicationDirPath();
    EXPECT_EQ(GetProgramFolder(), own);
    SetProgramFolderOverride(work_.path() + u'/');
    // The override was given with a slash at its end and comes back without it, in the same form
    // as applicationDirPath.
    EXPECT_EQ(GetProgramFolder(), work_.path());
    SetProgramFolderOverride({});
    EXPECT_EQ(GetProgramFolder(), own);
}

// The helpers and the data sit in the same tree as the program's folder,
// whichever tree that is (the root of a file system included).
TEST_F(FoldersTest, HelperAndDataFoldersFollowTheProgramFolder)
{
    struct SCase {
        QString program, helpers, data;
    };
    // The tree is the parent of the program folder. The second row has a slash at the end that
    // must not count as a level, and the third has the root as its tree, where simple joining
    // would give //libexec/wendax.
    const SCase cases[] = {
        {QStringLiteral("/opt/wendax/bin"), QStringLiteral("/opt/wendax/libexec/wendax"), QStringLiteral("/opt/wendax/share/wendax")},
        {QStringLiteral("/usr/bin/"), QStringLiteral("/usr/libexec/wendax"), QStringLiteral("/usr/share/wendax")},
        {QStringLiteral("/bin"), QStringLiteral("/libexec/wendax"), QStringLiteral("/share/wendax")},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        SetProgramFolderOverride(c.program);
        EXPECT_EQ(GetHelperFolder(), c.helpers);
        EXPECT_EQ(GetDataFolder(), c.data);
    }
    SetProgramFolderOverride({});
    // Without an override the tree comes from the test program's own location; cleanPath resolves
    // the ".." in the text, so the comparison is with a path free of dots.
    const QString tree = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    EXPECT_EQ(GetHelperFolder(), tree + QStringLiteral("/libexec/wendax"));
}

TEST(Paths, BuildAndSplitPaths)
{
    EXPECT_EQ(MakePath(QStringLiteral("/card/REC"), QStringLiteral("clip"), QStringLiteral(".mov")),
              QStringLiteral("/card/REC/clip.mov"));
    // An extension without its dot gets one, so "mov" and ".mov" give the same path, while an
    // empty extension adds no dot at all.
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
    // The folder ends after the last slash and the extension starts at the last dot behind it, so
    // the dot in REC.d is no extension. The folder keeps its slash and the extension its dot: in
    // every row the three parts joined give the path again.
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
        // GetFolderOfPath must agree with SplitPath, slash at the end included, and give an empty
        // string for a bare file name.
        EXPECT_EQ(GetFolderOfPath(QString::fromUtf8(c.path)), dir);
    }
    QString onlyName;
    // A null pointer means the caller does not want that part; the others are still filled in.
    SplitPath(QStringLiteral("/a/b.c"), nullptr, &onlyName, nullptr);
    EXPECT_EQ(onlyName, QStringLiteral("b"));
}

TEST_F(FoldersTest, FileExistsNeedsAnEnterableFolder)
{
    const QString file = test::writeFile(work_.path(), QStringLiteral("sub/clip.mov"), "x");
    EXPECT_TRUE(FileExists(file));
    // Folders count as existing too, not just files.
    EXPECT_TRUE(FileExists(work_.path() + QStringLiteral("/sub")));
    EXPECT_FALSE(FileExists(work_.path() + QStringLiteral("/sub/other.mov")));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_TRUE(IsFolderAccessible(work_.path()));
    // An existing path is not enough here: it has to be a folder.
    EXPECT_FALSE(IsFolderAccessible(file));
    EXPECT_FALSE(IsFolderAccessible(work_.path() + QStringLiteral("/none")));

    if (::geteuid() == 0)
        return; // root enters every folder
    const QString sub = work_.path() + QStringLiteral("/sub");
    ::chmod(QFile::encodeName(sub).constData(), 0600);
    // Mode 0600 lets the owner list the folder but not enter it, so the file inside cannot be
    // reached and counts as missing. The mode goes back to 0700 afterwards so that the temporary
    // directory can be removed.
    EXPECT_FALSE(IsFolderAccessible(sub));
    EXPECT_FALSE(FileExists(file));
    ::chmod(QFile::encodeName(sub).constData(), 0700);
}

TEST_F(FoldersTest, LocalFileTimeCountsHundredNanosecondsSince1601InLocalTime)
{
    const QString file = test::writeFile(work_.path(), QStringLiteral("clip.mov"), "x");
    // The 123 milliseconds make sure that a result cut to whole seconds would be noticed.
    const QDateTime written(QDate(2024, 5, 6), QTime(7, 8, 9, 123), QTimeZone::utc());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const QDateTime since1601(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc());
    // One millisecond is 10,000 units of 100 ns, and one second of offset is 10,000,000. In a zone
    // two hours ahead of UTC, 7200 s add 72,000,000,000 units.
    const std::int64_t utcTicks = since1601.msecsTo(written) * 10000;
    // The offset is the one in force at the file's own date, so a file from May keeps its summer
    // offset when the test runs in winter.
    const std::int64_t offset = written.toLocalTime().offsetFromUtc();
    EXPECT_EQ(GetLocalFileTime(file), utcTicks + offset * 10000000LL);
    // A missing file gives 0 and no other sign of failure.
    EXPECT_EQ(GetLocalFileTime(work_.path() + QStringLiteral("/missing.mov")), 0);
}

TEST_F(FoldersTest, WritesAResourceToAFile)
{
    // A real resource bundle, made by Qt's own resource compiler.
    const QString rcc = QStandardPaths::findExecutable(
        QStringLiteral("rcc"), {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)});
    if (rcc.isEmpty())
        GTEST_SKIP() << "Qt's rcc is not installed";
    // 5000 bytes that run through all byte values, zero included, so a copy that treats the data
    // as text or stops at a zero byte fails.
    QByteArray payload;
    for (int i = 0; i < 5000; ++i)
        payload.append(static_cast<char>(i % 256));
    test::writeFile(work_.path(), QStringLiteral("payload.js"), payload);
    test::writeFile(work_.path(), QStringLiteral("r.qrc"),
                    "<RCC><qresource prefix=\"/web\"><file>payload.js</file></qresource></RCC>");
    QProcess proc;
    // r.qrc names payload.js without a folder and the output is relative too, so rcc has to run in
    // this directory.
    proc.setWorkingDirectory(work_.path());
    proc.start(rcc, {QStringLiteral("--binary"), QStringLiteral("r.qrc"), QStringLiteral("-o"), QStringLiteral("r.rcc")});
    ASSERT_TRUE(proc.waitForFinished(30000));
    const QString bundle = work_.filePath(QStringLiteral("r.rcc"));
    ASSERT_TRUE(QResource::registerResource(bundle));

    const QString out = work_.filePath(QStringLiteral("out.js"));
    test::writeFile(work_.path(), QStringLiteral("out.js"), QByteArray(9000, 'o')); // truncated, not kept
    // The old file is 4000 bytes longer than the payload; without truncation, that many 'o' bytes
    // would follow it in the comparison below.
    EXPECT_TRUE(WriteResourceToFile(out, QStringLiteral(":/web/payload.js"), payload.size()));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), payload);
    f.close();

    // A size below the resource's own writes just that many bytes from it; one byte more than it
    // holds is a failure, not a short file.
    EXPECT_TRUE(WriteResourceToFile(out, QStringLiteral(":/web/payload.js"), 100));
    EXPECT_EQ(QFileInfo(out).size(), 100);
    EXPECT_FALSE(WriteResourceToFile(out, QStringLiteral(":/web/payload.js"), payload.size() + 1));
    EXPECT_FALSE(WriteResourceToFile(work_.filePath(QStringLiteral("none.js")), QStringLiteral(":/web/none.js")));
    // The resource has to be found before the target is created, or an empty file would stay
    // behind.
    EXPECT_FALSE(QFileInfo::exists(work_.filePath(QStringLiteral("none.js"))));
    // A missing target folder is not made on the way; the call fails.
    EXPECT_FALSE(WriteResourceToFile(work_.filePath(QStringLiteral("no/folder/x.js")), QStringLiteral(":/web/payload.js")));
    // Registration is process-wide and the bundle lies in a directory that goes with the fixture,
    // so it is taken back here.
    QResource::unregisterResource(bundle);
}

} // namespace
