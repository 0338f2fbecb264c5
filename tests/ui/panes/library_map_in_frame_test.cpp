// The library's kept drives on the map in the real window, by real input:
// Map on the search bar shows what the search listed, and a click on a
// recording's line plays that recording from the second clicked.
#include "frame_fixture.h"
#include "pane_fixtures.h"

#include "core/app_globals.h"
#include "core/files/folders.h"
#include "core/library/library_keeper.h"
#include "core/settings_store.h"
#include "test_support.h"
#include "ui/frame/main_frame.h"
#include "ui/panes/disk_combo_box.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/html_map_view.h"
#include "ui/panes/library_search_bar.h"
#include "ui/panes/movie_panel_view.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSettings>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace wendax;
using wendax::test::waitFor;

namespace {

// Builds a library of two kept recordings in a folder of its own, then opens the main window on it
// and drives it with real mouse clicks. SetUp writes the settings and fills the catalog before a
// window exists, so the window finds both ready. The test picks the library as source, opens the
// map from the search bar, asks the page where a track point lies in pixels and clicks there. The
// path and second read from the page are then compared with what the movie panel plays.
class LibraryMapInFrameTest : public test::PaneTest {
protected:
    // The small demo card's drive kept in a library of the test's own.
    void SetUp() override
    {
        // The flag is a process-wide global, so it is set here instead of trusting what an earlier
        // test left in it.
        g_bAppClosing = false;
        m_library = m_temp.filePath(QStringLiteral("library"));
        const QString database = QStringLiteral("sqlite:") + m_temp.filePath(QStringLiteral("catalog.sqlite"));
        QSettings user(userFile(), QSettings::IniFormat);
        user.setValue(QStringLiteral("LibraryPath"), m_library);
        user.setValue(QStringLiteral("LibraryDatabase"), database);
        user.setValue(QStringLiteral("KeepOnInsert"), QStringLiteral("never"));
        // Flushes the values to the ini file, so that another QSettings object opened on it later
        // reads them.
        user.sync();
        CXRKFileDetect card;
        card.AddDefaultExts();
        card.SetRootPath(test::smallDemoCard());
        card.SetMakeThumbnails(false);
        ASSERT_GT(card.ScanAll(), 0);
        CLibraryCatalog catalog;
        // Opened with the very connection string written to the settings, so the window later
        // reads the catalog filled here.
        ASSERT_TRUE(catalog.Open(ParseCatalogConnection(database)));
        CLibraryKeeper keeper(catalog, m_library);
        // The test builds on exactly two: it waits for two listed recordings and two lines on the
        // map.
        ASSERT_EQ(keeper.Keep(AllRecordings(card), card.GetRootPath()).kept, 2);
        // The card is a local and goes away when SetUp returns, so its worker is waited for first.
        card.WaitForAddressWorker();
    }
    QString m_library;
};

} // namespace

