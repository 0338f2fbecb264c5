#include "ui/art/artwork.h"
#include "ui/art/canvas.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace wendax::art {
namespace {

void beginPaint(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QPen strokePen(QRgb colour, qreal width) { return RoundPen(QColor::fromRgba(colour), width); }

// Teardrop pin in a box of w x h whose tip touches the bottom centre.
QPainterPath pinPath(qreal w, qreal h)
{
    const qreal r = w / 2.0 - 1.0;
    const QPointF c(w / 2.0, r + 1.0);
    const QPointF tip(w / 2.0, h - 1.0);
    // Tangent points from the tip to the head circle.
    const qreal d = tip.y() - c.y();
    const qreal a = std::asin(r / d);
    const qreal tangentDeg = 90.0 - a * 180.0 / M_PI; // angle of the tangent point
    QPainterPath path;
    path.moveTo(tip);
    const QRectF head(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // From the right tangent point over the top to the left one.
    path.arcMoveTo(head, -tangentDeg);
    const QPointF right = path.currentPosition();
    path = QPainterPath();
    path.moveTo(tip);
    path.lineTo(right);
    path.arcTo(head, -tangentDeg, 180.0 + 2.0 * tangentDeg);
    path.closeSubpath();
    return path;
}

// Rounded-square tile behind the application icon.
void paintAppIcon(QPainter& p, qreal s)
{
    const QRectF tile(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
    QLinearGradient bg(tile.topLeft(), tile.bottomLeft());
    bg.setColorAt(0, QColor::fromRgba(kStageLight));
    bg.setColorAt(1, QColor::fromRgba(kStage));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(tile, s * 0.2, s * 0.2);

    // A road running to the horizon under the lens: the camera's view.
    QPainterPath road;
    road.moveTo(s * 0.20, s * 0.90);
    road.lineTo(s * 0.44, s * 0.60);
    road.lineTo(s * 0.56, s * 0.60);
    road.lineTo(s * 0.80, s * 0.90);
    road.closeSubpath();
    QColor roadColour = QColor::fromRgba(kGlyphOnStage);
    roadColour.setAlphaF(0.18);
    p.setBrush(roadColour);
    p.drawPath(road);

    // Lens ring in the accent with a play mark inside.
    const QPointF c(s * 0.5, s * 0.45);
    const qreal r = s * 0.27;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(kAccent), std::max(1.0, s * 0.075)));
    p.drawEllipse(c, r, r);
    QPainterPath play;
    const qreal t = r * 0.62;
    play.moveTo(c.x() - t * 0.45, c.y() - t * 0.62);
    play.lineTo(c.x() + t * 0.65, c.y());
    play.lineTo(c.x() - t * 0.45, c.y() + t * 0.62);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kGlyphOnStage));
    p.drawPath(play);
}

// Memory card outline: a rectangle with the top-right corner cut.
QPainterPath cardPath(const QRectF& r)
{
    const qreal cut = r.width() * 0.32;
    QPainterPath path;
    path.moveTo(r.left(), r.top() + 2);
    path.quadTo(r.left(), r.top(), r.left() + 2, r.top());
    path.lineTo(r.right() - cut, r.top());
    path.lineTo(r.right(), r.top() + cut);
    path.lineTo(r.right(), r.bottom() - 2);
    path.quadTo(r.right(), r.bottom(), r.right() - 2, r.bottom());
    path.lineTo(r.left() + 2, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 2);
    path.closeSubpath();
    return path;
}

