// The map pane: its states and timers, the browser's minimum size, the
// connection check that never blocks the window, and the real browser
// engine showing the written page of a demo-card drive, with a local
// stand-in for the maps service (a few lines of ours that record the map,
// line and marker calls) and a local tile server for the open page.

#include "pane_fixtures.h"

#include "core/library/library_catalog.h"
#include "ui/frame/hub_messages.h"

#include "core/telemetry/gps_info.h"
#include "core/telemetry/track_merge.h"
#include "core/track_page.h"
#include "ui/frame/web_assets.h"
#include "ui/panes/html_map_view.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace wendax {
namespace {

// The maps service as the page uses it, recording what the page asks of it.
constexpr char kMapsStandIn[] = R"JS(
window.calls = {map: null, polyline: null, polylineShown: false, marker: null, icon: null, pans: 0};
function point(p) { return [p.lat(), p.lng()]; }
var google = {maps: {
  MapTypeId: {ROADMAP: 'roadmap'},
  LatLng: function(a, b) { this.lat = function() { return a; }; this.lng = function() { return b; }; },
  Map: function(element, options) {
    window.calls.map = {zoom: options.zoom, center: point(options.center), type: options.mapTypeId};
    this.panTo = function(p) { window.calls.pans++; };
  },
  Polyline: function(options) {
    window.calls.polyline = options.path.map(point);
    window.calls.stroke = [options.strokeColor, options.strokeOpacity, options.strokeWeight];
    this.setMap = function(m) { window.calls.polylineShown = true; };
  },
  MarkerImage: function(url) { this.url = url; },
  Marker: function(options) {
    window.calls.marker = point(options.position);
    window.calls.icon = options.icon.url;
    this.setPosition = function(p) { window.calls.marker = point(p); };
  }
}};
)JS";

STrackPoints shortTrack()
{
    STrackPoints track;
    track.dbLatitudes = {22500000, 22500100, 22500200};
    track.dbLongitudes = {114100000, 114100100, 114100200};
    track.nCount = 3;
    return track;
}

class MapViewTest : public test::PaneTest {
protected:
    MapViewTest()
    {
        SetProgramFolderOverride(m_program.bin());
        // A short polling period keeps the browser tests quick.
        test::writeFile(m_program.bin(), QStringLiteral("zelmor.ini"), "[Setting]\nUpdateFrequency=300\n");
        EnsureWebAssets();
    }
    ~MapViewTest() override
    {
        m_view.reset();
        RemoveWebAssets();
        SetProgramFolderOverride({});
    }

    CXRKHtmlMapView& view()
    {
        if (!m_view) {
            m_view = std::make_unique<CXRKHtmlMapView>();
            m_view->resize(640, 480);
            m_view->show();
            // Made once the window is on screen.
            EXPECT_TRUE(test::waitFor([&] { return m_view->Browser() != nullptr; }));
        }
        return *m_view;
    }

    // Runs a script in the page and waits for its answer.
    QVariant js(const QString& script) { return test::pageValue(*view().Browser()->page(), script); }
    QJsonValue jsonOf(const QString& expression)
    {
        const QString text = js(QStringLiteral("JSON.stringify(%1)").arg(expression)).toString();
        return QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8()).array().at(0);
    }

    // The first drive of the demo card as one track, with the valid fixes.
    STrackPoints demoDrive(QJsonArray* fixes = nullptr)
    {
        const QString card = test::smallDemoCard();
        EXPECT_FALSE(card.isEmpty());
        QFile file(QDir(card).filePath(QStringLiteral("manifest.json")));
        file.open(QIODevice::ReadOnly);
        const QJsonArray recordings = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("recordings")).toArray();
        STrackPoints track;
        for (const QJsonValue r : recordings) {
            CGPSInfo info;
            EXPECT_TRUE(info.LoadNmeaFile(QDir(card).filePath(r.toObject().value(QStringLiteral("sideFile")).toString())));
            AppendGpsRecords(track, info);
            if (fixes)
                for (const QJsonValue f : r.toObject().value(QStringLiteral("fixes")).toArray())
                    fixes->append(f);
        }
        return track;
    }

    test::ProgramTree m_program;
    std::unique_ptr<CXRKHtmlMapView> m_view;
};

