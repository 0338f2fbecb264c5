#include "engine/playback/playback_engine.h"

#include <QPainter>

#include <cmath>

namespace wendax {

CPlaybackEngine::CPlaybackEngine(std::unique_ptr<cVideo> video, QObject* parent)
    : QObject(parent), m_video(std::move(video))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { Seek(m_scrubTarget, ESeekMode::Exact); });
    if (!m_video)
        return;
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("wendax-engine"));
    // Both run on the engine thread (the bus's on a streaming thread first).
    m_video->SetMessageSink([this](const SError& error) {
        reply(m_jobGeneration, [this, error] { emit message(error); });
    });
    m_video->SetBusNotify([this] {
        if (m_busCalled.exchange(true))
            return;
        QMetaObject::invokeMethod(
            m_worker,
            [this] {
                m_busCalled = false;
                checkPipeline(*m_video);
            },
            Qt::QueuedConnection);
    });
    m_thread.start();
}

CPlaybackEngine::~CPlaybackEngine()
{
    if (!m_video)
        return;
    // The pipeline goes on the thread that drove it, and is gone before the
    // thread's loop ends (a loop told to quit may leave queued jobs undone);
    // the jobs still queued are skipped as moot.
    m_latest = ++m_generation;
    QMetaObject::invokeMethod(
        m_worker,
        [video = m_video.get()] {
            // Close joins the streaming threads: only then may the bus's
            // function go.
            video->Close();
            video->SetBusNotify({});
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
    m_video->SetMessageSink({});
}

void CPlaybackEngine::post(Job job)
{
    if (!m_video)
        return;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        m_worker,
        [this, generation, job = std::move(job)] {
            if (generation != m_latest)
                return; // a newer open or close makes this moot
            m_jobGeneration = generation;
            job(*m_video);
            checkPipeline(*m_video);
        },
        Qt::QueuedConnection);
}

void CPlaybackEngine::reply(quint64 generation, std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, fn = std::move(fn)] {
            if (generation == m_generation)
                fn();
        },
        Qt::QueuedConnection);
}

void CPlaybackEngine::checkPipeline(cVideo& video)
{
    if (!video.IsOpen())
        return;
    video.DrainBus();
    if (video.HasFailed()) {
        // Logged and dumped by the engine already; here it is closed and told once.
        const SError error = video.LastError();
        video.Close();
        m_endReported = false;
        reply(m_jobGeneration, [this, error] {
            startOver(EState::Idle);
            emit failed(error);
        });
        return;
    }
    const bool atEnd = video.IsAtEnd();
    if (atEnd && !m_endReported)
        reply(m_jobGeneration, [this] {
            m_atEnd = true;
            emit endReached();
        });
    m_endReported = atEnd;
}

void CPlaybackEngine::startOver(EState state)
{
    m_latest = ++m_generation;
    m_state = state;
    m_duration = 0;
    m_rate = 1.0;
    m_atEnd = false;
    m_busy = false;
    m_pendingSeek.reset();
    m_pendingRate.reset();
    m_settle.stop();
}

// ---- open ----

void CPlaybackEngine::Open(const QString& path, bool autoRender, WId window, const QRect& videoRect,
                           std::function<void()> registerDecoders, QStringList channels)
{
    if (!m_video) {
        emit openFailed();
        return;
    }
    startOver(EState::Opening);
    m_open = SOpen{path, autoRender, window, videoRect, std::move(registerDecoders), std::move(channels), 0,
                   QDeadlineTimer(kOpenBudgetMs)};
    nextAttempt();
}

void CPlaybackEngine::nextAttempt()
{
    const auto order = OpenAttemptOrder(m_open.autoRender);
    if (m_open.attempt >= order.size()) {
        startOver(EState::Idle);
        emit openFailed();
        return;
    }
    const EOpenMethod method = order[m_open.attempt];
    if (m_open.attempt % 2 == 1 && m_open.registerDecoders) {
        m_open.registerDecoders();
        if (m_state != EState::Opening)
            return; // what the registration did opened or closed something else
    }
    emit attempted(method);
    if (m_state != EState::Opening)
        return;
    const quint64 generation = m_generation;
    post([this, generation, method, path = m_open.path, window = m_open.window, rect = m_open.videoRect,
          deadline = m_open.deadline, channels = m_open.channels](cVideo& video) {
        video.SetOpenDeadline(deadline);
        video.SetChannelPaths(channels);
        const bool ok = method == EOpenMethod::Auto ? video.OpenAuto(path, window, rect)
                                                    : video.OpenManual(path, window, rect);
        video.SetOpenDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
        double duration = 0;
        if (ok)
            video.GetDuration(duration);
        m_endReported = false;
        reply(generation, [this, ok, duration] { attemptDone(ok, duration); });
    });
}

