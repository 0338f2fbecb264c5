// Parts of the shell that stand alone: the gradient fill, the layout kit, the
// status bar's width rules, the single-instance hand-over and the pictures.

#include "ui/art/artwork.h"
#include "ui/widgets/gradient_fill.h"
#include "ui/frame/single_instance.h"
#include "ui/frame/status_bar.h"
#include "ui/frame/view_layout.h"

#include "core/files/file_name.h"
#include "core/files/folders.h"
#include "test_support.h"

#include <QApplication>
#include <QImage>
#include <QLocalSocket>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace wendax {
namespace {

// Applies qRed, qGreen or qBlue to each band, so that one channel of a whole gradient can be
// compared with a literal list.
std::vector<int> channel(const std::vector<QRgb>& bands, int (*pick)(QRgb))
{
    std::vector<int> v;
    for (QRgb c : bands)
        v.push_back(pick(c));
    return v;
}

// The drop of 66 is split over three bands, giving steps of 22: 238, 216, 194. The end colour 172
// would be the fourth value and is not among the bands.
TEST(GradientFillTest, ThreeBandsFrom238To172)
{
    const auto bands = GradientBands(3, qRgb(238, 238, 238), qRgb(172, 172, 172));
    EXPECT_EQ(channel(bands, qRed), (std::vector<int>{238, 216, 194}));
    EXPECT_EQ(channel(bands, qBlue), (std::vector<int>{238, 216, 194}));
}

TEST(GradientFillTest, SixtyFourBandsStopOneStepShortOfTheEnd)
{
    const auto bands = GradientBands(64, qRgb(241, 241, 255), qRgb(206, 220, 255));
    ASSERT_EQ(bands.size(), 64u);
    const auto red = channel(bands, qRed);
    // Unrounded, the last three reds are 207.64, 207.09 and 206.55. They are rounded down, so the
    // last band already shows 206 although it lies only 63/64 of the way. Rounding to the nearest
    // would give 208, 207, 207.
    EXPECT_EQ((std::vector<int>(red.end() - 3, red.end())), (std::vector<int>{207, 207, 206}));
    EXPECT_EQ(red.front(), 241);
    EXPECT_EQ(qBlue(bands.back()), 255); // a flat channel stays flat
    EXPECT_EQ(qGreen(bands.front()), 241);
}

TEST(GradientFillTest, RisingGradientAndEmptyRectangles)
{
    // A rise of 255 over four bands has a step of 63.75, so 63.75, 127.5 and 191.25 become 63, 127
    // and 191. Rounding goes down here as it does in a falling gradient.
    const auto up = GradientBands(4, qRgb(0, 10, 0), qRgb(255, 14, 0));
    EXPECT_EQ(channel(up, qRed), (std::vector<int>{0, 63, 127, 191}));
    EXPECT_EQ(channel(up, qGreen), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_TRUE(GradientBands(0, 0, 0).empty());
    EXPECT_TRUE(GradientBands(-5, 0, 0).empty());

    QImage img(4, 6, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // A rectangle of height 0 must paint nothing, which the white pixel at (0, 0) confirms.
    FillVerticalGradient(p, QRect(0, 0, 4, 0), qRgb(0, 0, 0), qRgb(0, 0, 0));
    // This covers columns 1 and 2 and rows 2 to 4, one band per pixel row counted from the
    // rectangle's top: row 2 is 238, row 3 is 216, row 4 is 194. Column 3 lies just outside and
    // must stay white.
    FillVerticalGradient(p, QRect(1, 2, 2, 3), qRgb(238, 238, 238), qRgb(172, 172, 172));
    p.end();
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(1, 2), qRgb(238, 238, 238));
    EXPECT_EQ(img.pixel(2, 3), qRgb(216, 216, 216));
    EXPECT_EQ(img.pixel(2, 4), qRgb(194, 194, 194));
    EXPECT_EQ(img.pixel(3, 3), qRgb(255, 255, 255));
}

TEST(ViewLayoutTest, ObjectsAreFoundByIdAndChildrenSitInTheirPanes)
{
    CVisualFramework layout;
    auto root = CVisualObject::Splitter(1, QStringLiteral("main"), 1, 2);
    // The raw pointer is taken before the move, because the later Add calls name their parent by
    // it.
    CVisualObject* r = root.get();
    ASSERT_TRUE(layout.Add(std::move(root)));
    EXPECT_FALSE(layout.Add(CVisualObject::Splitter(2, QStringLiteral("other"), 1, 1))); // one root only
    // Id 12 sits in row 0, column 1 of the root and has two rows and one column of its own.
    auto right = CVisualObject::NestedSplitter(12, 0, 1, 2, 1);
    CVisualObject* rc = right.get();
    ASSERT_TRUE(layout.Add(r, std::move(right)));
    auto make = [](QWidget* p) { return new QWidget(p); };
    // The lower pane (row 1) is added before the upper one, so that the check on widget(0) can
    // tell row order from adding order.
    ASSERT_TRUE(layout.Add(rc, CVisualObject::View(25, 1, 0, make, QSize(0, 0))));
    ASSERT_TRUE(layout.Add(rc, CVisualObject::View(24, 0, 0, make, QSize(0, 150))));
    ASSERT_TRUE(layout.Add(r, CVisualObject::View(21, 0, 0, make, QSize(200, 0))));
    QWidget frame;
    QWidget* client = layout.Create(&frame);
    ASSERT_NE(client, nullptr);
    client->resize(600, 400);
    auto* rootSplitter = layout.Find(1)->GetSplitter();
    auto* rightSplitter = layout.Find(12)->GetSplitter();
    EXPECT_EQ(rootSplitter->widget(0), layout.GetWindow(21));
    EXPECT_EQ(rootSplitter->widget(1), layout.GetWindow(12));
    EXPECT_EQ(rightSplitter->widget(0), layout.GetWindow(24)); // row order, not adding order
    EXPECT_EQ(layout.GetWindow(99), nullptr);
    // The frame is never shown, so the test asks for the layout itself. The outer splitter goes
    // first because it gives the nested one its size.
    rootSplitter->RecalcLayout();
    rightSplitter->RecalcLayout();
    EXPECT_EQ(layout.GetWindow(21)->width(), 200); // initial sizes are the first ideal sizes
    EXPECT_EQ(layout.GetWindow(24)->height(), 150);
    // Below its minimum a pane collapses; the last pane takes the rest.
    rightSplitter->SetRowInfo(0, 5, 10);
    rightSplitter->RecalcLayout();
    EXPECT_EQ(layout.GetWindow(24)->height(), 0);
    // The handle still takes its space beside a collapsed pane, so the lower pane gets 400 less
    // one handle width.
    EXPECT_EQ(layout.GetWindow(25)->height(), 400 - rightSplitter->handleWidth());
    // The first panes keep their size when the window grows.
    rightSplitter->SetRowInfo(0, 150, 10);
    client->resize(700, 500);
    rightSplitter->RecalcLayout();
    EXPECT_EQ(layout.GetWindow(24)->height(), 150);
    // The frame is still alive here, so the splitters must be gone from it when Destroy returns
    // and not only when the frame itself is destroyed.
    layout.Destroy();
    EXPECT_EQ(layout.Find(1), nullptr);
    EXPECT_TRUE(frame.findChildren<QSplitter*>().isEmpty());
}

// Two panes with ids 100 and 200. Only pane 0 is given an explicit width, 40, which the text and
// icon tests then have to override.
class StatusBarTest : public ::testing::Test {
protected:
    StatusBarTest()
    {
        bar.SetIndicators({100, 200}, nullptr, nullptr);
        bar.SetPaneInfo(0, 100, SBPS_NORMAL, 40);
        bar.resize(600, 24);
    }
    // GetPaneInfo hands back id, style and width together; the tests need only the width.
    int width(int index) const
    {
        int id = 0, w = 0;
        unsigned style = 0;
        bar.GetPaneInfo(index, id, style, w);
        return w;
    }
    CMMStatusBar bar;
    QIcon icon{art::IconPixmap(art::kIconCardStatus, 16)};
};

TEST_F(StatusBarTest, TextFitsThePaneAndIconsAddTheirWidth)
{
    CMMStatusCmdUI ui(&bar, 0);
    EXPECT_TRUE(ui.IsExtended());
    const QString longText = QStringLiteral("a text much longer than forty pixels");
    ui.SetText(longText);
    EXPECT_EQ(width(0), bar.TextWidth(longText));
    ui.SetIcon(icon);
    EXPECT_EQ(width(0), bar.TextWidth(longText) + kSmallIconWidth);
    ui.SetText(QStringLiteral("ab"));
    // The width follows the text down as well as up, and the icon set earlier is still counted.
    EXPECT_EQ(width(0), bar.TextWidth(QStringLiteral("ab")) + kSmallIconWidth);
    ui.SetIcon(QIcon()); // cleared icon: back to the text width
    EXPECT_EQ(width(0), bar.TextWidth(QStringLiteral("ab")));
    // An explicit width is taken as it is, with nothing added for the text still in the pane.
    ui.SetWidth(77);
    EXPECT_EQ(width(0), 77);
}

TEST_F(StatusBarTest, EnableAndCheckSetTheStyleBitsAndTooltipsFollowThePane)
{
    CMMStatusCmdUI ui(&bar, 1);
    ui.Enable(false);
    EXPECT_TRUE(bar.GetPaneStyle(1) & SBPS_DISABLED);
    ui.Enable(true);
    EXPECT_FALSE(bar.GetPaneStyle(1) & SBPS_DISABLED);
    ui.SetCheck(1);
    EXPECT_TRUE(bar.GetPaneStyle(1) & SBPS_POPOUT);
    ui.SetCheck(0);
    EXPECT_FALSE(bar.GetPaneStyle(1) & SBPS_POPOUT);
    ui.SetTooltip(QStringLiteral("Card"));
    EXPECT_EQ(bar.PaneWidget(1)->toolTip(), QStringLiteral("Card"));
    // Tips and icons run parallel to the ids, entry i belonging to pane i. The empty second tip
    // must also replace the "Card" set on pane 1 above.
    const std::vector<QString> tips{QStringLiteral("first"), QString()};
    const std::vector<QIcon> icons{QIcon(), icon};
    ASSERT_TRUE(bar.SetIndicators({5, 6}, &tips, &icons));
    EXPECT_EQ(bar.GetPaneTooltip(0), QStringLiteral("first"));
    EXPECT_TRUE(bar.GetPaneTooltip(1).isEmpty());
    EXPECT_EQ(width(1), kSmallIconWidth);
    // One tip for two ids: lists of unequal length are refused.
    const std::vector<QString> shortTips{QStringLiteral("x")};
    EXPECT_FALSE(bar.SetIndicators({5, 6}, &shortTips, nullptr));
}

TEST(SingleInstanceTest, SecondGuardHandsOverToTheFirst)
{
    QTemporaryDir base;
    SetTempFolderBase(base.path());
    const QString name = CSingleInstanceGuard::ClassNameFrom(QStringLiteral("XRK5\n\nXRK5"));
    EXPECT_EQ(name, QStringLiteral("XRK5 Class"));
    {
        // The block limits the life of both guards, so that the check after it meets no running
        // instance.
        CSingleInstanceGuard first;
        int activations = 0;
        QObject::connect(&first, &CSingleInstanceGuard::activationRequested, [&] { ++activations; });
        ASSERT_TRUE(first.Check(name));
        EXPECT_TRUE(first.OwnsLock());
        CSingleInstanceGuard second;
        EXPECT_FALSE(second.Check(name));
        // The request reaches the first guard through this thread's event loop, so the test has to
        // wait for it. The exact count afterwards shows that one hand-over signals once.
        EXPECT_TRUE(test::waitFor([&] { return activations > 0; }));
        EXPECT_EQ(activations, 1);
    }
    // The first has gone: the next one runs.
    CSingleInstanceGuard next;
    EXPECT_TRUE(next.Check(name));
    SetTempFolderBase(QString());
}

// What a second start was given reaches the first whole: a name with a line
// break, raw bytes that are not UTF-8, and one of 10 000 characters; and a
// receiver that runs an event loop of its own (as opening a folder does, with
// the scan's progress dialog) while the connection ends takes the next
// hand-over as well, no socket left behind under it.
TEST(SingleInstanceTest, PathsArriveWholeAndAReceiverMayRunItsOwnLoop)
{
    QTemporaryDir base;
    SetTempFolderBase(base.path());
    const QString name = CSingleInstanceGuard::ClassNameFrom(QStringLiteral("XRK5\n\nXRK5"));
    CSingleInstanceGuard first;
    ASSERT_TRUE(first.Check(name));
    QStringList opened;
    int activations = 0;
    QObject::connect(&first, &CSingleInstanceGuard::activationRequested, [&] { ++activations; });
    QObject::connect(&first, &CSingleInstanceGuard::openRequested, [&](const QString& path) {
        // The path is recorded before the nested loop starts, since another hand-over may arrive
        // while this slot is still running.
        opened << path;
        // A loop of the receiver's own until the connection has ended, then
        // the events a scan's wait goes on taking.
        test::waitFor([&] {
            const auto sockets = first.findChildren<QLocalSocket*>();
            // all_of is true for an empty list, so the wait also ends when the sockets have
            // already been deleted.
            return std::all_of(sockets.begin(), sockets.end(),
                               [](const QLocalSocket* s) { return s->state() == QLocalSocket::UnconnectedState; });
        });
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    });
    const QString paths[] = {
        QStringLiteral("/card/REC/line\nbreak.MOV"),
        DecodeFileName(QByteArrayView("/card/REC/\xff\xfe name .MOV")),
        QStringLiteral("/") + QString(10000, u'x'),
        QStringLiteral("/card/REC/ ends with a space "),
    };
    for (const QString& path : paths) {
        // A new guard for each path stands for another start of the program, while the first keeps
        // running throughout.
        CSingleInstanceGuard second;
        EXPECT_FALSE(second.Check(name, path));
        // The counts alone would not do: before the second path arrives they already agree at 1
        // and 1. Asking for the path as well makes the wait last until this hand-over is in, and
        // equal counts mean both signals have come, in either order.
        EXPECT_TRUE(test::waitFor([&] { return opened.size() == activations && opened.contains(path); }))
            << path.left(80).toStdString();
    }
    // Comparing whole lists also catches a path that came twice or out of order.
    EXPECT_EQ(opened, QStringList(std::begin(paths), std::end(paths)));
    EXPECT_EQ(activations, int(std::size(paths)));
    SetTempFolderBase(QString());
}

TEST(ArtworkTest, MarkerIsAPngWhoseTipIsTheBottomCentre)
{
    QImage marker;
    ASSERT_TRUE(marker.loadFromData(art::MarkerPng(), "PNG"));
    EXPECT_EQ(marker.size(), QSize(30, 40));
    // x = 15 is half the width of 30, and y = 38 is one row above the bottom. Some opacity is
    // enough at the narrow tip, while the head must be nearly solid.
    EXPECT_GT(qAlpha(marker.pixel(15, 38)), 0);   // the tip
    EXPECT_EQ(qAlpha(marker.pixel(1, 38)), 0);    // beside it, transparent
    EXPECT_GT(qAlpha(marker.pixel(15, 15)), 200); // the head
}

TEST(ArtworkTest, EveryPictureExistsAtItsSizeAndDevicePixelRatio)
{
    for (int id : {art::kIconApp, art::kIconMov, art::kIconCardRec, art::kIconLocalFolder, art::kIconCardEmergency,
                   art::kIconVideo, art::kIconCardStatus, art::kIconRecordingStatus, art::kIconAppSmall}) {
        // The size is in device-independent pixels: 32 at a ratio of 2.0 makes a pixmap of 64 by
        // 64 that is still laid out as 32 by 32.
        const QPixmap pm = art::IconPixmap(id, 32, 2.0);
        ASSERT_FALSE(pm.isNull()) << id;
        EXPECT_EQ(pm.size(), QSize(64, 64)) << id;
        EXPECT_EQ(pm.deviceIndependentSize(), QSizeF(32, 32)) << id;
    }
    // An unknown id gives a null pixmap, so callers can test for it with isNull.
    EXPECT_TRUE(art::IconPixmap(9999, 32).isNull());
    EXPECT_EQ(art::AboutBackground().size(), QSize(446, 316));
    EXPECT_EQ(art::NoGpsPicture().size(), QSize(160, 120));
    EXPECT_EQ(art::NoInternetPicture().size(), QSize(160, 120));
    EXPECT_EQ(art::EmergencyMark().size(), QSize(24, 16));
    EXPECT_FALSE(art::AppIcon().availableSizes().isEmpty());
}

} // namespace
} // namespace wendax
