#pragma once
// The progress dialog a scan worker drives from its own thread while the
// user-interface thread runs it modally. The object lives as long as its
// scanner; its window exists only while ShowProgress runs. The worker's calls
// reach the bar and label as queued calls on the dialog's thread, and the
// finish posts the close, so the worker never waits for the user interface.

#include "core/scan/progress_protocol.h"

#include <QDialog>
#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace wendax {

class CProgressDlg : public QDialog, public CProgressProtocol {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent = nullptr);

    // Shows the dialog modally until the worker finishes it or the user
    // cancels; both end it with QDialog::Accepted. The bar starts empty and
    // the label says what the worker is doing ("Checking recordings: 120 of
    // 404"; the phase alone while the count is not known).
    int ShowProgress();

    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    // Cancel, Escape and the window's close button finish the run.
    void reject() override;

protected:
    // Called on the worker's thread.
    bool WindowExists() const override;
    void ShowRange(int upper, int lower) override;
    void ShowPos(int pos) override;
    void PostClose() override;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString labelText(int done, int total) const;

    QProgressBar* m_bar = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
    std::atomic<bool> m_windowShown{false};
    // Counts the runs, so a close request left over from an earlier run can
    // never end a later one.
    std::atomic<unsigned> m_run{0};
};

} // namespace wendax