void CPlaybackEngine::attemptDone(bool ok, double duration)
{
    if (!ok) {
        ++m_open.attempt;
        nextAttempt();
        return;
    }
    m_state = EState::Open;
    m_duration = duration;
    m_open.registerDecoders = {};
    emit opened(duration);
}

void CPlaybackEngine::Close()
{
    startOver(EState::Idle);
    post([](cVideo& video) { video.Close(); });
}

// ---- transport ----

void CPlaybackEngine::Play()
{
    if (!IsOpen())
        return;
    post([](cVideo& video) { video.Play(); });
}

void CPlaybackEngine::Pause()
{
    if (!IsOpen())
        return;
    const quint64 generation = m_generation;
    post([this, generation](cVideo& video) {
        video.Pause();
        double shown = 0;
        video.GetPosition(shown);
        reply(generation, [this, shown] { emit paused(shown); });
    });
}

void CPlaybackEngine::Seek(double seconds, ESeekMode mode)
{
    if (!IsOpen() || !std::isfinite(seconds))
        return;
    if (mode == ESeekMode::Exact)
        m_settle.stop();
    m_pendingSeek = std::make_pair(std::max(0.0, seconds), mode);
    m_atEnd = false;
    pump();
}

void CPlaybackEngine::Scrub(double seconds)
{
    if (!IsOpen() || !std::isfinite(seconds))
        return;
    m_scrubTarget = seconds;
    Seek(seconds, ESeekMode::KeyFrame);
    m_settle.start();
}

bool CPlaybackEngine::SetRate(double rate)
{
    if (!IsOpen() || !(rate > 0) || !std::isfinite(rate))
        return false;
    if (rate == m_rate)
        return true;
    m_rate = rate;
    m_pendingRate = rate;
    m_atEnd = false;
    pump();
    return true;
}

// One seek or rate change on the engine thread at a time: each waits there
// for its new frame, and one asked for meanwhile replaces the waiting one.
void CPlaybackEngine::pump()
{
    if (m_busy || !IsOpen())
        return;
    const quint64 generation = m_generation;
    if (m_pendingRate) {
        const double rate = *std::exchange(m_pendingRate, std::nullopt);
        m_busy = true;
        post([this, generation, rate](cVideo& video) {
            video.SetRate(rate);
            reply(generation, [this] { jobDone(); });
        });
        return;
    }
    if (m_pendingSeek) {
        const auto [seconds, mode] = *std::exchange(m_pendingSeek, std::nullopt);
        m_busy = true;
        post([this, generation, seconds, mode](cVideo& video) {
            video.SetPosition(seconds, mode);
            double shown = 0;
            video.GetPosition(shown);
            const bool atEnd = video.IsAtEnd(); // a seek to the end lands there
            reply(generation, [this, shown, atEnd] {
                jobDone();
                if (!IsSeeking()) {
                    m_atEnd = atEnd;
                    emit seekDone(shown);
                }
            });
        });
    }
}

void CPlaybackEngine::jobDone()
{
    m_busy = false;
    pump();
}

void CPlaybackEngine::SetVolume(long volume)
{
    post([volume](cVideo& video) { video.SetVolume(volume); });
}

void CPlaybackEngine::SetVideoRect(const QRect& rect)
{
    m_videoRect = rect;
    if (!m_video)
        return;
    // The frame-handing renderer paints on this thread and takes its area
    // under its own lock; the overlay sink is placed where it is driven.
    if (!m_video->DrawsIntoWindow()) {
        m_video->SetVideoRect(rect);
        return;
    }
    QMetaObject::invokeMethod(
        m_worker, [video = m_video.get(), rect] { video->SetVideoRect(rect); }, Qt::QueuedConnection);
}

void CPlaybackEngine::Repaint(QPainter* painter)
{
    if (!m_video)
        return;
    if (!m_video->DrawsIntoWindow()) {
        m_video->Repaint(painter);
        return;
    }
    QMetaObject::invokeMethod(
        m_worker, [video = m_video.get()] { video->Repaint(nullptr); }, Qt::QueuedConnection);
}

void CPlaybackEngine::SetRepaintCallback(std::function<void()> callback, std::function<void()> channelCallback)
{
    if (!m_video)
        return;
    // Set before an open (the channels take it as they open) or with none
    // open: the engine thread reads it only while opening.
    m_video->SetChannelFrameCallback(channelCallback ? std::move(channelCallback) : callback);
    m_video->SetRepaintCallback(std::move(callback));
}

double CPlaybackEngine::Position() const
{
    if (!IsOpen())
        return 0;
    if (m_atEnd)
        return m_duration;
    double seconds = 0;
    return FrameOnScreen(nullptr, &seconds) ? seconds : 0.0;
}

bool CPlaybackEngine::FrameOnScreen(QImage* image, double* seconds) const
{
    return IsOpen() && m_video->FrameOnScreen(image, seconds);
}

} // namespace wendax
