#include "core/media_utils.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace wendax {

Q_LOGGING_CATEGORY(lcMedia, "wendax.media", QtWarningMsg)

namespace {

// Process-wide settings and the thumbnail register. Function statics so that
// their construction order never matters.
struct SMediaState {
    QMutex mutex;
    QString programFolderOverride;
    QString tempFolderBase;
    QStringList thumbnails;
};

SMediaState& State()
{
    static SMediaState state;
    return state;
}

std::atomic<int> g_toolTimeoutMs{kExternalToolTimeoutMs};

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;

} // namespace

// ---------------------------------------------------------------- folders

QString GetProgramFolder()
{
    {
        SMediaState& s = State();
        QMutexLocker lock(&s.mutex);
        if (!s.programFolderOverride.isEmpty())
            return s.programFolderOverride;
    }
    // applicationDirPath() warns and answers "" without an application object.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolderOverride(const QString& folder)
{
    SMediaState& s = State();
    QMutexLocker lock(&s.mutex);
    QString f = QDir::fromNativeSeparators(folder);
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    s.programFolderOverride = f;
}

void SetTempFolderBase(const QString& base)
{
    SMediaState& s = State();
    QMutexLocker lock(&s.mutex);
    s.tempFolderBase = base;
}

QString GetTempFolder(QString* whyNot)
{
    // The reason in the user's language for the user, in English for the log.
    const auto refuse = [whyNot](const char* text, const QStringList& args = {}) {
        QString logged = QString::fromLatin1(text);
        QString reason = QCoreApplication::translate("TempFolder", text);
        for (const QString& arg : args) {
            logged = logged.arg(arg);
            reason = reason.arg(arg);
        }
        qCWarning(lcMedia).noquote() << logged;
        if (whyNot)
            *whyNot = reason;
        return QString();
    };
    QString base;
    {
        SMediaState& s = State();
        QMutexLocker lock(&s.mutex);
        base = s.tempFolderBase;
    }
    if (base.isEmpty())
        base = qEnvironmentVariable("WENDAX_TEMP_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    if (base.isEmpty())
        return refuse(QT_TRANSLATE_NOOP("TempFolder", "There is no temporary folder."));

#ifdef Q_OS_UNIX
    // A shared /tmp is writable by everyone: a predictable name there is only
    // ours when we made it or it still looks exactly like something we made.
    // The sticky bit of /tmp keeps others from swapping it out afterwards.
    const uid_t uid = ::getuid();
    const QString folder = QDir(base).absoluteFilePath(QStringLiteral("wendax-%1").arg(uid));
    const QString shown = QDir::toNativeSeparators(folder);
    const QByteArray native = EncodeFileName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return refuse(QT_TRANSLATE_NOOP("TempFolder", "The private temporary folder %1 cannot be made: %2."),
                      {shown, qt_error_string(errno)});
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
        return refuse(QT_TRANSLATE_NOOP("TempFolder",
                                        "The private temporary folder %1 is refused: it is a symbolic link, "
                                        "not a folder, or a folder of another user. Someone may have made "
                                        "it to read or change this program's files; remove it and start "
                                        "again."),
                      {shown});
    }
    if ((st.st_mode & 07777) != 0700) {
        // Others may have planted files in a folder they could write to.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || ::chmod(native.constData(), 0700) != 0) {
            return refuse(QT_TRANSLATE_NOOP("TempFolder", "The private temporary folder %1 is refused: other users "
                                                          "can write to it. Remove it and start again."),
                          {shown});
        }
    }
    return folder + u'/';
#else
    // The system's temporary folder is already private to the user here.
    const QString folder = QDir(base).absoluteFilePath(QStringLiteral("wendax"));
    if (!QDir().mkpath(folder))
        return refuse(QT_TRANSLATE_NOOP("TempFolder", "The private temporary folder %1 cannot be made."),
                      {QDir::toNativeSeparators(folder)});
    return folder + u'/';
#endif
}

QString GetFolderOfPath(const QString& path)
{
    const QString p = QDir::fromNativeSeparators(path);
    return p.left(p.lastIndexOf(u'/') + 1);
}

bool IsFolderAccessible(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isExecutable();
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString folder = GetFolderOfPath(path);
    if (!IsFolderAccessible(folder.isEmpty() ? QStringLiteral(".") : folder))
        return false;
    struct stat st {};
    return ::stat(EncodeFileName(path).constData(), &st) == 0;
}

QString MakePath(const QString& folder, const QString& name, const QString& extension)
{
    QString path = folder + u'/' + name;
    if (extension.isEmpty())
        return path;
    if (!extension.startsWith(u'.'))
        path += u'.';
    return path + extension;
}

