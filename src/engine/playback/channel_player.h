#pragma once
// One more camera channel of the open recording (rear, interior): its own
// small pipeline, picture only, that runs on the main pipeline's clock with
// the main pipeline's base time, so both show the frame of the same moment.
// Its times are its own file's, counted from its first frame as the main
// file's are from theirs.
// A channel that fails never touches the main pipeline: it just stops
// having a picture.
//
// Driven by the thread that drives its cVideo; FrameOnScreen may be called
// from any thread.

#include "engine/capture/frame_image.h"
#include "engine/gst_support.h"
#include "engine/playback/video_engine.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace wendax {

class CChannelPlayer {
public:
    explicit CChannelPlayer(QString path);
    ~CChannelPlayer();
    CChannelPlayer(const CChannelPlayer&) = delete;
    CChannelPlayer& operator=(const CChannelPlayer&) = delete;

    // Builds the pipeline and waits (until `deadline`) for its first frame;
    // false when the file does not play, leaving nothing behind.
    bool Open(QDeadlineTimer deadline);
    void Close();
    // Runs on `main`'s clock from `main`'s base time (call once `main` is
    // playing, and again after every seek or pause of it).
    void Follow(GstElement* main);
    void Pause();
    // Flushing seek to `seconds` of the recording at `rate`, exact or to the
    // nearest key frame (while the user drags; the exact seek follows when
    // the input settles); waits for the new frame.
    void Seek(double seconds, double rate, ESeekMode mode = ESeekMode::Exact);

    // The channel's frame on screen and its time in the recording.
    bool FrameOnScreen(QImage* image, double* seconds) const;
    // Called on a streaming thread after each new frame.
    void SetFrameCallback(std::function<void()> callback);
    bool HasFailed() const { return m_failed; }
    const QString& Path() const { return m_path; }

private:
    static GstBusSyncReply OnBusSync(GstBus* bus, GstMessage* message, gpointer self);
    bool WaitForState(GstClockTime timeout);

    QString m_path;
    ElementRef m_pipeline;
    std::atomic<bool> m_failed{false};
    // The file's timeline (ReadRecordingTimeline): its first frame's stream
    // time, read by the frame readers on any thread.
    std::atomic<GstClockTime> m_origin{0};
    bool m_keyFrameSeeks = true;
    std::mutex m_notifyMutex;
    std::function<void()> m_onFailure; // the frame callback, called once more when the channel stops
    CShownFrame m_shown;
};

} // namespace wendax
