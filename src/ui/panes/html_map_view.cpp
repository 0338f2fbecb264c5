#include "ui/panes/html_map_view.h"

#include "core/files/folders.h"
#include "core/service_settings.h"
#include "core/settings_store.h"
#include "ui/art/artwork.h"
#include "ui/panes/connection_check.h"
#include "ui/widgets/gradient_fill.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWebEngineSettings>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace wendax {

Q_LOGGING_CATEGORY(lcMapView, "wendax.ui.map", QtWarningMsg)

namespace {

constexpr QRgb kPaneTop = qRgb(238, 238, 238);
constexpr QRgb kPaneBottom = qRgb(172, 172, 172);
// Room around the offline route, and for the note under it.
constexpr int kRouteMargin = 16;
constexpr int kNoteHeight = 20;

bool hasPosition(double latitude, double longitude) { return latitude != 0 || longitude != 0; }

// The record of the play position the track page reads: -1 without one.
int readPositionIndex()
{
    QFile file(QDir(GetTempFolder()).filePath(QLatin1String(kPositionFileName)));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const int index = file.read(16).trimmed().toInt(&ok);
    return ok ? index : -1;
}

} // namespace

QPolygonF RouteOutline(const STrackPoints& track, const QRectF& area)
{
    const std::size_t count = std::min({std::size_t(std::max(track.nCount, 0)), track.dbLatitudes.size(),
                                        track.dbLongitudes.size()});
    double south = 0, north = 0, west = 0, east = 0;
    bool any = false;
    for (std::size_t k = 0; k < count; ++k) {
        const double lat = track.dbLatitudes[k], lon = track.dbLongitudes[k];
        if (!hasPosition(lat, lon))
            continue;
        south = any ? std::min(south, lat) : lat;
        north = any ? std::max(north, lat) : lat;
        west = any ? std::min(west, lon) : lon;
        east = any ? std::max(east, lon) : lon;
        any = true;
    }
    QPolygonF outline;
    if (!any || area.isEmpty())
        return outline;
    const double across = std::cos((south + north) / 2.0 / 1e6 * M_PI / 180.0);
    const double width = (east - west) * across, height = north - south;
    // A straight north-south or east-west route takes the scale of its one
    // side; a route of one place is a point in the middle.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double scale = std::min(width > 0 ? area.width() / width : kNone, height > 0 ? area.height() / height : kNone);
    if (scale == kNone)
        scale = 0;
    const QPointF centre = area.center();
    for (std::size_t k = 0; k < count; ++k) {
        const double lat = track.dbLatitudes[k], lon = track.dbLongitudes[k];
        if (!hasPosition(lat, lon))
            continue;
        outline << QPointF(centre.x() + ((lon - west) * across - width / 2.0) * scale,
                           centre.y() - ((lat - south) - height / 2.0) * scale);
    }
    return outline;
}

