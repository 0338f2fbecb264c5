// The panel's snapshots: the frame on screen of the main picture (S, the
// Capture button) or of every camera (Shift+S), each taken whole here and
// told to the other panes with UM_SNAPSHOT_TAKEN.
#include "ui/panes/movie_panel_view.h"

#include "core/files/folders.h"
#include "core/files/snapshot_files.h"
#include "core/settings_store.h"
#include "engine/capture/snapshot_capture.h"
#include "ui/frame/hub_messages.h"

namespace wendax {

// The picture shown as main: the recording's own file, else the channel a
// click made the main one (its file name says which).
void CXRKMoviePanelView::capture()
{
    if (!IsRecordingOpen())
        return;
    const std::vector<SPicturePlace> places = PicturePlaces();
    fileCaptures({m_pictures->FrameOf(places.empty() ? 0 : places.front().picture)});
}

void CXRKMoviePanelView::CaptureAllChannels()
{
    if (!IsRecordingOpen())
        return;
    if (m_pictures->Count() < 2) {
        capture();
        return;
    }
    std::vector<CChannelPictures::SFrame> captures;
    for (int picture = 0; picture < m_pictures->Count(); ++picture)
        if (CChannelPictures::SFrame shot = m_pictures->FrameOf(picture); shot.have || picture == 0)
            captures.push_back(std::move(shot));
    fileCaptures(captures);
}

void CXRKMoviePanelView::fileCaptures(const std::vector<CChannelPictures::SFrame>& captures)
{
    if (captures.empty())
        return;
    // The frames on screen now, each with its own time: the picture, its
    // name and its geotag all belong to it, whatever the pause below shows next.
    const bool wasPlaying = m_ctl->PauseForCapture();
    updateLook();
    // A recording of one camera keeps the plain name; with several, a
    // picture of all of them or of another than the recording's own file
    // names its channel.
    const bool nameChannels = captures.size() > 1 || captures.front().picture != 0;
    for (const CChannelPictures::SFrame& shot : captures) {
        const int second = CMoviePanelController::Seconds(shot.seconds);
        const S_GPSINFO* fix = second >= 0 && std::size_t(second) < m_fixes.size() ? &m_fixes[std::size_t(second)] : nullptr;
        const SSnapshotContext context{m_recordingPath, RenderSettings().SnapShotPath, fix, m_identifier, shot.seconds,
                                       nameChannels ? PictureName(shot.picture) : QString()};
        const SStoredSnapshot snapshot = CaptureSnapshot(shot.have ? shot.frame : QImage(), context);
        SHubMessage taken{UM_SNAPSHOT_TAKEN, second};
        taken.pSnapshot = &snapshot;
        SendToMainFrame(taken);
    }
    const int second = CMoviePanelController::Seconds(captures.front().seconds);
    if (wasPlaying)
        m_ctl->ResumeAfterCapture();
    else
        SendToMainFrame(UM_RESELECT_OPENED, second);
}

} // namespace wendax
