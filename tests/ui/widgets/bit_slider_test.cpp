#include "ui/widgets/bit_slider.h"

#include "ui/art/control_bar_art.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>
#include <limits>

using namespace wendax;

namespace {

void mouse(QWidget& w, QEvent::Type type, int x, Qt::MouseButtons buttons)
{
    const QPointF at(x, 2);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w.mapToGlobal(at), button, buttons, {});
    QApplication::sendEvent(&w, &e);
}

struct Slider {
    QWidget parent;
    CBitSlider* slider;
    int notified = 0;
    int lastMessage = 0;

    Slider(int kind, int width, int maximum)
    {
        slider = new CBitSlider(1013, kind, &parent);
        slider->ResetBitmaps();
        slider->SetThumbBitmap(art::kBmpSeekThumb, 9, 9);
        slider->SetChannelBitmaps(art::kBmpSeekChannel, art::kBmpSeekThumb, width, 9);
        slider->SetRange(0, maximum);
        slider->show();
        parent.resize(width + 10, 40);
        parent.show();
        QObject::connect(slider, &CBitSlider::Notify, [this](int m) {
            ++notified;
            lastMessage = m;
        });
    }
};

} // namespace

TEST(BitSlider, ClickJumpsThereAndReleaseNotifiesOnce)
{
    Slider s(CBitSlider::kPosition, 300, 120);
    mouse(*s.slider, QEvent::MouseButtonPress, 150, Qt::LeftButton);
    EXPECT_EQ(s.slider->GetPos(), 60);
    EXPECT_TRUE(s.slider->IsDragging());
    EXPECT_EQ(s.notified, 0);
    mouse(*s.slider, QEvent::MouseMove, 100, Qt::LeftButton);
    EXPECT_EQ(s.slider->GetPos(), 40);
    mouse(*s.slider, QEvent::MouseButtonRelease, 100, Qt::NoButton);
    EXPECT_EQ(s.notified, 1);
    EXPECT_EQ(s.lastMessage, kBitSliderPositionReleased);
    EXPECT_FALSE(s.slider->IsDragging());
    // A second release without a press sends nothing.
    mouse(*s.slider, QEvent::MouseButtonRelease, 100, Qt::NoButton);
    EXPECT_EQ(s.notified, 1);
}

TEST(BitSlider, PressOnTheThumbWindowActsOnTheSlider)
{
    Slider s(CBitSlider::kVolume, 300, 100);
    CBitWnd* thumb = s.slider->ThumbWindow();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->size(), QSize(9, 9));
    thumb->move(141, 0);
    mouse(*thumb, QEvent::MouseButtonPress, 9, Qt::LeftButton); // x 150 in the slider
    EXPECT_EQ(s.slider->GetPos(), 50);
    mouse(*thumb, QEvent::MouseButtonRelease, 9, Qt::NoButton);
    EXPECT_EQ(s.notified, 1);
    EXPECT_EQ(s.lastMessage, kBitSliderVolumeReleased);
}

TEST(BitSlider, TooltipByKind)
{
    Slider position(CBitSlider::kPosition, 300, 600);
    mouse(*position.slider, QEvent::MouseMove, 75, Qt::NoButton);
    EXPECT_EQ(position.slider->toolTip(), QStringLiteral("2:30"));
    EXPECT_EQ(position.slider->ThumbWindow()->toolTip(), QStringLiteral("2:30"));

    Slider volume(CBitSlider::kVolume, 300, 100);
    volume.slider->setToolTip(QStringLiteral("unchanged"));
    mouse(*volume.slider, QEvent::MouseMove, 75, Qt::NoButton);
    EXPECT_EQ(volume.slider->toolTip(), QStringLiteral("unchanged"));

    Slider plain(CBitSlider::kPlain, 300, 100);
    plain.slider->SetPos(42);
    mouse(*plain.slider, QEvent::MouseMove, 75, Qt::NoButton);
    EXPECT_EQ(plain.slider->toolTip(), QStringLiteral("42%"));
    EXPECT_EQ(plain.notified, 0);
    mouse(*plain.slider, QEvent::MouseButtonPress, 75, Qt::LeftButton);
    mouse(*plain.slider, QEvent::MouseButtonRelease, 75, Qt::NoButton);
    EXPECT_EQ(plain.notified, 0) << "a plain slider notifies nobody";
}

TEST(BitSlider, RangeZeroKeepsEveryPositionAtZero)
{
    Slider s(CBitSlider::kPosition, 300, 0);
    for (int x : {0, 150, 299}) {
        mouse(*s.slider, QEvent::MouseButtonPress, x, Qt::LeftButton);
        EXPECT_EQ(s.slider->GetPos(), 0);
        mouse(*s.slider, QEvent::MouseButtonRelease, x, Qt::NoButton);
    }
}