void paintCard(QPainter& p, qreal s, QRgb body, bool emergency)
{
    const QRectF r(s * 0.22, s * 0.08, s * 0.56, s * 0.84);
    p.setPen(strokePen(kInk, std::max(1.0, s / 20.0)));
    p.setBrush(QColor::fromRgba(body));
    p.drawPath(cardPath(r));
    // Contacts.
    p.setPen(strokePen(0xffffffff, std::max(1.0, s / 24.0)));
    for (int i = 0; i < 3; ++i) {
        const qreal x = r.left() + r.width() * (0.2 + 0.2 * i);
        p.drawLine(QPointF(x, r.top() + s * 0.08), QPointF(x, r.top() + s * 0.22));
    }
    if (emergency) {
        // Alert triangle on the card's face.
        const qreal cx = s * 0.5, top = s * 0.46, h = s * 0.36;
        QPainterPath tri;
        tri.moveTo(cx, top);
        tri.lineTo(cx + h * 0.58, top + h);
        tri.lineTo(cx - h * 0.58, top + h);
        tri.closeSubpath();
        p.setPen(strokePen(0xffffffff, std::max(1.0, s / 32.0)));
        p.setBrush(QColor::fromRgba(kAlert));
        p.drawPath(tri);
        p.setPen(strokePen(0xffffffff, std::max(1.0, s / 16.0)));
        p.drawLine(QPointF(cx, top + h * 0.35), QPointF(cx, top + h * 0.65));
        p.drawPoint(QPointF(cx, top + h * 0.84));
    } else {
        // Recording dot.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kAccent));
        p.drawEllipse(QPointF(s * 0.5, s * 0.66), s * 0.11, s * 0.11);
    }
}

// The drive library: kept recordings standing on a shelf like boxed tapes,
// one marked with the play triangle.
// The accent's play triangle, pointing right from `top` (its upper left
// corner), `width` wide and `height` high.
void paintPlayMark(QPainter& p, QPointF top, qreal width, qreal height)
{
    QPainterPath play;
    play.moveTo(top);
    play.lineTo(top.x() + width, top.y() + height / 2);
    play.lineTo(top.x(), top.y() + height);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kAccent));
    p.drawPath(play);
}

void paintLibrary(QPainter& p, qreal s)
{
    const qreal w = std::max(1.0, s / 20.0);
    p.setPen(strokePen(kInk, w));
    const qreal shelf = s * 0.84;
    const struct {
        qreal x, width, top;
        QRgb fill;
    } boxes[] = {
        {0.10, 0.20, 0.22, 0xffc9d3e3},
        {0.32, 0.20, 0.16, 0xffe4ebf5},
        {0.54, 0.18, 0.28, 0xffc9d3e3},
    };
    for (const auto& b : boxes) {
        p.setBrush(QColor::fromRgba(b.fill));
        p.drawRoundedRect(QRectF(s * b.x, s * b.top, s * b.width, shelf - s * b.top), s * 0.03, s * 0.03);
    }
    // The fourth leans against the third.
    p.save();
    p.translate(s * 0.74, shelf);
    p.rotate(14);
    p.setBrush(QColor(0xe4, 0xeb, 0xf5));
    p.drawRoundedRect(QRectF(0, -s * 0.58, s * 0.16, s * 0.58), s * 0.03, s * 0.03);
    p.restore();
    p.drawLine(QPointF(s * 0.04, shelf), QPointF(s * 0.96, shelf));
    paintPlayMark(p, QPointF(s * 0.38, s * 0.42), s * 0.10, s * 0.16);
}

void paintFolder(QPainter& p, qreal s)
{
    const qreal w = std::max(1.0, s / 20.0);
    QPainterPath back;
    back.moveTo(s * 0.08, s * 0.24);
    back.lineTo(s * 0.38, s * 0.24);
    back.lineTo(s * 0.46, s * 0.32);
    back.lineTo(s * 0.92, s * 0.32);
    back.lineTo(s * 0.92, s * 0.82);
    back.lineTo(s * 0.08, s * 0.82);
    back.closeSubpath();
    p.setPen(strokePen(kInk, w));
    p.setBrush(QColor(0xc9, 0xd3, 0xe3));
    p.drawPath(back);
    QPainterPath front;
    front.addRoundedRect(QRectF(s * 0.08, s * 0.40, s * 0.84, s * 0.42), s * 0.04, s * 0.04);
    p.setBrush(QColor(0xe4, 0xeb, 0xf5));
    p.drawPath(front);
    // Play mark: the folder holds recordings.
    paintPlayMark(p, QPointF(s * 0.45, s * 0.50), s * 0.15, s * 0.22);
}

