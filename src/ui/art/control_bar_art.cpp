#include "ui/art/control_bar_art.h"

#include "ui/art/artwork.h"
#include "ui/art/canvas.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace wendax::art {
namespace {

QPen glyphPen(QColor colour, qreal width) { return RoundPen(colour, width); }

const QColor kGlyph = QColor::fromRgba(kGlyphOnStage);
const QColor kAccentColour = QColor::fromRgba(kAccent);

// A round plate under the glyphs of the small buttons, so every button has
// the same target and hover reads as the plate lighting up.
void plate(QPainter& p, const QRectF& box)
{
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    p.setBrush(QColor::fromRgba(kStageLight));
    p.drawEllipse(box.adjusted(1.0, 1.0, -1.0, -1.0));
}

void paintPlayPause(QPainter& p, QSizeF s, bool pause)
{
    const QRectF ring(2, 2, s.width() - 4, s.height() - 4);
    QLinearGradient fill(ring.topLeft(), ring.bottomLeft());
    fill.setColorAt(0, kAccentColour.lighter(115));
    fill.setColorAt(1, kAccentColour.darker(115));
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
    p.setBrush(fill);
    p.drawEllipse(ring);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal c = s.width() / 2.0;
    if (pause) {
        const qreal w = 7, h = 24, gap = 5;
        p.drawRoundedRect(QRectF(c - gap / 2 - w, c - h / 2, w, h), 1.5, 1.5);
        p.drawRoundedRect(QRectF(c + gap / 2, c - h / 2, w, h), 1.5, 1.5);
    } else {
        QPainterPath tri;
        tri.moveTo(c - 8, c - 13);
        tri.lineTo(c + 14, c);
        tri.lineTo(c - 8, c + 13);
        tri.closeSubpath();
        p.drawPath(tri);
    }
}

// Next/previous file: a double chevron with a bar, pointing right for next.
void paintSkip(QPainter& p, QSizeF s, bool next)
{
    p.save();
    if (!next) {
        p.translate(s.width(), 0);
        p.scale(-1, 1);
    }
    const qreal cy = s.height() / 2.0;
    const qreal cx = s.width() / 2.0 + (next ? 4 : 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    QPainterPath tri;
    tri.moveTo(cx - 12, cy - 9);
    tri.lineTo(cx + 1, cy);
    tri.lineTo(cx - 12, cy + 9);
    tri.closeSubpath();
    p.drawPath(tri);
    p.drawRoundedRect(QRectF(cx + 2, cy - 9, 3.5, 18), 1, 1);
    p.restore();
}

void paintSpeed(QPainter& p, QSizeF s, bool up)
{
    const qreal cy = s.height() / 2.0;
    const qreal cx = s.width() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    for (int i = 0; i < 2; ++i) {
        const qreal x = cx + (i == 0 ? -9 : 1) * (up ? 1 : 1);
        QPainterPath tri;
        if (up) {
            tri.moveTo(x - 1, cy - 8);
            tri.lineTo(x + 9, cy);
            tri.lineTo(x - 1, cy + 8);
        } else {
            tri.moveTo(x + 9, cy - 8);
            tri.lineTo(x - 1, cy);
            tri.lineTo(x + 9, cy + 8);
        }
        tri.closeSubpath();
        p.drawPath(tri);
    }
}

void paintCapture(QPainter& p, QSizeF s)
{
    plate(p, QRectF(QPointF(0, 0), s));
    p.setPen(glyphPen(kGlyph, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF body(8, 11, s.width() - 16, s.height() - 20);
    p.drawRoundedRect(body, 2, 2);
    p.drawLine(QPointF(13, 11), QPointF(15, 8.5));
    p.drawLine(QPointF(15, 8.5), QPointF(19, 8.5));
    p.drawLine(QPointF(19, 8.5), QPointF(21, 11));
    p.drawEllipse(QPointF(s.width() / 2.0, body.center().y() + 0.5), 3.6, 3.6);
}

void paintGear(QPainter& p, QSizeF s)
{
    plate(p, QRectF(QPointF(0, 0), s));
    const QPointF c(s.width() / 2.0, s.height() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2 == 0) ? 9.5 : 7.2;
        for (int k = 0; k < 2; ++k) {
            const qreal a = (i + k) * M_PI / teeth - M_PI / (teeth * 2);
            const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            if (i == 0 && k == 0)
                gear.moveTo(pt);
            else
                gear.lineTo(pt);
        }
    }
    gear.closeSubpath();
    gear.addEllipse(c, 3.2, 3.2);
    gear.setFillRule(Qt::OddEvenFill);
    p.drawPath(gear);
}

void paintFullScreen(QPainter& p, QSizeF s, bool leave)
{
    plate(p, QRectF(QPointF(0, 0), s));
    p.setPen(glyphPen(leave ? kAccentColour.lighter(140) : kGlyph, 1.8));
    const qreal l = 9, t = 8.5, r = s.width() - 9, b = s.height() - 8.5, k = 5;
    auto corner = [&](QPointF at, qreal dx, qreal dy) {
        // Outward corners for entering, inward for leaving.
        const qreal sx = leave ? -dx : dx, sy = leave ? -dy : dy;
        const QPointF o = leave ? at + QPointF(dx * k, dy * k) : at;
        p.drawLine(o, o + QPointF(sx * k, 0));
        p.drawLine(o, o + QPointF(0, sy * k));
    };
    corner({l, t}, 1, 1);
    corner({r, t}, -1, 1);
    corner({l, b}, 1, -1);
    corner({r, b}, -1, -1);
}

void paintUpload(QPainter& p, QSizeF s)
{
    plate(p, QRectF(QPointF(0, 0), s));
    p.setPen(glyphPen(kGlyph, 1.8));
    const qreal cx = s.width() / 2.0;
    p.drawLine(QPointF(cx, 10), QPointF(cx, 22));
    p.drawLine(QPointF(cx - 5, 15), QPointF(cx, 10));
    p.drawLine(QPointF(cx + 5, 15), QPointF(cx, 10));
    p.drawLine(QPointF(cx - 8, 25), QPointF(cx + 8, 25));
}

void paintBackup(QPainter& p, QSizeF s)
{
    plate(p, QRectF(QPointF(0, 0), s));
    p.setPen(glyphPen(kGlyph, 1.6));
    p.setBrush(Qt::NoBrush);
    // A disk: square body with a notch and a label.
    QPainterPath disk;
    disk.moveTo(9, 8);
    disk.lineTo(21, 8);
    disk.lineTo(24, 11);
    disk.lineTo(24, 24);
    disk.lineTo(9, 24);
    disk.closeSubpath();
    p.drawPath(disk);
    p.drawRect(QRectF(12, 8, 7, 4.5));
    p.drawRect(QRectF(12, 17, 9, 7));
}

void paintAbout(QPainter& p, QSizeF s)
{
    plate(p, QRectF(QPointF(0, 0), s));
    const qreal cx = s.width() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kGlyph);
    p.drawEllipse(QPointF(cx, 9.5), 1.8, 1.8);
    p.drawRoundedRect(QRectF(cx - 1.5, 13, 3, 10), 1, 1);
}

void paintSound(QPainter& p, QSizeF s, bool muted)
{
    const qreal cy = s.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(muted ? QColor::fromRgba(kInkSoft) : kGlyph);
    QPainterPath speaker;
    speaker.moveTo(8, cy - 4.5);
    speaker.lineTo(13, cy - 4.5);
    speaker.lineTo(19, cy - 10);
    speaker.lineTo(19, cy + 10);
    speaker.lineTo(13, cy + 4.5);
    speaker.lineTo(8, cy + 4.5);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    if (muted) {
        p.setPen(glyphPen(QColor::fromRgba(kAlert).lighter(120), 2.0));
        p.drawLine(QPointF(23, cy - 5), QPointF(32, cy + 5));
        p.drawLine(QPointF(23, cy + 5), QPointF(32, cy - 5));
    } else {
        p.setPen(glyphPen(kGlyph, 1.8));
        p.drawArc(QRectF(15, cy - 6, 12, 12), -50 * 16, 100 * 16);
        p.drawArc(QRectF(14, cy - 11, 20, 22), -50 * 16, 100 * 16);
    }
}

void paintBar(QPainter& p, QSize s)
{
    QLinearGradient fill(0, 0, 0, s.height());
    fill.setColorAt(0, QColor(0x2a, 0x2e, 0x35));
    fill.setColorAt(0.35, QColor::fromRgba(kStage));
    fill.setColorAt(1, QColor(0x12, 0x14, 0x18));
    p.fillRect(QRectF(0, 0, s.width(), s.height()), fill);
    // A hairline at the top edge separates the bar from the picture.
    p.fillRect(QRectF(0, 0, s.width(), 1), QColor(0x3a, 0x40, 0x4a));
}

void paintTimeArea(QPainter& p, QSize s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kStageLight));
    p.drawRoundedRect(QRectF(0.5, 0.5, s.width() - 1, s.height() - 1), 4, 4);
    p.setBrush(QColor::fromRgba(kAlert));
    p.drawEllipse(QPointF(11, s.height() / 2.0), 3.5, 3.5);
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kGlyphOnStage));
    p.drawText(QRectF(22, 0, s.width() - 26, s.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("WENDAX  DASH PLAYER"));
}

