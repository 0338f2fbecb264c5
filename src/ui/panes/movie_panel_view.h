#pragma once
// The playback panel: the video area with the control bar under it. It owns
// the video engine, opens each recording the main frame hands it, ticks once
// a second while playing (time text, position slider, the position message
// to the other panes, the next file at the end) and turns its buttons, keys
// and sliders into engine calls or messages to the main frame.
//
// Its parts, one file each: the rules (movie_panel_controller.h), the
// control bar (panel_control_bar.h), the keys (panel_key_map.h), the
// pictures of a recording's cameras (channel_pictures.h), the snapshots
// (movie_panel_capture.cpp) and the clip marks and export
// (movie_panel_clip.cpp).

#include "core/scan/recording_records.h"
#include "engine/playback/playback_engine.h"
#include "ui/frame/pane_interfaces.h"
#include "core/channel_layout.h"
#include "ui/panes/channel_pictures.h"
#include "ui/panes/clip_marks.h"
#include "ui/panes/movie_panel_controller.h"
#include "ui/panes/panel_control_bar.h"
#include "ui/panes/panel_key_map.h"

#include <QBasicTimer>
#include <QList>
#include <QLoggingCategory>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>


namespace wendax {

struct SError;

// "wendax.ui.panel": what the keys did and where the controls are, one line each.
Q_DECLARE_LOGGING_CATEGORY(lcPanel)

class CBitSlider;
class CGdipButton;

// The engine variant for this machine: cVideo9 or cVideo7 from the kernel's
// and the embedded web engine's Chromium major versions.
std::unique_ptr<cVideo> CreatePanelVideoEngine();

class CXRKMoviePanelView : public QWidget, public IPanelPane {
    Q_OBJECT
public:
    // Control ids, as the commands know them.
    enum ControlId : int {
        IDC_PLAY = 1000,
        IDC_PAUSE = 1001, // no control: the snapshot seek's pause
        IDC_PREV_FILE = 1002,
        IDC_NEXT_FILE = 1003,
        IDC_SPEED_UP = 1004,
        IDC_SPEED_DOWN = 1005,
        IDC_ABOUT = 1006,
        IDC_CAPTURE = 1007,
        IDC_FULL_SCREEN = 1008,
        IDC_TRACK_UPLOAD = 1009,
        IDC_BACKUP_FILE = 1010,
        IDC_SOUND = 1011,
        IDC_SEEK_SLIDER = 1013,
        IDC_VOLUME_SLIDER = 1014,
        IDC_SETTING = 1016,
    };
    static constexpr int kBarHeight = CPanelControlBar::kHeight;
    static constexpr int kTimerId = 101;

    using EngineFactory = std::function<std::unique_ptr<cVideo>()>;

    explicit CXRKMoviePanelView(QWidget* parent = nullptr, EngineFactory factory = CreatePanelVideoEngine);
    ~CXRKMoviePanelView() override;

    // IPanelPane. The open goes on in the engine; the controls follow when
    // it has opened or failed.
    void OpenRecording(const QString& path, const QString& identifier = {}) override;
    bool IsRecordingOpen() const override { return m_engine && m_engine->IsOpen(); }
    bool IsShortOfEnd() const override { return m_ctl->ShortOfEnd(); }
    void ResetPanel() override;
    void SeekToSnapshot(SXRKImageExtItem* snapshot) override;
    void PausePlayback() override;
    void SetDriveRecordings(const QStringList& videos, const QString& driveId, const QDateTime& start,
                            const std::vector<std::vector<SXRKChannelItem>>& cameras = {},
                            std::shared_ptr<const DriveRecords> records = {}) override;
    void SetNextChannels(EChannel own, const std::vector<SXRKChannelItem>& channels) override;
    void SetNextTelemetry(const CGPSInfo& telemetry) override;
    // The drive's events (movie_panel_events.cpp): marks on the position
    // slider, N and Shift+N, their export.
    void SetDriveEvents(const std::vector<SDriveEvent>& events, const std::vector<int>& recordingSeconds) override;
    void PlayFrom(const QString& path, double seconds) override;
    void ExportEvent(int index) override;
    const std::vector<SDriveEvent>& DriveEvents() const { return m_events; }
    // The event after (step +1) or before (-1) the position on screen, in
    // the drive's time, played from a little before it; false when there is none.
    bool StepEvent(int step);
    // The desktop's player controls (movie_panel_player.cpp).
    SPlayerState PlayerState() const override;
    void PlayerRequest(EPlayerRequest request, double value) override;
    void SetNextStart(double seconds) override { m_nextStart = seconds; }

    // The time text and the rate; the main frame hears them with each
    // position (UM_PLAY_POSITION).
    QString TimeText() const { return m_ctl->szTime(); }
    float Rate() const { return float(m_ctl->dbRate()); }

