// The panel's span marks and clip export: I and O set the start and end at
// the position on screen, the position slider shows the span and offers the
// same in its context menu, Ctrl+E opens the export.
#include "ui/panes/movie_panel_view.h"

#include "ui/dialogs/clip_export_dlg.h"
#include "ui/widgets/bit_slider.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

namespace wendax {

void CXRKMoviePanelView::SetDriveRecordings(const QStringList& videos, const QString& driveId)
{
    m_marks.SetDrive(videos, driveId);
    updateSpanMarks();
}

void CXRKMoviePanelView::createClipControls()
{
    // Window-wide like the panel's other letters; no text field takes them
    // while the panel's window is the one with the focus.
    const auto key = [this](const QKeySequence& sequence, auto fn) {
        auto* s = new QShortcut(sequence, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, fn);
    };
    key(QKeySequence(Qt::Key_I), [this] { MarkSpan(true); });
    key(QKeySequence(Qt::Key_O), [this] { MarkSpan(false); });
    key(QKeySequence(Qt::CTRL | Qt::Key_E), [this] { ExportSpan(); });

    m_seek->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_seek, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        const bool open = IsRecordingOpen();
        menu.addAction(tr("Start the clip here (I)"), this, [this] { MarkSpan(true); })->setEnabled(open);
        menu.addAction(tr("End the clip here (O)"), this, [this] { MarkSpan(false); })->setEnabled(open);
        menu.addAction(tr("Clear the clip's marks"), this, [this] { ClearSpan(); })->setEnabled(!m_marks.IsEmpty());
        menu.addSeparator();
        menu.addAction(tr("Export clip... (Ctrl+E)"), this, [this] { ExportSpan(); })->setEnabled(open);
        menu.exec(m_seek->mapToGlobal(at));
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
    updateSpanMarks();
}

void CXRKMoviePanelView::ClearSpan()
{
    m_marks.Clear();
    updateSpanMarks();
}

void CXRKMoviePanelView::updateSpanMarks()
{
    if (!m_seek)
        return;
    const CClipMarks::SSliderSpan span = IsRecordingOpen() ? m_marks.OnCurrent() : CClipMarks::SSliderSpan{qQNaN(), qQNaN()};
    m_seek->SetSpanMarks(span.from, span.to);
}

void CXRKMoviePanelView::ExportSpan()
{
    if (!IsRecordingOpen())
        return;
    const bool wasPlaying = m_ctl->nPlayState() == 1;
    if (wasPlaying)
        OnCommand(IDC_PLAY); // the picture holds still while the dialog asks
    CClipExportDlg dialog(m_marks.Request(), this);
    dialog.exec();
}

} // namespace wendax