void paintLogo(QPainter& p, QSize s)
{
    // The lens: rings around a dark pupil with an accent glint.
    const QPointF c(46, s.height() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kStage));
    p.drawEllipse(c, 38, 38);
    p.setBrush(QColor::fromRgba(kStageLight));
    p.drawEllipse(c, 27, 27);
    p.setBrush(kAccentColour);
    p.drawEllipse(c, 15, 15);
    p.setBrush(QColor::fromRgba(kStage));
    p.drawEllipse(c, 8, 8);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(c + QPointF(-5, -5), 3, 3);

    QFont font;
    font.setPixelSize(44);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kStage));
    p.drawText(QRectF(96, 4, s.width() - 96, 52), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Wendax"));
    font.setPixelSize(20);
    font.setBold(false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(font);
    p.setPen(QColor::fromRgba(kInk));
    p.drawText(QRectF(99, 54, s.width() - 99, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PLAYER"));
}

void paintSeekChannel(QPainter& p, QSize s)
{
    p.fillRect(QRectF(0, 0, s.width(), s.height()), kAccentColour);
    p.fillRect(QRectF(0, 0, s.width(), 1), kAccentColour.lighter(125));
}

void paintVolumeChannel(QPainter& p, QSize s)
{
    QLinearGradient fill(0, 0, s.width(), 0);
    fill.setColorAt(0, QColor::fromRgba(kStageLight).lighter(130));
    fill.setColorAt(1, kAccentColour);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, s.width(), s.height()), s.height() / 2.0, s.height() / 2.0);
}

void paintThumb(QPainter& p, QSize s)
{
    const qreal d = std::min(s.width(), s.height()) - 1.0;
    const QPointF c(s.width() / 2.0, s.height() / 2.0);
    p.setPen(QPen(QColor::fromRgba(kStage), 1.0));
    p.setBrush(QColor::fromRgba(kGlyphOnStage));
    p.drawEllipse(c, d / 2.0, d / 2.0);
}

} // namespace

