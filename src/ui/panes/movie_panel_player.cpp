// The playback panel as the desktop's player controls (MPRIS) see it and
// drive it: each request does what the panel's own key or button does.
#include "ui/panes/movie_panel_view.h"

#include "ui/frame/hub_messages.h"

#include <algorithm>
#include <cmath>

namespace wendax {

SPlayerState CXRKMoviePanelView::PlayerState() const
{
    SPlayerState state;
    state.volume = m_ctl->VolumeSliderPos() / double(CMoviePanelController::kFullVolume);
    if (!m_engine || m_engine->State() == CPlaybackEngine::EState::Idle)
        return state;
    state.path = m_recordingPath;
    // A recording being opened plays once it has opened: the desktop sees
    // one change of recording, not a stop in between.
    if (!IsRecordingOpen()) {
        state.status = SPlayerState::EStatus::Playing;
        return state;
    }
    state.status = m_ctl->nPlayState() == 1 ? SPlayerState::EStatus::Playing : SPlayerState::EStatus::Paused;
    state.position = m_engine->Position();
    state.length = m_engine->Duration();
    state.rate = m_ctl->dbRate();
    state.seeks = m_seeksLanded;
    return state;
}

void CXRKMoviePanelView::PlayerRequest(EPlayerRequest request, double value)
{
    if (!IsRecordingOpen())
        return;
    const bool playing = m_ctl->nPlayState() == 1;
    const double length = m_engine->Duration();
    switch (request) {
    case EPlayerRequest::Play:
    case EPlayerRequest::Pause:
    case EPlayerRequest::PlayPause:
        // The play button toggles.
        if (request == EPlayerRequest::PlayPause || playing == (request == EPlayerRequest::Pause))
            OnCommand(IDC_PLAY);
        break;
    case EPlayerRequest::SeekBy:
        if (std::isfinite(value))
            SeekTo(std::clamp(m_engine->Position() + value, 0.0, length));
        break;
    case EPlayerRequest::SetPosition:
        // Out of the recording: nothing, as the interface says.
        if (value >= 0.0 && value <= length)
            SeekTo(value);
        break;
    case EPlayerRequest::SetRate:
        m_ctl->ChooseRate(value);
        break;
    case EPlayerRequest::SetVolume:
        if (std::isfinite(value))
            m_ctl->VolumeReleased(int(std::lround(std::clamp(value, 0.0, 1.0) * CMoviePanelController::kFullVolume)));
        break;
    case EPlayerRequest::Stop:
    case EPlayerRequest::Next:
    case EPlayerRequest::Previous:
        return; // the main frame's
    }
    updateLook();
    traceState(QStringLiteral("desktop request %1").arg(int(request)));
}

void CXRKMoviePanelView::tellPlayerState()
{
    const SPlayerState state = PlayerState();
    if (state == m_toldPlayerState)
        return;
    m_toldPlayerState = state;
    PostToMainFrame(UM_PLAYER_STATE);
}

} // namespace wendax
