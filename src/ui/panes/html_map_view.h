#pragma once
// CXRKHtmlMapView: the pane under the file list that shows the drive on a web
// map. Its browser shows the track page written into the temporary folder;
// the page follows the playback by polling the position file. With nothing to
// show the browser is hidden and the pane paints a placeholder: "NO GPS" or
// "NO Internet" with its picture.
//
// States: 0 map shown, 1 no GPS (initial), 2 no internet. Timer 100 (100 ms,
// once) makes the browser and the first navigation, once the window is on
// screen (it comes again every 100 ms until then): the web engine and its
// profile on disk are the costliest part of the program's start, and the
// window is shown without them. A page asked for before is remembered and
// loaded then. Timer 1000 (10 s) checks the connection while the map is
// shown. Connection checks run on the event loop: a check in
// progress never blocks the window. While the check of a new track runs, the
// state changes asked for meanwhile wait and are applied, in order, after the
// track's own outcome, as if the check had answered at once.

#include "core/library/kept_drives_page.h"
#include "core/track_page.h"
#include "ui/frame/pane_interfaces.h"

#include <QBasicTimer>
#include <QPolygonF>
#include <QLoggingCategory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <optional>

namespace wendax {

Q_DECLARE_LOGGING_CATEGORY(lcMapView) // "wendax.ui.map": size trace, connection checks

class CConnectionCheck;

// The drive's route as a plain drawing fitted into `area` with its shape
// kept (east to the right, north up, a degree of longitude as long as it is
// at the route's middle latitude): one point per record with a position, in
// order. Positions are millionths of a degree.
QPolygonF RouteOutline(const STrackPoints& track, const QRectF& area);

// The browser's page: navigations to "app:" addresses (any case) are
// cancelled and handed to the command hook.
class CHtmlPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<void(const QUrl&)> commandHook;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

// The embedded browser control (control id 100).
class CHtmlCtrl : public QWebEngineView {
    Q_OBJECT
public:
    static constexpr int kControlId = 100;
    explicit CHtmlCtrl(QWidget* parent = nullptr);
    CHtmlPage* htmlPage() const { return m_page; }
    // Shows the local file at `path`.
    void Navigate2(const QString& path);

private:
    CHtmlPage* m_page = nullptr;
};

class CXRKHtmlMapView : public QWidget, public IMapPane {
    Q_OBJECT
public:
    enum State : int { kMapShown = 0, kNoGps = 1, kNoInternet = 2 };
    static constexpr int kTimerFirstNavigation = 100;
    static constexpr int kTimerConnection = 1000;
    static constexpr int kConnectionPeriodMs = 10000;
    // How long a connection check may take before it counts as failed.
    static constexpr int kConnectionLimitMs = 3000;
    static constexpr int kMinBrowserSize = 100;

    explicit CXRKHtmlMapView(QWidget* parent = nullptr);
    ~CXRKHtmlMapView() override;

    // IMapPane
    void SetState(int state) override;
    void ShowTrack(const STrackPoints& track) override;
    void ForgetTrack() override;
    // Asks the page for the area it shows and sends it (UM_MAP_AREA): null
    // when no map page is shown (file html_map_area.cpp).
    void RequestVisibleArea() override;
    // The page of the library's kept drives (file html_map_kept.cpp); its
    // clicks are sent as UM_PLAY_KEPT.
    void ShowKeptDrives(const std::vector<SKeptTrack>& tracks) override;

    int State() const { return m_nState; }
    // Null until the window was first on screen.
    CHtmlCtrl* Browser() const { return m_browser; }
    bool IsBrowserShown() const { return m_browser && m_browser->isVisible(); }
    bool IsConnectionTimerActive() const { return m_connectionTimer.isActive(); }
    int ConnectionTimerId() const { return m_connectionTimer.timerId(); }
    bool IsTrackCheckPending() const { return m_pendingTrack.has_value(); }
    quint16 UpdateFrequency() const { return m_nUpdateFrequency; }

signals:
    // A connection check answered (tests, traces).
    void connectionChecked(bool connected);
    // The browser was sent to a page (or will be, when the pane is opened).
    void navigated(const QString& path);
    // The browser finished loading a page.
    void pageLoaded(bool ok);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void applyState(int state);
    // Without a connection: the route, its ends and the place of the play
    // position; false (nothing drawn) without a route to draw.
    bool paintOfflineRoute(QPainter& p);
    void startCheck(CConnectionCheck* check);
    void onTrackChecked(bool connected);
    void onPeriodicChecked(bool connected);
    void onFirstNavigationChecked(bool connected);
    void navigate(const QString& path);
    // Makes the browser once it is due, loads the page waiting for it, and
    // shows it in the map state.
    void syncBrowser();
    // An "app:" navigation of the page shown.
    void onPageCommand(const QUrl& url);

    CHtmlCtrl* m_browser = nullptr;
    QString m_pageToLoad; // asked for before the browser was made
    bool m_bBrowserDue = false;
    int m_nState = kNoGps;
    quint16 m_nUpdateFrequency = 1000;
    QBasicTimer m_firstNavigationTimer; // timer 100
    QBasicTimer m_connectionTimer;      // timer 1000
    CConnectionCheck* m_trackCheck = nullptr;
    CConnectionCheck* m_stateCheck = nullptr; // timer 100 and timer 1000
    bool m_stateCheckIsFirstNavigation = false;
    bool m_bTrackShown = false; // a track came: the first navigation has nothing to add
    std::optional<STrackPoints> m_pendingTrack;
    // The last track whose check failed: no page of it was written. A valid
    // position then keeps "NO Internet" (an empty browser is all the map could
    // show) and the periodic check writes and shows the page once it passes.
    std::optional<STrackPoints> m_offlineTrack;
    std::optional<int> m_deferredState; // last SetState while the track check runs
    int m_nOfflineIndex = -1; // the position file's record of the offline route
    std::vector<SKeptTrack> m_keptTracks; // of the kept drives' page, while it is shown
};

} // namespace wendax
