#include "ui/panes/movie_panel_controller.h"

#include "engine/playback/playback_engine.h"
#include "ui/frame/hub_messages.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace wendax {

namespace {
// Said when a command needs a recording and none was chosen in the list.
QString ChooseRecordingFirstText()
{
    return QCoreApplication::translate("CXRKMoviePanelView", "Click on left play list.");
}
} // namespace

int g_bFullScreen = 0;

// ---- the real engine ----

bool CVideoPanelEngine::IsOpen() const { return m_video && m_video->IsOpen(); }

void CVideoPanelEngine::Play()
{
    if (m_video)
        m_video->Play();
}

void CVideoPanelEngine::Pause()
{
    if (m_video)
        m_video->Pause();
}

double CVideoPanelEngine::Duration() { return m_video ? m_video->Duration() : 0.0; }

double CVideoPanelEngine::Position() { return m_video ? m_video->Position() : 0.0; }

void CVideoPanelEngine::SetPosition(double seconds)
{
    if (m_video)
        m_video->Seek(seconds);
}

void CVideoPanelEngine::ScrubTo(double seconds)
{
    if (m_video)
        m_video->Scrub(seconds);
}

bool CVideoPanelEngine::IsSeeking() const { return m_video && m_video->IsSeeking(); }

void CVideoPanelEngine::SetRate(double rate)
{
    if (m_video)
        m_video->SetRate(rate);
}

double CVideoPanelEngine::GetRate() { return m_video ? m_video->Rate() : 0.0; }

void CVideoPanelEngine::SetVolume(long v)
{
    if (m_video)
        m_video->SetVolume(v);
}

// ---- rules ----

CMoviePanelController::CMoviePanelController(IPanelEngine& engine, SPanelHooks hooks, int storedVolume)
    : m_engine(engine), m_hooks(std::move(hooks)), m_nVolume(VolumeFromStore(storedVolume)),
      m_szTime(OpenedTimeText(0))
{
}

int CMoviePanelController::VolumeFromStore(int stored) { return stored >= 100 ? kFullVolume : stored; }

long CMoviePanelController::EngineVolume(int nVolume)
{
    if (nVolume <= 0)
        return kSilence;
    const long v = long(std::trunc((1.0 - nVolume / 99.0) * -5000.0));
    return std::min(v, 0L);
}

int CMoviePanelController::Seconds(double s)
{
    if (!std::isfinite(s))
        return 0;
    return int(std::trunc(std::clamp(s, -2147483647.0, 2147483647.0)));
}

QString CMoviePanelController::TimeText(int p, int d)
{
    if (d < 3600)
        return QString::asprintf("%02d:%02d / %02d:%02d", p / 60, p % 60, d / 60, d % 60);
    return QString::asprintf("%02d:%02d:%02d / %02d:%02d:%02d", p / 3600, p % 3600 / 60, p % 60, d / 3600,
                             d % 3600 / 60, d % 60);
}

QString CMoviePanelController::OpenedTimeText(int d)
{
    if (d < 3600)
        return QString::asprintf("00:00 / %02d:%02d", d / 60, d % 60);
    return QString::asprintf("00:00:00 / %02d:%02d:%02d", d / 3600, d % 3600 / 60, d % 60);
}

std::int64_t CMoviePanelController::send(int message, std::int64_t lParam)
{
    return m_hooks.send ? m_hooks.send(SHubMessage{message, lParam}) : 0;
}

void CMoviePanelController::sendPosition(int second)
{
    const SPlayStatus status{m_szTime, float(m_dbRate)};
    SHubMessage message{UM_PLAY_POSITION, second};
    message.pStatus = &status;
    if (m_hooks.send)
        m_hooks.send(message);
}

void CMoviePanelController::setTimer(bool run)
{
    m_timer = run;
    if (m_hooks.timer)
        m_hooks.timer(run);
}

void CMoviePanelController::ApplyVolume() { m_engine.SetVolume(EngineVolume(m_nVolume)); }

