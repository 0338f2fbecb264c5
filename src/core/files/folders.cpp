/*
 * Works out where the program, its helper and data files and its per-user temporary folder lie,
 * and offers small path, existence, resource and file-time helpers. The folder getters and the two
 * setters share one mutex-guarded state: a setter changes what later calls answer, while strings
 * already returned stay as they were. The helper and data folders derive from the program folder,
 * so an override moves all three. The path helpers keep no state; those that reach the file system
 * mostly pass names through EncodeFileName().
 */
#include "core/files/folders.h"

#include "core/files/file_name.h"
#include "core/files/safe_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace wendax {

// Warnings show by default and debug messages do not, so refusals of the temporary folder are
// logged unless the category is filtered.
Q_LOGGING_CATEGORY(lcMedia, "wendax.media", QtWarningMsg)

namespace {

// The process-wide folder settings. A function static so that its
// construction order never matters.
struct SFolderState {
    // Guards the three strings below. It is not recursive, so code that holds it must not call a
    // function here that locks it again.
    QMutex mutex;
    // Empty means no override.
    QString programFolderOverride;
    QString programFolder; // the executable's, once asked
    QString tempFolderBase;
};

SFolderState& State()
{
    static SFolderState state;
    return state;
}

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;

} // namespace

// The override wins over the cached folder and leaves it in place, so clearing the override brings
// the executable's folder back. The returned string is copied before the lock is released.
QString GetProgramFolder()
{
    SFolderState& s = State();
    QMutexLocker lock(&s.mutex);
    if (!s.programFolderOverride.isEmpty())
        return s.programFolderOverride;
    // applicationDirPath() warns and answers "" without an application object.
    if (!QCoreApplication::instance())
        return {};
    // Asked once, under the lock: Qt fills its own cache of the path without
    // one, and the scan's workers ask at the same time.
    if (s.programFolder.isEmpty())
        s.programFolder = QCoreApplication::applicationDirPath();
    return s.programFolder;
}

namespace {

// Steps out of the program folder by text: "/opt/w/bin" with "share/wendax" gives
// "/opt/w/share/wendax". Without the check for an empty folder, the result would be an absolute
// path starting at the root.
QString BesideProgramFolder(const char* relative)
{
    const QString program = GetProgramFolder();
    if (program.isEmpty())
        return {};
    return QDir::cleanPath(program + QStringLiteral("/../") + QLatin1String(relative));
}

} // namespace

QString GetHelperFolder() { return BesideProgramFolder(WENDAX_HELPER_SUBDIR); }

QString GetDataFolder() { return BesideProgramFolder(WENDAX_DATA_SUBDIR); }

void SetProgramFolderOverride(const QString& folder)
{
    SFolderState& s = State();
    QMutexLocker lock(&s.mutex);
    QString f = QDir::fromNativeSeparators(folder);
    // "/opt/bin//" becomes "/opt/bin", while the root "/" keeps its only character.
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    s.programFolderOverride = f;
}

void SetTempFolderBase(const QString& base)
{
    SFolderState& s = State();
    QMutexLocker lock(&s.mutex);
    s.tempFolderBase = base;
}

// Nothing is cached: each call picks the base again and repeats the checks, so a folder that was
// changed or removed since the last call is noticed.
QString GetTempFolder(QString* whyNot)
{
    // The reason in the user's language for the user, in English for the log.
    const auto refuse = [whyNot](const char* text, const QStringList& args = {}) {
        QString logged = QString::fromLatin1(text);
        QString reason = QCoreApplication::translate("TempFolder", text);
        // Each arg() fills the lowest-numbered placeholder left, so the arguments must come in the
        // order %1, %2.
        for (const QString& arg : args) {
            logged = logged.arg(arg);
            reason = reason.arg(arg);
        }
        qCWarning(lcMedia).noquote() << logged;
        if (whyNot)
            *whyNot = reason;
        return QString();
    };
    // Copied out in a short scope, so that the lock is not held during the file system calls.
    QString base;
    {
        SFolderState& s = State();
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
    // EEXIST is no failure here: the checks below decide whether the existing folder may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return refuse(QT_TRANSLATE_NOOP("TempFolder", "The private temporary folder %1 cannot be made: %2."),
                      {shown, qt_error_string(errno)});
    }
    struct stat st {};
    // lstat() does not follow links, so a symbolic link fails the directory test even when it
    // leads to a folder of this user.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) {
        return refuse(QT_TRANSLATE_NOOP("TempFolder",
                                        "The private temporary folder %1 is refused: it is a symbolic link, "
                                        "not a folder, or a folder of another user. Someone may have made "
                                        "it to read or change this program's files; remove it and start "
                                        "again."),
                      {shown});
    }
    // The mask takes in the setuid, setgid and sticky bits too. A folder with mode 0755 is
    // tightened to 0700 and used; one with 0775 is refused without trying chmod().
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
    // Without a separator lastIndexOf() gives -1, so left(0) returns an empty text.
    return p.left(p.lastIndexOf(u'/') + 1);
}

bool IsFolderAccessible(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    // On a directory the execute permission means entering it; listing its contents needs the read
    // permission, which is not asked for.
    return info.isDir() && info.isExecutable();
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString folder = GetFolderOfPath(path);
    // A bare name has an empty folder, which IsFolderAccessible() would reject, hence ".".
    if (!IsFolderAccessible(folder.isEmpty() ? QStringLiteral(".") : folder))
        return false;
    struct stat st {};
    // stat() follows links, so a link whose target is gone counts as not existing.
    return ::stat(EncodeFileName(path).constData(), &st) == 0;
}

QString MakePath(const QString& folder, const QString& name, const QString& extension)
{
    // The separator is added unconditionally: pass `folder` without a trailing one, and not empty,
    // or the path starts at the root.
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
    // Searched in the file part alone, so "/a.b/c" has no extension. A leading dot counts:
    // ".profile" gives an empty name and the extension ".profile".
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
    // A short read ends here, before the target is touched.
    if (byteCount >= 0 && bytes.size() != byteCount)
        return false;
    return WriteFileSafely(filePath, bytes, EExisting::Replace, EFlush::ToOperatingSystem).ok();
}

std::int64_t GetLocalFileTime(const QString& path)
{
    if (path.isEmpty())
        return 0;
    namespace fs = std::filesystem;
    std::error_code ec;
    // The overload with an error code reports a missing file through `ec` instead of throwing.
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
    // The offset is the one in force at the file's time, not today's. At UTC+2 it is 7200 s, so a
    // file written at the Unix epoch gives 116444736000000000 + 72000000000 = 116444808000000000.
    const std::int64_t offset = QDateTime::fromSecsSinceEpoch(secs).offsetFromUtc();
    return ticks + kUnixEpochAsFileTime + offset * 10000000LL;
}

} // namespace wendax
