#include "frame_painter.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace wendax::democard {

namespace {

// Seven-segment patterns, bit 0 = top (a) ... bit 5 = upper left (f), bit 6 = middle (g).
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

QPolygonF horizontalSegment(double x0, double x1, double y, double t)
{
    return QPolygonF({{x0, y}, {x0 + t / 2, y - t / 2}, {x1 - t / 2, y - t / 2}, {x1, y}, {x1 - t / 2, y + t / 2}, {x0 + t / 2, y + t / 2}});
}

QPolygonF verticalSegment(double x, double y0, double y1, double t)
{
    return QPolygonF({{x, y0}, {x + t / 2, y0 + t / 2}, {x + t / 2, y1 - t / 2}, {x, y1}, {x - t / 2, y1 - t / 2}, {x - t / 2, y0 + t / 2}});
}

double glyphWidth(QChar c, double height)
{
    if (c == u':' || c == u'.')
        return height * 0.22;
    return height * 0.55;
}

double textWidth(const QString& text, double height)
{
    double w = 0;
    for (const QChar c : text)
        w += glyphWidth(c, height) + height * 0.14;
    return w > 0 ? w - height * 0.14 : 0;
}

// Draws digits, '-', ':' and '.' in seven-segment style; a font would make
// the pictures depend on what the machine has installed.
void drawSegmentText(QPainter& p, double x, double y, double height, const QString& text, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QChar c : text) {
        const double w = glyphWidth(c, height);
        const double t = height * 0.55 * 0.2;
        if (c.isDigit() || c == u'-') {
            const unsigned mask = c == u'-' ? 0x40u : kSegments[c.digitValue()];
            const double gap = t * 0.25;
            const double left = x + t / 2, right = x + w - t / 2;
            const double top = y + t / 2, mid = y + height / 2, bottom = y + height - t / 2;
            if (mask & 0x01u)
                p.drawPolygon(horizontalSegment(left + gap, right - gap, top, t));
            if (mask & 0x02u)
                p.drawPolygon(verticalSegment(right, top + gap, mid - gap, t));
            if (mask & 0x04u)
                p.drawPolygon(verticalSegment(right, mid + gap, bottom - gap, t));
            if (mask & 0x08u)
                p.drawPolygon(horizontalSegment(left + gap, right - gap, bottom, t));
            if (mask & 0x10u)
                p.drawPolygon(verticalSegment(left, mid + gap, bottom - gap, t));
            if (mask & 0x20u)
                p.drawPolygon(verticalSegment(left, top + gap, mid - gap, t));
            if (mask & 0x40u)
                p.drawPolygon(horizontalSegment(left + gap, right - gap, mid, t));
        } else if (c == u':') {
            p.drawRect(QRectF(x + w / 2 - t / 2, y + height * 0.3 - t / 2, t, t));
            p.drawRect(QRectF(x + w / 2 - t / 2, y + height * 0.7 - t / 2, t, t));
        } else if (c == u'.') {
            p.drawRect(QRectF(x + w / 2 - t / 2, y + height - t, t, t));
        }
        x += w + height * 0.14;
    }
}

// "km/h" drawn with strokes, in a box of the given height; returns its width.
double drawSpeedUnit(QPainter& p, double x, double y, double h, const QColor& colour, bool draw = true)
{
    const double w = h * 0.45; // one letter
    const double gap = h * 0.12;
    if (draw) {
        QPen pen(colour, std::max(1.0, h * 0.1));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        const double xh = y + h * 0.42; // x-height line
        // k
        path.moveTo(x, y);
        path.lineTo(x, y + h);
        path.moveTo(x + w * 0.9, xh);
        path.lineTo(x, y + h * 0.74);
        path.moveTo(x + w * 0.3, y + h * 0.64);
        path.lineTo(x + w * 0.95, y + h);
        x += w + gap;
        // m
        path.moveTo(x, y + h);
        path.lineTo(x, xh);
        path.moveTo(x, xh + h * 0.12);
        path.quadTo(x + w * 0.5, xh - h * 0.08, x + w * 0.6, xh + h * 0.15);
        path.lineTo(x + w * 0.6, y + h);
        path.moveTo(x + w * 0.6, xh + h * 0.12);
        path.quadTo(x + w * 1.1, xh - h * 0.08, x + w * 1.2, xh + h * 0.15);
        path.lineTo(x + w * 1.2, y + h);
        x += w * 1.2 + gap;
        // /
        path.moveTo(x + w * 0.7, y);
        path.lineTo(x, y + h);
        x += w * 0.7 + gap;
        // h
        path.moveTo(x, y);
        path.lineTo(x, y + h);
        path.moveTo(x, xh + h * 0.12);
        path.quadTo(x + w * 0.8, xh - h * 0.08, x + w * 0.85, xh + h * 0.15);
        path.lineTo(x + w * 0.85, y + h);
        p.drawPath(path);
        return 0;
    }
    return w + gap + w * 1.2 + gap + w * 0.7 + gap + w * 0.85;
}

