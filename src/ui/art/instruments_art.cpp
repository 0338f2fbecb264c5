#include "ui/art/instruments_art.h"

#include "ui/art/artwork.h"
#include "ui/art/canvas.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace wendax::art {
namespace {

constexpr QRgb kFaceLight = 0xfffbfbfc;
constexpr QRgb kFaceShade = 0xffe3e5e8;
constexpr QRgb kGrid = 0xffb4b8bd;

void smooth(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

QPen pen(QRgb colour, qreal width)
{
    QPen result{QColor::fromRgba(colour), width};
    result.setCapStyle(Qt::FlatCap);
    return result;
}

QFont pixelFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Point at `radius` from `centre` in the direction of a clock angle in
// degrees (0 at the top, clockwise).
QPointF onCircle(QPointF centre, qreal radius, qreal clockDegrees)
{
    const qreal a = qDegreesToRadians(clockDegrees);
    return {centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)};
}

// A round instrument face with a thin rim.
void paintFace(QPainter& p, QPointF centre, qreal radius)
{
    QRadialGradient face(centre.x(), centre.y() - radius * 0.3, radius * 1.3);
    face.setColorAt(0, QColor::fromRgba(kFaceLight));
    face.setColorAt(1, QColor::fromRgba(kFaceShade));
    p.setPen(pen(kInkSoft, 1.0));
    p.setBrush(face);
    p.drawEllipse(centre, radius, radius);
}

// A speedometer's scale: its full value, the spacing of its ticks and
// numerals, and its unit.
struct SDialScale {
    int full;
    int tick;
    int numeral;
    const char* unit;
};
constexpr SDialScale kKmhScale{240, 10, 40, "km/h"};
constexpr SDialScale kMphScale{150, 5, 30, "mph"};

// Speedometer: 0 to the scale's full value over a 270-degree arc from lower
// left to lower right, numerals and a thin accent arc up to the needle. The
// middle of the lower half stays clear for the speed the pane writes there.
QImage speedDial(int step, const SDialScale& scale, qreal dpr)
{
    constexpr qreal kSweep = 270.0;
    constexpr qreal kStart = -135.0; // clock angle of 0
    const qreal full = scale.full;
    const auto clockAngle = [full](qreal speed) { return kStart + speed / full * kSweep; };
    const QPointF c(60, 60);
    QImage img = Canvas(kSpeedDialSize, dpr);
    QPainter p(&img);
    smooth(p);
    paintFace(p, c, 57);

    const qreal value = step * 5.0;
    if (value > 0) {
        QPen arc = pen(kAccent, 3.0);
        p.setPen(arc);
        p.setBrush(Qt::NoBrush);
        const QRectF box(c.x() - 52, c.y() - 52, 104, 104);
        // Qt arcs start at 3 o'clock and run counter-clockwise, in 1/16 degree.
        const qreal qtStart = 90.0 - clockAngle(0);
        p.drawArc(box, qRound(qtStart * 16), -qRound(value / full * kSweep * 16));
    }
    for (int speed = 0; speed <= scale.full; speed += scale.tick) {
        const bool major = speed % (2 * scale.tick) == 0;
        p.setPen(pen(major ? kInk : kInkSoft, major ? 1.5 : 1.0));
        const qreal a = clockAngle(speed);
        p.drawLine(onCircle(c, 50, a), onCircle(c, major ? 43 : 46, a));
    }
    p.setFont(pixelFont(9));
    p.setPen(QColor::fromRgba(kInk));
    for (int speed = 0; speed <= scale.full; speed += scale.numeral) {
        const QPointF at = onCircle(c, 34, clockAngle(speed));
        p.drawText(QRectF(at.x() - 12, at.y() - 6, 24, 12), Qt::AlignCenter, QString::number(speed));
    }
    p.setFont(pixelFont(8));
    p.setPen(QColor::fromRgba(kInkSoft));
    p.drawText(QRectF(40, 92, 40, 10), Qt::AlignCenter, QString::fromLatin1(scale.unit));

    // Needle with a short tail, then the hub over its root.
    const qreal a = clockAngle(value);
    p.setPen(pen(kAlert, 2.5));
    p.drawLine(onCircle(c, -8, a), onCircle(c, 45, a));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kInk));
    p.drawEllipse(c, 4.5, 4.5);
    return img;
}

// Compass dial: the face, the acceleration grid (1 g and 2 g circles and the
// axes across the 85-pixel square the pane's dot moves in) and a lubber mark
// at the top that the rings turn under.
QImage compassDial(qreal dpr)
{
    const QPointF c(65, 65);
    QImage img = Canvas(kCompassSize, dpr);
    QPainter p(&img);
    smooth(p);
    paintFace(p, c, 63);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kGrid, 1.0));
    p.drawEllipse(c, 21.0, 21.0);
    p.drawEllipse(c, 42.5, 42.5);
    p.drawLine(QPointF(c.x() - 42.5, c.y()), QPointF(c.x() + 42.5, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 42.5), QPointF(c.x(), c.y() + 42.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kAccent));
    QPainterPath lubber;
    lubber.moveTo(c.x() - 4, 2);
    lubber.lineTo(c.x() + 4, 2);
    lubber.lineTo(c.x(), 8);
    lubber.closeSubpath();
    p.drawPath(lubber);
    return img;
}

