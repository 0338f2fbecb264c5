#pragma once
// The pictures of the playback panel's video area for a recording of a
// camera with several channels: picture 0 is the recording's own file,
// picture k its channel k. One of them is the main picture, the others are
// placed by the channel layout (channel_layout.h). With the frame-handing
// renderer the panel paints them all; with the overlay renderer the
// recording's own picture is the renderer's window and each channel is
// painted into a native window of its own, stacked over it.

#include "core/scan/recording_records.h"
#include "core/channel_layout.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <optional>

#include <vector>

class QPainter;
class QWidget;

namespace wendax {

class CPlaybackEngine;

class CChannelPictures {
public:
    // The frame on screen of one picture and its time.
    struct SFrame {
        int picture = 0;
        QImage frame;
        double seconds = 0;
        bool have = false;
    };

    // `engine` (may be null) plays the pictures; `videoWindow` is the overlay
    // renderer's window (null with the frame-handing renderer), a child of
    // `panel` like the channels' windows made here.
    CChannelPictures(QWidget* panel, CPlaybackEngine* engine, QWidget* videoWindow);

    // The camera of the recording the next Open is for, and its other
    // channels; the open after it has none unless they are set again.
    void SetNext(EChannel own, std::vector<SXRKChannelItem> channels);
    // The drive the next Open's recording belongs to: the camera chosen as
    // the main picture stays it for the drive's other recordings, and the
    // recording's own camera is the main one again in another drive.
    void SetDrive(const QString& driveId);
    // For the recording being opened: names its pictures and makes the
    // channels' windows. Returns the channels' files, for the engine.
    QStringList Open();

    int Count() const { return int(m_kinds.size()); }
    // "front", "rear", "interior"; empty for a picture that does not exist.
    QString Name(int picture) const;
    // The same in the user's language, as its picture is labelled.
    QString Label(int picture) const;
    int Main() const { return m_main; }
    EChannelLayout Layout() const { return m_layout; }
    EInsetCorner InsetCorner() const { return m_corner; }
    // The layout as it was left last time (before any recording opens).
    void SetLayout(EChannelLayout layout) { m_layout = layout; }
    // False (nothing changes) for a recording of one camera.
    bool CycleLayout();
    // False when `picture` does not exist or is the main one already.
    bool ShowAsMain(int picture);
    // The next camera that plays becomes the main picture (after the last,
    // the first); false when no other one plays.
    bool ShowNextAsMain();
    // An inset dragged by `offset` from its corner (the insets follow it).
    void DragInsets(QPoint offset);
    // The drag ends with the dragged inset's centre at `at`: the insets go to
    // the corner of `video` nearest to it.
    void DropInsets(const QRect& video, QPoint at);

    // Where the pictures that play are in `video`, in painting order (the
    // main picture first); one place for a recording of one camera. Only
    // while the recording is open.
    std::vector<SPicturePlace> Places(const QRect& video) const;
    SFrame FrameOf(int picture) const;
    // Where the picture of `place` shows in its box, its shape kept (the
    // whole box before it has a frame).
    QRect Shown(const SPicturePlace& place) const;
    // The frame-handing renderer: every picture that plays, main first, and
    // with several cameras the label of each.
    void Paint(QPainter& painter, const QRect& video) const;
    // The overlay renderer: its window and the channels' windows where the
    // pictures go (hidden where they do not; all of them when nothing is
    // open), and the labels' windows over them.
    void PlaceWindows(const QRect& video, bool open);
    // New frames came: the channels' windows repaint where the pictures now
    // go (a channel that stopped leaves its place to the others).
    void ShowNewFrames(const QRect& video, bool open);

private:
    QWidget* m_panel;
    CPlaybackEngine* m_engine;
    QWidget* m_videoWindow;
    EChannel m_nextOwn = EChannel::Front;
    std::vector<SXRKChannelItem> m_nextChannels;
    std::vector<EChannel> m_kinds; // of the recording opened last: its own camera, then its channels'
    int m_main = 0;
    QString m_driveId;
    std::optional<EChannel> m_chosenMain; // the camera the user made the main picture in this drive
    EChannelLayout m_layout = EChannelLayout::Inset;
    EInsetCorner m_corner = EInsetCorner::BottomRight;
    QPoint m_drag; // of the insets, while one is dragged
    std::vector<QWidget*> m_windows; // the channels', with the overlay renderer
    std::vector<QWidget*> m_labels;  // every picture's label, with the overlay renderer
};

} // namespace wendax
