// A drive's events in the real window, by real input: the list under the
// play list, the marks on the position slider and the graph, a row that
// plays its event from a little before it (in the drive's other recording
// too), N and Shift+N, and the export of an event through the clip export.
#include "frame_fixture.h"
#include "pane_fixtures.h"

#include "core/app_globals.h"
#include "core/files/folders.h"
#include "core/scan/recording_records.h"
#include "core/telemetry/track_merge.h"
#include "test_support.h"
#include "ui/dialogs/clip_export_dlg.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/status_bar.h"
#include "ui/panes/event_list.h"
#include "ui/panes/event_texts.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/html_map_view.h"
#include "ui/panes/movie_info_view.h"
#include "ui/panes/movie_panel_view.h"
#include "ui/panes/recording_delegate.h"
#include "ui/panes/recordings_list.h"
#include "ui/widgets/bit_slider.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cmath>

using namespace wendax;
using wendax::test::waitFor;

namespace {

QByteArray sentence(const QByteArray& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A side file of `speeds` (km/h, one a second) east along 28.6° N from
// `minutes` of longitude past 77°, the clock from 08:15:00 + `first` s.
QByteArray sideFile(const std::vector<double>& speeds, int first, double& minutes)
{
    QByteArray text;
    for (std::size_t s = 0; s < speeds.size(); ++s) {
        minutes += speeds[s] / 3.6 / (1852.0 * std::cos(28.6 * M_PI / 180));
        const int t = first + int(s);
        char body[128];
        std::snprintf(body, sizeof body, "GPRMC,0815%02d.000,A,2836.0000,N,077%07.4f,E,%.3f,90.0,161226,,,A", t, minutes,
                      speeds[s] / 1.852);
        text += sentence(body);
    }
    return text;
}

void key(QWidget* target, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::ShortcutOverride, k, modifiers);
    QApplication::sendEvent(target, &press);
    if (!press.isAccepted()) {
        QKeyEvent down(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(target, &down);
    }
}

void click(QWidget* viewport, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, viewport->mapToGlobal(at), button, type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    }
}

// Right-clicks at `at` and answers the menu with `choose` (which picks an
// action or none); the texts of the menu's actions.
QStringList contextMenu(QWidget* widget, QPoint at, const std::function<QAction*(QMenu&)>& choose)
{
    QStringList texts;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        for (QAction* a : menu->actions())
            texts << a->text();
        if (QAction* chosen = choose(*menu))
            chosen->trigger();
        menu->close();
    });
    poll.start(5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return texts;
}

QAction* actionStartingWith(QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (a->text().startsWith(text))
            return a;
    return nullptr;
}

class EventsInFrameTest : public test::PaneTest {
protected:
    // One drive of two recordings: a hard braking at second 7 of the first,
    // a hard acceleration at second 8 of the second.
    void SetUp() override
    {
        g_bAppClosing = false; // a frame of an earlier test in this process has gone
        const QString demo = test::smallDemoCard();
        ASSERT_FALSE(demo.isEmpty());
        QFile manifest(QDir(demo).filePath(QStringLiteral("manifest.json")));
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
        const QJsonArray recordings = QJsonDocument::fromJson(manifest.readAll()).object().value(u"recordings").toArray();
        m_card = m_temp.filePath(QStringLiteral("card"));
        QDir().mkpath(m_card + QStringLiteral("/REC"));
        double minutes = 13.8;
        const std::vector<double> first = {40, 40, 40, 40, 40, 40, 40, 40, 20, 20, 20, 20, 20, 20};
        const std::vector<double> second = {20, 20, 20, 20, 20, 20, 20, 20, 20, 40, 40, 40, 40, 40};
        const QDateTime start(QDate(2026, 12, 16), QTime(8, 15), Qt::UTC);
        for (int i = 0; i < 2; ++i) {
            const QString name = QStringLiteral("REC/20261216_0815%1_000%2").arg(i * 14, 2, 10, QLatin1Char('0')).arg(i + 1);
            const QString video = QDir(m_card).filePath(name + QStringLiteral(".MOV"));
            ASSERT_TRUE(QFile::copy(QDir(demo).filePath(recordings.at(i).toObject().value(u"path").toString()), video));
            test::writeFile(m_card, name + QStringLiteral(".NMEA"), sideFile(i == 0 ? first : second, i * 14, minutes));
            QFile f(video);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(start.addSecs(14 * (i + 1)), QFileDevice::FileModificationTime);
            m_videos << video;
        }
    }

    QString m_card;
    QStringList m_videos;
};

} // namespace

