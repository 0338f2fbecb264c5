// The play list's part in the drives' events: the open drive's events
// listed under the recordings, a recording played for an event, and the
// events found again for new settings behind the progress dialog.
#include "ui/panes/file_sel_view.h"

#include "core/settings_store.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/event_list.h"
#include "ui/panes/recordings_list.h"

#include <algorithm>

namespace wendax {

void CXRKFileSelView::layoutLists()
{
    const int cx = width(), cy = height();
    // Below the sources: the library's notice and search bar when shown.
    int top = 48;
    LayOutLibraryWidgets(top);
    const int room = std::max(0, cy - top - 2);
    // The events take what their rows need, up to a third of the pane.
    const int events = m_events->isVisible() ? m_events->WantedHeight(room / 3) : 0;
    m_list->setGeometry(5, top, std::max(0, cx - 10), std::max(0, room - events - (events ? 4 : 0)));
    m_events->setGeometry(5, top + room - events, std::max(0, cx - 10), events);
}

void CXRKFileSelView::ShowDriveEvents(const SXRKSegmentExtItem* segment, int current)
{
    QString title;
    const auto& segments = m_scanner.Segments();
    for (std::size_t i = 0; segment && i < segments.size(); ++i)
        if (&segments[i] == segment)
            title = m_scanner.GetSegmentName(int(i));
    m_events->ShowDrive(segment, title, current);
    m_events->setVisible(segment != nullptr);
    layoutLists();
}

void CXRKFileSelView::RefindEvents()
{
    m_scanner.SetEventThresholds(ReadEventSettings().thresholds);
    if (IsBusy() || !m_bListed)
        return; // the next scan finds them with these
    RunBehindProgress([this] { return m_runner.StartRefindEvents(); }, [this] {
        m_scanner.ApplyRefoundEvents();
        m_list->viewport()->update();
        SendToMainFrame(UM_EVENTS_FOUND);
    });
}

void CXRKFileSelView::PlayVideo(SXRKVideoExtItem* video)
{
    if (IsBusy() || !video)
        return;
    m_list->SelectEntry(video);
    PlaySelected();
}

} // namespace wendax
