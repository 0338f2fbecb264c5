#include "core/scan/video_tools.h"

#include "core/files/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <atomic>
#include <cstdint>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace wendax {

namespace {

std::atomic<int> g_toolTimeoutMs{kExternalToolTimeoutMs};

// The thumbnails made in this run, deleted together at the end.
struct SThumbnails {
    QMutex mutex;
    QStringList paths;
};

SThumbnails& Thumbnails()
{
    static SThumbnails thumbnails;
    return thumbnails;
}

} // namespace

void SetExternalToolTimeout(int milliseconds)
{
    g_toolTimeoutMs.store(milliseconds > 0 ? milliseconds : kExternalToolTimeoutMs);
}

int ExternalToolTimeout()
{
    return g_toolTimeoutMs.load();
}

namespace {

enum class EToolRun { Finished, NotStarted, TimedOut };

// Runs `program` with `arguments` (never through a shell), input from the null
// device, and waits at most the tool time limit. A program still running then
// is killed together with whatever it started (its own process group), so a
// stuck ffprobe below cmd.sh does not outlive the check.
EToolRun RunTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                 int* exitCode, QByteArray* errorOutput)
{
    QProcess proc;
    proc.setProgram(program);
    proc.setArguments(arguments);
    proc.setProcessEnvironment(env);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setStandardOutputFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    proc.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    proc.start();
    if (!proc.waitForStarted()) {
        qCDebug(lcMedia) << "cannot start" << program << proc.errorString();
        return EToolRun::NotStarted;
    }
    if (!proc.waitForFinished(g_toolTimeoutMs.load())) {
        qCWarning(lcMedia) << program << "did not end in time; stopped";
#ifdef Q_OS_UNIX
        const qint64 pid = proc.processId();
        if (pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
        proc.kill();
        proc.waitForFinished(5000);
        return EToolRun::TimedOut;
    }
    if (exitCode)
        *exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    if (errorOutput)
        *errorOutput = proc.readAllStandardError();
    return EToolRun::Finished;
}

} // namespace

bool IsVideoBroken(const QString& videoPath)
{
    const EVideoCheck check = CheckVideo(videoPath);
    return check == EVideoCheck::Broken || check == EVideoCheck::NoVideo;
}

QString BrokenFileCheckerIdentity()
{
    const QString helperFolder = GetHelperFolder();
    if (helperFolder.isEmpty())
        return {};
    const QFileInfo script(helperFolder + QStringLiteral("/cmd.sh"));
    if (!script.isFile())
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(script.absoluteFilePath())
        .arg(script.size())
        .arg(script.lastModified().toMSecsSinceEpoch());
}

EVideoCheck CheckVideo(const QString& videoPath)
{
    const QString helperFolder = GetHelperFolder();
    const QString script = helperFolder + QStringLiteral("/cmd.sh");
    if (helperFolder.isEmpty() || !QFileInfo(script).isFile()) {
        qCDebug(lcMedia) << "no checker at" << script;
        return EVideoCheck::NoAnswer;
    }
    const QString tempFolder = GetTempFolder();
    if (tempFolder.isEmpty())
        return EVideoCheck::NoAnswer;
    // Each check gets a private folder of its own for checkVideo.log, so that
    // the scanner can check several files at once without one check reading
    // another's log. The folder and the log go away with the check.
    QTemporaryDir logFolder(tempFolder + QStringLiteral("check-XXXXXX"));
    if (!logFolder.isValid())
        return EVideoCheck::NoAnswer;
    const QString log = logFolder.filePath(QStringLiteral("checkVideo.log"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kCheckLogDirVariable), QDir::toNativeSeparators(logFolder.path()));
    // The script is run by the shell interpreter as a file, with the folder
    // and the video as separate arguments: nothing in a file name is parsed.
    switch (RunTool(QStringLiteral("/bin/sh"), {script, helperFolder, videoPath}, env, nullptr, nullptr)) {
    case EToolRun::Finished:
        break;
    case EToolRun::TimedOut:
        return EVideoCheck::Fine;
    case EToolRun::NotStarted:
        return EVideoCheck::NoAnswer;
    }

    QFile file(log);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return EVideoCheck::NoAnswer;
    const QByteArray said = file.readAll();
    if (!said.contains("Invalid"))
        return EVideoCheck::Fine;
    qCDebug(lcMedia, "The file is broken");
    return said.contains(kNoVideoComplaint) ? EVideoCheck::NoVideo : EVideoCheck::Broken;
}

