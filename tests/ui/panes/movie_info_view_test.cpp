// The telemetry strip: its drawing rules as a table, then the real strip and
// map in a real main frame, driven by the frame's messages: the merge, the
// position file, the painted instruments, the height fit and the word on a
// snapshot that could not be filed.

#include "pane_fixtures.h"

#include "core/files/snapshot_files.h"
#include "core/scan/recording_records.h"
#include "core/settings_store.h"
#include "ui/art/instruments_art.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/view_layout.h"
#include "ui/panes/html_map_view.h"
#include "ui/panes/movie_info_view.h"
#include "ui/widgets/gradient_fill.h"

#include <QFontMetrics>
#include <QPainter>
#include <QImage>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <memory>

namespace wendax {
namespace {

// Leaves the fields other than status, speed and course as S_GPSINFO's own construction leaves
// them, so use it only for rules that read those three. The speed is in km/h, unlike the knots
// that fillSeconds takes.
S_GPSINFO fix(char status, double speed, int course = 0)
{
    S_GPSINFO g;
    g.cStatus = status;
    g.dbSpeed = speed;
    g.nAngle = course;
    return g;
}

TEST(InfoRules, RectanglesFollowThePictureSizes)
{
    // The three instruments share the middle line y = 65: (5 + 125) / 2, (0 + 130) / 2 and (9 +
    // 121) / 2. Inside the graph frame the plot starts 7 from the left and ends 179 from the
    // right, 1046 - 179 = 867, which leaves the room for the scale and the values.
    const SInfoLayout l = ComputeInfoLayout(art::kSpeedDialSize, art::kCompassSize, art::kGraphFrameSize);
    EXPECT_EQ(l.gauge, (SInfoRect{5, 5, 125, 125}));
    EXPECT_EQ(l.speedText, (SInfoRect{48, 81, 82, 95}));
    EXPECT_EQ(l.compass, (SInfoRect{130, 0, 260, 130}));
    EXPECT_EQ(l.graph, (SInfoRect{265, 9, 1046, 121}));
    EXPECT_EQ(l.plot, (SInfoRect{272, 15, 867, 114}));
    EXPECT_EQ(l.axisText, (SInfoRect{924, 9, 1043, 121}));

    // A narrower strip (a 1280-pixel window leaves the panel about 815): the
    // graph gives up width, the scale and values keep theirs and stay inside.
    const SInfoLayout narrow = ComputeInfoLayout(art::kSpeedDialSize, art::kCompassSize, art::kGraphFrameSize, 815);
    EXPECT_EQ(narrow.compass, l.compass);
    // The frame ends 3 before the strip's width: 815 - 3 = 812. The plot, tied to that right edge,
    // then ends at 633.
    EXPECT_EQ(narrow.graph, (SInfoRect{265, 9, 812, 121}));
    EXPECT_EQ(narrow.plot.right, 812 - 179);
    EXPECT_EQ(narrow.axisText.right, 812 - 3);
    // Never narrower than the scale and values with a small plot.
    const SInfoLayout smallest = ComputeInfoLayout(art::kSpeedDialSize, art::kCompassSize, art::kGraphFrameSize, 300);
    // At 300 the usual rule would leave a frame of 297 - 265 = 32, less than the 179 kept for
    // scale and values. The minimum width wins, so the layout may be wider than the width asked
    // for.
    EXPECT_EQ(smallest.graph.right - smallest.graph.left, art::kMinGraphFrameWidth);
}

TEST(InfoRules, SpeedometerPictureAndText)
{
    // The pictures fit 200 + (s + 2) / 5 on whole km/h: 57.9 is cut to 57, and 59 / 5 = 11 gives
    // 211. Picture and text follow different rules. The dial turns for a record without a valid
    // status where the text shows --, and above 240 the dial is gone while the text goes on. The
    // choice between 0 and -- looks at the speed before it is cut, so 0.4 and 0.0 differ.
    const struct {
        const char* what;
        std::optional<S_GPSINFO> record;
        int picture;
        const char* text;
    } cases[] = {
        {"0.4 km/h with a fix shows 0 on the dial at 0", fix('A', 0.4), 200, "0"},
        {"standing still shows --", fix('A', 0.0), 200, "--"},
        {"a fix without a valid status shows --", fix('V', 50.0), 210, "--"},
        {"dial rounds to the nearest 5 km/h", fix('A', 57.9), 211, "57"},
        {"240 km/h is the last dial", fix('A', 240.0), 248, "240"},
        {"241 km/h draws nothing", fix('A', 241.0), -1, "241"},
        {"no record shows the dial at 0 and --", std::nullopt, 200, "--"},
    };
    for (const auto& c : cases) {
        // A null pointer is how both rules are told that there is no record.
        const S_GPSINFO* r = c.record ? &*c.record : nullptr;
        EXPECT_EQ(SpeedDialPicture(r), c.picture) << c.what;
        EXPECT_EQ(SpeedText(r), QString::fromLatin1(c.text)) << c.what;
    }
}

// In mph the figures are the speed in miles an hour and the dial, 0 to 150
// mph, has its own pictures 250 + (s + 2) / 5.
TEST(InfoRules, SpeedometerInMph)
{
    // The speed is converted first and cut to a whole number after: 241 / 1.609344 = 149.75 shows
    // 149 and picks 250 + 151 / 5 = 280. The odd 241.4017 lies just above 150 mph (241.4016 km/h),
    // so that the cut gives 150 and not 149.
    const struct {
        const char* what;
        double kmh;
        int picture;
        const char* text;
    } cases[] = {
        {"100 km/h is 62 mph", 100.0, 262, "62"},
        {"1.5 km/h is 0 mph but moving", 1.5, 250, "0"},
        {"241 km/h still fits the mph dial", 241.0, 280, "149"},
        {"150 mph is the last dial", 241.4017, 280, "150"},
        {"151 mph draws nothing", 243.1, -1, "151"},
    };
    for (const auto& c : cases) {
        const S_GPSINFO r = fix('A', c.kmh);
        EXPECT_EQ(SpeedDialPicture(&r, ESpeedUnit::Mph), c.picture) << c.what;
        EXPECT_EQ(SpeedText(&r, ESpeedUnit::Mph), QString::fromLatin1(c.text)) << c.what;
    }
    // Both dials go into the same gauge rectangle, so their pictures must agree in size.
    EXPECT_EQ(art::InstrumentSize(art::kBmpSpeedDialMphLast), art::kSpeedDialSize);
    EXPECT_NE(art::InstrumentImage(art::kBmpSpeedDialMphFirst + 12), art::InstrumentImage(art::kBmpSpeedDialFirst + 12))
        << "the mph dial has its own scale";
}

TEST(InfoRules, CompassRingForACourse)
{
    // The pictures count down as the course grows, in steps of 30 that include their upper end: 30
    // gives 312, 31 already 311 and 90 gives 310. North belongs to the last step, so 0 and 360
    // both give 301. Outside 0 to 360 the answer is -1, no picture, which also decides whether the
    // strip draws its compass and graph.
    EXPECT_EQ(CompassRingPicture(0), 301);
    EXPECT_EQ(CompassRingPicture(360), 301);
    EXPECT_EQ(CompassRingPicture(31), 311);
    EXPECT_EQ(CompassRingPicture(30), 312);
    EXPECT_EQ(CompassRingPicture(359), 301);
    EXPECT_EQ(CompassRingPicture(90), 310);
    EXPECT_EQ(CompassRingPicture(-1), -1);
    EXPECT_EQ(CompassRingPicture(361), -1);
}

TEST(InfoRules, AccelerationDotOffsets)
{
    const auto offset = [](double x, double y) {
        const S_GSENSOR s{x, y, 0};
        return AccelerationDotOffset(&s);
    };
    EXPECT_EQ(AccelerationDotOffset(nullptr), QPoint(43, 43)) << "no sample: the centre";
    EXPECT_EQ(offset(0, 0), QPoint(43, 43));
    // The two ends are not mirror images: full Y moves the dot 42 to the left but 41 to the right.
    // A change to the rounding shows up here first.
    EXPECT_EQ(offset(0, 2000), QPoint(1, 43)) << "+Y moves left";
    EXPECT_EQ(offset(0, -2000), QPoint(84, 43));
    EXPECT_EQ(offset(2000, 0), QPoint(43, 85)) << "+X moves down";
    EXPECT_EQ(offset(-1000, 0), QPoint(43, 21));
}

TEST(InfoRules, GraphPointsMinuteMarksAndPositionLine)
{
    const SInfoRect plot{272, 15, 867, 114}; // 595 wide, half height 49
    // Points are spread over count - 1 steps, so record 99 of 100 lands exactly on the right edge.
    // The height of 99 is halved to 49 in whole numbers, which puts zero at 15 + 49 = 64 and -2000
    // at 15 + 98 = 113, one above the plot's bottom.
    EXPECT_EQ(GraphPoint(plot, 0, 100, 2000), QPoint(272, 15)) << "+2 g on the top edge";
    EXPECT_EQ(GraphPoint(plot, 99, 100, 0), QPoint(867, 64)) << "the last record on the right edge";
    // A single record makes count - 1 zero; it has to land on the left edge without a division by
    // zero.
    EXPECT_EQ(GraphPoint(plot, 0, 1, -2000), QPoint(272, 113));
    // Minute marks divide by the count itself, not by count - 1 as the points do. For 125 records,
    // 60 * 595 / 125 is cut to 285 and 120 * 595 / 125 to 571, so the marks stand at 557 and 843.
    EXPECT_EQ(MinuteMarkXs(plot, 125), (std::vector<int>{272 + 60 * 595 / 125, 272 + 120 * 595 / 125}));
    EXPECT_TRUE(MinuteMarkXs(plot, 59).empty());
    EXPECT_TRUE(MinuteMarkXs(plot, 0).empty());
    // Also divided by the count: 50 * 595 / 100 = 297.5, cut to 297.
    EXPECT_EQ(PositionLineX(plot, 50, 100), 272 + 297);
    EXPECT_EQ(PositionLineX(plot, 3, 0), 272) << "no records: the left edge";
}

TEST(InfoRules, InstrumentsAreDrawnAtTheirSizesAndCrispAtTwiceThePixels)
{
    for (const int id : {200, 224, 248, 300, 301, 312, 313}) {
        const QImage one = art::InstrumentImage(id, 1.0);
        const QImage two = art::InstrumentImage(id, 2.0);
        EXPECT_EQ(one.size(), art::InstrumentSize(id)) << id;
        EXPECT_EQ(two.size(), art::InstrumentSize(id) * 2) << id;
        // The pixel at the bottom left must be fully transparent, otherwise a square would cover
        // the strip's gradient around the round picture.
        EXPECT_EQ(qAlpha(one.pixel(0, one.height() - 1)), 0) << id << ": the corner shows the pane through";
    }
    // 249 lies in the gap between the last km/h dial, 248, and the first mph dial, 250. An id
    // without a picture gives a null image.
    EXPECT_TRUE(art::InstrumentImage(249).isNull());
    EXPECT_NE(art::InstrumentImage(200), art::InstrumentImage(248)) << "the needle moves";
    EXPECT_NE(art::InstrumentImage(301), art::InstrumentImage(302)) << "the ring turns";
}

TEST(InfoRules, NumbersUseDigitsOfOneWidth)
{
    const QFontMetrics m{QFont()};
    // Digits of equal advance keep a figure's width steady while its value changes, say from 57 to
    // 61.
    for (const QChar digit : QStringLiteral("0123456789"))
        EXPECT_EQ(m.horizontalAdvance(digit), m.horizontalAdvance(QLatin1Char('0'))) << digit.toLatin1();
}

// ---- the strip in a real main frame ----

// One drive of telemetry records, owned by the test as the catalog would own it.
struct Drive {
    // Must stay the first member: the videos are built with its address and the segment with a
    // video's. Members are destroyed in reverse order, so the segment goes first, then the videos,
    // and ext last.
    SXRKExtItem ext;
    std::vector<std::unique_ptr<SXRKVideoExtItem>> videos;
    std::unique_ptr<SXRKSegmentExtItem> segment;