TEST_F(MapViewTest, StartsWithoutGpsAndTheBrowserHidden)
{
    EXPECT_EQ(view().State(), CXRKHtmlMapView::kNoGps);
    EXPECT_FALSE(view().IsBrowserShown());
    EXPECT_FALSE(view().IsConnectionTimerActive());
    EXPECT_EQ(view().UpdateFrequency(), 300);
}

TEST_F(MapViewTest, SetStateWithTheCurrentStateKeepsTheTimerAsItIs)
{
    view().SetState(0);
    EXPECT_TRUE(view().IsBrowserShown());
    ASSERT_TRUE(view().IsConnectionTimerActive());
    const int timer = view().ConnectionTimerId();
    view().SetState(0);
    EXPECT_EQ(view().ConnectionTimerId(), timer) << "not restarted";
    view().SetState(1);
    EXPECT_FALSE(view().IsConnectionTimerActive());
    EXPECT_FALSE(view().IsBrowserShown());
    view().SetState(1);
    EXPECT_FALSE(view().IsConnectionTimerActive()) << "not started";
    view().SetState(2);
    EXPECT_FALSE(view().IsBrowserShown());
}

// The window comes on screen without the web engine; the browser follows,
// and a page asked for before it was made is loaded then.
TEST_F(MapViewTest, TheBrowserIsMadeAfterTheWindowIsOnScreen)
{
    test::LocalWebServer server;
    setMapService(server.origin());
    CXRKHtmlMapView map;
    bool loaded = false;
    QObject::connect(&map, &CXRKHtmlMapView::pageLoaded, [&](bool ok) { loaded = ok; });
    map.resize(400, 300);
    map.show();
    map.ShowTrack(shortTrack());
    EXPECT_EQ(map.Browser(), nullptr);
    ASSERT_TRUE(test::waitFor([&] { return loaded; }, 20000)) << "the page is loaded once the browser is made";
    ASSERT_NE(map.Browser(), nullptr);
    EXPECT_TRUE(map.IsBrowserShown());
    EXPECT_EQ(map.Browser()->url(), QUrl::fromLocalFile(tempFile(QString::fromLatin1(kTrackPageName))));
}

TEST_F(MapViewTest, BrowserIsNeverSmallerThanAHundredSquare)
{
    view().resize(50, 40);
    QApplication::processEvents();
    EXPECT_EQ(view().Browser()->geometry(), QRect(0, 0, 100, 100));
    view().resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(view().Browser()->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(MapViewTest, ClosedPortShowsNoInternetWhileTheWindowKeepsAnswering)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    view().ShowTrack(shortTrack());
    EXPECT_TRUE(view().IsTrackCheckPending()) << "ShowTrack returns before the check answers";
    EXPECT_EQ(view().State(), CXRKHtmlMapView::kNoGps);
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kNoInternet; }));
    EXPECT_GT(ticks, 0) << "the event loop ran while the check was out";
    EXPECT_FALSE(view().IsBrowserShown());
    EXPECT_FALSE(QFile::exists(tempFile(QString::fromLatin1(kTrackPageName)))) << "no page without a connection";

    const QImage placeholder = view().grab().toImage();
    EXPECT_EQ(placeholder.pixelColor(2, 0), QColor(238, 238, 238)) << "the pane's gradient";
}

TEST(MapRules, TheRouteOutlineKeepsItsShapeAndSkipsRecordsWithoutAPosition)
{
    // Two hundredths of a degree north, then as far east at the equator: an L
    // as high as it is wide, fitted into a square.
    STrackPoints track;
    track.dbLatitudes = {0, 0, 20000, 20000, 0};
    track.dbLongitudes = {1000, 0, 1000, 21000, 0};
    track.nCount = 5;
    const QPolygonF route = RouteOutline(track, QRectF(0, 0, 100, 100));
    ASSERT_EQ(route.size(), 3) << "the records without a position are left out";
    EXPECT_NEAR(route[0].x(), 0, 1e-6);
    EXPECT_NEAR(route[0].y(), 100, 1e-6) << "south at the bottom";
    EXPECT_NEAR(route[1].x(), 0, 1e-6);
    EXPECT_NEAR(route[1].y(), 0, 1e-6);
    EXPECT_NEAR(route[2].x(), 100, 1e-3) << "east to the right";
    // At 60 degrees north a degree of longitude is half as long: the same
    // numbers are a route half as wide as high, centred.
    for (double& lat : track.dbLatitudes)
        lat = lat == 0 ? 0 : lat + 60000000;
    track.dbLatitudes[0] = 60000000;
    const QPolygonF north = RouteOutline(track, QRectF(0, 0, 100, 100));
    ASSERT_EQ(north.size(), 3);
    EXPECT_NEAR(north[2].x() - north[0].x(), 50, 0.1);
    EXPECT_NEAR(north[0].x(), 25, 0.1);
    // One place: a point in the middle; nothing: no outline.
    track.dbLatitudes = {22500000};
    track.dbLongitudes = {114100000};
    track.nCount = 1;
    EXPECT_EQ(RouteOutline(track, QRectF(0, 0, 100, 60)), QPolygonF({QPointF(50, 30)}));
    EXPECT_TRUE(RouteOutline(STrackPoints{}, QRectF(0, 0, 100, 60)).isEmpty());
}