// A page with a folded corner and a film strip; `label` names the type.
void paintVideoFile(QPainter& p, qreal s, const QString& label)
{
    const qreal w = std::max(1.0, s / 20.0);
    const QRectF page(s * 0.18, s * 0.06, s * 0.64, s * 0.88);
    const qreal fold = s * 0.2;
    QPainterPath path;
    path.moveTo(page.topLeft());
    path.lineTo(page.right() - fold, page.top());
    path.lineTo(page.right(), page.top() + fold);
    path.lineTo(page.bottomRight());
    path.lineTo(page.bottomLeft());
    path.closeSubpath();
    p.setPen(strokePen(kInk, w));
    p.setBrush(QColor(0xfa, 0xfb, 0xfc));
    p.drawPath(path);
    p.drawLine(QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold));
    p.drawLine(QPointF(page.right() - fold, page.top() + fold), QPointF(page.right(), page.top() + fold));

    const QRectF band(page.left() - s * 0.06, page.top() + page.height() * 0.5, page.width() + s * 0.12, s * 0.28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kAccent));
    p.drawRoundedRect(band, s * 0.04, s * 0.04);
    if (s >= 24) {
        QFont f;
        f.setPixelSize(std::max(6, int(s * 0.2)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(band, Qt::AlignCenter, label);
    } else {
        QPainterPath play;
        const QPointF c = band.center();
        play.moveTo(c.x() - s * 0.06, c.y() - s * 0.08);
        play.lineTo(c.x() + s * 0.08, c.y());
        play.lineTo(c.x() - s * 0.06, c.y() + s * 0.08);
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
    }
}

// Status bar's recording glyph: a film frame with the accent play mark.
void paintRecordingGlyph(QPainter& p, qreal s)
{
    const QRectF r(s * 0.06, s * 0.18, s * 0.88, s * 0.64);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kInk));
    p.drawRoundedRect(r, s * 0.12, s * 0.12);
    QPainterPath play;
    play.moveTo(s * 0.40, s * 0.34);
    play.lineTo(s * 0.66, s * 0.50);
    play.lineTo(s * 0.40, s * 0.66);
    play.closeSubpath();
    p.setBrush(QColor::fromRgba(kAccent).lighter(120));
    p.drawPath(play);
}

// Slash across a placeholder picture: the thing drawn is missing.
void paintSlash(QPainter& p, const QRectF& box)
{
    p.setPen(strokePen(0xffeeeeee, 9));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.setPen(strokePen(kInkSoft, 5));
    p.drawLine(box.topLeft(), box.bottomRight());
}

} // namespace

QImage MarkerImage(qreal dpr)
{
    constexpr int W = 30, H = 40;
    QImage img = Canvas(QSize(W, H), dpr);
    QPainter p(&img);
    beginPaint(p);
    const QPainterPath pin = pinPath(W, H);
    p.setPen(strokePen(0xffffffff, 2.5));
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, QColor::fromRgba(kAccent).lighter(115));
    g.setColorAt(1, QColor::fromRgba(kAccent).darker(125));
    p.setBrush(g);
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(W / 2.0, W / 2.0), 5.5, 5.5);
    return img;
}

QByteArray MarkerPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    MarkerImage(1.0).convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return bytes;
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(IconPixmap(kIconApp, size));
    return icon;
}

QPixmap IconPixmap(int id, int size, qreal dpr)
{
    QImage img = Canvas(QSize(size, size), dpr);
    QPainter p(&img);
    beginPaint(p);
    const qreal s = size;
    switch (id) {
    case kIconApp:
    case kIconAppSmall:
        paintAppIcon(p, s);
        break;
    case kIconMov:
        paintVideoFile(p, s, QStringLiteral("MOV"));
        break;
    case kIconVideo:
        paintVideoFile(p, s, QStringLiteral("VID"));
        break;
    case kIconCardRec:
    case kIconCardStatus:
        paintCard(p, s, 0xffdfe3ea, false);
        break;
    case kIconCardEmergency:
        paintCard(p, s, 0xffdfe3ea, true);
        break;
    case kIconLocalFolder:
        paintFolder(p, s);
        break;
    case kIconLibrary:
        paintLibrary(p, s);
        break;
    case kIconRecordingStatus:
        paintRecordingGlyph(p, s);
        break;
    default:
        p.end();
        return {};
    }
    p.end();
    return QPixmap::fromImage(img);
}

QImage EmergencyMark(qreal dpr)
{
    constexpr int W = 24, H = 16;
    QImage img = Canvas(QSize(W, H), dpr);
    QPainter p(&img);
    beginPaint(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kAlert));
    p.drawRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 4, 4);
    QFont f;
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, W, H), Qt::AlignCenter, QStringLiteral("SOS"));
    return img;
}

