#pragma once
// The export of a marked span: where to write it, with or without the
// overlay (as the last export had it), which cameras of a recording with
// several, the files that will be written and where a copied video really
// starts; then the export runs in the background with a progress bar and
// Cancel, and ends with the files written and "Show in folder". Existing
// files are replaced only after the user said so.
#include "engine/export/clip_export.h"

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace wendax {

class CClipExportDlg : public QDialog {
    Q_OBJECT
public:
    // `request` holds the span (videos, from, to) and the cameras with the
    // choice the dialog starts with; the dialog fills in the rest. `ask`
    // puts a yes/no question to the user (a message box unless a test gives
    // its own).
    using Ask = std::function<bool(QWidget* parent, const QString& question)>;
    explicit CClipExportDlg(const SClipRequest& request, QWidget* parent = nullptr, Ask ask = {});
    // What "Show in folder" does with the clip written (ShowInFolder unless a test gives its own).
    void SetShowInFolder(std::function<void(const QString& file)> show) { m_showInFolder = std::move(show); }
    ~CClipExportDlg() override;

    // Where the export goes first: the folder of the last copy or export,
    // else the user's videos or home folder (never the card's), and a name
    // from the first recording's that is not taken yet.
    static QString DefaultTarget(const SClipRequest& request);

    QLineEdit* TargetEdit() const { return m_target; }
    QCheckBox* OverlayBox() const { return m_overlay; }
    // Which cameras (a recording of one camera: hidden).
    QComboBox* CamerasBox() const { return m_cameras; }
    QPushButton* ShowInFolderButton() const { return m_show; }
    QLabel* FilesLabel() const { return m_files; }
    QLabel* NoteLabel() const { return m_note; }
    QLabel* StatusLabel() const { return m_status; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* CloseButton() const { return m_close; }
    bool IsExporting() const;
    const SClipResult& Result() const;

signals:
    // The export ended (done, failed or cancelled).
    void exportFinished();

public slots:
    void reject() override;

private:
    void browse();
    void startExport();
    void onFinished();
    void updateFiles();
    void updateNote();
    void updateSuffix();
    // The request with the cameras chosen.
    SClipRequest chosen() const;
    // All the cameras in one picture.
    bool laidOut() const;
    // The picture is encoded anew: the overlay, or the cameras laid out in one.
    bool encoded() const;
    SClipFiles filesFor(const QString& target) const;
    void fitHeight();
    void onProgress(double fraction);
    void setRunning(bool running);

    SClipRequest m_request;
    Ask m_ask;
    CClipExport* m_exporter = nullptr;
    // What the look at the recordings found, once it is done; the export
    // is handed it. The look stops early when the dialog goes.
    std::shared_ptr<const CClipLook> m_look;
    std::shared_ptr<std::atomic<bool>> m_probeCancel = std::make_shared<std::atomic<bool>>(false);
    double m_copyStart = -1; // where a copy starts, once known
    bool m_formatKnown = false;
    QStringList m_outsideMp4;      // the recordings' codecs an MP4 file cannot carry, once known
    bool m_suffixChanged = false;  // the dialog made the name .mov for a copy
    QElapsedTimer m_clock;         // since the export started
    QLineEdit* m_target = nullptr;
    QCheckBox* m_overlay = nullptr;
    QComboBox* m_cameras = nullptr;
    QPushButton* m_show = nullptr;
    std::function<void(const QString&)> m_showInFolder;
    QLabel* m_span = nullptr;
    QLabel* m_files = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace wendax