TEST_F(MapViewTest, WithoutAConnectionTheRouteIsDrawnOnThePlainBackground)
{
    view().ShowTrack(shortTrack()); // the map service's port is closed
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kNoInternet; }));
    const QImage shot = view().grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The track runs from the bottom left to the top right of the route's room.
    const QPolygonF route = RouteOutline(shortTrack(), QRectF(16, 16, 640 - 32, 480 - 32 - 20));
    const QPoint middle = ((route.first() + route.last()) / 2).toPoint();
    const QColor line = shot.pixelColor(middle);
    EXPECT_GT(line.blue(), line.red() + 60) << "the route in the accent colour";
    EXPECT_NE(shot.pixelColor(route.first().toPoint()), shot.pixelColor(route.last().toPoint())) << "start and end";
}

TEST_F(MapViewTest, StatesAskedDuringTheCheckFollowTheTrackInOrder)
{
    test::LocalWebServer server;
    setMapService(server.origin());
    QString navigated;
    QObject::connect(&view(), &CXRKHtmlMapView::navigated, [&](const QString& p) { navigated = p; });
    view().ShowTrack(shortTrack());
    view().SetState(1); // a second without a fix, asked before the check answered
    ASSERT_TRUE(test::waitFor([&] { return !view().IsTrackCheckPending(); }));
    EXPECT_EQ(navigated, tempFile(QString::fromLatin1(kTrackPageName)));
    EXPECT_TRUE(QFile::exists(navigated));
    EXPECT_EQ(view().State(), CXRKHtmlMapView::kNoGps);
    EXPECT_FALSE(view().IsBrowserShown());

    view().SetState(0);
    EXPECT_TRUE(view().IsBrowserShown()) << "the loaded page comes back without a reload";
}

TEST_F(MapViewTest, LosingTheConnectionSwitchesToNoInternetWithinTheCheckPeriod)
{
    auto server = std::make_unique<test::LocalWebServer>();
    setMapService(server->origin());
    view().ShowTrack(shortTrack());
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kMapShown; }));
    server.reset();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kNoInternet; }, 20000));
    EXPECT_GE(clock.elapsed(), 5000) << "checked by the 10-second timer, not at once";
    view().SetState(0);
    EXPECT_TRUE(view().IsConnectionTimerActive()) << "a valid position shows the map and checks again";
}

TEST_F(MapViewTest, AValidPositionAfterAFailedCheckKeepsNoInternetUntilTheConnectionIsBack)
{
    view().ShowTrack(shortTrack()); // the map service's port is closed
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kNoInternet; }));
    view().SetState(0); // a second with a fix: an empty browser is all it could show
    EXPECT_EQ(view().State(), CXRKHtmlMapView::kNoInternet);
    EXPECT_FALSE(view().IsBrowserShown());
    EXPECT_TRUE(view().IsConnectionTimerActive()) << "checks again";

    test::LocalWebServer server;
    setMapService(server.origin());
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kMapShown; }, 30000));
    EXPECT_TRUE(view().IsBrowserShown());
    EXPECT_TRUE(QFile::exists(tempFile(QString::fromLatin1(kTrackPageName))));
}

