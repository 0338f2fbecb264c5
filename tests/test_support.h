#pragma once
// Small helpers shared by the test executables.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include "waiting.h"

namespace wendax::test {

// The environment variable `name` when set, else the folder the build gave.
inline QString envPath(const char* name, const char* builtIn)
{
    const char* v = std::getenv(name);
    return QString::fromLocal8Bit(v ? v : builtIn);
}

// Folder of the real-world telemetry files no one here wrote.
inline QString realDataDir() { return envPath("WENDAX_REALDATA", WENDAX_TEST_REALDATA); }
// The program folder of the build (bin/, the executables); its helpers and
// data sit beside it as in an installed tree.
inline QString binDir() { return envPath("WENDAX_BIN_DIR", WENDAX_TEST_BIN_DIR); }
inline QString helperDir() { return QDir::cleanPath(binDir() + QStringLiteral("/../libexec/wendax")); }
inline QString sourceDir() { return envPath("WENDAX_SOURCE_DIR", WENDAX_TEST_SOURCE_DIR); }

// A program tree of a test's own, laid out as the installed one: give bin()
// to SetProgramFolderOverride, put helpers into helpers() and the map page's
// files into data().
class ProgramTree {
public:
    ProgramTree()
    {
        for (const QString& folder : {bin(), helpers(), data()})
            QDir().mkpath(folder);
    }
    QString root() const { return m_root.path(); }
    QString bin() const { return m_root.filePath(QStringLiteral("bin")); }
    QString helpers() const { return m_root.filePath(QStringLiteral("libexec/wendax")); }
    QString data() const { return m_root.filePath(QStringLiteral("share/wendax")); }

private:
    QTemporaryDir m_root;
};

// Writes bytes to dir/name and returns the full path.
inline QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
    return path;
}

// The bytes of the file at `path`; `unreadable` when it cannot be read.
inline QByteArray readFile(const QString& path, const QByteArray& unreadable = {})
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : unreadable;
}

// What a finished program left: its exit code (-1 when it did not start,
// crashed or ran out of time) and its two output streams.
struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Settings folders of this test process's children: private, empty, shared
// by every child of one test run, and gone when the run ends. No child ever
// sees the settings of the machine or of the developer (a maps key there
// would change what the track page says).
inline QProcessEnvironment privateSettingsEnvironment()
{
    static QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("user")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), folder.filePath(QStringLiteral("machine")));
    return env;
}

// Runs a program to its end (at most timeoutMs; then it is killed), with
// private settings folders (and the environment given, when one is).
inline ProcessResult runProcess(const QString& program, const QStringList& args, int timeoutMs = 300000,
                                const QProcessEnvironment& env = privateSettingsEnvironment())
{
    QProcess p;
    ProcessResult r;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted()) {
        r.err = "cannot start " + program.toLocal8Bit();
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out: " + program.toLocal8Bit();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// A busy X server may refuse a connection for a moment (every test process
// of the run is its client); the engine probes the display again at the next
// open, as the player's retries would: once the display takes a client again.
template <typename Open>
bool OpenOverlay(Open open)
{
    const auto displayTakesAClient = [] {
        return runProcess(QStringLiteral("xdpyinfo"), {}, 10000).exitCode == 0;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (open())
            return true;
        waitFor(displayTakesAClient);
    }
    return false;
}

// Caps the size of files this process (and the children it starts meanwhile)
// may write, as a full disk would, for the lifetime of the guard. Writes past
// the cap fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_saved;
        capped.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

// A small RAM disk of `kib` KiB mounted over a fresh folder for the
// lifetime of the object: a real full disk. Mounted() is false where the
// process may not mount (no privilege, a container without it).
class SmallDisk {
public:
    explicit SmallDisk(int kib, bool readOnly = false)
    {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
        m_mounted = m_folder.isValid()
                    && ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs",
                               readOnly ? MS_RDONLY : 0, options.constData())
                           == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    // Turns the mounted disk read-only with what it holds; false when it cannot.
    bool MakeReadOnly()
    {
        return m_mounted
               && ::mount(nullptr, QFile::encodeName(m_folder.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                          nullptr)
                      == 0;
    }
    QString Path() const { return m_folder.path(); }
    QString FilePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

// Runs wendax-tool of this build.
inline ProcessResult runTool(const QStringList& args) { return runProcess(binDir() + QStringLiteral("/wendax-tool"), args); }

// A folder of the build tree's tests/ that `fill` makes once for every test
// process of the build (CTest runs each test in a process of its own) and
// that the tests only read: filled under a private name and published whole,
// so that a test beside sees all of it or none. Empty when `fill` failed.
inline QString buildTreeFolder(const QString& name, const std::function<bool(const QString& folder)>& fill)
{
    const QString shared = QDir(binDir()).absoluteFilePath(QStringLiteral("../tests/") + name);
    const QString marker = QDir(shared).filePath(QStringLiteral("complete"));
    if (QFile::exists(marker))
        return QDir::cleanPath(shared);
    QTemporaryDir dir(shared + QStringLiteral("-XXXXXX"));
    if (!dir.isValid() || !fill(dir.path()))
        return {};
    QFile(dir.filePath(QStringLiteral("complete"))).open(QIODevice::WriteOnly);
    // When another test process got there first, its folder is as good as ours.
    if (QDir().rename(dir.path(), shared))
        dir.setAutoRemove(false);
    return QFile::exists(marker) ? QDir::cleanPath(shared) : QString();
}

// A demo card made by wendax-democard with `options`, with its manifest.json
// beside REC, once per build tree (see buildTreeFolder); empty when it failed.
inline bool makeDemoCard(const QString& card, const QStringList& options)
{
    const ProcessResult made = runProcess(binDir() + QStringLiteral("/wendax-democard"),
                                          QStringList{QStringLiteral("--out"), card, QStringLiteral("--manifest"),
                                                      QDir(card).filePath(QStringLiteral("manifest.json")), QStringLiteral("--quiet")}
                                              + options);
    if (made.exitCode != 0)
        ADD_FAILURE() << "wendax-democard failed: " << made.err.toStdString();
    return made.exitCode == 0;
}
inline QString sharedDemoCard(const QString& name, const QStringList& options = {})
{
    return buildTreeFolder(name, [&options](const QString& card) { return makeDemoCard(card, options); });
}

// A shared demo card (as sharedDemoCard, with side files for its first
// drive) whose first recording's side file has a knock of 2.5 g at
// `second`: an impact the events code finds there.
inline QString sharedDemoCardWithImpact(const QString& name, int second, const QStringList& options = {})
{
    return buildTreeFolder(name, [&](const QString& card) {
        if (!makeDemoCard(card, options))
            return false;
        const QStringList sides = QDir(card + QStringLiteral("/REC")).entryList({QStringLiteral("*.NMEA")}, QDir::Files, QDir::Name);
        if (sides.isEmpty()) {
            ADD_FAILURE() << "the demo card has no side file";
            return false;
        }
        const QString side = card + QStringLiteral("/REC/") + sides.front();
        QList<QByteArray> lines = readFile(side).split('\n');
        int at = -1;
        for (QByteArray& line : lines) {
            at += line.startsWith("$GPRMC") ? 1 : 0;
            if (at == second && line.startsWith("$GSENSOR")) {
                const QByteArray body = "GSENSOR,2500,0,1000";
                unsigned char sum = 0;
                for (const char c : body)
                    sum ^= static_cast<unsigned char>(c);
                line = '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + '\r';
                break;
            }
        }
        QFile out(side);
        return at == second && out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(lines.join('\n')) > 0;
    });
}

} // namespace wendax::test