void CMoviePanelController::applySound()
{
    if (m_bMute)
        m_engine.SetVolume(kSilence);
    else
        ApplyVolume();
}

void CMoviePanelController::setRate(double rate)
{
    m_engine.SetRate(rate);
    m_dbRate = m_engine.GetRate();
}

int CMoviePanelController::PlayButtonImage() const
{
    if (!m_transportEnabled)
        return 2;
    return m_nPlayState == 1 ? 1 : 0;
}

bool CMoviePanelController::ShortOfEnd() const
{
    if (!m_engine.IsOpen())
        return false;
    const int d = Seconds(m_engine.Duration());
    return !(d > 0 && Seconds(m_engine.Position()) >= d);
}

void CMoviePanelController::Opened()
{
    m_nPlayState = 1;
    m_engine.Play();
    setRate(1.0);
    applySound();
    setTimer(true);
    const int d = Seconds(m_engine.Duration());
    m_szTime = OpenedTimeText(d);
    m_seekMax = d;
    m_seekPos = 0;
    m_transportEnabled = true;
}

void CMoviePanelController::Reset()
{
    if (m_engine.Exists()) {
        m_engine.Pause();
        setTimer(false);
    }
    m_nPlayState = 0;
    m_seekPos = 0;
    m_seekMax = 0;
    m_transportEnabled = false;
}

void CMoviePanelController::Close()
{
    Reset();
    m_szTime = OpenedTimeText(0);
    m_dbRate = 1.0;
}

CMoviePanelController::TickResult CMoviePanelController::Tick()
{
    if (m_engine.Exists() && m_engine.IsSeeking())
        return TickResult::Waiting;
    const int p = m_engine.Exists() ? Seconds(m_engine.Position()) : 0;
    const int d = m_engine.Exists() ? Seconds(m_engine.Duration()) : 0;
    m_seekPos = p;
    m_szTime = TimeText(p, d);
    if (p < d) {
        sendPosition(p);
        return TickResult::Moved;
    }
    if (p == d) {
        setTimer(false);
        send(UM_SELECT_RELATIVE, +1);
        return TickResult::EndReached;
    }
    return TickResult::Beyond;
}

void CMoviePanelController::Play()
{
    if (!m_engine.IsOpen()) {
        if (m_hooks.messageBox)
            m_hooks.messageBox(ChooseRecordingFirstText());
        m_nPlayState = 0;
        return;
    }
    // At the end (the last recording, nothing next): play it again.
    if (!ShortOfEnd()) {
        SeekTo(0);
        m_nPlayState = 0;
    }
    if (m_nPlayState != 1) {
        m_engine.Play();
        setRate(1.0);
        setTimer(true);
        m_nPlayState = 1;
        send(UM_RESELECT_OPENED, 0);
    } else {
        m_engine.Pause();
        setTimer(false);
        m_nPlayState = 0;
    }
}

void CMoviePanelController::TogglePause()
{
    if (!m_engine.Exists()) {
        m_nPlayState = 0;
    } else if (m_engine.IsOpen()) {
        m_engine.Pause();
        setTimer(false);
        m_nPlayState = 0;
    } else {
        m_engine.Play();
        setTimer(true);
        m_nPlayState = 1;
    }
}

void CMoviePanelController::PrevFile()
{
    if (m_engine.IsOpen())
        send(UM_SELECT_RELATIVE, -1);
    else if (m_hooks.messageBox)
        m_hooks.messageBox(ChooseRecordingFirstText());
}

void CMoviePanelController::NextFile()
{
    if (m_engine.IsOpen())
        send(UM_SELECT_RELATIVE, +1);
    else if (m_hooks.messageBox)
        m_hooks.messageBox(ChooseRecordingFirstText());
}

void CMoviePanelController::SpeedUp()
{
    if (m_engine.IsOpen() && m_nPlayState == 1 && m_dbRate != 2.0)
        setRate(2.0);
}

void CMoviePanelController::SpeedDown()
{
    if (m_engine.IsOpen() && m_nPlayState == 1 && m_dbRate != 0.5)
        setRate(0.5);
}