TEST_F(EventsInFrameTest, TheDrivesEventsAreMarkedListedPlayedAndExported)
{
    test::SShownFrame shown;
    ASSERT_NO_FATAL_FAILURE(shown.Show({1100, 760}));
    CMainFrame& frame = shown.frame;
    CXRKFileSelView* fileSel = shown.fileSel;
    CXRKMoviePanelView* panel = shown.panel;
    CXRKMovieInfoView* info = shown.info;
    int& fills = shown.fills;
    fileSel->OpenFolder(m_card);
    ASSERT_TRUE(waitFor([&] { return fills > 1 && fileSel->Scanner().GetCount() == 2; }));
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(&frame);
    QT_WARNING_POP
    waitFor([&] { return frame.isActiveWindow(); }, 5000);

    // The drive's first row counts its events on the braking's colour.
    CListBoxCH* list = fileSel->List();
    SXRKVideoExtItem* first = fileSel->Scanner().GetVideo(0);
    ASSERT_EQ(first->pSegment->vecEvents.size(), 2u);
    int row = -1;
    for (int r = 0; r < list->GetCount(); ++r)
        if (list->EntryAt(r) == first)
            row = r;
    ASSERT_GE(row, 0);
    const QRect rowRect = list->visualRect(list->Rows()->index(row));
    const QImage rows = list->viewport()->grab().toImage();
    const QRect badge = EventBadgeRect(rowRect);
    EXPECT_EQ(rows.pixelColor(badge.left() + badge.height() / 2, badge.center().y() + 2).rgb(),
              EventKindColour(EEventKind::HardBraking).rgb());

    // A click on the row plays it: its events are listed, its braking marked.
    click(list->viewport(), rowRect.center());
    ASSERT_TRUE(waitFor([&] { return panel->IsRecordingOpen(); }));
    CEventList* events = fileSel->Events();
    ASSERT_TRUE(events->isVisible());
    ASSERT_EQ(events->topLevelItemCount(), 2);
    EXPECT_EQ(events->topLevelItem(0)->text(0), QStringLiteral("Hard braking"));
    EXPECT_EQ(events->topLevelItem(0)->text(1), QStringLiteral("08:15:07"));
    EXPECT_EQ(events->topLevelItem(0)->text(2), QStringLiteral("0.57 g"));
    EXPECT_EQ(events->topLevelItem(1)->text(0), QStringLiteral("Hard acceleration"));
    EXPECT_EQ(events->topLevelItem(1)->text(1), QStringLiteral("08:15:22"));
    CBitSlider* slider = panel->SeekSlider();
    ASSERT_EQ(slider->PointMarks().size(), 1u) << "the open recording's own";
    EXPECT_EQ(slider->PointMarks()[0].value, 7);
    // The mouse over the mark names it in the tooltip.
    const QPoint mark(slider->XForValue(7), slider->height() / 2);
    QMouseEvent hover(QEvent::MouseMove, mark, slider->mapToGlobal(mark), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &hover);
    EXPECT_TRUE(slider->toolTip().startsWith(QStringLiteral("Hard braking, 08:15:07, 0.57 g\n"))) << slider->toolTip().toStdString();
    // The graph marks both, at their places in the drive's track.
    ASSERT_EQ(info->EventMarks().size(), 2u);
    EXPECT_EQ(info->EventMarks()[0].index, 7);
    EXPECT_EQ(info->EventMarks()[1].index, 14 + 8);

    // The second row plays the other recording from 5 s before its event.
    // Played from there as soon as it is open: sooner than playing from the
    // start would take to get there.
    const auto position = [&] { return panel->Engine()->Position(); };
    const auto playsFrom = [&](SXRKVideoExtItem* video, double from) {
        if (!waitFor([&] { return frame.CurrentVideo() == video && panel->IsRecordingOpen(); }))
            return false;
        return waitFor([&] { return position() >= from - 0.3 && position() < from + 1.5; }, 1500);
    };
    click(events->viewport(), events->visualItemRect(events->topLevelItem(1)).center());
    ASSERT_TRUE(playsFrom(fileSel->Scanner().GetVideo(1), 3)) << position();
    EXPECT_EQ(panel->SeekSlider()->PointMarks().size(), 1u);

    // Shift+N: back to the braking in the first recording; N: on to the acceleration.
    QWidget* focus = frame.StatusBar();
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->setFocus();
    key(focus, Qt::Key_N, Qt::ShiftModifier);
    ASSERT_TRUE(playsFrom(first, 2)) << position();
    EXPECT_EQ(events->currentItem(), events->topLevelItem(0));
    key(focus, Qt::Key_N);
    ASSERT_TRUE(playsFrom(fileSel->Scanner().GetVideo(1), 3)) << position();

    // The slider's menu over the mark offers its export.
    const QStringList sliderMenu = contextMenu(slider, QPoint(slider->XForValue(8), slider->height() / 2),
                                               [](QMenu&) { return nullptr; });
    EXPECT_EQ(sliderMenu.value(0), QStringLiteral("Export this event (Hard acceleration, 08:15:22, 0.57 g)"));

    // The braking's row exports it: 10 s before it to 10 s after, across the
    // boundary into the second recording, the overlay as chosen last.
    const QString target = m_temp.filePath(QStringLiteral("braking.mp4"));
    SClipResult result;
    QString note;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CClipExportDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (!dialog->IsExporting() && dialog->Result().outcome == SClipResult::InputError && note.isEmpty()) {
            note = dialog->NoteLabel()->text();
            EXPECT_FALSE(dialog->OverlayBox()->isChecked());
            dialog->TargetEdit()->setText(target);
            dialog->ExportButton()->click();
            return;
        }
        if (!dialog->IsExporting() && dialog->Result().outcome != SClipResult::InputError) {
            result = dialog->Result();
            poll.stop();
            dialog->reject();
        }
    });
    poll.start(20);
    const QStringList rowMenu = contextMenu(events->viewport(), events->visualItemRect(events->topLevelItem(0)).center(),
                                            [](QMenu& menu) { return actionStartingWith(menu, QStringLiteral("Export")); });
    EXPECT_EQ(rowMenu, (QStringList{QStringLiteral("Play from just before it"), QStringLiteral("Export this event...")}));
    ASSERT_TRUE(waitFor([&] { return result.outcome != SClipResult::InputError; }, 120000)) << note.toStdString();
    ASSERT_TRUE(result.ok()) << result.error.why.toStdString();
    EXPECT_EQ(result.start, 0) << "the braking is at 7 s: the clip starts with the drive";
    EXPECT_NEAR(result.end, 14 + 4, 0.01) << "7 + 1 + 10 s: 4 s into the second recording";
    EXPECT_TRUE(QFileInfo::exists(result.files.video)) << result.files.video.toStdString();
    EXPECT_EQ(result.files.nmea, m_temp.filePath(QStringLiteral("braking.NMEA")));
    EXPECT_TRUE(QFileInfo::exists(result.files.nmea));
    frame.DestroyWindow();
}