bool CHtmlPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (url.toString().startsWith(QLatin1String("app:"), Qt::CaseInsensitive)) {
        if (commandHook)
            commandHook(url);
        // Returning false cancels the load, whether or not a hook is set.
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

CHtmlCtrl::CHtmlCtrl(QWidget* parent)
    : QWebEngineView(parent)
    , m_page(new CHtmlPage(this))
{
    setPage(m_page);
    // The track page is a local file that loads the map service's scripts
    // and tiles from the internet and reads the position file beside it.
    QWebEngineSettings* settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    setObjectName(QStringLiteral("CHtmlCtrl%1").arg(kControlId));
}

void CHtmlCtrl::Navigate2(const QString& path)
{
    load(QUrl::fromLocalFile(path));
}

CXRKHtmlMapView::CXRKHtmlMapView(QWidget* parent)
    : QWidget(parent)
    , m_nUpdateFrequency(ReadUpdateFrequency(GetProgramFolder()))
    , m_trackCheck(new CConnectionCheck(this))
    , m_stateCheck(new CConnectionCheck(this))
{
    connect(m_trackCheck, &CConnectionCheck::finished, this, &CXRKHtmlMapView::onTrackChecked);
    // One check object serves two purposes. The flag is set just before its check starts, so the
    // answer reaches the handler that belongs to it.
    connect(m_stateCheck, &CConnectionCheck::finished, this, [this](bool connected) {
        if (m_stateCheckIsFirstNavigation)
            onFirstNavigationChecked(connected);
        else
            onPeriodicChecked(connected);
    });
    m_nState = kNoGps;
    m_firstNavigationTimer.start(100, this);
}

CXRKHtmlMapView::~CXRKHtmlMapView() = default;

void CXRKHtmlMapView::SetState(int state)
{
    // One state is remembered, the latest: a request for 1 followed by a request for 0 leaves 0 to
    // be applied.
    if (m_pendingTrack) {
        // Comes after the pending track in the order of the calls.
        m_deferredState = state;
        return;
    }
    applyState(state);
}

void CXRKHtmlMapView::applyState(int state)
{
    if (state == kMapShown && m_offlineTrack) {
        if (!m_connectionTimer.isActive())
            m_connectionTimer.start(kConnectionPeriodMs, this);
        state = kNoInternet;
        // The play position moves along the route drawn without the map.
        if (const int index = readPositionIndex(); index != m_nOfflineIndex) {
            m_nOfflineIndex = index;
            update();
        }
    }
    if (state == m_nState)
        return;
    m_nState = state;
    qCDebug(lcMapView) << "map state" << state << (m_offlineTrack ? "(the route without the map)" : "");
    if (state == kMapShown)
        m_connectionTimer.start(kConnectionPeriodMs, this);
    else if (!m_offlineTrack)
        m_connectionTimer.stop();
    syncBrowser();
    update();
}

void CXRKHtmlMapView::ShowTrack(const STrackPoints& track)
{
    // A newer track replaces one whose check is still running, and with it
    // the state changes that waited for that one.
    m_stateCheck->Cancel();
    m_deferredState.reset();
    m_offlineTrack.reset();
    m_keptTracks.clear();
    m_bTrackShown = true;
    m_pendingTrack = track;
    startCheck(m_trackCheck);
}

void CXRKHtmlMapView::ForgetTrack()
{
    // Nothing of the previous recording may come back with the connection.
    m_trackCheck->Cancel();
    m_pendingTrack.reset();
    m_deferredState.reset();
    m_offlineTrack.reset();
    m_nOfflineIndex = -1;
    if (m_nState != kMapShown)
        m_connectionTimer.stop();
    applyState(kNoGps);
}

void CXRKHtmlMapView::startCheck(CConnectionCheck* check)
{
    const SMapOrigin origin = MapServiceOrigin(ReadTrackPageConfig());
    qCDebug(lcMapView).noquote() << "connection check" << origin.host << origin.port;
    check->Start(origin.host, origin.port, kConnectionLimitMs);
}

void CXRKHtmlMapView::onTrackChecked(bool connected)
{
    emit connectionChecked(connected);
    if (!m_pendingTrack)
        return;
    // Moving from an optional leaves it engaged, so it is reset as well. Otherwise SetState would
    // go on deferring and the periodic check would stay off.
    const STrackPoints track = std::move(*m_pendingTrack);
    m_pendingTrack.reset();
    if (!connected) {
        // Stored before applyState, which stops the timer when there is no offline track. The
        // timer is not started here; if it is idle, the next request for state 0 starts it.
        m_offlineTrack = track;
        applyState(kNoInternet);
    } else {
        // The state is set directly and not through applyState, which would do nothing if an
        // earlier track's map is already shown.
        navigate(WriteTrackPage(GetTempFolder(), track, m_nUpdateFrequency, ReadTrackPageConfig()));
        m_connectionTimer.start(kConnectionPeriodMs, this);
        m_nState = kMapShown;
        syncBrowser();
        update();
    }
    // Applied after the outcome above. A waiting 1 hides the map just shown; a waiting 0 after a
    // failed check turns into 2 and starts the retry timer.
    if (m_deferredState) {
        const int state = *m_deferredState;
        m_deferredState.reset();
        applyState(state);
    }
}

void CXRKHtmlMapView::onPeriodicChecked(bool connected)
{
    emit connectionChecked(connected);
    // The connection is back for a track that had none: its page now.
    if (connected && m_offlineTrack && !m_pendingTrack) {
        // Taken out first, because ShowTrack resets m_offlineTrack and a reference into it would
        // not survive. ShowTrack checks the connection once more before the page is written.
        const STrackPoints track = std::move(*m_offlineTrack);
        m_offlineTrack.reset();
        m_connectionTimer.stop();
        ShowTrack(track);
        return;
    }
    // Only a map still shown is given up; a track on its way decides itself.
    if (!connected && !m_pendingTrack && m_nState == kMapShown)
        applyState(kNoInternet);
}

void CXRKHtmlMapView::onFirstNavigationChecked(bool connected)
{
    emit connectionChecked(connected);
    if (!connected || m_bTrackShown)
        return;
    // A page left by an earlier run is shown if there is one; the browser
    // is hidden until a track or a valid position asks for the map.
    const QString page = QDir(GetTempFolder()).filePath(QLatin1String(kTrackPageName));
    // QDir takes an empty path as the working directory, so the folder is tested too, or a page
    // lying there could be loaded.
    if (!GetTempFolder().isEmpty() && FileExists(page))
        navigate(page);
    else if (m_browser)
        m_browser->setUrl(QUrl(QStringLiteral("about:blank")));
}

void CXRKHtmlMapView::navigate(const QString& path)
{
    if (path.isEmpty())
        return;
    // A later path replaces one still waiting, so a browser made afterwards loads just the last
    // page asked for.
    m_pageToLoad = path;
    syncBrowser();
    emit navigated(path);
}

void CXRKHtmlMapView::syncBrowser()
{
    if (!m_browser) {
        if (!m_bBrowserDue)
            return;
        m_browser = new CHtmlCtrl(this);
        m_browser->setGeometry(0, 0, std::max(width(), kMinBrowserSize), std::max(height(), kMinBrowserSize));
        m_browser->htmlPage()->commandHook = [this](const QUrl& url) { onPageCommand(url); };
        connect(m_browser, &QWebEngineView::loadFinished, this, &CXRKHtmlMapView::pageLoaded);
        qCDebug(lcMapView) << "browser made";
    }
    if (!m_pageToLoad.isEmpty())
        m_browser->Navigate2(std::exchange(m_pageToLoad, QString()));
    m_browser->setVisible(m_nState == kMapShown);
}

void CXRKHtmlMapView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_firstNavigationTimer.timerId()) {
        // Not before the window is on screen: the timer comes again.
        const QWindow* handle = window()->windowHandle();
        if (!handle || !handle->isExposed())
            return;
        m_firstNavigationTimer.stop();
        // Must be set before syncBrowser, which makes no browser without it.
        m_bBrowserDue = true;
        syncBrowser();
        if (!m_bTrackShown) {
            m_stateCheckIsFirstNavigation = true;
            startCheck(m_stateCheck);
        }
    } else if (event->timerId() == m_connectionTimer.timerId()) {
        // A tick that finds a check under way is dropped, not queued. This also keeps the flag
        // from changing under a running check.
        if (!m_pendingTrack && !m_stateCheck->IsRunning()) {
            m_stateCheckIsFirstNavigation = false;
            startCheck(m_stateCheck);
        }
    } else {
        QWidget::timerEvent(event);
    }
}

void CXRKHtmlMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    qCDebug(lcMapView, "map view resized to %dx%d", size.width(), size.height());
    if (m_browser)
        m_browser->setGeometry(0, 0, std::max(size.width(), kMinBrowserSize), std::max(size.height(), kMinBrowserSize));
}

bool CXRKHtmlMapView::paintOfflineRoute(QPainter& p)
{
    if (m_nState != kNoInternet || !m_offlineTrack)
        return false;
    const QRectF area = QRectF(rect()).adjusted(kRouteMargin, kRouteMargin, -kRouteMargin, -kRouteMargin - kNoteHeight);
    const QPolygonF route = RouteOutline(*m_offlineTrack, area);
    if (route.isEmpty())
        return false;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(art::kAccent), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(route);
    // The start in green, the end in red, the play position as a dark dot
    // with a white ring (the map page's marker stands at the same record).
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x9e, 0x44));
    p.drawEllipse(route.first(), 5, 5);
    p.setBrush(QColor(0xd0, 0x32, 0x2c));
    p.drawEllipse(route.last(), 5, 5);
    const std::size_t count = std::min(m_offlineTrack->dbLatitudes.size(), m_offlineTrack->dbLongitudes.size());
    if (m_nOfflineIndex >= 0 && std::size_t(m_nOfflineIndex) < count &&
        hasPosition(m_offlineTrack->dbLatitudes[std::size_t(m_nOfflineIndex)],
                    m_offlineTrack->dbLongitudes[std::size_t(m_nOfflineIndex)])) {
        // Its place among the points with a position.
        int point = -1;
        for (std::size_t k = 0; k <= std::size_t(m_nOfflineIndex); ++k)
            point += hasPosition(m_offlineTrack->dbLatitudes[k], m_offlineTrack->dbLongitudes[k]) ? 1 : 0;
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(0x1c, 0x1f, 0x24));
        p.drawEllipse(route.at(point), 6, 6);
    }
    p.restore();
    return true;
}

void CXRKHtmlMapView::paintEvent(QPaintEvent*)
{
    if (IsBrowserShown())
        return;
    QPainter p(this);
    FillVerticalGradient(p, rect(), kPaneTop, kPaneBottom);
    const bool noInternet = m_nState == kNoInternet;
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(width() - 60, height() - 20, 60, 20), Qt::AlignRight | Qt::TextSingleLine | Qt::TextDontClip,
               noInternet ? tr("NO Internet") : tr("NO GPS"));
    if (paintOfflineRoute(p))
        return;
    const QImage picture = noInternet ? art::NoInternetPicture(devicePixelRatioF())
                                      : art::NoGpsPicture(devicePixelRatioF());
    const QSize size = picture.deviceIndependentSize().toSize();
    p.drawImage(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), picture);
}

} // namespace wendax
