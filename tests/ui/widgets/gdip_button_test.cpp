#include "ui/widgets/gdip_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "test_support.h"

using namespace wendax;

namespace {

// A square of one colour with a transparent border of one logical pixel.
QImage square(QColor colour, int size, qreal dpr = 1.0)
{
    QImage image(QSize(size, size) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int border = int(dpr);
    for (int y = border; y < image.height() - border; ++y)
        for (int x = border; x < image.width() - border; ++x)
            image.setPixelColor(x, y, colour);
    image.setDevicePixelRatio(dpr);
    return image;
}

// A left click at `at`, delivered as the window system would.
void click(QWidget& w, QPoint at)
{
    const QPointF global = w.mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&w, &release);
}

QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

} // namespace

TEST(GdipButton, ShowsStandardAlternateAndDisabledImages)
{
    CGdipButton button(QStringLiteral("Play"), 1000);
    button.LoadStdImage(square(Qt::red, 20));
    button.LoadAltImage(square(Qt::blue, 20));
    EXPECT_EQ(button.text(), QStringLiteral("Play"));
    EXPECT_EQ(button.Id(), 1000);
    EXPECT_EQ(button.sizeHint(), QSize(20, 20));

    EXPECT_EQ(centre(button.CurrentImage(1.0)), QColor(Qt::red));
    button.SetImage(CGdipButton::kAltImage);
    EXPECT_EQ(centre(button.CurrentImage(1.0)), QColor(Qt::blue));

    // State 2 is the standard image in grey: no hue, transparent stays so.
    button.SetImage(CGdipButton::kDisabledImage);
    const QImage grey = button.CurrentImage(1.0);
    const QColor c = centre(grey);
    EXPECT_EQ(c.red(), c.green());
    EXPECT_EQ(c.green(), c.blue());
    EXPECT_LT(c.alpha(), 255);
    EXPECT_EQ(grey.pixelColor(0, 0).alpha(), 0);

    // Out-of-range states are clamped, not stored.
    button.SetImage(7);
    EXPECT_EQ(button.ImageShown(), CGdipButton::kDisabledImage);
}

TEST(GdipButton, AlternateStateWithoutAlternateImageShowsStandard)
{
    CGdipButton button(QStringLiteral("Capture"), 1007);
    button.LoadStdImage(square(Qt::green, 10));
    button.SetImage(CGdipButton::kAltImage);
    EXPECT_EQ(centre(button.CurrentImage(1.0)), QColor(Qt::green));
}

TEST(GdipButton, DisabledLookStillSendsItsCommand)
{
    QWidget parent;
    CGdipButton button(QStringLiteral("Next File"), 1003, &parent);
    button.LoadStdImage(square(Qt::white, 30));
    button.setGeometry(0, 0, 30, 30);
    parent.show();
    button.EnableButton(false);
    EXPECT_TRUE(button.IsDisabledLook());
    EXPECT_TRUE(button.isEnabled());

    int clicked = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicked] { ++clicked; });
    click(button, QPoint(15, 15));
    EXPECT_EQ(clicked, 1);

    const QColor c = centre(button.CurrentImage(1.0));
    EXPECT_LT(c.red(), 255); // the grey version, not white

    button.EnableButton(true);
    EXPECT_EQ(centre(button.CurrentImage(1.0)), QColor(Qt::white));
}

TEST(GdipButton, TakesTheFocusFromTabOnlyShowsItAndIsPressedByTheKeyboard)
{
    QWidget parent;
    CGdipButton button(QStringLiteral("Sound"), 1011, &parent);
    button.LoadStdImage(square(Qt::black, 30));
    button.setGeometry(0, 0, 30, 30);
    parent.show();
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(&parent);
    QT_WARNING_POP
    ASSERT_TRUE(test::waitFor([&] { return parent.isActiveWindow(); }, 5000));
    // Where the focus is (the picture, the list) before the click.
    QWidget other(&parent);
    other.setFocusPolicy(Qt::StrongFocus);
    other.setGeometry(40, 0, 30, 30);
    other.show();
    other.setFocus();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    click(button, QPoint(15, 15));
    EXPECT_TRUE(other.hasFocus()) << "a click leaves the focus where it was";
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
    const QColor edge = button.grab().toImage().pixelColor(1, 15);
    button.setFocus(Qt::TabFocusReason);
    EXPECT_NE(button.grab().toImage().pixelColor(1, 15), edge) << "the ring of the focused button";
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const int before = clicks;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&button, &press);
        EXPECT_TRUE(test::waitFor([&] { return clicks == before + 1; }, 2000)) << key;
    }
}

TEST(GdipButton, PaintsCentredShiftedWhenPressedAndShowsTheParent)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::black);
    parent.setPalette(pal);
    parent.resize(40, 40);
    CGdipButton button(QStringLiteral("About"), 1006, &parent);
    button.LoadStdImage(square(Qt::red, 20));
    button.setGeometry(0, 0, 40, 40);
    parent.show();

    // Centred: the image's transparent border at (10, 10) shows the parent,
    // its colour starts at (11, 11).
    QImage shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(11, 11), QColor(Qt::red));

    button.setDown(true);
    shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixelColor(11, 11), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(12, 12), QColor(Qt::red));
}

TEST(GdipButton, PictureIsDrawnForTheDevicePixelRatio)
{
    qreal asked = 0;
    CGdipButton button(QStringLiteral("Full Screen"), 1008);
    button.LoadStdImage([&asked](qreal dpr) {
        asked = dpr;
        return square(Qt::red, 33, dpr);
    });
    const QImage image = button.CurrentImage(2.0);
    EXPECT_EQ(asked, 2.0);
    EXPECT_EQ(image.size(), QSize(66, 66));
    EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(33, 33));
    EXPECT_EQ(button.sizeHint(), QSize(33, 33));
}

TEST(GdipButton, HoverIsBrighter)
{
    QImage dim = square(QColor(100, 100, 100), 8);
    const QImage bright = BrightenedImage(dim);
    EXPECT_GT(centre(bright).red(), 100);
    EXPECT_EQ(bright.pixelColor(0, 0).alpha(), 0);
}