// A track that failed its check, then a recording without one: the failed
// track is dropped, so the connection coming back brings no old map.
TEST_F(MapViewTest, ARecordingWithoutATrackDropsTheOneWaitingForTheConnection)
{
    QStringList navigations;
    QObject::connect(&view(), &CXRKHtmlMapView::navigated, [&](const QString& path) { navigations << path; });
    view().ShowTrack(shortTrack()); // the map service's port is closed
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kNoInternet; }));
    view().SetState(0); // a second with a fix: the check for the track goes on
    ASSERT_TRUE(view().IsConnectionTimerActive());

    view().ForgetTrack();
    EXPECT_EQ(view().State(), CXRKHtmlMapView::kNoGps);
    EXPECT_FALSE(view().IsConnectionTimerActive()) << "nothing left to wait for";

    // The connection is back: the next recording's own track is what shows.
    test::LocalWebServer server;
    setMapService(server.origin());
    view().ShowTrack(shortTrack());
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kMapShown; }, 30000));
    EXPECT_EQ(navigations.size(), 1);
}

// The browser's page as the engine asks it about a navigation.
class PageProbe : public CHtmlPage {
public:
    using CHtmlPage::CHtmlPage;
    using CHtmlPage::acceptNavigationRequest;
};

TEST_F(MapViewTest, AppNavigationsAreCancelledAndHandedToTheHook)
{
    PageProbe page;
    QStringList hooked;
    page.commandHook = [&](const QUrl& url) { hooked << url.toString(); };
    EXPECT_FALSE(page.acceptNavigationRequest(QUrl(QStringLiteral("APP:close")), QWebEnginePage::NavigationTypeLinkClicked, true));
    EXPECT_FALSE(page.acceptNavigationRequest(QUrl(QStringLiteral("app:zoom?1")), QWebEnginePage::NavigationTypeTyped, false));
    EXPECT_EQ(hooked, (QStringList{QStringLiteral("app:close"), QStringLiteral("app:zoom?1")}));
    EXPECT_TRUE(page.acceptNavigationRequest(QUrl::fromLocalFile(tempFile(QStringLiteral("Track.html"))),
                                             QWebEnginePage::NavigationTypeTyped, true));
    EXPECT_TRUE(page.acceptNavigationRequest(QUrl(QStringLiteral("https://tile.example/app:x")),
                                             QWebEnginePage::NavigationTypeLinkClicked, true));
    EXPECT_EQ(hooked.size(), 2);
}

// The maps service's page in the real browser engine, with the scripts from
// a local host: the line holds the drive's fixes, the marker follows the file.
TEST_F(MapViewTest, GooglePageDrawsTheDriveAndTheMarkerFollowsThePositionFile)
{
    QFile jquery{QString(kJQueryResource)};
    ASSERT_TRUE(jquery.open(QIODevice::ReadOnly));
    test::LocalWebServer server;
    server.serve(QStringLiteral("/ajax/libs/jquery/1.6.2/jquery.min.js"), "text/javascript", jquery.readAll());
    server.serve(QStringLiteral("/maps/api/js"), "text/javascript", QByteArray(kMapsStandIn));
    setMapService(server.origin());

    QJsonArray fixes;
    const STrackPoints track = demoDrive(&fixes);
    ASSERT_EQ(track.nCount, 28);
    ASSERT_EQ(fixes.size(), 28);
    ASSERT_TRUE(WritePositionFile(GetTempFolder(), 0));
    view().ShowTrack(track);
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kMapShown; }));
    ASSERT_TRUE(test::waitFor([&] { return jsonOf(QStringLiteral("window.calls && window.calls.polylineShown")).toBool(); }));

    const QJsonArray line = jsonOf(QStringLiteral("window.calls.polyline")).toArray();
    ASSERT_EQ(line.size(), track.nCount);
    int valid = 0;
    for (qsizetype i = 0; i < fixes.size(); ++i) {
        const QJsonObject f = fixes.at(i).toObject();
        if (f.value(QStringLiteral("status")).toString() != QStringLiteral("A"))
            continue;
        ++valid;
        EXPECT_NEAR(line.at(i).toArray().at(0).toDouble(), f.value(QStringLiteral("lat")).toDouble() / 1e6, 2e-6) << i;
        EXPECT_NEAR(line.at(i).toArray().at(1).toDouble(), f.value(QStringLiteral("lon")).toDouble() / 1e6, 2e-6) << i;
    }
    EXPECT_GT(valid, 20);
    EXPECT_EQ(jsonOf(QStringLiteral("window.calls.map.zoom")).toInt(), 15);
    EXPECT_EQ(jsonOf(QStringLiteral("window.calls.icon")).toString(), QStringLiteral("current.png"));
    EXPECT_EQ(jsonOf(QStringLiteral("window.calls.stroke")).toArray(), (QJsonArray{QStringLiteral("#0033FF"), 1, 5}));

    // The marker moves to the fix of the index written, polled every 300 ms.
    ASSERT_TRUE(WritePositionFile(GetTempFolder(), 20));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(test::waitFor([&] { return jsonOf(QStringLiteral("window.calls.marker")).toArray() == line.at(20).toArray(); }, 10000));
    RecordProperty("marker_follow_ms", int(clock.elapsed()));
}