QSize ControlBarPictureSize(int id)
{
    switch (id) {
    case kPngSetting: return {33, 33};
    case kBmpBar: return {1196, 117};
    case kBmpTimeArea: return {198, 21};
    case kBmpSeekChannel: return {16, 8};
    case kBmpSeekThumb: return {9, 9};
    case kBmpLogo: return {311, 92};
    case kBmpVolumeChannel: return {90, 4};
    case kBmpVolumeThumb: return {15, 14};
    case kPngPlay:
    case kPngPause: return {68, 68};
    case kPngNextFile:
    case kPngPrevFile:
    case kPngSpeedUp:
    case kPngSpeedDown: return {84, 39};
    case kPngCapture: return {33, 33};
    case kPngFullScreen:
    case kPngLeaveFullScreen: return {33, 32};
    case kPngSound:
    case kPngMuted: return {39, 39};
    case kPngTrackUpload: return {35, 35};
    case kPngBackupFile: return {33, 32};
    case kPngAbout: return {31, 31};
    default: return {};
    }
}

QImage ControlBarPicture(int id, qreal dpr)
{
    const QSize size = ControlBarPictureSize(id);
    if (size.isEmpty() || dpr <= 0)
        return {};
    QImage img = Canvas(size, dpr);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF s(size);
    switch (id) {
    case kPngSetting: paintGear(p, s); break;
    case kBmpBar: paintBar(p, size); break;
    case kBmpTimeArea: paintTimeArea(p, size); break;
    case kBmpSeekChannel: paintSeekChannel(p, size); break;
    case kBmpSeekThumb:
    case kBmpVolumeThumb: paintThumb(p, size); break;
    case kBmpLogo: paintLogo(p, size); break;
    case kBmpVolumeChannel: paintVolumeChannel(p, size); break;
    case kPngPlay: paintPlayPause(p, s, false); break;
    case kPngPause: paintPlayPause(p, s, true); break;
    case kPngNextFile: paintSkip(p, s, true); break;
    case kPngPrevFile: paintSkip(p, s, false); break;
    case kPngSpeedUp: paintSpeed(p, s, true); break;
    case kPngSpeedDown: paintSpeed(p, s, false); break;
    case kPngCapture: paintCapture(p, s); break;
    case kPngFullScreen: paintFullScreen(p, s, false); break;
    case kPngLeaveFullScreen: paintFullScreen(p, s, true); break;
    case kPngSound: paintSound(p, s, false); break;
    case kPngMuted: paintSound(p, s, true); break;
    case kPngTrackUpload: paintUpload(p, s); break;
    case kPngBackupFile: paintBackup(p, s); break;
    case kPngAbout: paintAbout(p, s); break;
    default: break;
    }
    return img;
}

QImage KeyedOut(const QImage& image, QRgb key)
{
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb opaqueKey = key | 0xff000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == opaqueKey)
                line[x] = 0;
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

} // namespace wendax::art