// One compass ring on a transparent ground: ticks every 30 degrees and the
// letters N, E, S, W, turned clockwise by `turns` x 30 degrees.
QImage compassRing(int turns, qreal dpr)
{
    const QPointF c(65, 65);
    QImage img = Canvas(kCompassSize, dpr);
    QPainter p(&img);
    smooth(p);
    const qreal turn = turns * 30.0;
    for (int d = 0; d < 360; d += 30) {
        if (d % 90 == 0)
            continue;
        p.setPen(pen(kInkSoft, 1.0));
        p.drawLine(onCircle(c, 62, d + turn), onCircle(c, 56, d + turn));
    }
    const char* const letters[] = {"N", "E", "S", "W"};
    p.setFont(pixelFont(12, true));
    for (int i = 0; i < 4; ++i) {
        const QPointF at = onCircle(c, 53, i * 90 + turn);
        p.setPen(QColor::fromRgba(i == 0 ? kAlert : kInk));
        p.drawText(QRectF(at.x() - 8, at.y() - 8, 16, 16), Qt::AlignCenter, QString::fromLatin1(letters[i]));
    }
    return img;
}

// G-sensor graph frame. The plot area (7, 6) to (602, 105) is where the pane
// draws the curves: +2 g on its top edge, 0 in the middle, -2 g on the bottom
// edge. Right of it the scale, and above the pane's axis values the title.
QImage graphFrame(int width, qreal dpr)
{
    // The scale and the axis values keep the 179 pixels on the right.
    const QSize size(width, kGraphFrameSize.height());
    const QRectF plot(7, 6, width - 179 - 7, 105 - 6);
    QImage img = Canvas(size, dpr);
    QPainter p(&img);
    smooth(p);
    p.setPen(pen(kInkSoft, 1.0));
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 4, 4);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(pen(kGrid, 1.0));
    p.drawRect(plot);
    const qreal mid = plot.top() + plot.height() / 2.0;
    QPen dashed = pen(kGrid, 1.0);
    dashed.setStyle(Qt::DotLine);
    p.setPen(dashed);
    p.drawLine(QPointF(plot.left(), plot.top() + plot.height() / 4.0), QPointF(plot.right(), plot.top() + plot.height() / 4.0));
    p.drawLine(QPointF(plot.left(), mid + plot.height() / 4.0), QPointF(plot.right(), mid + plot.height() / 4.0));
    p.setPen(pen(kInkSoft, 1.0));
    p.drawLine(QPointF(plot.left(), mid), QPointF(plot.right(), mid));
    p.setRenderHint(QPainter::Antialiasing);

    // Scale: a tick and a label at +2G, 0 and -2G.
    p.setFont(pixelFont(10));
    p.setPen(QColor::fromRgba(kInk));
    const struct {
        qreal y;
        const char* text;
    } marks[] = {{plot.top(), "+2G"}, {mid, "0"}, {plot.bottom(), "\u22122G"}};
    for (const auto& m : marks) {
        p.drawLine(QPointF(plot.right(), m.y), QPointF(plot.right() + 4, m.y));
        p.drawText(QRectF(plot.right() + 7, m.y - 7, 40, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(m.text));
    }

    // Title over the axis values, which the pane writes from 40 pixels down.
    const QRectF title(plot.right() + 57, 8, 119, 28);
    p.setFont(pixelFont(10, true));
    p.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        QCoreApplication::translate("Instruments", "3-axis accelerometer"));
    return img;
}

} // namespace

QSize InstrumentSize(int id)
{
    if ((id >= kBmpSpeedDialFirst && id <= kBmpSpeedDialLast)
        || (id >= kBmpSpeedDialMphFirst && id <= kBmpSpeedDialMphLast))
        return kSpeedDialSize;
    if (id >= kBmpCompassDial && id <= kBmpCompassRingLast)
        return kCompassSize;
    if (id == kBmpGraphFrame)
        return kGraphFrameSize;
    return {};
}

QImage InstrumentImage(int id, qreal dpr)
{
    if (id >= kBmpSpeedDialFirst && id <= kBmpSpeedDialLast)
        return speedDial(id - kBmpSpeedDialFirst, kKmhScale, dpr);
    if (id >= kBmpSpeedDialMphFirst && id <= kBmpSpeedDialMphLast)
        return speedDial(id - kBmpSpeedDialMphFirst, kMphScale, dpr);
    if (id == kBmpCompassDial)
        return compassDial(dpr);
    if (id >= kBmpCompassRingFirst && id <= kBmpCompassRingLast)
        return compassRing(id - kBmpCompassRingFirst, dpr);
    if (id == kBmpGraphFrame)
        return graphFrame(kGraphFrameSize.width(), dpr);
    return {};
}

QImage GraphFrameImage(int width, qreal dpr) { return graphFrame(std::max(width, kMinGraphFrameWidth), dpr); }

} // namespace wendax::art
