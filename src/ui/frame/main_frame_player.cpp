// The main frame as the desktop's media player: the MPRIS service and the
// sleep inhibition follow the panel's state, and the desktop's requests are
// handed on as the panel's keys hand theirs.
#include "ui/frame/main_frame.h"

#include "core/scan/recording_records.h"
#include "core/scan/video_tools.h"
#include "ui/frame/sleep_inhibitor.h"

#include <QFileInfo>

namespace wendax {

void CMainFrame::createDesktopPlayer()
{
    m_mpris = new CMprisService(*this, this);
    m_sleepInhibitor = new CSleepInhibitor(this);
}

void CMainFrame::onPlayerState()
{
    if (m_mpris)
        m_mpris->StateChanged();
    if (m_sleepInhibitor) {
        const IPanelPane* p = panel();
        m_sleepInhibitor->SetPlaying(p && p->PlayerState().status == SPlayerState::EStatus::Playing);
    }
}

SDesktopPlayerState CMainFrame::DesktopPlayerState() const
{
    SDesktopPlayerState state;
    if (const IPanelPane* p = panel())
        state.player = p->PlayerState();
    const IFileSelPane* f = fileSel();
    state.canGoNext = state.canGoPrevious = f != nullptr;
    if (state.player.path.isEmpty())
        return state;
    state.name = QFileInfo(state.player.path).fileName();
    if (m_pCurrentVideo && f && m_pCurrentVideo->VideoPath() == state.player.path)
        state.driveTitle = f->DriveTitle(*m_pCurrentVideo);
    if (const QString thumbnail = GetThumbnailPath(state.player.path); QFileInfo(thumbnail).isFile())
        state.artPath = thumbnail;
    return state;
}

void CMainFrame::DesktopPlayerRequest(EPlayerRequest request, double value)
{
    IPanelPane* p = panel();
    if (!p)
        return;
    const SPlayerState now = p->PlayerState();
    const bool open = now.status != SPlayerState::EStatus::Stopped;
    switch (request) {
    case EPlayerRequest::Next:
    case EPlayerRequest::Previous:
        // As Page Down and Page Up: with nothing open, the list's first.
        if (open)
            onSelectRelative(request == EPlayerRequest::Next ? +1 : -1);
        else
            HandleHubMessage(SHubMessage{UM_PLAY_FIRST, 0, nullptr, nullptr, nullptr});
        return;
    case EPlayerRequest::Stop:
        if (open)
            onOpenRecording(nullptr);
        return;
    case EPlayerRequest::Play:
    case EPlayerRequest::PlayPause:
        if (!open) {
            // The recording stopped last is still the list's selection.
            IFileSelPane* f = fileSel();
            if (f && !m_bRecordingShown)
                f->PlaySelected();
            if (!m_bRecordingShown)
                HandleHubMessage(SHubMessage{UM_PLAY_FIRST, 0, nullptr, nullptr, nullptr});
            return;
        }
        break;
    case EPlayerRequest::SeekBy:
        // Beyond the end is the next recording, as the interface says.
        if (open && now.position + value > now.length) {
            onSelectRelative(+1);
            return;
        }
        break;
    case EPlayerRequest::Pause:
    case EPlayerRequest::SetPosition:
    case EPlayerRequest::SetRate:
    case EPlayerRequest::SetVolume:
        break;
    }
    p->PlayerRequest(request, value);
}

void CMainFrame::DesktopQuit() { close(); }

} // namespace wendax
