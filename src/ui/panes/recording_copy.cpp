#include "ui/panes/recording_copy.h"

#include "core/recording_records.h"
#include "core/telemetry_source.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace wendax {

QStringList SCopyPlan::Existing() const
{
    QStringList existing;
    for (const QString& copy : {videoCopy, sideCopy}) {
        // A dangling link or a node counts too: the copy would fail on it.
        if (!copy.isEmpty() && (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()))
            existing << copy;
    }
    return existing;
}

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
    return plan;
}

SFileResult CopyRecording(const SCopyPlan& plan, EExisting existing)
{
    struct SStaged {
        std::unique_ptr<CSafeFileWriter> writer;
        bool existed = false;
    };
    std::vector<SStaged> staged;
    for (const auto& [source, copy] : {std::pair{plan.videoSource, plan.videoCopy}, std::pair{plan.sideSource, plan.sideCopy}}) {
        if (source.isEmpty())
            continue;
        SStaged file{std::make_unique<CSafeFileWriter>(copy, existing), QFileInfo::exists(copy)};
        if (const SFileResult copied = CopyIntoWriter(source, *file.writer); !copied)
            return copied; // every temporary goes with its writer
        staged.push_back(std::move(file));
    }
    // Both copies are complete; only the renames are left.
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const SFileResult committed = staged[i].writer->Commit();
        if (committed)
            continue;
        // A new file put in place before this one failed is taken back, so
        // that no video stays without its side file.
        for (std::size_t j = 0; j < i; ++j) {
            if (!staged[j].existed)
                QFile::remove(staged[j].writer->Target());
        }
        return committed;
    }
    return SFileResult::Ok();
}

} // namespace wendax
