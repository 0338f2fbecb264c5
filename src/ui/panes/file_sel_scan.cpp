// The play list's scans: the scan runner works on the catalog on its own
// thread while the modal progress dialog shows how far it is; the list is
// emptied before and refilled when the runner says the run has ended. A
// cancel closes the dialog at once and the run ends after the file in hand,
// keeping what it read. Nothing here waits: each caller says what follows
// the run, and it runs when the end is reported.
#include "ui/panes/file_sel_view.h"

#include "core/files/file_name.h"
#include "core/service_settings.h"
#include "core/settings_store.h"
#include "ui/dialogs/progress_dlg.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/recordings_list.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

namespace wendax {

void CXRKFileSelView::ConnectRunner()
{
    // The dialog shows the runner's stages and items through its progress
    // operations: the phase, the range and the position.
    connect(&m_runner, &CScanRunner::stageStarted, this, [this](const QString& phase, int total) {
        m_progress->SetProgressPhase(phase);
        m_progress->ChangeProgressRange(total, 0);
    });
    connect(&m_runner, &CScanRunner::itemDone, this, [this](int position) { m_progress->SetProgressPos(position - 1); });
    connect(&m_runner, &CScanRunner::finished, this, &CXRKFileSelView::OnRunFinished);
    connect(m_progress.get(), &QDialog::finished, this, &CXRKFileSelView::OnProgressClosed);
}

void CXRKFileSelView::OnInitialScan()
{
    // A window on its way to the screen is shown first: the scan, its dialog
    // and the thumbnails would compete with its first paint. A window that
    // never comes (started hidden, closed) does not hold the scan for long.
    QWindow* handle = window()->windowHandle();
    if (handle && window()->isVisible() && !handle->isExposed() && !m_bWaitingForExpose) {
        m_bWaitingForExpose = true;
        handle->installEventFilter(this);
        QTimer::singleShot(kExposeWaitMs, this, &CXRKFileSelView::OnWindowExposed);
        return;
    }
    if (m_bInitialScanDone)
        return;
    m_bInitialScanDone = true;
    ScanWithProgress([this] {
        FillRecordingList();
        resumeWhereLeftOff();
    });
}

void CXRKFileSelView::resumeWhereLeftOff()
{
    // A folder or a recording given on the command line is what the user
    // asked for this time.
    if (!m_startFolder.isEmpty())
        return;
    const SResumePoint point = ReadResumePoint();
    if (point.recording.isEmpty())
        return;
    qCDebug(lcFiles).noquote() << "resuming" << point.recording << "at" << point.positionMs << "ms";
    m_nStartMs = point.positionMs;
    playRecordingFile(QDir::cleanPath(point.recording));
    m_nStartMs = 0;
}

void CXRKFileSelView::OnWindowExposed()
{
    if (!m_bWaitingForExpose)
        return;
    m_bWaitingForExpose = false;
    if (QWindow* handle = window()->windowHandle())
        handle->removeEventFilter(this);
    // After the paint the exposure asks for.
    QMetaObject::invokeMethod(this, &CXRKFileSelView::OnInitialScan, Qt::QueuedConnection);
}

void CXRKFileSelView::ReleaseCatalog()
{
    m_list->ClearRows();
    ReleaseCatalogBeforeScan();
}

void CXRKFileSelView::RunBehindProgress(const std::function<bool()>& start, std::function<void()> then)
{
    if (!start())
        return; // never while busy: every caller is turned away before
    m_afterRun = std::move(then);
    // A fresh window for each run, as the dialog's own ShowProgress makes it;
    // modal like it, without waiting in it.
    m_progress->SetProgressPhase(QString());
    m_progress->SetProgressRange(0, 0); // a new run: the last one's finish is undone
    m_progress->bar()->setRange(0, 100);
    m_progress->bar()->setValue(0);
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->show();
}

void CXRKFileSelView::OnProgressClosed()
{
    // Cancel, Escape or the dialog's close button: the run stops at its next
    // check. It still ends as usual, with what it read.
    if (m_runner.IsRunning())
        m_runner.Cancel();
}

void CXRKFileSelView::OnRunFinished()
{
    if (m_progress->isVisible())
        m_progress->accept();
    // The dialog took the focus: give it back to the window it came over
    // (unless the user has gone to another program meanwhile).
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && window()->isVisible() && !window()->isActiveWindow())
        window()->activateWindow();
    if (m_bCloseRequested) {
        m_bCloseRequested = false;
        m_strPendingOpen.clear();
        QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
    }
    if (!m_strPendingOpen.isEmpty())
        QMetaObject::invokeMethod(this, [this] { OpenPath(std::exchange(m_strPendingOpen, {})); }, Qt::QueuedConnection);
    if (const std::function<void()> then = std::exchange(m_afterRun, {}))
        then();
}