// Deterministic pseudo-random number in [0, 1) for building i.
double buildingHash(int i, int salt)
{
    std::uint32_t v = std::uint32_t(i) * 2654435761u ^ std::uint32_t(salt) * 40503u;
    v ^= v >> 15;
    v *= 2246822519u;
    v ^= v >> 13;
    return double(v % 1000u) / 1000.0;
}

} // namespace

int cueStripHeight(int height) { return std::max(4, height / 12); }

FramePainter::FramePainter(int width, int height) : m_image(width, height, QImage::Format_RGB32) {}

void FramePainter::paint(const FrameInfo& info)
{
    const double w = m_image.width();
    const double h = m_image.height();
    const int cueHeight = cueStripHeight(m_image.height());
    const double sceneBottom = h - cueHeight;
    // Antialiased edges blend with what is below them: start from a known
    // picture, or the first frame would depend on uninitialised memory.
    m_image.fill(Qt::black);
    QPainter p(&m_image);
    p.setRenderHint(QPainter::Antialiasing);

    // Sky and a skyline that slides when the car turns (the view spans 60 degrees).
    const double horizon = sceneBottom * 0.42;
    // The rear camera looks back: the other half of the skyline, the road
    // bending the other way, an evening sky; the interior camera a violet one.
    static const QColor kSkyTop[] = {QColor(64, 116, 196), QColor(200, 96, 40), QColor(120, 60, 160)};
    static const QColor kSkyLow[] = {QColor(204, 226, 246), QColor(250, 200, 140), QColor(200, 170, 230)};
    const int channel = std::clamp(info.channel, 0, 2);
    const double course = channel == 1 ? info.course + 180 : info.course;
    const double turnRate = channel == 1 ? -info.turnRate : info.turnRate;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, kSkyTop[channel]);
    sky.setColorAt(1, kSkyLow[channel]);
    p.fillRect(QRectF(0, 0, w, horizon), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 36; ++i) {
        const double relative = std::remainder(i * 10.0 - course, 360.0);
        if (std::fabs(relative) > 40)
            continue;
        const double cx = w / 2 + relative * w / 60.0;
        const double bw = w / 6.0 * (0.5 + 0.5 * buildingHash(i, 1));
        const double bh = sceneBottom * (0.06 + 0.18 * buildingHash(i, 2));
        const int shade = 90 + int(70 * buildingHash(i, 3));
        p.setBrush(QColor(shade, shade + 8, shade + 24));
        p.drawRect(QRectF(cx - bw / 2, horizon - bh, bw, bh));
    }

    // Ground and a road in perspective that bends with the turn rate.
    p.fillRect(QRectF(0, horizon, w, sceneBottom - horizon), QColor(98, 128, 74));
    const double vanishX = w / 2 + std::clamp(turnRate * 0.025, -0.3, 0.3) * w;
    constexpr double kNear = 3.0; // metres ahead at the bottom edge
    const auto screenY = [&](double k) { return horizon + (sceneBottom - horizon) * k; };
    const auto centreX = [&](double k) { return vanishX + (w / 2 - vanishX) * k * k; };
    const double halfRoad = w * 0.45;
    QPolygonF road;
    for (int i = 0; i <= 16; ++i) {
        const double k = 1.0 - i / 16.0;
        road << QPointF(centreX(k) - halfRoad * k, screenY(k));
    }
    for (int i = 16; i >= 0; --i) {
        const double k = 1.0 - i / 16.0;
        road << QPointF(centreX(k) + halfRoad * k, screenY(k));
    }
    p.setBrush(QColor(72, 72, 78));
    p.drawPolygon(road);

    // Centre dashes every 12 m and roadside posts every 20 m, fixed to the ground.
    p.setBrush(QColor(240, 240, 230));
    const double dashPhase = std::fmod(info.distance, 12.0);
    for (int n = 0; n < 14; ++n) {
        const double z0 = kNear + n * 12.0 - dashPhase;
        const double z1 = z0 + 4.0;
        if (z1 <= kNear)
            continue;
        const double k0 = kNear / std::max(z0, kNear);
        const double k1 = kNear / z1;
        const double hw0 = halfRoad * k0 * 0.04;
        const double hw1 = halfRoad * k1 * 0.04;
        p.drawPolygon(QPolygonF({{centreX(k0) - hw0, screenY(k0)}, {centreX(k0) + hw0, screenY(k0)},
            {centreX(k1) + hw1, screenY(k1)}, {centreX(k1) - hw1, screenY(k1)}}));
    }
    const double postPhase = std::fmod(info.distance, 20.0);
    for (int n = 0; n < 8; ++n) {
        const double z = kNear + 2.0 + n * 20.0 - postPhase;
        if (z <= kNear)
            continue;
        const double k = kNear / z;
        const double ph = (sceneBottom - horizon) * k * 0.5;
        const double pw = std::max(1.0, w * 0.012 * k);
        for (const double side : {-1.15, 1.15})
            p.drawRect(QRectF(centreX(k) + side * halfRoad * k - pw / 2, screenY(k) - ph, pw, ph));
    }

    // Clock (date small, time large) in the upper left corner.
    const QColor light(255, 244, 200);
    const double pad = std::max(2.0, h * 0.02);
    const double dateHeight = std::max(5.0, h * 0.065);
    const double timeHeight = std::max(7.0, h * 0.13);
    const QString date = info.time.toString(QStringLiteral("yyyy-MM-dd"));
    const QString clock = info.time.toString(QStringLiteral("HH:mm:ss"));
    const double clockWidth = std::max(textWidth(date, dateHeight), textWidth(clock, timeHeight));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(QRectF(pad, pad, clockWidth + 2 * pad, dateHeight + timeHeight + 3 * pad), pad, pad);
    drawSegmentText(p, 2 * pad, 2 * pad, dateHeight, date, light);
    drawSegmentText(p, 2 * pad, 3 * pad + dateHeight, timeHeight, clock, light);

    // Speed in the lower right corner, above the cue strip.
    const double speedHeight = std::max(8.0, h * 0.17);
    const double unitHeight = speedHeight * 0.45;
    const QString speed = info.speedKnown ? QString::number(info.speedKmh) : QStringLiteral("--");
    const double speedWidth = textWidth(speed, speedHeight);
    const double unitWidth = drawSpeedUnit(p, 0, 0, unitHeight, light, false);
    const double boxWidth = speedWidth + unitWidth + 4 * pad;
    const double boxHeight = speedHeight + 2 * pad;
    const double barHeight = std::max(2.0, h / 40.0);
    const QRectF box(w - pad - boxWidth, sceneBottom - barHeight - pad - boxHeight, boxWidth, boxHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(box, pad, pad);
    drawSegmentText(p, box.left() + pad, box.top() + pad, speedHeight, speed, light);
    drawSpeedUnit(p, box.left() + 3 * pad + speedWidth, box.bottom() - pad - unitHeight, unitHeight, light);

    // Recording dot, blinking once a second; emergency recordings get a red frame.
    p.setPen(Qt::NoPen);
    if (info.second % 2 == 0) {
        p.setBrush(QColor(230, 30, 30));
        const double r = std::max(2.0, h * 0.03);
        p.drawEllipse(QPointF(w - 2 * r - pad, 2 * r + pad), r, r);
    }
    if (info.emergency) {
        const double b = std::max(2.0, h * 0.015);
        p.setBrush(QColor(230, 30, 30));
        p.drawRect(QRectF(0, 0, w, b));
        p.drawRect(QRectF(0, sceneBottom - b, w, b));
        p.drawRect(QRectF(0, 0, b, sceneBottom));
        p.drawRect(QRectF(w - b, 0, b, sceneBottom));
    }

    // Frame-in-second bar and the cue strip, without antialiasing so that the
    // cells have sharp edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int iw = m_image.width();
    const int ih = m_image.height();
    const int bar = int(barHeight);
    p.fillRect(QRect(0, ih - cueHeight - bar, iw, bar), QColor(40, 40, 40));
    p.fillRect(QRect(0, ih - cueHeight - bar, iw * (info.frame + 1) / std::max(1, info.fps), bar), QColor(250, 210, 0));
    const int code = info.second % 256;
    for (int c = 0; c < 8; ++c) {
        const int x0 = iw * c / 8;
        const int x1 = iw * (c + 1) / 8;
        const bool on = (code >> (7 - c)) & 1;
        p.fillRect(QRect(x0, ih - cueHeight, x1 - x0, cueHeight), on ? Qt::white : Qt::black);
    }
}

QByteArray FramePainter::jpeg(const FrameInfo& info, int quality)
{
    paint(info);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    m_image.save(&buffer, "JPG", quality);
    return bytes;
}

} // namespace wendax::democard
