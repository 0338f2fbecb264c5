#pragma once
// The pictures of the playback panel's video area for a recording of a
// camera with several channels: picture 0 is the recording's own file,
// picture k its channel k. One of them is the main picture, the others are
// placed by the channel layout (channel_layout.h). With the frame-handing
// renderer the panel paints them all; with the overlay renderer the
// recording's own picture is the renderer's window and each channel is
// painted into a native window of its own, stacked over it.

#include "core/scan/recording_records.h"
#include "ui/panes/channel_layout.h"

#include <QImage>
#include <QRect>
#include <QStringList>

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
    // For the recording being opened: names its pictures and makes the
    // channels' windows. Returns the channels' files, for the engine.
    QStringList Open();

    int Count() const { return int(m_names.size()); }
    // "front", "rear", "interior"; empty for a picture that does not exist.
    QString Name(int picture) const { return m_names.value(picture); }
    int Main() const { return m_main; }
    EChannelLayout Layout() const { return m_layout; }
    // The layout as it was left last time (before any recording opens).
    void SetLayout(EChannelLayout layout) { m_layout = layout; }
    // False (nothing changes) for a recording of one camera.
    bool CycleLayout();
    // False when `picture` does not exist or is the main one already.
    bool ShowAsMain(int picture);

    // Where the pictures that play are in `video`, in painting order (the
    // main picture first); one place for a recording of one camera. Only
    // while the recording is open.
    std::vector<SPicturePlace> Places(const QRect& video) const;
    SFrame FrameOf(int picture) const;
    // The frame-handing renderer: every picture that plays, main first.
    void Paint(QPainter& painter, const QRect& video) const;
    // The overlay renderer: its window and the channels' windows where the
    // pictures go (hidden where they do not; all of them when nothing is open).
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
    QStringList m_names; // of the recording opened last: its own camera, then its channels'
    int m_main = 0;
    EChannelLayout m_layout = EChannelLayout::Inset;
    std::vector<QWidget*> m_windows; // the channels', with the overlay renderer
};

} // namespace wendax