// The open map page draws a pin for each event, with its kind and time in
// the tooltip, in a real browser; with WENDAX_SCREENSHOTS set the whole
// window is pictured for the README just after the braking.
TEST_F(EventsInFrameTest, TheMapPinsTheEventsInTheRealPage)
{
    test::SShownFrame shown;
    ASSERT_NO_FATAL_FAILURE(shown.Show({1280, 760}));
    CMainFrame& frame = shown.frame;
    CXRKFileSelView* fileSel = shown.fileSel;
    CXRKHtmlMapView* map = shown.map;
    CXRKMoviePanelView* panel = shown.panel;
    int& fills = shown.fills;
    fileSel->OpenFolder(m_card);
    ASSERT_TRUE(waitFor([&] { return fills > 1 && fileSel->Scanner().GetCount() == 2; }));
    SXRKVideoExtItem* first = fileSel->Scanner().GetVideo(0);
    test::LocalWebServer server;
    test::serveTilesAround(server, MergeSegmentTrack(*first->pSegment));
    setMapService(server.origin(), QStringLiteral("osm"));

    fileSel->PlayVideo(first);
    ASSERT_TRUE(waitFor([&] { return panel->IsRecordingOpen(); }));
    panel->PlayFrom(first->VideoPath(), 9);
    ASSERT_TRUE(waitFor([&] { return panel->Engine()->Position() >= 9.5; }));
    panel->OnCommand(CXRKMoviePanelView::IDC_PLAY); // paused just after the braking
    ASSERT_TRUE(waitFor([&] { return test::openPageDrawn(*map); }, 30000));
    QWebEnginePage& page = *map->Browser()->page();
    EXPECT_EQ(test::pageValue(page, QStringLiteral("Object.values(map._layers).filter(l => l.getTooltip && l.getTooltip())"
                                                   ".map(l => l.getTooltip().getContent()).join('|')"))
                  .toString(),
              QStringLiteral("Hard braking 08:15:07|Hard acceleration 08:15:22"));
    EXPECT_EQ(test::pageValue(page, QStringLiteral("document.querySelectorAll('path.leaflet-interactive').length")).toInt(),
              3) << "the track and two pins";

    const QString shots = qEnvironmentVariable("WENDAX_SCREENSHOTS");
    if (!shots.isEmpty()) {
        // Over the braking's mark, so its tooltip names it.
        CBitSlider* slider = panel->SeekSlider();
        const QPoint mark(slider->XForValue(7), slider->height() / 2);
        QMouseEvent hover(QEvent::MouseMove, mark, slider->mapToGlobal(mark), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &hover);
        frame.grab().save(QDir(shots).filePath(QStringLiteral("window-events.png")));
    }
    frame.DestroyWindow();
}
