// The play list's "save a copy": the user picks a place and a name, is
// asked before anything there is replaced, and the status bar says what was
// written (recording_copy.h does the copying).
#include "ui/panes/file_sel_view.h"

#include "core/settings_store.h"
#include "ui/frame/error_report.h"
#include "ui/panes/recording_copy.h"
#include "ui/panes/recordings_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>

#include <utility>

namespace wendax {

namespace {

QString shownList(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    return shown.join(u'\n');
}

} // namespace

QString CXRKFileSelView::ChooseSavePath(QWidget* owner, const QString& initialPath, const QString& extension)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QCoreApplication::translate("CXRKFileSelView", "Video files (*.*)"));
    dialog.setDefaultSuffix(extension);
    // The question comes later, by the names the copy will really write
    // (the video's own extension, the side file beside it).
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QFileInfo(initialPath).absolutePath());
    dialog.selectFile(QFileInfo(initialPath).fileName());
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void CXRKFileSelView::SaveSelectedAs()
{
    if (IsBusy())
        return;
    const SXRKVideoExtItem* video = selectedVideo(false);
    if (!video)
        return;
    // The recording stays in the catalog while the dialogs are open: the list
    // under them neither moves on at the end of play nor scans, and what was
    // asked for meanwhile (a card that came or went, a path handed over) is
    // done once they are closed.
    m_bSavingCopy = true;
    const auto saved = qScopeGuard([this] {
        m_bSavingCopy = false;
        if (IsBusy())
            return;
        if (std::exchange(m_bRefreshPending, false))
            QMetaObject::invokeMethod(this, &CXRKFileSelView::RefreshSources, Qt::QueuedConnection);
        if (!m_strPendingOpen.isEmpty())
            QMetaObject::invokeMethod(this, [this] { OpenPath(std::exchange(m_strPendingOpen, {})); }, Qt::QueuedConnection);
    });
    const QString extension = QFileInfo(video->VideoPath()).suffix();
    // The folder of the last copy, while it is still there; else the user's folder.
    QString startFolder = ReadCopyFolder();
    if (startFolder.isEmpty() || !QFileInfo(startFolder).isDir())
        startFolder = m_strUserFolder;
    const QString chosen = m_pickSavePath(this, QDir(startFolder).filePath(video->szFileName.str()), extension);
    if (chosen.isEmpty())
        return;
    const SCopyPlan plan = PlanRecordingCopy(*video, chosen);
    const QStringList existing = plan.Existing();
    if (!existing.isEmpty()) {
        qCDebug(lcFiles).noquote() << "save a copy: asking before replacing" << existing.join(QStringLiteral(", "));
        const QString question = existing.size() == 1
            ? tr("%1 already exists.\nDo you want to replace it?").arg(shownList(existing))
            : tr("These files already exist:\n%1\nDo you want to replace them?").arg(shownList(existing));
        if (!m_askUser(this, question)) {
            qCDebug(lcFiles) << "save a copy: the existing files are kept";
            return;
        }
    }
    const SError copied = CopyRecording(plan, existing.isEmpty() ? EExisting::Keep : EExisting::Replace);
    if (!copied.ok()) {
        ReportError(copied.In(EErrorArea::Copy, tr("The copy was not saved.")));
        return;
    }
    const QString folder = QFileInfo(plan.videoCopy).absolutePath();
    WriteCopyFolder(folder);
    const QStringList copies = plan.Copies();
    // The side file and the other cameras' copies, as they lie beside the video.
    QStringList others;
    for (qsizetype i = 1; i < copies.size(); ++i)
        others << QDir::toNativeSeparators(QDir(folder).relativeFilePath(copies[i]));
    m_showStatus(this,
                 others.isEmpty() ? tr("Copy saved: %1").arg(QFileInfo(plan.videoCopy).fileName())
                                  : tr("Copy saved: %1 with %2")
                                        .arg(QFileInfo(plan.videoCopy).fileName(), others.join(QStringLiteral(", "))),
                 shownList(copies));
}

} // namespace wendax
