#pragma once
// CMainFrame: the program's only top-level window. It lays out the four
// working panes as nested splitters (file selection over map on the left,
// playback panel over telemetry info on the right), keeps the window geometry
// and pane sizes across runs, shows the open recording in the status bar,
// hears of card insertion and removal and of suspend and resume, and is the
// hub through which the panes talk to each other (hub_messages.h).
//
// One file per role: the window itself (main_frame.cpp), the pane layout and
// its sizing rules (main_frame_layout.cpp), the status bar
// (main_frame_status.cpp) and the hub's message dispatch (main_frame_hub.cpp).

#include "core/settings_store.h"
#include "ui/frame/error_report.h"
#include "ui/frame/hub_messages.h"
#include "ui/frame/mpris_service.h"
#include "ui/frame/pane_interfaces.h"
#include "ui/frame/view_layout.h"

#include <QBasicTimer>
#include <QIcon>
#include <QMainWindow>
#include <QString>

class QLabel;

namespace wendax {

class CLayoutSplitter;
class CMMStatusBar;
class CMMStatusCmdUI;
class CMountWatcher;
class CPowerEvents;
class CSleepInhibitor;

// The window's title and minimum size.
inline constexpr char kMainWindowTitle[] = "Wendax Player";
inline constexpr int kMinTrackWidth = 480;
inline constexpr int kMinTrackHeight = 310;

// What the screen offers a full-screen window, from the primary screen.
SScreenMetrics CurrentScreenMetrics();

class CMainFrame : public QMainWindow, public IMessageHub, public IDesktopPlayer {
    Q_OBJECT
public:
    // Creates the window (hidden) with its status bar and panes; `panes` makes
    // the pane widgets, a place without one gets a gradient pane.
    explicit CMainFrame(const SPaneFactory& panes = DefaultPaneFactory(), QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The window of the layout object with that id, or null.
    QWidget* GetPane(int id) const;
    CLayoutSplitter* GetSplitter(int id) const;
    CMMStatusBar* StatusBar() const { return m_wndStatusBar; }
    // The recording open now (null: none); the catalog owns it.
    SXRKVideoExtItem* CurrentVideo() const { return m_pCurrentVideo; }

    // The message hub.
    std::int64_t HandleHubMessage(const SHubMessage& message) override;
    void QueueHubMessage(const SHubMessage& message) override;

    // A card put in or pulled out (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE;
    // other device events are ignored) restarts the device timer, so several
    // events within 2 s refresh the sources once. Answers 0.
    int OnMyDeviceChange(int event);
    // A power event (PBT_*): suspend and standby pause the playback, a resume
    // closes the recording.
    void OnPowerBroadcast(int event);
    // The status bar's update pass asks for one pane's look.
    void OnUpdateStatusPane(CMMStatusCmdUI& cmdUI);
    // A command (a status pane's double click).
    void OnCommand(int id);
    // Shows the window as it was left: maximized when it was closed so.
    void ShowAsLeft();
    // The largest inside of a window whose frame fits the primary screen's
    // work area.
    static QSize LargestClientSize();
    // Brings the window back for a second instance: restored, raised, active.
    void RestoreAndActivate();

    // The desktop's player controls (main_frame_player.cpp): requests about
    // the open recording go to the panel, Next and Previous to the play list
    // as the Page keys do, Stop closes the recording, Play with nothing open
    // plays the list's selection (else its first recording).
    SDesktopPlayerState DesktopPlayerState() const override;
    void DesktopPlayerRequest(EPlayerRequest request, double value = 0.0) override;
    void DesktopOpen(const QString& path) override { OpenPath(path); }
    void DesktopRaise() override { RestoreAndActivate(); }
    void DesktopQuit() override;
    // A folder or a recording from outside the window (the command line, a
    // second start; see IFileSelPane::OpenPath). Anything else (a name that
    // does not exist, a pipe, a device, a name too long for the system) is
    // not opened and is said in the status bar.
    void OpenPath(const QString& path);
    // Why `path` cannot be opened as a folder or a recording, for the user;
    // empty when it is a folder or a regular file. Looks at the path only
    // (a pipe is never opened).
    static QString WhyPathCannotOpen(const QString& path);
    // The status bar's notice (the info pane): what the window could not
    // do, or that the last run ended abruptly; empty when there is none.
    QString Notice() const { return m_strNotice; }
    void ShowNotice(const QString& text);
    // Every error the user is told of ends here (the panes' through
    // UM_REPORT_ERROR): logged, then shown in a box or in the status bar as
    // its area says (ui/frame/error_report.h).
    void ShowError(const SError& error);

    // Runs the destruction sequence once: closing flag, settings, thumbnails,
    // layout saved, panes destroyed. Closing the window runs it.
    void DestroyWindow();

    // State, for the status bar and for tests.
    const SWindowLayout& WindowLayout() const { return m_layout; }
    bool IsFullScreen() const { return m_layout.bFullScreen; }
    bool IsCardPresent() const { return m_bCardPresent; }
    bool IsRecordingShown() const { return m_bRecordingShown; }
    bool IsInfoShown() const { return m_bInfoShown; }
    float Rate() const { return m_fRate; }
    QString FileText() const { return m_strFileText; }
    QString TimeText() const { return m_strTimeText; }
    int FileListHeight() const { return m_nFileListHeight; }
    int SavedPanelHeight() const { return m_layout.savedRow2Cy; }
    bool IsDeviceTimerActive() const { return m_deviceTimer.isActive(); }
    // Text of the recording pane for a rate, file and time text.
    static QString RecordingStatusText(float rate, const QString& file, const QString& time);

signals:
    // The device timer fired and the sources were asked to refresh (tests, traces).
    void sourcesRefreshed();
    // A command reached the frame (a status pane's double click).
    void commandReceived(int id);

protected:
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void preCreateWindow();
    void onCreate();
    IFileSelPane* fileSel() const;
    IMapPane* map() const;
    IPanelPane* panel() const;
    IInfoPane* info() const;

    // main_frame_layout.cpp
    void onCreateClient(const SPaneFactory& panes);
    void onFitPanelWidth();
    void onFitPanelHeight();
    void onFullScreen(std::int64_t enter);
    // The largest panel that leaves the telemetry strip whole when the two
    // share `panes` pixels (all of them without the strip).
    int panelRowLimit(int panes) const;
    bool showTelemetryPanes(bool telemetry);
    void saveLayout(bool settingsReset);
    int clientHeightOf(int id) const;
    int clientWidthOfLeftColumn() const;
    void recalcColumns();

    // main_frame_status.cpp
    void createStatusBar();
    // The snapshot just filed, by its name; a click on it opens its folder.
    void showSnapshotNotice(const SStoredSnapshot& snapshot);

    // main_frame_hub.cpp
    void onShowTrack(const STrackPoints* track);
    void onSelectRelative(std::int64_t step);
    void onOpenRecording(SXRKVideoExtItem* video, std::int64_t startMs = 0);
    // Plays event `index` of the open drive from its lead-in, opening its
    // recording when it is another one.
    void onPlayEvent(std::int64_t index);
    // A kept recording's line clicked on the map: that recording from that second.
    void onPlayKept(const QString& path, std::int64_t second);
    // The open drive's events to the panel; the play list, the graph and
    // the map hear them again after new settings found them anew.
    void tellDriveEvents(IPanelPane& panel) const;
    void onEventsFound();
    void onPlayPosition(std::int64_t second, const SPlayStatus* status);
    void onReopenRecording();
    void showListNotice(const SPaneNotice& notice);

    // main_frame_player.cpp
    void createDesktopPlayer();
    void onPlayerState();

    SWindowLayout m_layout;
    int m_nFileListHeight = 0;
    bool m_bMaximizedBeforeFullScreen = false;
    bool m_bInfoShown = false;
    QString m_strFileText;
    QString m_strTimeText;
    QString m_strNotice;
    bool m_bPathNotice = false; // the notice says what OpenPath could not open
    CMMStatusBar* m_wndStatusBar = nullptr;
    CErrorBoxes m_errorBoxes{this};
    QLabel* m_listNotice = nullptr; // the play list's notice, made with the first one
    QLabel* m_snapshotNotice = nullptr; // the last snapshot filed, made with the first one
    QString m_strLastSnapshot;
    QIcon m_hCardIcon;
    QIcon m_hRecordingIcon;
    CVisualFramework m_framework;
    bool m_bCardPresent = false;
    bool m_bRecordingShown = false;
    float m_fRate = 0.0f;
    SXRKVideoExtItem* m_pCurrentVideo = nullptr;

    QBasicTimer m_deviceTimer; // card events gathered into one refresh (timer 100)
    QBasicTimer m_statusTimer; // the status bar's idle update
    CMountWatcher* m_mountWatcher = nullptr;
    CPowerEvents* m_powerEvents = nullptr;
    CMprisService* m_mpris = nullptr;
    CSleepInhibitor* m_sleepInhibitor = nullptr;
    bool m_destroyed = false;
};

} // namespace wendax
