#include "engine/export/clip_overlay.h"

#include "core/telemetry/gps_info.h"
#include "core/telemetry/gsensor_colours.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

// The context of this file's texts in the catalogs.
struct ClipOverlay {
    Q_DECLARE_TR_FUNCTIONS(ClipOverlay)
};

namespace wendax {

namespace {

// Pixels per point of a 720-line picture: everything scales with the height.
double scaleFor(QSize frame) { return std::max(0.5, frame.height() / 720.0); }

QString timeText(const S_GPSINFO& fix)
{
    const SSystemTime& t = fix.stTime;
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.wYear), unsigned(t.wMonth), unsigned(t.wDay),
                             unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
}

QString coordinateText(double millionths, char positive, char negative)
{
    return QStringLiteral("%1\u00b0 %2").arg(std::fabs(millionths) / 1e6, 0, 'f', 5).arg(QLatin1Char(millionths < 0 ? negative : positive));
}

QStringList infoLines(const S_GPSINFO* fix, bool speedInMph)
{
    if (!fix)
        return {ClipOverlay::tr("No GPS record")};
    QStringList lines{timeText(*fix)};
    if (fix->cStatus != 'A') {
        lines << ClipOverlay::tr("No GPS fix");
        return lines;
    }
    const double kmh = std::isfinite(fix->dbSpeed) ? std::max(0.0, fix->dbSpeed) : 0.0;
    lines << (speedInMph ? ClipOverlay::tr("%1 mph").arg(qRound(kmh / 1.609344))
                         : ClipOverlay::tr("%1 km/h").arg(qRound(kmh)));
    lines << coordinateText(fix->dbLatitude, 'N', 'S') + QStringLiteral("  ") + coordinateText(fix->dbLongitude, 'E', 'W');
    return lines;
}

// A transparent picture with the overlay's rounded panel on it.
QImage panelImage(QSize size, double s, QColor colour = QColor(0, 0, 0, 150))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 6 * s, 6 * s);
    return image;
}

SOverlayPart infoPart(const S_GPSINFO* fix, bool speedInMph, QSize frame)
{
    const double s = scaleFor(frame);
    QFont font;
    font.setPixelSize(int(std::lround(24 * s)));
    font.setBold(true);
    font.setStyleHint(QFont::SansSerif);
    const QFontMetricsF metrics(font);
    const QStringList lines = infoLines(fix, speedInMph);
    double width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const double pad = 8 * s;
    const QSize size(int(std::ceil(width + 2 * pad)), int(std::ceil(lines.size() * metrics.lineSpacing() + 2 * pad)));
    QImage image = panelImage(size, s);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.setPen(Qt::white);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QPointF(pad, pad + metrics.ascent() + i * metrics.lineSpacing()), lines.at(i));
    p.end();
    return {image, QPoint(int(16 * s), int(16 * s))};
}

SOverlayPart tracePart(const CGPSInfo& telemetry, std::size_t record, QSize frame)
{
    const double s = scaleFor(frame);
    const QSize size(int(std::lround(240 * s)), int(std::lround(96 * s)));
    // Light, as the strip's graph is: its axis colours read on it as they do there.
    QImage image = panelImage(size, s, QColor(255, 255, 255, 200));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const double pad = 6 * s;
    QFont font;
    font.setPixelSize(int(std::lround(13 * s)));
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    const QRectF plot(pad, pad, size.width() - 2 * pad, size.height() - 2 * pad);
    // The title and a legend in the axes' colours: "G  X Y Z".
    const QColor colours[3] = {QColor(kGSensorAxisColours[0]), QColor(kGSensorAxisColours[1]), QColor(kGSensorAxisColours[2])};
    const QFontMetricsF metrics(font);
    double x0 = plot.left();
    p.drawText(QPointF(x0, plot.top() + metrics.ascent()), QStringLiteral("G"));
    x0 += metrics.horizontalAdvance(QStringLiteral("G  "));
    for (int axis = 0; axis < 3; ++axis) {
        const QString name = QString(QLatin1Char(char('X' + axis)));
        p.setPen(colours[axis]);
        p.drawText(QPointF(x0, plot.top() + metrics.ascent()), name);
        x0 += metrics.horizontalAdvance(name + u' ');
    }
    p.setPen(QPen(QColor(0, 0, 0, 90), std::max(1.0, s)));
    p.drawLine(QPointF(plot.left(), plot.center().y()), QPointF(plot.right(), plot.center().y()));

    // The last seconds up to the current one, -2 g at the bottom to +2 g at the top.
    const int count = kOverlayTraceSeconds;
    const auto x = [&](int i) { return plot.left() + plot.width() * i / (count - 1); };
    const auto y = [&](double milliG) { return plot.center().y() - std::clamp(milliG, -2000.0, 2000.0) / 2000.0 * plot.height() / 2; };
    for (int axis = 0; axis < 3; ++axis) {
        QPainterPath path;
        bool started = false;
        for (int i = 0; i < count; ++i) {
            const long long index = static_cast<long long>(record) - (count - 1) + i;
            const S_GSENSOR* g = index >= 0 ? telemetry.GetGSensor(std::size_t(index)) : nullptr;
            if (!g)
                continue;
            const double v = axis == 0 ? g->dbX : axis == 1 ? g->dbY : g->dbZ;
            const QPointF point(x(i), y(v));
            if (started)
                path.lineTo(point);
            else
                path.moveTo(point);
            started = true;
        }
        p.setPen(QPen(colours[axis], std::max(1.0, 2 * s)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.end();
    return {image, QPoint(frame.width() - size.width() - int(16 * s), int(16 * s))};
}

} // namespace

std::vector<SOverlayPart> DrawClipOverlay(const CGPSInfo& telemetry, std::size_t record, bool speedInMph, QSize frame)
{
    std::vector<SOverlayPart> parts;
    if (frame.isEmpty())
        return parts;
    parts.push_back(infoPart(telemetry.GetGPSInfo(record), speedInMph, frame));
    if (telemetry.GetGSensorCount() > 0 && frame.width() >= 2 * parts.front().image.width())
        parts.push_back(tracePart(telemetry, record, frame));
    return parts;
}

} // namespace wendax
