// Pictures of the map and info panes for the README: written only when
// WENDAX_SCREENSHOTS names a folder (skipped otherwise). The strip shows a
// demo-card drive at a second of playback, the map the open page on local
// tiles, and the two placeholders.

#include "pane_fixtures.h"

#include "core/scan/recording_records.h"
#include "core/telemetry/telemetry_source.h"
#include "core/telemetry/track_merge.h"
#include "ui/art/instruments_art.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/web_assets.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/html_map_view.h"
#include "ui/panes/movie_info_view.h"
#include "ui/panes/movie_panel_view.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

namespace wendax {
namespace {

// The demo card's drive as the catalog holds it.
struct DemoDrive {
    SXRKExtItem ext;
    std::vector<std::unique_ptr<SXRKVideoExtItem>> videos;
    std::unique_ptr<SXRKSegmentExtItem> segment;
    STrackPoints track;

    DemoDrive()
    {
        ext.szExt = QStringLiteral("MOV");
        const QDir rec(QDir(test::smallDemoCard()).filePath(QStringLiteral("REC")));
        for (const QString& file : rec.entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name)) {
            videos.push_back(std::make_unique<SXRKVideoExtItem>(&ext, rec.path(), QFileInfo(file).completeBaseName(),
                                                                QString(), false));
            SXRKVideoExtItem* v = videos.back().get();
            LoadRecordingTelemetry(v->VideoPath(), v->gpsInfo);
            AppendGpsRecords(track, v->gpsInfo);
            if (!segment)
                segment = std::make_unique<SXRKSegmentExtItem>(v);
            else
                segment->vecVideo.push_back(v);
            v->pSegment = segment.get();
            segment->nStartLat = 1;
        }
    }
};

// The open page drawn on screen: the marker where the position file says
// and the tiles (their colour, see serveTilesAround) in the picture of `view`.
bool pageOnScreen(CXRKHtmlMapView& view)
{
    if (!test::openPageDrawn(view))
        return false;
    const QImage shot = view.grab().toImage();
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) {
            const QRgb c = shot.pixel(x, y);
            if (std::abs(qRed(c) - 242) <= 3 && std::abs(qGreen(c) - 239) <= 3 && std::abs(qBlue(c) - 233) <= 3)
                return true;
        }
    return false;
}

class PaneScreenshots : public test::PaneTest {
protected:
    void SetUp() override
    {
        m_out = qEnvironmentVariable("WENDAX_SCREENSHOTS");
        if (m_out.isEmpty())
            GTEST_SKIP() << "set WENDAX_SCREENSHOTS to a folder to write the pictures";
        QDir().mkpath(m_out);
        SetProgramFolderOverride(m_program.bin());
        EnsureWebAssets();
    }
    void TearDown() override { SetProgramFolderOverride({}); }

    void save(QWidget& w, const char* name) { EXPECT_TRUE(w.grab().save(QDir(m_out).filePath(QString::fromLatin1(name)))); }

    QString m_out;
    test::ProgramTree m_program;
};

TEST_F(PaneScreenshots, Instruments)
{
    QImage sheet(2 * 781, 2 * 250, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(qRgb(205, 205, 205));
    QPainter p(&sheet);
    int x = 0;
    for (const int id : {200, 212, 224, 236, 248}) {
        p.drawImage(QPoint(x, 0), art::InstrumentImage(id, 2.0));
        x += 125;
    }
    x = 0;
    for (const int id : {300, 301, 304, 307, 310}) {
        p.drawImage(QPoint(x, 125), art::InstrumentImage(300, 2.0));
        if (id != 300)
            p.drawImage(QPoint(x, 125), art::InstrumentImage(id, 2.0));
        x += 135;
    }
    p.end();
    EXPECT_TRUE(sheet.save(QDir(m_out).filePath(QStringLiteral("instruments@2x.png"))));
    EXPECT_TRUE(art::InstrumentImage(313, 2.0).save(QDir(m_out).filePath(QStringLiteral("graph-frame@2x.png"))));
}

TEST_F(PaneScreenshots, InfoStripDuringPlayback)
{
    DemoDrive drive;
    ASSERT_EQ(drive.videos.size(), 2u);
    CXRKMovieInfoView strip;
    strip.resize(1060, 130);
    strip.show();
    strip.LoadTrack(drive.segment.get(), drive.videos.back().get());
    strip.SetCurrentIndex(6);
    QApplication::processEvents();
    save(strip, "info-strip.png");
    strip.resize(480, 130);
    save(strip, "info-strip-narrow.png");
}

TEST_F(PaneScreenshots, MapAndPlaceholders)
{
    CXRKHtmlMapView view;
    view.resize(420, 300);
    view.show();
    QApplication::processEvents();
    save(view, "map-no-gps.png");
    view.SetState(2);
    QApplication::processEvents();
    save(view, "map-no-internet.png");

    DemoDrive drive;
    test::LocalWebServer server;
    test::serveTilesAround(server, drive.track);
    setMapService(server.origin(), QStringLiteral("osm"));
    ASSERT_TRUE(WritePositionFile(GetTempFolder(), 18));
    bool loaded = false;
    QObject::connect(&view, &CXRKHtmlMapView::pageLoaded, [&](bool) { loaded = true; });
    view.ShowTrack(drive.track);
    ASSERT_TRUE(test::waitFor([&] { return loaded; }));
    ASSERT_TRUE(test::waitFor([&] { return pageOnScreen(view); })) << "tiles and the first poll";
    save(view, "map-open-page.png");
}

// The whole window during playback of the drive's second recording, and the
// same at the window's minimum size.
TEST_F(PaneScreenshots, WindowDuringPlayback)
{
    DemoDrive drive;
    test::LocalWebServer server;
    test::serveTilesAround(server, drive.track);
    setMapService(server.origin(), QStringLiteral("osm"));
    CMainFrame frame(DefaultPaneFactory());
    // The file view's first scan stops playback: the recording opens after it.
    bool scanned = false;
    if (auto* fileSel = dynamic_cast<CXRKFileSelView*>(frame.GetPane(kLayoutFileSel)))
        QObject::connect(fileSel, &CXRKFileSelView::recordingListFilled, [&scanned](int) { scanned = true; });
    frame.resize(1280, 760);
    frame.show();
    ASSERT_TRUE(test::waitFor([&] { return scanned; }));
    frame.HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, drive.videos.back().get(), nullptr, nullptr});
    auto* panel = dynamic_cast<CXRKMoviePanelView*>(frame.GetPane(kLayoutPanel));
    auto* map = dynamic_cast<CXRKHtmlMapView*>(frame.GetPane(kLayoutMap));
    ASSERT_TRUE(panel && map);
    for (int second = 0; second <= 6; ++second)
        frame.HandleHubMessage(SHubMessage{UM_PLAY_POSITION, second, nullptr, nullptr, nullptr});
    // The picture of the recording, and the map of the drive at that second.
    ASSERT_TRUE(test::waitFor([&] { return panel->FramesPainted() > 0 && pageOnScreen(*map); }, 30000));
    save(frame, "window-playback.png");
    const QRect wide = panel->VideoRect();
    frame.resize(480, 310);
    // Laid out anew (the panel alone), and a frame painted since.
    ASSERT_TRUE(test::waitFor([&] { return panel->VideoRect() != wide; }));
    const int painted = panel->FramesPainted();
    ASSERT_TRUE(test::waitFor([&] { return panel->FramesPainted() > painted; }));
    save(frame, "window-minimum.png");
    frame.DestroyWindow();
}

} // namespace
} // namespace wendax
