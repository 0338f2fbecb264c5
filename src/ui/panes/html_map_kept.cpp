// The library's kept drives on the map: their page written and shown in
// place of a drive's track, and a click on one of its lines handed to the
// frame to play that recording from there.
#include "ui/panes/html_map_view.h"

#include "core/files/folders.h"
#include "core/files/safe_file.h"
#include "core/service_settings.h"
#include "ui/frame/error_report.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/connection_check.h"

#include <QDir>

namespace wendax {

void CXRKHtmlMapView::ShowKeptDrives(const std::vector<SKeptTrack>& tracks)
{
    // Whatever a drive's track was waiting for gives way.
    m_trackCheck->Cancel();
    m_stateCheck->Cancel();
    m_pendingTrack.reset();
    m_deferredState.reset();
    m_offlineTrack.reset();
    m_bTrackShown = true;
    const QString folder = GetTempFolder();
    if (folder.isEmpty())
        return;
    const QString page = QDir(folder).filePath(QLatin1String(kKeptDrivesPageName));
    if (const SError written = WriteFileSafely(page, KeptDrivesPageText(tracks, ReadTrackPageConfig()), EExisting::Replace);
        !written.ok()) {
        ReportError(written.In(EErrorArea::Program, tr("The map of the kept drives could not be shown.")));
        return;
    }
    m_keptTracks = tracks;
    navigate(page);
    // Shown at once; a check without a connection gives way to "NO Internet".
    m_nState = kMapShown;
    m_connectionTimer.start(kConnectionPeriodMs, this);
    m_stateCheckIsFirstNavigation = false;
    startCheck(m_stateCheck);
    syncBrowser();
    update();
}

void CXRKHtmlMapView::onPageCommand(const QUrl& url)
{
    const std::optional<SKeptTrackClick> click = ReadKeptTrackClick(url);
    // Only a line of the page shown names a recording.
    if (!click || std::size_t(click->track) >= m_keptTracks.size())
        return;
    const QString path = m_keptTracks[std::size_t(click->track)].path;
    qCDebug(lcMapView).noquote() << "kept track clicked:" << path << "at" << click->second;
    SHubMessage m;
    m.nMessage = UM_PLAY_KEPT;
    m.lParam = click->second;
    m.pPath = &path;
    SendToMainFrame(m);
}

} // namespace wendax
