/*
 * Works out where each file of a recording goes when the user saves a copy, then copies them all
 * as one step. PlanRecordingCopy turns the chosen path into source and target pairs without
 * writing anything. The plan can then be asked which targets exist before CopyRecording stages
 * every file and commits them together. Both sides keep the order video, side file, channels.
 */
#include "ui/panes/recording_copy.h"

#include "core/files/file_name.h"
#include "core/scan/channel_pairing.h"
#include "core/scan/recording_records.h"
#include "core/telemetry/telemetry_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The context of this file's texts in the catalogs.
struct RecordingCopy {
    Q_DECLARE_TR_FUNCTIONS(RecordingCopy)
};

namespace wendax {

QStringList SCopyPlan::Copies() const
{
    QStringList copies{videoCopy};
    if (!sideCopy.isEmpty())
        copies << sideCopy;
    for (const auto& channel : channels)
        copies << channel.second;
    return copies;
}

QStringList SCopyPlan::Existing() const
{
    QStringList existing;
    for (const QString& copy : Copies()) {
        // A dangling link or a node counts too: the copy would fail on it.
        if (!copy.isEmpty() && (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()))
            existing << copy;
    }
    return existing;
}

// Only the folder and base name of the chosen path count: /out/trip.avi with a source ending in
// .MP4 gives /out/trip.MP4. completeBaseName cuts at the last dot, so trip.v2.avi keeps trip.v2.
SCopyPlan PlanRecordingCopy(const SXRKVideoExtItem& video, const QString& chosenPath)
{
    SCopyPlan plan;
    const QFileInfo chosen(chosenPath);
    const QDir folder(chosen.absolutePath());
    const QString base = chosen.completeBaseName();
    plan.videoSource = video.VideoPath();
    const QString videoExt = QFileInfo(plan.videoSource).suffix();
    plan.videoCopy = folder.filePath(videoExt.isEmpty() ? base : base + u'.' + videoExt);
    plan.sideSource = FindSideFile(video.szFolder.str(), video.szFileName.str());
    if (!plan.sideSource.isEmpty())
        plan.sideCopy = folder.filePath(base + u'.' + QFileInfo(plan.sideSource).suffix());
    for (const SXRKChannelItem& channel : video.vecChannels) {
        // The name must not be empty, because its first letter is changed in place.
        QString cameraFolder = ChannelName(channel.kind);
        cameraFolder[0] = cameraFolder[0].toUpper();
        const QString ext = QFileInfo(channel.szPath.str()).suffix();
        plan.channels.emplace_back(channel.szPath.str(),
                                   folder.filePath(cameraFolder + u'/' + (ext.isEmpty() ? base : base + u'.' + ext)));
    }
    return plan;
}

SError CopyRecording(const SCopyPlan& plan, EExisting existing)
{
    std::vector<std::pair<QString, QString>> files{{plan.videoSource, plan.videoCopy}, {plan.sideSource, plan.sideCopy}};
    files.insert(files.end(), plan.channels.begin(), plan.channels.end());
    // A camera's folder made for this copy goes again when the copy fails.
    QStringList madeFolders;
    // Declared before the writers, so on an early return it is destroyed after them: their
    // temporaries are gone by then and rmdir finds the folders empty.
    struct SFolderCleanup {
        QStringList& folders;
        bool keep = false;
        ~SFolderCleanup()
        {
            if (!keep)
                for (const QString& folder : folders)
                    ::rmdir(EncodeFileName(folder).constData()); // only while empty
        }
    } cleanup{madeFolders};
    std::vector<std::unique_ptr<CSafeFileWriter>> staged;
    for (const auto& [source, copy] : files) {
        if (source.isEmpty())
            continue;
        const QString folder = QFileInfo(copy).absolutePath();
        // Makes one level only. An existing folder is normal and stays out of the cleanup list, so
        // a failed copy removes only folders made here.
        if (::mkdir(EncodeFileName(folder).constData(), 0777) == 0)
            madeFolders << folder;
        else if (errno != EEXIST)
            return SError::Because(RecordingCopy::tr("Cannot make the folder %1: %2")
                                         .arg(QDir::toNativeSeparators(folder), qt_error_string(errno)),
                                     errno);
        staged.push_back(std::make_unique<CSafeFileWriter>(copy, existing));
        if (const SError copied = CopyIntoWriter(source, *staged.back()); !copied.ok())
            return copied; // every temporary goes with its writer
    }
    // Every copy is complete; the files they replace go only when all are in place.
    std::vector<CSafeFileWriter*> writers;
    for (const auto& writer : staged)
        writers.push_back(writer.get());
    // Needs every writer filled, which is why the loop above finishes first.
    if (const SError committed = CommitTogether(writers); !committed.ok())
        return committed;
    cleanup.keep = true;
    return SError{};
}

} // namespace wendax
