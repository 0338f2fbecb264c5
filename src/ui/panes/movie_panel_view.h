#pragma once
// The playback panel: the video area with the control bar under it. It owns
// the video engine, opens each recording the main frame hands it, ticks once
// a second while playing (time text, position slider, the position message
// to the other panes, the next file at the end) and turns its buttons, keys
// and sliders into engine calls or messages to the main frame.

#include "core/recording_records.h"
#include "engine/playback_engine.h"
#include "ui/frame/pane_interfaces.h"
#include "ui/panes/channel_layout.h"
#include "ui/panes/clip_marks.h"
#include "ui/panes/movie_panel_controller.h"

#include <QBasicTimer>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QMessageBox;

namespace wendax {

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
    static constexpr int kBarHeight = 117; // B, the bar image's height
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
    void SetDriveRecordings(const QStringList& videos, const QString& driveId, const QDateTime& start) override;
    QString TimeText() const override { return m_ctl->szTime(); }
    float Rate() const override { return float(m_ctl->dbRate()); }
    void SetNextChannels(EChannel own, const std::vector<SXRKChannelItem>& channels) override;

    // A recording of a camera with several channels plays them all; the
    // picture of one is the main picture, the others are placed by the
    // layout. C steps through the layouts.
    void CycleChannelLayout();
    EChannelLayout ChannelLayout() const { return m_channelLayout; }
    // Picture 0 is the recording's own file, k its channel k.
    int MainPicture() const { return m_mainPicture; }
    // `picture` becomes the main picture (a click on it does this).
    void ShowAsMain(int picture);
    // Where the pictures that play are now, in painting order (the main
    // picture first); one place for a recording of one channel.
    std::vector<SPicturePlace> PicturePlaces() const;
    // "front", "rear", "interior" of a picture of the open recording.
    QString PictureName(int picture) const;
    // A snapshot of every channel's frame on screen (Shift+S), one file each.
    void CaptureAllChannels();

    // The command of a control id, as a click on it does.
    void OnCommand(int id);
    void SeekTo(double seconds);
    // While the user's input goes on: the picture follows on key frames.
    void ScrubTo(double seconds);

    CPlaybackEngine* Engine() const { return m_engine.get(); }
    const CMoviePanelController& Controller() const { return *m_ctl; }
    CGdipButton* Button(int id) const;
    CBitSlider* SeekSlider() const { return m_seek; }
    CBitSlider* VolumeSlider() const { return m_volume; }
    QRect VideoRect() const { return m_rcVideo; }
    QRect TimeRect() const { return m_rcTime; }
    QRect PlayRect() const { return m_rcPlay; }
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
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    void createControls();
    void createShortcuts();
    void createClipControls(); // movie_panel_clip.cpp
    void updateSpanMarks();
    void layoutControls(int W, int H);
    void placeSliders(int W, int H);
    void compactBar(int W, int H);
    void updateLook();
    // One trace line of the panel's state after `cause`.
    void traceState(const QString& cause) const;
    // Repaints the pictures after new frames came.
    void showNewFrames();
    void UpdatePlayButton();
    void DrawTimeText();
    void paintTimeText(QPainter& painter);
    void onTick();
    void capture();
    // Files the pictures (picture, frame, time) as snapshots of the recording.
    struct SCapture {
        int picture = 0;
        QImage frame;
        double seconds = 0;
        bool have = false;
    };
    void fileCaptures(const std::vector<SCapture>& captures);
    SCapture frameOf(int picture) const;
    // Puts the overlay renderer's window and the channels' windows in their places.
    void placePictureWindows();
    void paintPictures(QPainter& painter);
    void onOpened();
    void onFailed(const QString& text);
    void showMessage(const QString& text);
    void showBox(QWidget* owner, const QString& caption, const QString& text);
    // A picture of the control bar's art at this window's pixel ratio, with
    // `key` made transparent (0: none); drawn once and kept.
    const QImage& picture(int id, QRgb key);

    std::unique_ptr<CPlaybackEngine> m_engine;
    QString m_identifier; // of the recording opened last
    QString m_recordingPath; // the recording opened last
    EChannel m_nextOwn = EChannel::Front;
    std::vector<SXRKChannelItem> m_nextChannels; // for the next open only
    QStringList m_pictureNames; // of the recording opened last: its own camera, then its channels'
    int m_mainPicture = 0;
    EChannelLayout m_channelLayout = EChannelLayout::Inset;
    // With the overlay renderer the channels are painted into windows of
    // their own, stacked with the renderer's.
    std::vector<QWidget*> m_channelWindows;
    CClipMarks m_marks;
    CVideoPanelEngine m_engineAdapter;
    std::unique_ptr<CMoviePanelController> m_ctl;
    std::map<int, CGdipButton*> m_buttons;
    CBitSlider* m_seek = nullptr;
    CBitSlider* m_volume = nullptr;
    QWidget* m_videoWindow = nullptr;
    QBasicTimer m_timer;
    QRect m_rcPlay;
    QRect m_rcTime;
    QRect m_rcVideo;
    std::atomic<bool> m_framePending{false};
    std::atomic<bool> m_channelFramePending{false};
    QBasicTimer m_channelFrameWait; // a channel's new frame waiting for the recording's
    int m_framesPainted = 0;
    QList<QPointer<QMessageBox>> m_boxes; // the message boxes shown, until they close
    std::map<quint64, QImage> m_pictures;
    qreal m_pictureDpr = 0;
};

} // namespace wendax
