#pragma once
// Small helpers shared by the test executables.

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#include "event_loop_stall.h"

namespace wendax::test {

// The environment variable `name` when set, else the folder the build gave.
inline QString envPath(const char* name, const char* builtIn)
{
    const char* v = std::getenv(name);
    return QString::fromLocal8Bit(v ? v : builtIn);
}

// Folder of the real-world telemetry files no one here wrote.
inline QString realDataDir() { return envPath("WENDAX_REALDATA", WENDAX_TEST_REALDATA); }
// The program folder of the build: executables, cmd.sh, codec/.
inline QString binDir() { return envPath("WENDAX_BIN_DIR", WENDAX_TEST_BIN_DIR); }
inline QString sourceDir() { return envPath("WENDAX_SOURCE_DIR", WENDAX_TEST_SOURCE_DIR); }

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
// private settings folders.
inline ProcessResult runProcess(const QString& program, const QStringList& args, int timeoutMs = 300000)
{
    QProcess p;
    ProcessResult r;
    p.setProcessEnvironment(privateSettingsEnvironment());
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

// Runs wendax-tool of this build.
inline ProcessResult runTool(const QStringList& args) { return runProcess(binDir() + QStringLiteral("/wendax-tool"), args); }

// Runs the event loop until `done` holds; false when it did not within the
// limit (generous, for a loaded machine).
inline bool waitFor(const std::function<bool()>& done, int limitMs = 20000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace wendax::test
