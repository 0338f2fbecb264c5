// The main frame as the panes' hub: a message sent is handled at once, a
// message posted (from any thread) travels through the event loop; each is
// dispatched to the pane it concerns, found by layout id.
#include "ui/frame/main_frame.h"

#include "core/scan/recording_records.h"
#include "core/track_page.h"
#include "core/files/snapshot_files.h"
#include "engine/playback/decoder_settings.h"
#include "ui/frame/status_bar.h"
#include "ui/panes/event_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <algorithm>

namespace wendax {

namespace {

// Registered once, while the program's static data is set up, so the id is unique in the process
// and customEvent can recognise its own events by it.
const QEvent::Type kHubEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// A posted message travelling through the event loop.
class CHubEvent : public QEvent {
public:
    // The event keeps its own copy of the message, since the sender's object may be gone when the
    // loop delivers it. The record behind pVideo is not copied with it: it must still exist at
    // delivery.
    explicit CHubEvent(const SHubMessage& message) : QEvent(kHubEventType), m_message(message) {}
    SHubMessage m_message;
};

} // namespace

// postEvent may be called from any thread. The queue takes ownership of the event and deletes it
// after delivery, so nothing is freed here. The sender gets no answer: customEvent drops what
// HandleHubMessage returns.
void CMainFrame::QueueHubMessage(const SHubMessage& message)
{
    QCoreApplication::postEvent(this, new CHubEvent(message));
}

void CMainFrame::customEvent(QEvent* event)
{
    // The type check is what makes the static_cast below valid, as only CHubEvent is created with
    // this type.
    if (event->type() == kHubEventType) {
        HandleHubMessage(static_cast<CHubEvent*>(event)->m_message);
        return;
    }
    QMainWindow::customEvent(event);
}

// Runs the handler to its end before returning. The answer is 0 except for UM_PLAYS_SHORT_OF_END
// and UM_SAVE_RENDER_SETTINGS, which can answer 1. A pane that is absent makes its message a no-op
// rather than an error.
std::int64_t CMainFrame::HandleHubMessage(const SHubMessage& message)
{
    // One line per message: what the panes asked of each other, in order. The
    // end-to-end tests follow the program through it.
    if (lcHub().isDebugEnabled()) {
        QString record;
        if (message.pVideo)
            record = QStringLiteral(" video=") + message.pVideo->VideoPath();
        else if (message.pImage)
            record = QStringLiteral(" image=") + message.pImage->szPath.str();
        qCDebug(lcHub).noquote() << QStringLiteral("message %1 lParam=%2%3").arg(message.nMessage).arg(message.lParam).arg(record);
    }
    std::int64_t answer = 0;
    switch (message.nMessage) {
    case UM_FIT_PANEL_WIDTH:
        onFitPanelWidth();
        break;
    case UM_FIT_PANEL_HEIGHT:
        onFitPanelHeight();
        break;
    case UM_FULL_SCREEN:
        onFullScreen(message.lParam);
        break;
    case UM_SHOW_TRACK:
        onShowTrack(message.pTrack);
        break;
    case UM_SELECT_RELATIVE:
        onSelectRelative(message.lParam);
        break;
    case UM_PLAY_FIRST:
        // Playback is asked for only when a first recording could be selected; an empty answer
        // leaves everything as it was.
        if (IFileSelPane* f = fileSel(); f && f->SelectFirst())
            f->PlaySelected();
        break;
    case UM_OPEN_RECORDING:
        onOpenRecording(message.pVideo, message.lParam);
        break;
    case UM_PLAYS_SHORT_OF_END:
        // A question about any recording but the open one is answered 0; the records are compared
        // by pointer. The 1 is returned at once, past the status bar update, as nothing has
        // changed.
        if (IPanelPane* p = panel(); p && message.pVideo && message.pVideo == m_pCurrentVideo && p->IsShortOfEnd())
            return 1;
        break;
    case UM_STOP_PLAYBACK:
        if (IPanelPane* p = panel())
            p->ResetPanel();
        break;
    case UM_PLAY_POSITION:
        onPlayPosition(message.lParam, message.pStatus);
        break;
    case UM_SNAPSHOT_TAKEN:
        // Filed: said in the status bar; not filed: told, with why.
        if (message.pSnapshot && *message.pSnapshot)
            showSnapshotNotice(*message.pSnapshot);
        else if (message.pSnapshot)
            ShowError(message.pSnapshot->error);
        break;
    case UM_REPORT_ERROR:
        if (message.pError)
            ShowError(*message.pError);
        break;
    case UM_SHOW_SNAPSHOT:
        if (message.pImage && message.pImage->nType == kEntryImage)
            if (IPanelPane* p = panel())
                p->SeekToSnapshot(message.pImage);
        break;
    case UM_RESELECT_OPENED:
        if (IFileSelPane* f = fileSel())
            f->ReselectOpenedVideo();
        break;
    case UM_CARD_PRESENT:
        m_bCardPresent = message.lParam != 0;
        break;
    case UM_SAVE_RECORDING_AS:
        if (IFileSelPane* f = fileSel())
            f->SaveSelectedAs();
        break;
    case UM_KEEP_RECORDINGS:
        if (IFileSelPane* f = fileSel())
            f->KeepRecordings(int(message.lParam));
        break;
    case UM_MAP_AREA_WANTED:
        // With no map there is no area to ask for, so the search runs at once with a null area,
        // through the same call that UM_MAP_AREA ends in.
        if (IMapPane* m = map())
            m->RequestVisibleArea();
        else if (IFileSelPane* f = fileSel())
            f->SearchInArea(nullptr);
        break;
    case UM_MAP_AREA:
        if (IFileSelPane* f = fileSel())
            f->SearchInArea(message.pArea);
        break;
    case UM_SHOW_KEPT_DRIVES:
        if (IMapPane* m = map(); m && message.pKeptTracks)
            m->ShowKeptDrives(*message.pKeptTracks);
        break;
    case UM_PLAY_KEPT:
        if (message.pPath)
            onPlayKept(*message.pPath, message.lParam);
        break;
    case UM_REGISTER_DECODERS:
        RegisterDecoders();
        break;
    case UM_TITLES_READY:
        if (IFileSelPane* f = fileSel())
            f->RepaintRecordingList();
        break;
    case UM_OPEN_FOLDER:
        if (IFileSelPane* f = fileSel())
            f->ChooseFolder();
        break;
    case UM_LIST_NOTICE:
        if (IFileSelPane* f = fileSel())
            showListNotice(f->ListNotice());
        break;
    case UM_PLAY_EVENT:
        onPlayEvent(message.lParam);
        break;
    case UM_EXPORT_EVENT:
        if (IPanelPane* p = panel())
            p->ExportEvent(int(message.lParam));
        break;
    case UM_EVENT_SETTINGS_CHANGED:
        if (IFileSelPane* f = fileSel())
            f->RefindEvents();
        break;
    case UM_EVENTS_FOUND:
        onEventsFound();
        break;
    case UM_SAVE_RENDER_SETTINGS:
        // 1 means the settings were written. The repaint below happens either way, since the
        // settings in memory already hold the new values.
        answer = SaveRenderSettings(RenderSettings()) ? 1 : 0;
        // The unit of speeds and distances may have changed: the panes draw
        // with it on their next paint.
        for (QWidget* pane : findChildren<QWidget*>())
            pane->update();
        break;
    case UM_REOPEN_RECORDING:
        onReopenRecording();
        break;
    case UM_RESET_SETTINGS:
        ResetSettings(RenderSettings());
        break;
    case UM_PLAYER_STATE:
        onPlayerState();
        break;
    default:
        break;
    }
    // After each message the status bar shows the state it left.
    if (m_wndStatusBar)
        m_wndStatusBar->UpdateCmdUI();
    return answer;
}

void CMainFrame::onShowTrack(const STrackPoints* track)
{
    IMapPane* m = map();
    if (!m)
        return;
    // A null track and one without points are treated alike: the old track is dropped and the map
    // goes to state 1, the state it also has while no valid position is known.
    if (track && track->nCount >= 1) {
        m->ShowTrack(*track);
    } else {
        m->ForgetTrack();
        m->SetState(1);
    }
}

void CMainFrame::onSelectRelative(std::int64_t step)
{
    IFileSelPane* f = fileSel();
    // A step of 0 would play the current selection again, so it is ignored. When SelectRelative
    // answers false, nothing is played.
    if (step != 0 && f && f->SelectRelative(int(step)))
        f->PlaySelected();
}

// Opens `video`, or closes the open recording when it is null or has an empty path. The map is
// cleared first in both cases. When opening, the panel is given everything about the recording and
// its drive before OpenRecording, then the play list hears of the drive, and last the info pane
// loads the track.
void CMainFrame::onOpenRecording(SXRKVideoExtItem* video, std::int64_t startMs)
{
    if (IMapPane* m = map()) {
        m->ForgetTrack();
        m->SetState(1);
    }
    QString path;
    if (video) {
        m_pCurrentVideo = video;
        path = video->VideoPath();
    }
    if (path.isEmpty()) {
        m_strFileText = QString(11, u' ');
        m_strTimeText = QString(11, u' ');
        m_bRecordingShown = false;
        m_fRate = 0.0f;
        // The records may go with the next scan: keep no pointer to them,
        // and neither may the info view.
        m_pCurrentVideo = nullptr;
        if (IPanelPane* p = panel()) {
            p->ResetPanel();
            p->SetDriveEvents({}, {});
        }
        if (IInfoPane* i = info())
            i->ReleaseRecording();
        if (IFileSelPane* f = fileSel())
            f->ShowDriveEvents(nullptr);
        return;
    }
    // More than a text for the status bar: onReopenRecording opens this path again, so it must
    // stay the full path.
    m_strFileText = path;
    m_bRecordingShown = true;
    if (IPanelPane* p = panel()) {
        p->SetNextChannels(m_pCurrentVideo->eChannel, m_pCurrentVideo->vecChannels);
        // These defaults describe a drive of one recording. They are replaced when the recording
        // belongs to a segment: with three recordings in it, drive, cameras and records each get
        // three entries, in the same order, so one index fits all three.
        QStringList drive{path};
        std::vector<std::vector<SXRKChannelItem>> cameras{m_pCurrentVideo->vecChannels};
        QString driveId = m_pCurrentVideo->szMD5.str();
        QDateTime driveStart;
        auto records = std::make_shared<DriveRecords>();
        if (const SXRKSegmentExtItem* segment = m_pCurrentVideo->pSegment; segment && !segment->vecVideo.empty()) {
            drive.clear();
            cameras.clear();
            for (const SXRKVideoExtItem* v : segment->vecVideo) {
                drive << v->VideoPath();
                cameras.push_back(v->vecChannels);
                // A recording whose records are not read yet still takes its place as nullopt;
                // leaving it out would shift the entries after it.
                records->push_back(v->bRecordsRead ? std::optional(v->gpsInfo) : std::nullopt);
            }
            // The first recording's id stands for the drive, so it is the same whichever of its
            // recordings is opened.
            driveId = segment->vecVideo.front()->szMD5.str();
            // A negative start time leaves driveStart invalid, which tells the panel that the
            // start is not known.
            if (segment->tStart >= 0)
                driveStart = QDateTime::fromSecsSinceEpoch(segment->tStart, Qt::UTC);
        }
        // Still empty only when the loop over the segment did not run: the single recording then
        // supplies the one entry that matches drive and cameras.
        if (records->empty())
            records->push_back(m_pCurrentVideo->bRecordsRead ? std::optional(m_pCurrentVideo->gpsInfo) : std::nullopt);
        p->SetDriveRecordings(drive, driveId, driveStart, cameras, std::move(records));
        tellDriveEvents(*p);
        p->SetNextTelemetry(m_pCurrentVideo->gpsInfo);
        // Milliseconds become seconds, and a negative start counts as the beginning: 1500 gives
        // 1.5, -20 gives 0.
        p->SetNextStart(double(std::max<std::int64_t>(startMs, 0)) / 1000.0);
        p->OpenRecording(m_strFileText, m_pCurrentVideo->szMD5.str());
    }
    SXRKSegmentExtItem* segment = m_pCurrentVideo->pSegment;
    if (IFileSelPane* f = fileSel())
        f->ShowDriveEvents(segment);
    IInfoPane* infoPane = info();
    if (!segment || !infoPane)
        return;
    // A start of exactly 0, 0 counts as no position, so without the telemetry marker the segment
    // has nothing to show. One coordinate other than 0 is enough. The track is loaded only when
    // the call answers true.
    if (!showTelemetryPanes(segment->bTelemetryMarker || segment->nStartLon != 0 || segment->nStartLat != 0))
        return;
    infoPane->LoadTrack(segment, m_pCurrentVideo);
}

// Sends one length per recording of the drive, in the order of vecVideo, which is also what an
// event's `recording` indexes. Without an open recording or a segment both lists are empty, which
// clears the panel's earlier events.
void CMainFrame::tellDriveEvents(IPanelPane& panel) const
{
    const SXRKSegmentExtItem* segment = m_pCurrentVideo ? m_pCurrentVideo->pSegment : nullptr;
    std::vector<int> seconds;
    if (segment)
        for (const SXRKVideoExtItem* v : segment->vecVideo)
            seconds.push_back(RecordingSeconds(&v->gpsInfo));
    panel.SetDriveEvents(segment && !segment->vecVideo.empty() ? segment->vecEvents : std::vector<SDriveEvent>{}, seconds);
}

void CMainFrame::onEventsFound()
{
    if (!m_pCurrentVideo)
        return;
    SXRKSegmentExtItem* segment = m_pCurrentVideo->pSegment;
    if (IPanelPane* p = panel())
        tellDriveEvents(*p);
    if (IFileSelPane* f = fileSel())
        f->ShowDriveEvents(segment);
    // The graph's marks and the map's pins come with the track.
    if (IInfoPane* i = info(); i && segment && m_bInfoShown)
        i->LoadTrack(segment, m_pCurrentVideo);
}

// An index outside the drive's events is ignored, as is an event whose recording is not in the
// drive. For an event in the open recording PlayFrom alone does the work; otherwise the play list
// opens the other one.
void CMainFrame::onPlayEvent(std::int64_t index)
{
    const SXRKSegmentExtItem* segment = m_pCurrentVideo ? m_pCurrentVideo->pSegment : nullptr;
    if (!segment || index < 0 || std::size_t(index) >= segment->vecEvents.size())
        return;
    const SDriveEvent event = segment->vecEvents[std::size_t(index)];
    if (event.recording < 0 || std::size_t(event.recording) >= segment->vecVideo.size())
        return;
    SXRKVideoExtItem* video = segment->vecVideo[std::size_t(event.recording)];
    const QString path = video->VideoPath();
    // The panel hears first where to play from: the open of another
    // recording may go on behind the play list's progress dialog.
    if (IPanelPane* p = panel())
        p->PlayFrom(path, EventPlayStart(event));
    if (video != m_pCurrentVideo) {
        if (IFileSelPane* f = fileSel())
            f->PlayVideo(video);
    }
    // PlayVideo may have changed the open recording, so it is looked at again: the event's row is
    // marked only while the same drive is open.
    if (m_pCurrentVideo && m_pCurrentVideo->pSegment == segment)
        if (IFileSelPane* f = fileSel())
            f->ShowDriveEvents(segment, int(index));
}

void CMainFrame::onPlayKept(const QString& path, std::int64_t second)
{
    // As an event's row: the panel hears first where to play from.
    if (IPanelPane* p = panel())
        p->PlayFrom(path, double(second));
    // Both paths are cleaned before comparing, so /card//a.mp4 and /card/a.mp4 count as the same
    // recording and it is not opened a second time.
    if (!m_pCurrentVideo || QDir::cleanPath(m_pCurrentVideo->VideoPath()) != QDir::cleanPath(path))
        if (IFileSelPane* f = fileSel())
            f->PlayRecordingFile(path);
}

void CMainFrame::onPlayPosition(std::int64_t second, const SPlayStatus* status)
{
    if (m_bRecordingShown && m_pCurrentVideo) {
        if (IInfoPane* i = info()) {
            // The file gets the second counted from the start of the drive's track, the index
            // below the second within the recording: at second 12 of a recording with nTrackStart
            // 180, 192 is written and 12 is set.
            i->WritePositionFile(int(second) + m_pCurrentVideo->nTrackStart);
            const bool valid = i->SetCurrentIndex(int(second));
            if (IMapPane* m = map())
                m->SetState(valid ? 0 : 1);
        }
    }
    // Without a status the last time text and rate stay, and the status bar goes on showing them.
    if (status) {
        m_strTimeText = status->timeText;
        m_fRate = status->rate;
    }
}

// Opens the same recording again in the panel alone; map, play list and info pane keep what they
// show. Channels and telemetry are handed over anew before OpenRecording, as in onOpenRecording,
// but no start position is set. Nothing happens when the panel has no recording open.
void CMainFrame::onReopenRecording()
{
    if (IPanelPane* p = panel(); p && p->IsRecordingOpen()) {
        if (m_pCurrentVideo) {
            p->SetNextChannels(m_pCurrentVideo->eChannel, m_pCurrentVideo->vecChannels);
            p->SetNextTelemetry(m_pCurrentVideo->gpsInfo);
        }
        p->OpenRecording(m_strFileText, m_pCurrentVideo ? m_pCurrentVideo->szMD5.str() : QString());
    }
}

} // namespace wendax