    // The order of the calls is the order in which the strip merges the videos. The first video
    // creates the segment, later ones join its list. The returned pointer stays good when the
    // vector grows, because the vector holds unique_ptrs and not the items themselves.
    SXRKVideoExtItem* add(const QString& folder, const QString& name)
    {
        ext.szExt = QStringLiteral("MOV");
        videos.push_back(std::make_unique<SXRKVideoExtItem>(&ext, folder, name, QStringLiteral("0123456789abcdef0123456789abcdef"), false));
        SXRKVideoExtItem* v = videos.back().get();
        if (!segment)
            segment = std::make_unique<SXRKSegmentExtItem>(v);
        else
            segment->vecVideo.push_back(v);
        // Ties the video to the segment that lists its siblings; the tests open one video and
        // expect the records of the whole segment.
        v->pSegment = segment.get();
        // Degrees times a million: 22500000 is the 22.5 at which fillSeconds starts.
        segment->nStartLat = 22500000;
        segment->nStartLon = 114100000;
        return v;
    }
};

// Adds n records with a valid fix, one per second, each 0.0001 degrees north of the one before, at
// constant speed and course and with zero on the three acceleration axes.
void fillSeconds(CGPSInfo& info, int n, double knots = 30.0, double course = 45.0)
{
    for (int i = 0; i < n; ++i)
        test::addSecond(info, true, 22.5 + i * 0.0001, 114.1, knots, course, 0, 0, 0);
}

class InfoViewTest : public test::PaneTest {
protected:
    InfoViewTest()
    {
        // The render settings are shared by the whole program. They are reset before the frame is
        // built, and again in the destructor, so that a test that switches the speed unit cannot
        // change the next one.
        RenderSettings() = SRenderSettings{};
        // The program's map and info panes; the file list and the panel keep
        // their places empty (no scan, no playback: the messages stand for them).
        SPaneFactory panes = DefaultPaneFactory();
        panes.fileSel = nullptr;
        panes.panel = nullptr;
        m_frame = std::make_unique<CMainFrame>(panes);
        m_frame->resize(1280, 800);
        m_frame->show();
        // Lets the pending show and resize events run, so that a test starts with panes that have
        // their places.
        QApplication::processEvents();
    }
    ~InfoViewTest() override
    {
        // The window is taken down while the frame object still exists; only then is the object
        // freed.
        m_frame->DestroyWindow();
        m_frame.reset();
        RenderSettings() = SRenderSettings{};
    }