bool CXRKFileSelView::HoldCloseWhileBusy(QEvent* event)
{
    if (event->type() != QEvent::Close || !IsBusy())
        return false;
    // The window goes once the runner has let go of the catalog: the scan is
    // cancelled and the close comes back when it has ended.
    event->ignore();
    m_bCloseRequested = true;
    m_progress->reject();
    m_runner.Cancel();
    return true;
}

void CXRKFileSelView::ScanWithProgress(std::function<void()> then)
{
    ReleaseCatalog();
    PrepareLibraryScan();
    m_scanner.SetSnapshotFolder(RenderSettings().SnapShotPath);
    m_scanner.SetChannelPatterns(CChannelPatterns::FromText(ReadChannelPatterns()));
    m_scanner.SetEventThresholds(ReadEventSettings().thresholds);
    const bool sourceThere = QFileInfo(m_scanner.GetRootPath()).isDir();
    RunBehindProgress([this] { return m_runner.StartScan(); }, [this, sourceThere, then = std::move(then)] {
        // The card was pulled out (or the folder deleted) while it was
        // scanned: once the list is filled, the sources are looked at again
        // as the frame has them looked at when a card goes, so its rows go
        // with it (the frame's own look may still be seconds away, or never
        // come for a folder).
        if (sourceThere && !QFileInfo(m_scanner.GetRootPath()).isDir()) {
            qCDebug(lcFiles).noquote() << "the source went during the scan:" << m_scanner.GetRootPath();
            m_bRefreshPending = true;
        }
        TellLeftOutFiles();
        then();
        OfferKeeping();
    });
}

void CXRKFileSelView::TellLeftOutFiles()
{
    const auto& leftOut = m_scanner.LeftOutFiles();
    if (leftOut.empty()) {
        m_showStatus(this, QString(), QString());
        return;
    }
    QStringList lines;
    for (const CXRKFileDetect::SLeftOutFile& file : leftOut) {
        QString why;
        switch (file.why) {
        case CXRKFileDetect::ELeftOut::Broken:
            why = tr("damaged or not finished (the camera may have lost power while recording)");
            break;
        case CXRKFileDetect::ELeftOut::NoVideo:
            why = tr("damaged: it holds no video (its index was overwritten)");
            break;
        case CXRKFileDetect::ELeftOut::Unreadable:
            why = tr("cannot be read");
            break;
        case CXRKFileDetect::ELeftOut::Vanished:
            why = tr("deleted during the scan");
            break;
        }
        lines << QStringLiteral("%1: %2").arg(DisplayFileName(QDir::toNativeSeparators(file.path)), why);
    }
    const int count = int(leftOut.size());
    qCDebug(lcFiles).noquote() << "left out of the list:" << lines.join(QStringLiteral("; "));
    m_showStatus(this, count == 1 ? tr("1 file could not be listed") : tr("%1 files could not be listed").arg(count),
                 tr("Left out of the list:") + u'\n' + lines.join(u'\n'));
}

} // namespace wendax
