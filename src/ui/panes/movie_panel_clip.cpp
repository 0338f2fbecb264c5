// The panel's span marks and clip export: I and O set the start and end at
// the position on screen (the keys are made with the panel's others), the
// position slider shows the span and offers the same in its context menu,
// Ctrl+E opens the export.
#include "ui/panes/movie_panel_view.h"

#include "ui/dialogs/clip_export_dlg.h"
#include "ui/panes/event_texts.h"
#include "ui/widgets/bit_slider.h"

#include <QCheckBox>
#include <QLoggingCategory>
#include <QMenu>

namespace wendax {

Q_LOGGING_CATEGORY(lcClip, "wendax.ui.clip", QtWarningMsg)

void CXRKMoviePanelView::SetDriveRecordings(const QStringList& videos, const QString& driveId, const QDateTime& start,
                                            const std::vector<std::vector<SXRKChannelItem>>& cameras,
                                            std::shared_ptr<const DriveRecords> records)
{
    m_marks.SetDrive(videos, driveId, start, cameras, std::move(records));
    m_pictures->SetDrive(driveId);
    updateSpanMarks();
}

void CXRKMoviePanelView::createClipControls()
{
    CBitSlider* seek = m_bar->SeekSlider();
    seek->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(seek, &QWidget::customContextMenuRequested, this, [this, seek](const QPoint& at) {
        QMenu menu(this);
        const bool open = IsRecordingOpen();
        if (const int event = eventAtSliderX(at.x()); event >= 0 && open) {
            menu.addAction(tr("Export this event (%1)").arg(EventSummary(m_events[std::size_t(event)], RenderSettings().SpeedUnit)),
                           this, [this, event] { ExportEvent(event); });
            menu.addSeparator();
        }
        menu.addAction(tr("Start the clip here (I)"), this, [this] { MarkSpan(true); })->setEnabled(open);
        menu.addAction(tr("End the clip here (O)"), this, [this] { MarkSpan(false); })->setEnabled(open);
        menu.addAction(tr("Clear the clip's marks"), this, [this] { ClearSpan(); })->setEnabled(!m_marks.IsEmpty());
        menu.addSeparator();
        menu.addAction(tr("Export clip... (Ctrl+E)"), this, [this] { ExportSpan(); })->setEnabled(open);
        menu.exec(seek->mapToGlobal(at));
    });
}

void CXRKMoviePanelView::MarkSpan(bool start)
{
    if (!IsRecordingOpen())
        return;
    const double at = m_engine->Position();
    if (start)
        m_marks.SetIn(at);
    else
        m_marks.SetOut(at);
    qCDebug(lcClip).noquote() << "clip marks:" << (start ? "start" : "end") << "at" << at << "of recording"
                              << m_marks.Current() + 1 << "of" << m_marks.Drive().size();
    updateSpanMarks();
}

void CXRKMoviePanelView::ClearSpan()
{
    m_marks.Clear();
    updateSpanMarks();
}

void CXRKMoviePanelView::updateSpanMarks()
{
    const CClipMarks::SSliderSpan span = IsRecordingOpen() ? m_marks.OnCurrent() : CClipMarks::SSliderSpan{qQNaN(), qQNaN()};
    SeekSlider()->SetSpanMarks(span.from, span.to);
}

void CXRKMoviePanelView::ExportSpan()
{
    if (!IsRecordingOpen())
        return;
    runExportDialog(m_marks.Request());
}

void CXRKMoviePanelView::runExportDialog(const SClipRequest& asked)
{
    const bool wasPlaying = m_ctl->nPlayState() == 1;
    if (wasPlaying)
        OnCommand(IDC_PLAY); // the picture holds still while the dialog asks
    // The cameras as the panel shows them: the main picture, and the others
    // as laid out (none when only the main one shows). The dialog keeps the
    // overlay as it was chosen last.
    SClipRequest request = asked;
    const QString main = PictureName(MainPicture());
    for (std::size_t k = 0; MainPicture() != 0 && k < request.cameras.size(); ++k)
        if (request.cameras[k].name == main)
            request.mainCamera = int(k) + 1;
    request.cameraChoice = ChannelLayout() == EChannelLayout::MainOnly ? EClipCameras::Main : EClipCameras::LaidOut;
    request.layout = ChannelLayout() == EChannelLayout::SideBySide ? EChannelLayout::SideBySide : EChannelLayout::Inset;
    request.corner = m_pictures->InsetCorner();
    CClipExportDlg dialog(request, this);
    connect(&dialog, &CClipExportDlg::exportFinished, this, [&dialog] {
        qCDebug(lcClip).noquote() << "clip export: outcome" << int(dialog.Result().outcome) << dialog.Result().files.video
                                  << dialog.Result().error.LogText();
    });
    dialog.exec();
}

} // namespace wendax