void CMoviePanelController::ChooseRate(double rate)
{
    // The ladder's rate nearest to the one asked for.
    double nearest = kRates[0];
    for (const double r : kRates)
        if (std::abs(r - rate) <= std::abs(nearest - rate))
            nearest = r;
    if (m_engine.IsOpen() && m_nPlayState == 1 && m_dbRate != nearest)
        setRate(nearest);
}

void CMoviePanelController::StepRate(int direction)
{
    if (!m_engine.IsOpen() || m_nPlayState != 1 || direction == 0)
        return;
    // The next rate of the ladder beyond the one in force (the engine has
    // the last word on a rate, so it need not be one of the ladder's).
    std::optional<double> next;
    for (const double r : kRates)
        if (direction > 0 ? r > m_dbRate && !next : r < m_dbRate)
            next = r;
    if (next)
        setRate(*next);
}

void CMoviePanelController::NormalRate()
{
    if (m_engine.IsOpen() && m_nPlayState == 1 && m_dbRate != 1.0)
        setRate(1.0);
}

QString CMoviePanelController::RateText(double rate)
{
    if (rate == 1.0 || !(rate > 0))
        return {};
    return QString::number(rate, 'g', 3) + QChar(0x00D7);
}

void CMoviePanelController::FullScreen()
{
    g_bFullScreen = (m_engine.IsOpen() && g_bFullScreen == 0) ? 1 : 0;
    send(UM_FULL_SCREEN, g_bFullScreen);
}

void CMoviePanelController::LeaveFullScreen()
{
    if (!m_engine.IsOpen())
        return;
    send(UM_FULL_SCREEN, 0);
    g_bFullScreen = 0;
}

void CMoviePanelController::BackupFile()
{
    if (m_engine.IsOpen())
        send(UM_SAVE_RECORDING_AS, 0);
}

void CMoviePanelController::Sound()
{
    m_bMute = !m_bMute;
    if (m_bMute) {
        if (m_engine.Exists())
            m_engine.SetVolume(kSilence);
    } else {
        ApplyVolume();
    }
}

void CMoviePanelController::VolumeReleased(int sliderPosition)
{
    m_nVolume = sliderPosition;
    ApplyVolume();
    m_bMute = false;
}

void CMoviePanelController::StepVolume(int delta)
{
    VolumeReleased(std::clamp(VolumeSliderPos() + delta, 0, 100));
}

void CMoviePanelController::SeekTo(double seconds, bool scrub)
{
    if (!m_engine.Exists())
        return;
    if (scrub)
        m_engine.ScrubTo(seconds);
    else
        m_engine.SetPosition(seconds);
    const int d = Seconds(m_engine.Duration());
    const int p = Seconds(seconds);
    m_seekPos = p;
    m_szTime = TimeText(p, d);
}

std::optional<int> CMoviePanelController::showPosition(double seconds)
{
    if (!m_engine.IsOpen())
        return std::nullopt;
    const int d = Seconds(m_engine.Duration());
    const int p = std::min(Seconds(seconds), d);
    m_seekPos = p;
    m_szTime = TimeText(p, d);
    return p;
}

void CMoviePanelController::SeekLanded(double seconds)
{
    if (const std::optional<int> p = showPosition(seconds))
        sendPosition(*p);
}

void CMoviePanelController::PauseLanded(double seconds) { showPosition(seconds); }

void CMoviePanelController::SeekToSnapshot(double seconds)
{
    TogglePause();
    SeekTo(seconds);
    m_seekPos = Seconds(seconds);
}

void CMoviePanelController::PausePlayback()
{
    if (!m_engine.IsOpen())
        return;
    m_engine.Pause();
    setTimer(false);
    m_nPlayState = 0;
}

bool CMoviePanelController::PauseForCapture()
{
    if (m_nPlayState != 1)
        return false;
    TogglePause();
    return true;
}

void CMoviePanelController::ResumeAfterCapture() { Play(); }

} // namespace wendax
