#pragma once
// The settings dialog: the snapshot folder (a folder name below each
// recording's folder, or a full path of this computer), the way the playback
// pipeline is built first, the language of the interface, the unit of speeds
// and distances, and the reset of every stored setting. Modal, opened from the playback panel.

#include "core/settings_store.h"

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wendax {

class CSettingDlg : public QDialog {
    Q_OBJECT
public:
    // Messages this dialog sends to the main frame.
    enum EMessage : int {
        kReselectOpened = 2038,        // the snapshot folder changed: list the open recording's snapshots again
        kSaveRenderSettings = 2052,    // store AutoRender, RenderOK and SnapShotPath; answers 1 when stored
        kReopenRecording = 2053,       // the decoding mode changed: open the current recording again
        kResetSettings = 2054,         // delete the stored settings and go back to the defaults
        kEventSettingsChanged = 2332,  // the event settings were stored: find the drives' events again
    };

    // What the dialog needs from the rest of the program. Every member may be
    // empty: the dialog then does without it (no source path, messages dropped,
    // the parent's top-level window closed by a posted request).
    struct SHost {
        std::function<QString()> sourcePath;          // the file selection view's current source
        std::function<std::int64_t(int message)> sendMessage; // synchronous, to the main frame; its answer
        std::function<void()> closeMainWindow;        // ends the program; called after the dialog ended
    };

    explicit CSettingDlg(SHost host, QWidget* parent = nullptr);

    // The texts of the decoding modes, the switch button, the refusal of a
    // folder that cannot be used and the question before the reset.
    static QString ModeNameAutomatic(); // 101
    static QString ModeNameManual();    // 102
    static QString SwitchModeFormat();  // 103, %1 = the other mode's name
    static QString ForeignPathRefused(); // 104: a drive letter or network path
    static QString RestoreQuestion();     // 105
    static QString RestoreCaption();      // 106
    // Said when the reset could not be written.
    static QString RestoreFailedText();
    // Said when OK could not store the settings.
    static QString SaveFailedText();
    // Shown as the preview of a folder of another system (a drive letter or a
    // network path), which cannot be used here.
    static QString ForeignPathPreview();
    // Refuses a folder text longer than the settings keep.
    static QString TooLongRefused();
    // Said when another language was chosen: it applies from the next start.
    static QString LanguageAtNextStart();

    // The folder snapshots would go to, in native separators: a full path as
    // it stands, a folder name below the current source path;
    // ForeignPathPreview() for a folder of another system. With create, the
    // folder is made, and the source path alone is answered when it then is
    // not a folder.
    QString GetPreviewPath(bool create) const;

    bool autoRender() const { return bAutoRender; }
    ESpeedUnit speedUnit() const;
    QString language() const;

    // The controls, by the roles tests and screenshots need.
    QLineEdit* pathEdit() const { return m_pathEdit; }
    QLabel* previewLabel() const { return m_preview; }
    QLabel* modeLabel() const { return m_mode; }
    QPushButton* switchButton() const { return m_switch; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QComboBox* speedUnitBox() const { return m_unit; }
    QComboBox* languageBox() const { return m_language; }
    QPushButton* eventsButton() const { return m_events; }

public slots:
    void accept() override;

private:
    void LoadFromSettings();
    void RefreshModeTexts();
    void RefreshPreview();
    void OnSwitchMode();
    void OnRestoreDefaults();
    // The event settings' own dialog; what its OK gives is stored at once.
    void OnEventSettings();
    std::int64_t Send(int message) const;
    static bool IsForeignFolder(const QString& folder);
    void Refuse(const QString& why);

    SHost m_host;
    bool bAutoRender = false;
    QLineEdit* m_pathEdit = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_mode = nullptr;
    QPushButton* m_switch = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_events = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_language = nullptr;
};

} // namespace wendax