// The open page in the real browser engine with a local tile server.
TEST_F(MapViewTest, OpenPageDrawsTheDriveOnLocalTilesAndFollowsThePositionFile)
{
    test::LocalWebServer server;
    QJsonArray fixes;
    const STrackPoints track = demoDrive(&fixes);
    test::serveTilesAround(server, track);
    setMapService(server.origin(), QStringLiteral("osm"));
    ASSERT_TRUE(WritePositionFile(GetTempFolder(), 0));

    view().ShowTrack(track);
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kMapShown; }));
    ASSERT_TRUE(test::waitFor([&] { return jsonOf(QStringLiteral("typeof companyMarker !== 'undefined' && !!companyMarker")).toBool(); }));
    const QJsonArray line = jsonOf(QStringLiteral("flightPlanCoordinates")).toArray();
    ASSERT_EQ(line.size(), track.nCount);
    for (qsizetype i = 0; i < fixes.size(); ++i) {
        const QJsonObject f = fixes.at(i).toObject();
        if (f.value(QStringLiteral("status")).toString() == QStringLiteral("A")) {
            EXPECT_NEAR(line.at(i).toArray().at(0).toDouble(), f.value(QStringLiteral("lat")).toDouble() / 1e6, 2e-6) << i;
        }
    }
    EXPECT_EQ(jsonOf(QStringLiteral("document.querySelectorAll('path.leaflet-interactive').length")).toInt(), 1)
        << "one track line";
    EXPECT_TRUE(jsonOf(QStringLiteral("document.querySelector('.leaflet-control-attribution').textContent")).toString().contains(QStringLiteral("OpenStreetMap")));
    ASSERT_TRUE(test::waitFor([&] { return server.requests(QStringLiteral("/15/")) > 0; })) << "tiles come from the tile host";

    ASSERT_TRUE(WritePositionFile(GetTempFolder(), 20));
    ASSERT_TRUE(test::waitFor([&] {
        const QJsonArray at = jsonOf(QStringLiteral("[companyMarker.getLatLng().lat, companyMarker.getLatLng().lng]")).toArray();
        return std::abs(at.at(0).toDouble() - line.at(20).toArray().at(0).toDouble()) < 1e-9
            && std::abs(at.at(1).toDouble() - line.at(20).toArray().at(1).toDouble()) < 1e-9;
    }, 10000));
}

TEST_F(MapViewTest, TellsTheAreaItShowsForTheLibrarysSearch)
{
    struct AreaHub : IMessageHub {
        std::vector<std::optional<SGeoBox>> answers;
        std::int64_t HandleHubMessage(const SHubMessage& m) override
        {
            if (m.nMessage == UM_MAP_AREA)
                answers.push_back(m.pArea ? std::optional<SGeoBox>(*m.pArea) : std::nullopt);
            return 0;
        }
        void QueueHubMessage(const SHubMessage&) override {}
    } hub;
    SetMainWindowHub(&hub);
    view().RequestVisibleArea();
    ASSERT_EQ(hub.answers.size(), 1u);
    EXPECT_FALSE(hub.answers[0]) << "no page: no area";

    test::LocalWebServer server;
    const STrackPoints track = demoDrive();
    test::serveTilesAround(server, track);
    setMapService(server.origin(), QStringLiteral("osm"));
    view().ShowTrack(track);
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kMapShown; }));
    ASSERT_TRUE(test::waitFor([&] { return jsonOf(QStringLiteral("typeof companyMarker !== 'undefined' && !!companyMarker")).toBool(); }));
    view().RequestVisibleArea();
    ASSERT_TRUE(test::waitFor([&] { return hub.answers.size() == 2; }));
    ASSERT_TRUE(hub.answers[1]);
    const SGeoBox box = *hub.answers[1];
    // The whole drive is on the page.
    for (int i = 0; i < track.nCount; ++i) {
        if (track.dbLatitudes[std::size_t(i)] == 0)
            continue;
        EXPECT_LE(box.south, track.dbLatitudes[std::size_t(i)] / 1e6);
        EXPECT_GE(box.north, track.dbLatitudes[std::size_t(i)] / 1e6);
        EXPECT_LE(box.west, track.dbLongitudes[std::size_t(i)] / 1e6);
        EXPECT_GE(box.east, track.dbLongitudes[std::size_t(i)] / 1e6);
    }
    SetMainWindowHub(nullptr);
}