    // A recording of a camera with several channels plays them all; the
    // picture of one is the main picture, the others are placed by the
    // layout. C steps through the layouts.
    void CycleChannelLayout();
    EChannelLayout ChannelLayout() const { return m_pictures->Layout(); }
    // Picture 0 is the recording's own file, k its channel k.
    int MainPicture() const { return m_pictures->Main(); }
    // `picture` becomes the main picture (a click on it does this); the
    // camera stays the main picture for the rest of the drive.
    void ShowAsMain(int picture);
    // The next camera becomes the main picture (the X key).
    void ShowNextAsMain();
    // Where the pictures that play are now, in painting order (the main
    // picture first); one place for a recording of one channel.
    std::vector<SPicturePlace> PicturePlaces() const;
    // "front", "rear", "interior" of a picture of the open recording.
    QString PictureName(int picture) const { return m_pictures->Name(picture); }
    // The same in the user's language, as the picture's label says.
    QString PictureLabel(int picture) const { return m_pictures->Label(picture); }
    // A snapshot of every channel's frame on screen (Shift+S), one file each.
    void CaptureAllChannels();

    // The command of a control id, as a click on it does.
    void OnCommand(int id);
    void SeekTo(double seconds);
    // While the user's input goes on: the picture follows on key frames.
    void ScrubTo(double seconds);

    CPlaybackEngine* Engine() const { return m_engine.get(); }
    const CMoviePanelController& Controller() const { return *m_ctl; }
    CGdipButton* Button(int id) const { return m_bar->Button(id); }
    CBitSlider* SeekSlider() const { return m_bar->SeekSlider(); }
    CBitSlider* VolumeSlider() const { return m_bar->VolumeSlider(); }
    QRect VideoRect() const { return m_rcVideo; }
    QRect TimeRect() const { return m_bar->TimeRect(); }
    QRect PlayRect() const { return m_bar->PlayRect(); }
    // The span marked with I and O, and its export (the dialog, modal to the
    // window; the export runs in the background while it shows).
    const CClipMarks& Marks() const { return m_marks; }
    void MarkSpan(bool start);
    void ClearSpan();
    void ExportSpan();
    // The native window the overlay renderer draws into (null for the
    // renderer that hands frames to the panel).
    QWidget* VideoWindow() const { return m_videoWindow; }
    // How many frames the panel has painted since the last open.
    int FramesPainted() const { return m_framesPainted; }

signals:
    // After each frame painted in the video area (first frame timing).
    void framePainted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void createEngine(const EngineFactory& factory);
    void connectControls();
    // The window-wide keys, one shortcut for each entry of the key map
    // (panel_key_map.cpp, as runKeyAction).
    void createShortcuts();
    void runKeyAction(EPanelAction action);
    void createClipControls(); // movie_panel_clip.cpp
    void updateSpanMarks();
    // The export dialog for `request`, the overlay as chosen last.
    void runExportDialog(const SClipRequest& asked);
    void updateEventMarks(); // movie_panel_events.cpp
    // The index of the event whose mark is at x of the slider, or -1.
    int eventAtSliderX(int x) const;
    void layoutControls(int W, int H);
    void updateLook();
    // Posts UM_PLAYER_STATE when what the desktop's player controls show
    // changed since the last time (movie_panel_player.cpp); updateLook does.
    void tellPlayerState();
    // One trace line of the panel's state after `cause`.
    void traceState(const QString& cause) const;
    // Repaints the pictures after new frames came.
    void showNewFrames();
    void UpdatePlayButton();
    void DrawTimeText();
    void onTick();
    void capture(); // movie_panel_capture.cpp, as fileCaptures
    // Files the pictures' frames as snapshots of the recording.
    void fileCaptures(const std::vector<CChannelPictures::SFrame>& captures);
    // Puts the overlay renderer's window and the channels' windows in their places.
    void placePictureWindows();
    // After the main picture, the layout or the insets' corner changed: the
    // pictures go to their new places (and the trace says where).
    void picturesMoved();
    void onOpened();
    void onFailed(const SError& error);

    std::unique_ptr<CPlaybackEngine> m_engine;
    QString m_identifier; // of the recording opened last
    // The GPS records of the recording opened last, one a second, and of the
    // one the next open opens (SetNextTelemetry).
    std::vector<S_GPSINFO> m_fixes;
    std::vector<S_GPSINFO> m_nextFixes;
    QString m_recordingPath; // the recording opened last
    double m_nextStart = 0;  // where the next open starts playing
    double m_startAt = 0;    // where the open under way starts
    CClipMarks m_marks;
    std::vector<SDriveEvent> m_events;
    std::vector<int> m_recordingSeconds;
    std::vector<int> m_markedEvents; // the event of each slider mark
    int m_nMarksFor = -2;            // the recording the marks were made for; -2: none made
    // A recording to play from a second once it is open (an event chosen).
    QString m_pendingPlayPath;
    double m_pendingPlayFrom = 0;
    CVideoPanelEngine m_engineAdapter;
    std::unique_ptr<CMoviePanelController> m_ctl;
    std::unique_ptr<CPanelControlBar> m_bar;
    std::unique_ptr<CChannelPictures> m_pictures;
    QWidget* m_videoWindow = nullptr;
    QBasicTimer m_timer;
    QRect m_rcVideo;
    std::atomic<bool> m_framePending{false};
    std::atomic<bool> m_channelFramePending{false};
    QBasicTimer m_channelFrameWait; // a channel's new frame waiting for the recording's
    int m_framesPainted = 0;
    SPlayerState m_toldPlayerState; // as last posted with UM_PLAYER_STATE
    int m_seeksLanded = 0;
    // An inset under the mouse button: a click makes it the main picture, a
    // drag takes the insets to another corner.
    int m_pressedInset = -1;
    QPoint m_pressedAt;
    bool m_draggingInset = false;
};

} // namespace wendax
