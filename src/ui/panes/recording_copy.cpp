#include "ui/panes/recording_copy.h"

#include "core/recording_records.h"
#include "core/telemetry_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>

namespace wendax {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("CopyRecording", text); }
} // namespace

bool CopyFileSafely(const QString& source, const QString& target, QString* error)
{
    // The same file under another name too (a hard link, a case-insensitive card).
    std::error_code ec;
    if (QFileInfo::exists(target) && std::filesystem::equivalent(source.toStdU16String(), target.toStdU16String(), ec)) {
        *error = tr("%1 is the recording itself; choose another name or folder.").arg(QDir::toNativeSeparators(target));
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = tr("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), in.errorString());
        return false;
    }
    QSaveFile out(target); // a temporary beside the target, renamed on commit
    if (!out.open(QIODevice::WriteOnly)) {
        *error = tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(target), out.errorString());
        return false;
    }
    QByteArray block;
    for (;;) {
        block = in.read(1 << 20);
        if (block.isEmpty())
            break;
        if (out.write(block) != block.size())
            break;
    }
    if (in.error() != QFileDevice::NoError || out.error() != QFileDevice::NoError || !in.atEnd()) {
        *error = tr("Copying to %1 failed: %2")
                     .arg(QDir::toNativeSeparators(target),
                          out.error() != QFileDevice::NoError ? out.errorString() : in.errorString());
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        *error = tr("Copying to %1 failed: %2").arg(QDir::toNativeSeparators(target), out.errorString());
        return false;
    }
    return true;
}

SCopyResult CopyRecording(const SXRKVideoExtItem& video, const QString& chosenPath)
{
    SCopyResult result;
    const QFileInfo chosen(chosenPath);
    const QString folder = chosen.absolutePath();
    const QString base = chosen.completeBaseName();
    const QString videoPath = video.VideoPath();
    const QString videoExt = QFileInfo(videoPath).suffix();
    result.videoCopy = QDir(folder).filePath(videoExt.isEmpty() ? base : base + u'.' + videoExt);
    if (!CopyFileSafely(videoPath, result.videoCopy, &result.error)) {
        result.ok = false;
        result.videoCopy.clear();
        return result;
    }
    const QString side = FindSideFile(video.szFolder.str(), video.szFileName.str());
    if (side.isEmpty())
        return result;
    result.sideCopy = QDir(folder).filePath(base + u'.' + QFileInfo(side).suffix());
    if (!CopyFileSafely(side, result.sideCopy, &result.error)) {
        result.ok = false;
        result.sideCopy.clear();
    }
    return result;
}

} // namespace wendax