TEST(BitSlider, NeverTakesTheFocus)
{
    Slider s(CBitSlider::kPosition, 300, 60);
    mouse(*s.slider, QEvent::MouseButtonPress, 10, Qt::LeftButton);
    EXPECT_EQ(s.slider->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(s.slider->hasFocus());
}

TEST(BitItem, CentresAndCutsFrames)
{
    CBitItem item;
    ASSERT_TRUE(item.Create(art::kBmpVolumeChannel));
    EXPECT_EQ(item.Width(), 90);
    EXPECT_EQ(item.Height(), 4);
    // The 90 x 4 channel in a 90 x 14 volume slider lies at y = 5.
    EXPECT_EQ(item.TargetRect(0, 0, 90, 14, true, true, true), QRect(0, 5, 90, 4));
    // Smaller than the picture: stretched on that axis.
    EXPECT_EQ(item.TargetRect(0, 0, 60, 14, true, true, true), QRect(0, 5, 60, 4));

    QImage strip(QSize(10, 40), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::red);
    CBitItem frames;
    ASSERT_TRUE(frames.Create(strip, 0, 10));
    EXPECT_TRUE(frames.IsVertical());
    EXPECT_EQ(frames.FrameCount(), 4);
    EXPECT_EQ(frames.FrameRect(2), QRect(0, 20, 10, 10));
    EXPECT_FALSE(CBitItem().Create(QImage()));
}

TEST(BitSlider, VolumeChannelPaintedCentredOnTheDarkFill)
{
    QWidget parent;
    auto* slider = new CBitSlider(1014, CBitSlider::kVolume, &parent);
    slider->SetThumbBitmap(art::kBmpVolumeThumb, 15, 14);
    slider->SetChannelBitmaps(art::kBmpVolumeChannel, art::kBmpVolumeThumb, 90, 14);
    slider->SetRange(0, 100);
    slider->SetPos(0);
    EXPECT_EQ(slider->size(), QSize(90, 14));
    slider->show();
    parent.resize(100, 20);
    parent.show();
    const QImage shot = slider->grab().toImage();
    const QColor fill(0x06, 0x0D, 0x0E);
    EXPECT_EQ(shot.pixelColor(60, 2), fill);
    EXPECT_EQ(shot.pixelColor(60, 11), fill);
    EXPECT_NE(shot.pixelColor(60, 6), fill) << "the channel's rows 5 to 8";

    // The groove is lit up to the thumb and faint beyond it, at any level.
    for (const int level : {30, 70}) {
        slider->SetPos(level);
        const QImage lit = slider->grab().toImage();
        const int thumb = slider->XForValue(level);
        const int before = qGray(lit.pixel(thumb - 12, 6)), after = qGray(lit.pixel(thumb + 12, 6));
        EXPECT_GT(before, after + 30) << "level " << level << ": " << before << " before the thumb, " << after << " after";
    }
}

TEST(BitSlider, PositionBandGreyAndPlayedPart)
{
    Slider s(CBitSlider::kPosition, 300, 100);
    s.slider->SetPos(50);
    const QImage shot = s.slider->grab().toImage();
    // Left of the thumb: the played part; right of it: the grey band.
    EXPECT_NE(shot.pixelColor(20, 4), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(shot.pixelColor(280, 4), QColor(0x80, 0x80, 0x80));
}

TEST(BitSlider, KeyedOutClearsOnlyTheKeyColour)
{
    QImage img(2, 1, QImage::Format_ARGB32_Premultiplied);
    img.setPixel(0, 0, art::kKeyLime);
    img.setPixel(1, 0, 0xff102030);
    const QImage out = art::KeyedOut(img, art::kKeyLime);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(out.pixel(1, 0), 0xff102030u);
}

TEST(BitSlider, AMarkedSpanShowsOverTheChannelWithATickAtEachMark)
{
    Slider s(CBitSlider::kPosition, 300, 100);
    s.slider->SetPos(0);
    const auto amber = [&](const QImage& shot, int x) {
        const QColor c = shot.pixelColor(x, 4);
        return c.red() > 200 && c.green() > 120 && c.blue() < 120;
    };
    EXPECT_FALSE(amber(s.slider->grab().toImage(), 150)) << "no span yet";
    s.slider->SetSpanMarks(25, 75);
    QImage shot = s.slider->grab().toImage();
    for (const int v : {25, 50, 75})
        EXPECT_TRUE(amber(shot, s.slider->XForValue(v))) << v;
    EXPECT_FALSE(amber(shot, s.slider->XForValue(10)));
    EXPECT_FALSE(amber(shot, s.slider->XForValue(90)));
    // A span that runs on into the next recording reaches the right edge.
    s.slider->SetSpanMarks(60, std::numeric_limits<double>::infinity());
    shot = s.slider->grab().toImage();
    EXPECT_TRUE(amber(shot, 298));
    EXPECT_FALSE(amber(shot, s.slider->XForValue(40)));
    s.slider->SetSpanMarks(qQNaN(), qQNaN());
    EXPECT_FALSE(amber(s.slider->grab().toImage(), s.slider->XForValue(70)));
}