QImage NoGpsPicture(qreal dpr)
{
    constexpr int W = 160, H = 120;
    QImage img = Canvas(QSize(W, H), dpr);
    QPainter p(&img);
    beginPaint(p);
    // A satellite: body and two panels, with signal arcs.
    p.translate(W / 2.0, H / 2.0);
    p.rotate(-35);
    p.setPen(strokePen(kInkSoft, 3));
    p.setBrush(QColor(0xf4, 0xf5, 0xf6));
    p.drawRoundedRect(QRectF(-12, -12, 24, 24), 4, 4);
    for (int side : {-1, 1}) {
        const QRectF panel(side < 0 ? -52 : 20, -9, 32, 18);
        p.drawRect(panel);
        p.drawLine(QPointF(panel.center().x(), panel.top()), QPointF(panel.center().x(), panel.bottom()));
        p.drawLine(QPointF(side * 12, 0), QPointF(side * 20, 0));
    }
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-20, 18, 40, 40), 200 * 16, 140 * 16);
    p.drawArc(QRectF(-30, 12, 60, 60), 210 * 16, 120 * 16);
    p.resetTransform();
    paintSlash(p, QRectF(34, 14, W - 68, H - 28));
    return img;
}

QImage NoInternetPicture(qreal dpr)
{
    constexpr int W = 160, H = 120;
    QImage img = Canvas(QSize(W, H), dpr);
    QPainter p(&img);
    beginPaint(p);
    // A globe: outline, meridians and parallels.
    const QPointF c(W / 2.0, H / 2.0);
    const qreal r = 44;
    p.setPen(strokePen(kInkSoft, 3));
    p.setBrush(QColor(0xf4, 0xf5, 0xf6));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    const qreal yOff = r * 0.5, half = std::sqrt(r * r - yOff * yOff);
    p.drawLine(QPointF(c.x() - half, c.y() - yOff), QPointF(c.x() + half, c.y() - yOff));
    p.drawLine(QPointF(c.x() - half, c.y() + yOff), QPointF(c.x() + half, c.y() + yOff));
    paintSlash(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    return img;
}

QImage AboutBackground(qreal dpr)
{
    constexpr int W = 446, H = 316;
    QImage img = Canvas(QSize(W, H), dpr);
    QPainter p(&img);
    beginPaint(p);
    // Light body for the dialog's dark text.
    QLinearGradient body(0, 0, 0, H);
    body.setColorAt(0, QColor(0xf7, 0xf8, 0xfa));
    body.setColorAt(1, QColor(0xe3, 0xe6, 0xeb));
    p.fillRect(QRectF(0, 0, W, H), body);
    // Dark header band with a thin accent rule under it.
    constexpr qreal band = 104;
    QLinearGradient head(0, 0, W, band);
    head.setColorAt(0, QColor::fromRgba(kStageLight));
    head.setColorAt(1, QColor::fromRgba(kStage));
    p.fillRect(QRectF(0, 0, W, band), head);
    p.fillRect(QRectF(0, band, W, 3), QColor::fromRgba(kAccent));
    // A faint road sweeping through the band.
    QPainterPath road;
    road.moveTo(W * 0.62, band);
    road.cubicTo(W * 0.72, band * 0.6, W * 0.86, band * 0.35, W, band * 0.3);
    road.lineTo(W, band * 0.42);
    road.cubicTo(W * 0.9, band * 0.5, W * 0.8, band * 0.75, W * 0.74, band);
    road.closeSubpath();
    QColor roadColour = QColor::fromRgba(kGlyphOnStage);
    roadColour.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(roadColour);
    p.drawPath(road);

    p.save();
    p.translate(26, 20);
    paintAppIcon(p, 64);
    p.restore();
    QFont title;
    title.setPixelSize(26);
    title.setWeight(QFont::DemiBold);
    p.setFont(title);
    p.setPen(QColor::fromRgba(kGlyphOnStage));
    p.drawText(QRectF(106, 24, W - 120, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Wendax Player"));
    QFont sub;
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(0xa8, 0xae, 0xb8));
    p.drawText(QRectF(107, 58, W - 120, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("Artwork", "Dash camera recordings, maps and telemetry"));
    return img;
}

} // namespace wendax::art
