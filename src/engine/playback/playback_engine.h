#pragma once
// The player's engine: the one owner of a cVideo, which it drives on a thread
// of its own. Every request returns at once; what happens comes back on the
// owner's thread as signals, so the window never waits for the pipeline (an
// exact seek in a 4K recording takes seconds).
//
// Opening runs the four attempts of the open order as a small state machine:
// each attempt is made on the engine thread, its answer comes back here, and
// the decoders are registered again here (the caller's function) before the
// second try of each way. Seeks and rate changes go one at a time; a newer
// seek replaces one that has not started. The position is always the time of
// the frame on screen.
//
// Errors: a pipeline that fails while playing is closed on the engine
// thread and reported once through failed(); what an open tells the user
// (the boxes captioned "Error") comes through message(). Both carry the
// program's one error value, for the window to show.

#include "engine/playback/open_protocol.h"
#include "engine/playback/video_engine.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QRect>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace wendax {

class CPlaybackEngine : public QObject {
    Q_OBJECT
public:
    enum class EState { Idle, Opening, Open };

    // Takes over `video` (null: an engine that opens nothing).
    explicit CPlaybackEngine(std::unique_ptr<cVideo> video, QObject* parent = nullptr);
    ~CPlaybackEngine() override;

    // Opens `path`, closing what was open. `registerDecoders` runs on this
    // thread before the second try of each way. Ends in opened() or
    // openFailed(); a newer Open or Close abandons it silently.
    // `channels`: the recording's other camera files, played in step with
    // it (see cVideo::SetChannelPaths).
    void Open(const QString& path, bool autoRender, WId window, const QRect& videoRect,
              std::function<void()> registerDecoders = {}, QStringList channels = {});
    void Close();
    void Play();
    // Ends in paused() with the time of the frame the pause left on screen.
    void Pause();
    // Ends in seekDone() once no other seek is waiting.
    void Seek(double seconds, ESeekMode mode = ESeekMode::Exact);
    // For input that goes on (a dragged slider, a held key): key-frame seeks
    // keep the picture moving, and once the input has settled for a moment
    // one exact seek lands where it stopped.
    void Scrub(double seconds);
    // Rate 1.0 is normal speed; false for a rate that cannot be set or with
    // nothing open. The rate answers at once; the pipeline follows.
    bool SetRate(double rate);
    // Hundredths of a decibel, -10000 (silence) to 0 (full).
    void SetVolume(long volume);
    void SetVideoRect(const QRect& rect);
    // From the paint handler of the video window.
    void Repaint(QPainter* painter);
    // `callback` is called (on a streaming thread) for each new frame of the
    // recording, `channelCallback` for each of its other channels' (the same
    // as `callback` when not given).
    void SetRepaintCallback(std::function<void()> callback, std::function<void()> channelCallback = {});

    EState State() const { return m_state; }
    bool Exists() const { return m_video != nullptr; }
    bool IsOpen() const { return m_state == EState::Open; }
    bool IsSeeking() const { return m_busy || m_pendingSeek || m_pendingRate || m_settle.isActive(); }
    bool IsAtEnd() const { return m_atEnd; }
    double Duration() const { return IsOpen() ? m_duration : 0.0; }
    // The time of the frame on screen; the duration at the end; 0 without a
    // recording or before its first frame.
    double Position() const;
    double Rate() const { return IsOpen() ? m_rate : 0.0; }
    bool DrawsIntoWindow() const { return m_video && m_video->DrawsIntoWindow(); }
    // The frame on screen and its time (see cVideo::FrameOnScreen).
    bool FrameOnScreen(QImage* image, double* seconds) const;
    QImage CurrentFrame() const { return m_video ? m_video->CurrentFrame() : QImage(); }
    // The frame each other channel of the open recording (as given to Open)
    // shows; false for one that does not play.
    bool ChannelFrame(int index, QImage* image, double* seconds) const
    {
        return IsOpen() && m_video->ChannelFrame(index, image, seconds);
    }

    // The engine object itself, for what is safe from any thread and for
    // tests that look inside. Never drive it from here.
    const cVideo* Video() const { return m_video.get(); }

    // How long the picture waits for more input before the exact seek.
    static constexpr int kSettleMs = 250;

signals:
    void attempted(wendax::EOpenMethod method);
    void opened(double duration);
    void openFailed();
    void paused(double seconds);
    void seekDone(double seconds);
    void endReached();
    // The pipeline failed while open; it is closed already.
    void failed(const wendax::SError& error);
    // An error the user must be told of (area Playback).
    void message(const wendax::SError& error);

private:
    using Job = std::function<void(cVideo&)>;
    // Runs `job` on the engine thread unless a newer Open or Close came
    // after it was asked for.
    void post(Job job);
    // Runs `fn` on this thread if nothing newer was asked for meanwhile.
    void reply(quint64 generation, std::function<void()> fn);
    void startOver(EState state);
    void nextAttempt();
    void attemptDone(bool ok, double duration);
    void pump();
    void jobDone();
    // On the engine thread after each job and when the bus calls: the end
    // of the stream and errors.
    void checkPipeline(cVideo& video);

    std::unique_ptr<cVideo> m_video;
    QThread m_thread;
    QObject* m_worker = nullptr; // lives on m_thread: the context of the jobs

    // This thread's view.
    EState m_state = EState::Idle;
    quint64 m_generation = 0;
    std::atomic<quint64> m_latest{0}; // m_generation for the engine thread
    double m_duration = 0;
    double m_rate = 1.0;
    bool m_atEnd = false;
    bool m_busy = false; // a seek or rate change is on the engine thread
    std::optional<std::pair<double, ESeekMode>> m_pendingSeek;
    std::optional<double> m_pendingRate;
    QTimer m_settle;
    double m_scrubTarget = 0;
    struct SOpen {
        QString path;
        bool autoRender = false;
        WId window = 0;
        QRect videoRect;
        std::function<void()> registerDecoders;
        QStringList channels;
        std::size_t attempt = 0;
        QDeadlineTimer deadline;
    } m_open;
    QRect m_videoRect;

    // The engine thread's view.
    quint64 m_jobGeneration = 0;
    bool m_endReported = false;
    std::atomic<bool> m_busCalled{false};
};

} // namespace wendax
