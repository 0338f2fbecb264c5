// The panel's part in a drive's events: a mark on the position slider for
// each event of the open recording, N and Shift+N to the next and previous
// event, playing one from its lead-in, and the export of one through the
// clip export.
#include "ui/panes/movie_panel_view.h"

#include "ui/frame/hub_messages.h"
#include "ui/panes/event_texts.h"
#include "ui/widgets/bit_slider.h"

#include <algorithm>

namespace wendax {

void CXRKMoviePanelView::SetDriveEvents(const std::vector<SDriveEvent>& events, const std::vector<int>& recordingSeconds)
{
    m_events = events;
    m_recordingSeconds = recordingSeconds;
    m_nMarksFor = -2;
    updateEventMarks();
}

void CXRKMoviePanelView::updateEventMarks()
{
    const int current = IsRecordingOpen() ? m_marks.Current() : -1;
    if (current == m_nMarksFor)
        return;
    m_nMarksFor = current;
    std::vector<CBitSlider::SPointMark> marks;
    m_markedEvents.clear();
    for (const SEventMark& mark : EventMarksOn(m_events, m_recordingSeconds, current)) {
        const SDriveEvent& e = m_events[std::size_t(mark.event)];
        marks.push_back({mark.second, EventKindColour(e.kind), EventSummary(e, RenderSettings().SpeedUnit)});
        m_markedEvents.push_back(mark.event);
    }
    SeekSlider()->SetPointMarks(std::move(marks));
}

int CXRKMoviePanelView::eventAtSliderX(int x) const
{
    const int mark = SeekSlider()->PointMarkAt(x);
    return mark >= 0 && std::size_t(mark) < m_markedEvents.size() ? m_markedEvents[std::size_t(mark)] : -1;
}

void CXRKMoviePanelView::PlayFrom(const QString& path, double seconds)
{
    if (!IsRecordingOpen() || path != m_recordingPath) {
        // Still opening: played from there once open.
        m_pendingPlayPath = path;
        m_pendingPlayFrom = seconds;
        return;
    }
    m_pendingPlayPath.clear();
    SeekTo(seconds);
    if (m_ctl->nPlayState() != 1)
        OnCommand(IDC_PLAY);
}

bool CXRKMoviePanelView::StepEvent(int step)
{
    const int current = m_marks.Current();
    if (!IsRecordingOpen() || current < 0 || m_events.empty())
        return false;
    int start = 0;
    for (int k = 0; k < current && std::size_t(k) < m_recordingSeconds.size(); ++k)
        start += m_recordingSeconds[std::size_t(k)];
    // Where the picture is, in the drive; an event played from its lead-in
    // counts as reached, so the next one is the one after it, and the
    // previous one is its own start again once it has played a moment.
    const double at = start + m_engine->Position() + kEventPlayLead;
    int chosen = -1;
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        const double second = m_events[i].driveSecond;
        if (step > 0 && second > at + 0.5) {
            chosen = int(i);
            break;
        }
        if (step < 0 && second < at - 1.5)
            chosen = int(i);
    }
    if (chosen < 0)
        return false;
    // The frame opens the event's recording when it is another one and
    // tells the list.
    SendToMainFrame(UM_PLAY_EVENT, chosen);
    return true;
}

void CXRKMoviePanelView::ExportEvent(int index)
{
    if (index < 0 || std::size_t(index) >= m_events.size() || !IsRecordingOpen())
        return;
    const SEventSettings settings = ReadEventSettings();
    SClipRequest request = EventClipRequest(m_marks.Drive(), m_recordingSeconds, m_events[std::size_t(index)],
                                            settings.EventLead, settings.EventTail);
    if (request.videos.isEmpty())
        return;
    request.driveId = m_marks.DriveId();
    request.driveStart = m_marks.DriveStart();
    runExportDialog(request);
}

} // namespace wendax