// The maps service as the kept drives' page uses it: its lines, their
// colours and their click listeners.
constexpr char kKeptMapsStandIn[] = R"JS(
window.kept = {lines: [], fitted: false};
var google = {maps: {
  MapTypeId: {ROADMAP: 'roadmap'},
  LatLng: function(a, b) { this.lat = function() { return a; }; this.lng = function() { return b; }; },
  LatLngBounds: function() { this.extend = function(p) {}; },
  Map: function(element, options) { this.fitBounds = function(b) { window.kept.fitted = true; }; },
  Polyline: function(options) {
    this.path = options.path.map(function(p) { return [p.lat(), p.lng()]; });
    this.colour = options.strokeColor;
    this.listeners = {};
    window.kept.lines.push(this);
  },
  event: {addListener: function(target, name, f) { target.listeners[name] = f; }}
}};
document.addEventListener('click', function() {
  var on = window.kept.clickOn;
  if (on) window.kept.lines[on[0]].listeners.click({latLng: new google.maps.LatLng(on[1], on[2])});
});
)JS";

// The hub as the kept drives' page reaches it: the recordings it asks to play.
struct PlayKeptHub : IMessageHub {
    QStringList played; // "path@second"
    std::int64_t HandleHubMessage(const SHubMessage& m) override
    {
        if (m.nMessage == UM_PLAY_KEPT && m.pPath)
            played << QStringLiteral("%1@%2").arg(*m.pPath).arg(m.lParam);
        return 0;
    }
    void QueueHubMessage(const SHubMessage&) override {}
};

class KeptDrivesMapTest : public MapViewTest {
protected:
    // The demo drive's two recordings as two kept ones of two drives.
    std::vector<SKeptTrack> keptTracks()
    {
        const STrackPoints drive = demoDrive();
        std::vector<SKeptTrack> tracks(2);
        for (int k = 0; k < 2; ++k) {
            tracks[std::size_t(k)] = {QStringLiteral("/library/2026/2026-12-16/recording%1.MOV").arg(k + 1),
                                      QStringLiteral("recording%1.MOV").arg(k + 1), k + 1, {}};
            for (int i = 0; i < 14; ++i) {
                const std::size_t at = std::size_t(k * 14 + i);
                if (drive.dbLatitudes[at] != 0)
                    tracks[std::size_t(k)].points.push_back({i, drive.dbLatitudes[at] / 1e6, drive.dbLongitudes[at] / 1e6, 0});
            }
        }
        m_tiles = drive;
        return tracks;
    }
    // The page's answer for a point of track k: where it is in the browser.
    QPoint pointOf(int k, std::size_t i)
    {
        const QJsonArray at = jsonOf(QStringLiteral("(function() { var q = map.latLngToContainerPoint(L.latLng(tracks[%1].p[%2][0], "
                                                    "tracks[%1].p[%2][1])); return [q.x, q.y]; })()")
                                         .arg(k)
                                         .arg(i))
                                  .toArray();
        return QPoint(qRound(at.at(0).toDouble()), qRound(at.at(1).toDouble()));
    }
    STrackPoints m_tiles;
    PlayKeptHub m_hub;
};