void ExtractFrame(const QString& videoPath, const QString& picturePath, int width, int height)
{
    if (picturePath.isEmpty() || QFileInfo::exists(picturePath))
        return;
    const QString helperFolder = GetHelperFolder();
    QString ffmpeg;
    if (!helperFolder.isEmpty())
        ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"), {helperFolder});
    if (ffmpeg.isEmpty())
        ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        qCDebug(lcMedia) << "no ffmpeg; no thumbnail for" << videoPath;
        return;
    }

    // ffmpeg writes beside the picture under a name of our own, which then
    // takes the picture's name in one step: a reader never sees half a
    // picture, and a failed run leaves nothing that would later be taken for
    // a finished thumbnail.
    QTemporaryFile part(picturePath + QStringLiteral(".XXXXXX.part"));
    if (!part.open())
        return;
    const QString partPath = part.fileName();
    part.close();

    // "file:" keeps names that look like options or protocols ("-x.mov",
    // "concat:...") plain files; -update 1 keeps '%' in a name from being read
    // as a frame-number pattern.
    const QStringList args = {
        QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-i"), QStringLiteral("file:") + QFileInfo(videoPath).absoluteFilePath(),
        QStringLiteral("-ss"), QStringLiteral("00:00:00.000"),
        QStringLiteral("-s"), QStringLiteral("%1x%2").arg(width).arg(height),
        QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-update"), QStringLiteral("1"),
        QStringLiteral("-vframes"), QStringLiteral("1"),
        // -y only for our own placeholder file, never for the picture itself.
        QStringLiteral("-y"), QStringLiteral("file:") + QFileInfo(partPath).absoluteFilePath(),
    };
    int exitCode = -1;
    QByteArray errors;
    const EToolRun run = RunTool(ffmpeg, args, QProcessEnvironment::systemEnvironment(), &exitCode, &errors);
    if (run != EToolRun::Finished || exitCode != 0 || QFileInfo(partPath).size() == 0) {
        qCDebug(lcMedia) << "no frame from" << videoPath << errors.trimmed();
        return; // the placeholder goes with `part`
    }
    // Fails when another thread made the same picture meanwhile; theirs stays.
    if (!QFile::rename(partPath, picturePath))
        qCDebug(lcMedia) << "picture appeared meanwhile:" << picturePath;
}

QString GetThumbnailPath(const QString& videoPath)
{
    const QString tempFolder = GetTempFolder();
    if (tempFolder.isEmpty())
        return {};
    const std::int64_t t = GetLocalFileTime(videoPath);
    const auto high = static_cast<std::int32_t>(static_cast<std::uint64_t>(t) >> 32);
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(t)));
    QString name;
    SplitPath(videoPath, nullptr, &name, nullptr);
    return tempFolder + QString::number(high) + QString::number(low) + name + QStringLiteral(".jpg");
}

void MakeThumbnail(const QString& videoPath, int width, int height)
{
    const QString picture = GetThumbnailPath(videoPath);
    if (picture.isEmpty())
        return;
    ExtractFrame(videoPath, picture, width, height);
    RegisterThumbnail(picture);
}

void RegisterThumbnail(const QString& picturePath)
{
    // No hidden attribute here: the thumbnails live in the user's private
    // temporary folder, which is what hiding them was for.
    SThumbnails& t = Thumbnails();
    QMutexLocker lock(&t.mutex);
    t.paths.append(picturePath);
}

void DeleteThumbnails()
{
    QStringList paths;
    {
        SThumbnails& t = Thumbnails();
        QMutexLocker lock(&t.mutex);
        paths.swap(t.paths);
    }
    for (const QString& path : paths)
        QFile::remove(path);
}

} // namespace wendax