void SplitPath(const QString& path, QString* directory, QString* name, QString* extension)
{
    QString p = QDir::fromNativeSeparators(path);
#ifdef Q_OS_WIN
    if (p.size() >= 2 && p.at(1) == u':')
        p.remove(0, 2);
#endif
    const qsizetype slash = p.lastIndexOf(u'/');
    const QString file = p.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(u'.');
    if (directory)
        *directory = p.left(slash + 1);
    if (name)
        *name = dot < 0 ? file : file.left(dot);
    if (extension)
        *extension = dot < 0 ? QString() : file.mid(dot);
}

bool WriteResourceToFile(const QString& filePath, const QString& resourcePath, qint64 byteCount)
{
    QFile resource(resourcePath);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = byteCount < 0 ? resource.readAll() : resource.read(byteCount);
    if (byteCount >= 0 && bytes.size() != byteCount)
        return false;
    return bool(WriteFileSafely(filePath, bytes, EExisting::Replace, EFlush::ToOperatingSystem));
}

int GetWindowsMajorVersion()
{
    // "6.1.0-18-amd64" on Linux, "10.0.19045" on Windows. WENDAX_KERNEL_VERSION
    // stands in for it, so that tests can play the program on an older system.
    const QString kernel = qEnvironmentVariableIsSet("WENDAX_KERNEL_VERSION")
                               ? qEnvironmentVariable("WENDAX_KERNEL_VERSION")
                               : QSysInfo::kernelVersion();
    qsizetype digits = 0;
    while (digits < kernel.size() && digits < 9 && kernel.at(digits).isDigit())
        ++digits;
    return digits == 0 ? 0 : kernel.left(digits).toInt();
}

std::int64_t GetLocalFileTime(const QString& path)
{
    if (path.isEmpty())
        return 0;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_time_type written =
        fs::last_write_time(fs::path(EncodeFileName(path).toStdString()), ec);
    if (ec)
        return 0;
    const auto sinceEpoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
    const std::int64_t ticks =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(sinceEpoch)
            .count();
    // Local time as the file's own date saw it (daylight saving included).
    const qint64 secs = std::chrono::floor<std::chrono::seconds>(sinceEpoch).count();
    const std::int64_t offset = QDateTime::fromSecsSinceEpoch(secs).offsetFromUtc();
    return ticks + kUnixEpochAsFileTime + offset * 10000000LL;
}

// ---------------------------------------------------------------- distance

float GetDistance(SGeoPoint p, SGeoPoint q)
{
    // Half and whole millionths of a degree in radians, single-precision
    // values kept as doubles: every recorded distance was computed with them.
    constexpr double kHalfMicroDegree = 8.726646072432231e-9;
    constexpr double kMicroDegree = 1.7453292144864463e-8;

    const float a = std::sin(static_cast<float>(
        static_cast<double>(static_cast<std::int64_t>(p.nLat) - q.nLat) * kHalfMicroDegree));
    const float b = std::sin(static_cast<float>(
        static_cast<double>(static_cast<std::int64_t>(p.nLon) - q.nLon) * kHalfMicroDegree));
    const float u = std::cos(static_cast<float>(p.nLat * kMicroDegree));
    const float v = std::cos(static_cast<float>(q.nLat * kMicroDegree));
    const double h = static_cast<double>(a) * a + static_cast<double>(u) * v * b * b;
    const double e = std::sqrt(h);
    if (e < 1.0)
        return static_cast<float>(12734000.0 * std::asin(e));
    return 20002522.0f;
}

// ---------------------------------------------------------------- external programs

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
    const QString programFolder = GetProgramFolder();
    if (programFolder.isEmpty())
        return {};
    const QFileInfo script(programFolder + QStringLiteral("/cmd.sh"));
    if (!script.isFile())
        return {};
    return QStringLiteral("%1 %2 %3")
        .arg(script.absoluteFilePath())
        .arg(script.size())
        .arg(script.lastModified().toMSecsSinceEpoch());
}

EVideoCheck CheckVideo(const QString& videoPath)
{
    const QString programFolder = GetProgramFolder();
    const QString script = programFolder + QStringLiteral("/cmd.sh");
    if (programFolder.isEmpty() || !QFileInfo(script).isFile()) {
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
    switch (RunTool(QStringLiteral("/bin/sh"), {script, programFolder, videoPath}, env, nullptr, nullptr)) {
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
    const QString programFolder = GetProgramFolder();
    QString ffmpeg;
    if (!programFolder.isEmpty())
        ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"), {programFolder});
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
    SMediaState& s = State();
    QMutexLocker lock(&s.mutex);
    s.thumbnails.append(picturePath);
}

void DeleteThumbnails()
{
    QStringList paths;
    {
        SMediaState& s = State();
        QMutexLocker lock(&s.mutex);
        paths.swap(s.thumbnails);
    }
    for (const QString& path : paths)
        QFile::remove(path);
}

} // namespace wendax