// The open page: a line for each kept recording, a colour for each drive,
// and a click on a line plays its recording from the second clicked.
TEST_F(KeptDrivesMapTest, OpenPageDrawsEveryKeptRecordingAndAClickPlaysItFromThere)
{
    SetMainWindowHub(&m_hub);
    const std::vector<SKeptTrack> tracks = keptTracks();
    ASSERT_GT(tracks[1].points.size(), 8u);
    test::LocalWebServer server;
    test::serveTilesAround(server, m_tiles);
    setMapService(server.origin(), QStringLiteral("osm"));
    view().ShowKeptDrives(tracks);
    ASSERT_TRUE(test::waitFor([&] { return view().IsBrowserShown() && view().State() == CXRKHtmlMapView::kMapShown; }));
    ASSERT_TRUE(test::waitFor([&] { return jsonOf(QStringLiteral("typeof lines !== 'undefined' && lines.length")).toInt() == 2; }));
    EXPECT_EQ(jsonOf(QStringLiteral("document.querySelectorAll('path.leaflet-interactive').length")).toInt(), 2);
    EXPECT_NE(jsonOf(QStringLiteral("lines[0].options.color")), jsonOf(QStringLiteral("lines[1].options.color")));
    // Both on the page.
    for (int k = 0; k < 2; ++k) {
        for (std::size_t i = 0; i < tracks[std::size_t(k)].points.size(); ++i) {
            const QPoint at = pointOf(k, i);
            EXPECT_TRUE(QRect(0, 0, 640, 480).contains(at)) << k << " " << i;
        }
    }

    // A point of the second recording that stands apart from its neighbours.
    const std::size_t i = tracks[1].points.size() / 2;
    const QPoint at = pointOf(1, i);
    ASSERT_GE((pointOf(1, i + 1) - at).manhattanLength(), 3);
    ASSERT_GE((pointOf(1, i - 1) - at).manhattanLength(), 3);
    test::mouseClick(view().Browser()->focusProxy(), at);
    ASSERT_TRUE(test::waitFor([&] { return !m_hub.played.isEmpty(); }));
    EXPECT_EQ(m_hub.played, QStringList{QStringLiteral("%1@%2").arg(tracks[1].path).arg(tracks[1].points[i].second)});

    SetMainWindowHub(nullptr);
}

TEST_F(KeptDrivesMapTest, WithoutAConnectionTheKeptDrivesGiveWayToNoInternet)
{
    view().ShowKeptDrives(keptTracks());
    EXPECT_EQ(view().State(), CXRKHtmlMapView::kMapShown);
    // Checked at once, not first by the periodic check.
    ASSERT_TRUE(test::waitFor([&] { return view().State() == CXRKHtmlMapView::kNoInternet; },
                              CXRKHtmlMapView::kConnectionPeriodMs - 2000));
    EXPECT_FALSE(view().IsBrowserShown());
}

// The maps service's page with a stand-in for the service: the same lines,
// and a line's click listener plays its recording.
TEST_F(KeptDrivesMapTest, ServicePageDrawsEveryKeptRecordingAndItsClickPlaysIt)
{
    SetMainWindowHub(&m_hub);
    test::LocalWebServer server;
    server.serve(QStringLiteral("/maps/api/js"), "text/javascript", QByteArray(kKeptMapsStandIn));
    setMapService(server.origin());
    const std::vector<SKeptTrack> tracks = keptTracks();
    view().ShowKeptDrives(tracks);
    ASSERT_TRUE(test::waitFor([&] { return jsonOf(QStringLiteral("window.kept && window.kept.lines.length")).toInt() == 2; }));
    EXPECT_TRUE(jsonOf(QStringLiteral("window.kept.fitted")).toBool());
    const QJsonArray first = jsonOf(QStringLiteral("window.kept.lines[0].path")).toArray();
    ASSERT_EQ(first.size(), qsizetype(tracks[0].points.size()));
    EXPECT_NEAR(first.at(3).toArray().at(0).toDouble(), tracks[0].points[3].lat, 1e-6);
    EXPECT_NE(jsonOf(QStringLiteral("window.kept.lines[0].colour")), jsonOf(QStringLiteral("window.kept.lines[1].colour")));

    const SCatalogPosition& p = tracks[0].points[5];
    // The service calls a line's listener on the user's click on it (the
    // browser lets the page leave for an "app:" address on a click only).
    js(QStringLiteral("window.kept.clickOn = [0, %1, %2]").arg(p.lat, 0, 'f', 6).arg(p.lon, 0, 'f', 6));
    test::mouseClick(view().Browser()->focusProxy(), QPoint(320, 240));    ASSERT_TRUE(test::waitFor([&] { return !m_hub.played.isEmpty(); }));
    EXPECT_EQ(m_hub.played, QStringList{QStringLiteral("%1@%2").arg(tracks[0].path).arg(p.second)});
    SetMainWindowHub(nullptr);
}

} // namespace
} // namespace wendax
