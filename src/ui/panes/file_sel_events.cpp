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