    // The pane is looked up afresh on each call. The result is null when the slot is empty or
    // holds another type, which is why the factory test asserts it first.
    CXRKMovieInfoView* info() const { return dynamic_cast<CXRKMovieInfoView*>(m_frame->GetPane(kLayoutInfo)); }
    CXRKHtmlMapView* map() const { return dynamic_cast<CXRKHtmlMapView*>(m_frame->GetPane(kLayoutMap)); }

    // A null video is the message for "nothing open".
    void open(SXRKVideoExtItem* video) { m_frame->HandleHubMessage(SHubMessage{UM_OPEN_RECORDING, 0, video, nullptr, nullptr}); }
    void play(int second) { m_frame->HandleHubMessage(SHubMessage{UM_PLAY_POSITION, second, nullptr, nullptr, nullptr}); }

    QImage paintedStrip()
    {
        // At 1100 by 130 the strip's scale is 1.0, so layout coordinates can be used as pixel
        // coordinates. The size stays changed after the call, and a layout read before it may
        // describe another width.
        info()->resize(1100, 130);
        // RGB32 makes each pixel opaque, so it compares equal to a plain qRgb value.
        return info()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(InfoViewTest, BothPanesComeFromTheFactory)
{
    ASSERT_NE(info(), nullptr);
    ASSERT_NE(map(), nullptr);
    EXPECT_FALSE(info()->HasCurrentContainer());
}

TEST_F(InfoViewTest, TwoVideosMergeIntoOneTrackAndTheSecondStartsAtSixty)
{
    Drive drive;
    SXRKVideoExtItem* first = drive.add(m_temp.path(), QStringLiteral("A"));
    SXRKVideoExtItem* second = drive.add(m_temp.path(), QStringLiteral("B"));
    fillSeconds(first->gpsInfo, 60);
    fillSeconds(second->gpsInfo, 40);
    // A value the merge must overwrite; left at 0, a start that was never set would be harder to
    // tell apart.
    second->nTrackStart = -7;

    // The second video is opened on purpose: the merge still begins with the first of the segment.
    open(second);
    EXPECT_EQ(info()->RecordCount(), 100);
    EXPECT_EQ(first->nTrackStart, 0);
    EXPECT_EQ(second->nTrackStart, 60);
    EXPECT_TRUE(info()->HasCurrentContainer());

    play(5);
    QFile position(tempFile(QString::fromLatin1(kPositionFileName)));
    ASSERT_TRUE(position.open(QIODevice::ReadOnly));
    // The file gets the second within the merged track, 60 + 5 = 65, while the strip's index is
    // the 5 from the message. The whole content is compared, so a trailing newline would fail too.
    EXPECT_EQ(position.readAll(), QByteArray("65"));
    EXPECT_EQ(info()->CurrentIndex(), 5);

    // The 100 merged records have the indexes 0 to 99, so 100 is the first one outside.
    play(100);
    EXPECT_EQ(info()->CurrentIndex(), 5) << "beyond the merged track the index stays";
}

TEST_F(InfoViewTest, VideoWithoutRecordsIsSkippedAndKeepsItsStart)
{
    Drive drive;
    SXRKVideoExtItem* empty = drive.add(m_temp.path(), QStringLiteral("A"));
    SXRKVideoExtItem* full = drive.add(m_temp.path(), QStringLiteral("B"));
    // A marker value: a skipped video's start must not be written, not even with 0. It also adds
    // no seconds, so the next video starts at 0.
    empty->nTrackStart = 33;
    fillSeconds(full->gpsInfo, 10);
    open(full);
    EXPECT_EQ(info()->RecordCount(), 10);
    EXPECT_EQ(empty->nTrackStart, 33);
    EXPECT_EQ(full->nTrackStart, 0);
}

TEST_F(InfoViewTest, EmptyTrackNeverShowsTheBrowser)
{
    Drive drive;
    SXRKVideoExtItem* video = drive.add(m_temp.path(), QStringLiteral("A"));
    // Collected after each message, because a browser that appeared for a moment and hid again
    // would escape a look at the end.
    bool everShown = false;
    open(video);
    for (int s = 0; s < 5; ++s) {
        play(s);
        QApplication::processEvents();
        everShown = everShown || map()->IsBrowserShown();
    }
    // The map checks the track on its own time, so its final state is read after that check is
    // over.
    test::waitFor([&] { return !map()->IsTrackCheckPending(); }, 5000);
    EXPECT_FALSE(everShown || map()->IsBrowserShown());
    EXPECT_EQ(map()->State(), CXRKHtmlMapView::kNoGps);
    EXPECT_EQ(info()->RecordCount(), 0);
}

TEST_F(InfoViewTest, SecondWithoutFixAnswersFalseButTheStripFollows)
{
    Drive drive;
    SXRKVideoExtItem* video = drive.add(m_temp.path(), QStringLiteral("A"));
    test::addSecond(video->gpsInfo, true, 22.5, 114.1, 10, 90, 500, 0, 0);
    test::addSecond(video->gpsInfo, false, 0, 0, 0, 0, -500, 0, 0);
    open(video);
    EXPECT_TRUE(info()->SetCurrentIndex(0));
    // False has two meanings here. A second without a fix moves the index and answers false, as
    // there is no place to show; a second beyond the track answers false and leaves the index
    // alone. A caller must not read false as "not moved".
    EXPECT_FALSE(info()->SetCurrentIndex(1));
    EXPECT_EQ(info()->CurrentIndex(), 1);
    EXPECT_FALSE(info()->SetCurrentIndex(2)) << "beyond the track";
    EXPECT_EQ(info()->CurrentIndex(), 1);
}

TEST_F(InfoViewTest, PaintsMinuteMarksAxesPositionLineAndValues)
{
    Drive drive;
    SXRKVideoExtItem* video = drive.add(m_temp.path(), QStringLiteral("A"));
    // Constant accelerations make the three curves flat, so one column is enough to find them. 125
    // records are just past two minutes and give two marks.
    for (int i = 0; i < 125; ++i)
        test::addSecond(video->gpsInfo, true, 22.5, 114.1, 30, 45, 1000, -1000, 0);
    open(video);
    play(30);
    const SInfoLayout& l = info()->Layout();
    const QImage strip = paintedStrip();

    // Worked out after paintedStrip, whose resize decides the width at which the marks were drawn.
    const std::vector<int> marks = MinuteMarkXs(l.plot, 125);
    ASSERT_EQ(marks.size(), 2u);
    for (const int x : marks)
        EXPECT_EQ(strip.pixel(x, l.plot.top + 3), qRgb(93, 93, 93)) << "minute mark at " << x;
    // X = +0.5 g a quarter down, Y = -0.5 g a quarter up from the bottom, Z = 0 in the middle.
    const int half = l.plot.height() / 2;
    // Twenty pixels in is clear of the plot's edge, of the position line at 30 / 125 of the width
    // and of both marks.
    const int x = l.plot.left + 20;
    // With a half height of 49, the value 1000 of a full scale of 2000 lies at 24, -1000 at 73 and
    // zero at 49.
    EXPECT_EQ(strip.pixel(x, l.plot.top + int(half * 0.5)), qRgb(255, 0, 0));
    EXPECT_EQ(strip.pixel(x, l.plot.top + int(half * 1.5)), qRgb(0, 0, 255));
    EXPECT_EQ(strip.pixel(x, l.plot.top + half), qRgb(0, 128, 0));
    const int line = PositionLineX(l.plot, 30, 125);
    EXPECT_EQ(strip.pixel(line, l.plot.top + 2), qRgb(0, 0, 0)) << "the position line";
    EXPECT_EQ(info()->GraphPoints()[0].size(), 125u);
}

// The strip follows the SpeedUnit setting: 54 knots (100 km/h) is drawn as
// 62 on the mph dial, where km/h draws 100 on its own.
TEST_F(InfoViewTest, SpeedometerFollowsTheSpeedUnit)
{
    Drive drive;
    SXRKVideoExtItem* video = drive.add(m_temp.path(), QStringLiteral("A"));
    // 54 knots * 1.852 = 100.008 km/h, or 62.14 mph, which is cut to 62.
    fillSeconds(video->gpsInfo, 10, 54.0);
    open(video);
    play(3);
    const QRect gauge = info()->Layout().gauge.toQRect();
    const QImage kmh = paintedStrip().copy(gauge);
    RenderSettings().SpeedUnit = ESpeedUnit::Mph;
    // The setting is written before it is announced, so a pane that reads it on the message finds
    // the new unit.
    m_frame->HandleHubMessage(SHubMessage{UM_SAVE_RENDER_SETTINGS, 0, nullptr, nullptr, nullptr});
    const QImage strip = paintedStrip();
    const QImage mph = strip.copy(gauge);
    // Checked before the exact comparison, to show that the unit changed the gauge at all.
    EXPECT_NE(mph, kmh);

    // The same strip drawn by hand: the 62 mph dial and its figure.
    QImage expected = strip.copy();
    {
        // The inner block ends the painter before the image is copied from.
        QPainter p(&expected);
        p.setClipRect(gauge);
        // The gradient runs over the whole strip, not the gauge alone, and the clip keeps it
        // inside the gauge. Filled over the gauge's own height, each row would get a different
        // shade and the comparison would fail.
        FillVerticalGradient(p, info()->rect(), qRgb(238, 238, 238), qRgb(172, 172, 172));
        // (62 + 2) / 5 = 12, the same step that SpeedDialPicture takes. The picture is asked for
        // at the image's pixel ratio, because the comparison is pixel for pixel.
        p.drawImage(gauge, art::InstrumentImage(art::kBmpSpeedDialMphFirst + 12, expected.devicePixelRatioF()));
        p.setPen(info()->palette().color(QPalette::WindowText));
        p.setFont(info()->font());
        p.drawText(info()->Layout().speedText.toQRect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("62"));
    }
    EXPECT_EQ(mph, expected.copy(gauge));
    if (const QString dir = qEnvironmentVariable("WENDAX_SCREENSHOT_DIR"); !dir.isEmpty())
        strip.save(QDir(dir).filePath(QStringLiteral("info-strip-mph.png")));
}

TEST_F(InfoViewTest, CourseOutOfRangeDrawsNeitherCompassNorGraph)
{
    Drive drive;
    SXRKVideoExtItem* video = drive.add(m_temp.path(), QStringLiteral("A"));
    for (int i = 0; i < 125; ++i)
        test::addSecond(video->gpsInfo, true, 22.5, 114.1, 30, 45);
    open(video);
    play(0);
    info()->resize(1100, 130); // the layout follows the strip's width
    const SInfoLayout& l = info()->Layout();
    const int mark = MinuteMarkXs(l.plot, 125).front();
    // Proves that the mark is there for a valid course; without this, the last check would also
    // pass if the mark were never drawn.
    ASSERT_EQ(paintedStrip().pixel(mark, l.plot.top + 3), qRgb(93, 93, 93));

    // A course of -1 as a sentence can carry it.
    Drive odd;
    SXRKVideoExtItem* oddVideo = odd.add(m_temp.path(), QStringLiteral("B"));
    // The same 125 records as before, so the mark would stand at the same x.
    for (int i = 0; i < 125; ++i)
        test::addSecond(oddVideo->gpsInfo, true, 22.5, 114.1, 30, -1);
    open(oddVideo);
    play(0);
    EXPECT_NE(paintedStrip().pixel(mark, l.plot.top + 3), qRgb(93, 93, 93));
}

TEST_F(InfoViewTest, ResizingAboveTheStripHeightAsksTheFrameToFit)
{
    Drive drive;
    SXRKVideoExtItem* video = drive.add(m_temp.path(), QStringLiteral("A"));
    fillSeconds(video->gpsInfo, 10);
    open(video);
    QApplication::processEvents();
    // Counted before the resize, because opening the recording may already have computed the
    // points.
    const int before = info()->GraphComputations();
    CLayoutSplitter* right = m_frame->GetSplitter(kLayoutRightColumn);
    ASSERT_NE(right, nullptr);
    right->SetRowInfo(0, 320, 0);
    right->RecalcLayout();
    // Still tall straight after RecalcLayout: the strip does not shrink inside the resize itself,
    // the frame fits it later from the event loop. That is why the end of the test waits.
    ASSERT_GT(info()->height(), 140) << "made taller on purpose";
    EXPECT_GT(info()->GraphComputations(), before) << "points follow the size";
    ASSERT_TRUE(test::waitFor([&] { return info()->height() <= 141; }, 5000)) << info()->height();
}

// The panel's word of a snapshot: one that could not be filed is told in a
// box that names why, modal to the window; a filed one needs no word.
TEST_F(InfoViewTest, ASnapshotThatCouldNotBeFiledIsToldWithItsReason)
{
    SStoredSnapshot snapshot;
    snapshot.path = m_temp.filePath(QStringLiteral("Images/FILE0001_00012345.jpg"));
    snapshot.seconds = 12.3456;
    // Captures by reference, so the second call sends the snapshot as changed in between.
    const auto tell = [&] {
        SHubMessage taken{UM_SNAPSHOT_TAKEN, 12};
        taken.pSnapshot = &snapshot;
        m_frame->HandleHubMessage(taken);
    };
    tell();
    EXPECT_EQ(m_frame->findChild<QMessageBox*>(QStringLiteral("snapshotFailed")), nullptr);

    // A failed snapshot has an empty path and an error text; a filed one has a path and no error.
    snapshot.path.clear();
    snapshot.error = SnapshotFailure(QStringLiteral("Cannot make the snapshot folder /card/blocked: File exists"));
    tell();
    auto* box = m_frame->findChild<QMessageBox*>(QStringLiteral("snapshotFailed"));
    // HandleHubMessage has already returned while the box is still up. A box run with its own
    // blocking loop would hang the test at tell().
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("The snapshot could not be saved.\nCannot make the snapshot folder /card/blocked: File exists"));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
}


// The scale is the smallest of 1, height / 130 and width / 568. For 284 by 26 that is the smaller
// of 0.5 and 0.2; for 1100 by 135 the height would allow more than 1, but the strip is not
// enlarged.
TEST(InfoRules, TheStripDrawsSmallerOnlyWhereItLacksRoom)
{
    // The compass is 130 high; gauges and the narrowest graph need 568 across.
    const struct {
        QSize pane;
        qreal scale;
    } cases[] = {
        {{1100, 135}, 1.0}, {{1100, 130}, 1.0}, {{1100, 65}, 0.5}, {{284, 135}, 0.5}, {{284, 26}, 0.2},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(InfoStripScale(c.pane), c.scale) << c.pane.width() << "x" << c.pane.height();
}

TEST_F(InfoViewTest, ALowStripStillShowsTheWholeCompassAndClosingClearsIt)
{
    Drive drive;
    SXRKVideoExtItem* video = drive.add(m_temp.path(), QStringLiteral("A"));
    fillSeconds(video->gpsInfo, 10, 30.0, 270.0);
    open(video);
    play(3);
    // Half the strip's height: the compass (its "W" at the bottom) is drawn
    // half as large and ends inside the pane.
    info()->resize(1100, 65);
    EXPECT_DOUBLE_EQ(info()->Scale(), 0.5);
    const QImage low = info()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const SInfoLayout& l = info()->Layout();
    // The layout is in unscaled units, so the middle of the compass, (130 + 260) / 2 = 195, is
    // halved once more for the scale of 0.5 and gives 97.
    const int cx = (l.compass.left + l.compass.right) / 2 / 2;
    int darkRows = 0; // the compass's rim and letters near its bottom
    for (int y = 55; y < 65; ++y)
        for (int x = cx - 20; x < cx + 20; ++x)
            darkRows += qGray(low.pixel(x, y)) < 128;
    EXPECT_GT(darkRows, 0) << "the bottom of the compass is in the pane";

    // Nothing open any more: no telemetry of the recording that was.
    open(nullptr);
    EXPECT_FALSE(info()->HasCurrentContainer());
    EXPECT_EQ(info()->RecordCount(), 0);
}

} // namespace
} // namespace wendax
