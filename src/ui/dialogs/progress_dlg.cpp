#include "ui/dialogs/progress_dlg.h"

#include "ui/dialogs/dialog_units.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace wendax {

QString CProgressDlg::labelText(int done, int total) const
{
    const QString phase = ProgressPhase();
    if (total <= 0)
        return (phase.isEmpty() ? tr("Starting") : phase) + QStringLiteral("\u2026");
    const QString count = tr("%1 of %2").arg(std::clamp(done, 0, total)).arg(total);
    return phase.isEmpty() ? count : tr("%1: %2").arg(phase, count);
}

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Reading recordings"));
    const CDialogUnits du(font());
    setFixedSize(du.x(162), du.y(65));

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setTextVisible(false);
    du.place(m_bar, 7, 17, 148, 14);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("ratio"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    du.place(m_label, 7, 34, 96, 24);

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    du.place(m_cancel, 105, 44, 50, 14);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
}

int CProgressDlg::ShowProgress()
{
    ++m_run;
    // Each run starts from a fresh window, as the dialog template made it.
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_label->setText(labelText(0, 0));
    return exec();
}

void CProgressDlg::reject()
{
    FinishProgress();
}

bool CProgressDlg::WindowExists() const
{
    return m_windowShown;
}

void CProgressDlg::ShowRange(int upper, int lower)
{
    QMetaObject::invokeMethod(
        this,
        [this, upper, lower] {
            m_bar->setRange(lower, upper);
            m_label->setText(labelText(lower, upper));
        },
        Qt::QueuedConnection);
}

void CProgressDlg::ShowPos(int pos)
{
    QMetaObject::invokeMethod(
        this,
        [this, pos] {
            // A range asked for before the window existed never reached the
            // bar: take it now, so the count never passes its total.
            // Without a count (a one-recording rescan) the phase alone shows.
            const int requested = RequestedUpper();
            const int total = requested > 0 ? std::max(requested, pos) : 0;
            if (m_bar->maximum() != total)
                m_bar->setRange(0, total);
            m_bar->setValue(pos);
            m_label->setText(labelText(pos, total));
        },
        Qt::QueuedConnection);
}

void CProgressDlg::PostClose()
{
    const unsigned run = m_run;
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run == m_run && isVisible())
                done(QDialog::Accepted);
        },
        Qt::QueuedConnection);
}

void CProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_windowShown = true;
    // What the worker said before the window existed did not reach the
    // label; anything it says from now on does (the flag is set first).
    m_label->setText(labelText(0, RequestedUpper()));
}

void CProgressDlg::hideEvent(QHideEvent* event)
{
    m_windowShown = false;
    QDialog::hideEvent(event);
}

} // namespace wendax