TEST_F(LibraryMapInFrameTest, MapShowsTheKeptDrivesAndAClickOnOnePlaysItFromThere)
{
    test::SShownFrame shown;
    // A fatal assertion inside Show would merely leave Show; the wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(shown.Show({1280, 760}));
    CMainFrame& frame = shown.frame;
    CXRKFileSelView* fileSel = shown.fileSel;
    CXRKHtmlMapView* map = shown.map;
    CXRKMoviePanelView* panel = shown.panel;
    // A reference, so the waits below see the count go on rising.
    int& fills = shown.fills;

    // The library as the source.
    int library = -1;
    // Stays -1 when no entry is a library, which the assertion below turns into a failure.
    for (int i = 0; i < fileSel->Selector()->count(); ++i)
        library = fileSel->Selector()->DiskAt(i)->nType == kDiskLibrary ? i : library;
    ASSERT_GE(library, 0);
    fileSel->Selector()->setCurrentIndex(library);
    // QComboBox does not emit activated for an index set from code, so the test emits it as a
    // user's choice would.
    emit fileSel->Selector()->activated(library);
    // Two recordings alone could also describe a list filled before the switch, so a further fill
    // is asked for too.
    ASSERT_TRUE(waitFor([&] { return fills > 1 && fileSel->Scanner().GetCount() == 2; }));
    ASSERT_TRUE(fileSel->SearchBar()->isVisible());

    // Gathers the fixes of both recordings, latitude and longitude at the same index, to tell the
    // local server where tiles are needed.
    STrackPoints around;
    for (int i = 0; i < 2; ++i) {
        const CGPSInfo& gps = fileSel->Scanner().GetVideo(i)->gpsInfo;
        for (std::size_t k = 0; k < gps.GetGPSCount(); ++k) {
            around.dbLatitudes.push_back(gps.GetGPSInfo(k)->dbLatitude);
            around.dbLongitudes.push_back(gps.GetGPSInfo(k)->dbLongitude);
        }
    }
    ASSERT_GT(around.dbLatitudes.size(), 10u);
    around.nCount = int(around.dbLatitudes.size());
    test::LocalWebServer server;
    test::serveTilesAround(server, around);
    // Set before Map is clicked, so the page is loaded with the local server as its service.
    setMapService(server.origin(), QStringLiteral("osm"));

    QPushButton* button = fileSel->SearchBar()->MapButton();
    ASSERT_TRUE(button->isVisible());
    test::mouseClick(button, button->rect().center());
    // The typeof guard gives 0 while the page's script has not yet defined lines, so polling early
    // does no harm.
    ASSERT_TRUE(waitFor([&] {
        return map->IsBrowserShown()
            && test::pageValue(*map->Browser()->page(), QStringLiteral("typeof lines !== 'undefined' ? lines.length : 0")).toInt() == 2;
    }, 30000));
    QWebEnginePage& page = *map->Browser()->page();

    // The tracks are in the order found: the second recording's, at a
    // moment that stands apart from its neighbours.
    const QString second = QDir::cleanPath(fileSel->Scanner().GetVideo(1)->VideoPath());
    ASSERT_TRUE(second.startsWith(m_library));
    const int points = test::pageValue(page, QStringLiteral("tracks[1].p.length")).toInt();
    // With 7 points the middle index is 3, which leaves neighbours 2 and 4 to compare with.
    ASSERT_GT(points, 6);
    // Lets the page's own map project point i to pixels and returns them with the point's third
    // value, its second in the recording. The result crosses as JSON text, and arg fills in all
    // three places of %1.
    const auto pointOf = [&](int i) {
        const QJsonArray at = QJsonDocument::fromJson(
            test::pageValue(page, QStringLiteral("JSON.stringify((function() { var q = map.latLngToContainerPoint(L.latLng(tracks[1].p[%1][0], "
                                                 "tracks[1].p[%1][1])); return [q.x, q.y, tracks[1].p[%1][2]]; })())")
                                      .arg(i))
                .toString()
                .toUtf8())
                                  .array();
        return std::pair{QPoint(qRound(at.at(0).toDouble()), qRound(at.at(1).toDouble())), at.at(2).toInt()};
    };
    const int i = points / 2;
    const auto [at, atSecond] = pointOf(i);
    // Neighbours at least 3 pixels away keep the rounding to whole pixels from turning the click
    // into one on another point.
    ASSERT_GE((pointOf(i - 1).first - at).manhattanLength(), 3);
    ASSERT_GE((pointOf(i + 1).first - at).manhattanLength(), 3);
    ASSERT_TRUE(QRect(QPoint(0, 0), map->Browser()->size()).contains(at));

    // The web view takes its input through a child widget, its focus proxy, so the click goes
    // there and not to the view.
    test::mouseClick(map->Browser()->focusProxy(), at);
    // The order of the conditions matters: the current video is tested for null before its path is
    // read, and the engine is asked after a recording is open.
    ASSERT_TRUE(waitFor([&] {
        return frame.CurrentVideo() && QDir::cleanPath(frame.CurrentVideo()->VideoPath()) == second && panel->IsRecordingOpen()
            && panel->Engine()->Position() >= atSecond - 0.5;
    }, 30000));
    // For a point at second 12, the wait ends at 11.5 or later and the position must still be
    // below 15.
    EXPECT_LT(panel->Engine()->Position(), atSecond + 3.0) << "played from the second clicked";
    // The server is declared after the window's holder and so is destroyed before it; the window
    // is closed here while the server still exists.
    frame.DestroyWindow();
}
