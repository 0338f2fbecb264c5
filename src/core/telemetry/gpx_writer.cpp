#include "core/telemetry/gpx_writer.h"

#include "core/telemetry/gps_info.h"
#include "core/track_page.h"

#include <QDate>
#include <QTime>
#include <QXmlStreamWriter>
#include <charconv>
#include <cmath>

namespace wendax {

namespace {

bool isValidFix(const S_GPSINFO& fix)
{
    const auto usable = [](double v) { return std::isfinite(v) && !IsNoPosition(v); };
    // GPX only admits latitudes within ±90° and longitudes within ±180°.
    return fix.cStatus == 'A' && usable(fix.dbLatitude) && usable(fix.dbLongitude)
        && std::abs(fix.dbLatitude) <= 90e6 && std::abs(fix.dbLongitude) <= 180e6;
}

QString fixed(double value, int decimals)
{
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return res.ec == std::errc() ? QString::fromLatin1(buf, res.ptr - buf) : QString();
}

// File names may hold characters that XML 1.0 cannot carry at all, escaped or not.
QString xmlText(const QString& text)
{
    QList<char32_t> kept;
    for (const char32_t c : text.toUcs4()) {
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF))
            kept.append(c);
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}

// ISO 8601 in UTC, the zone NMEA times are given in; empty when the camera's
// date or time is not a real one.
QString fixTime(const SSystemTime& t)
{
    const QDate date(t.wYear, t.wMonth, t.wDay);
    const QTime time(t.wHour, t.wMinute, t.wSecond);
    if (!date.isValid() || !time.isValid())
        return {};
    return date.toString(Qt::ISODate) + u'T' + time.toString(Qt::ISODate) + u'Z';
}

void writePoint(QXmlStreamWriter& xml, const S_GPSINFO& fix)
{
    const QString ext = QString::fromLatin1(kGpxTrackPointExtNamespace);
    xml.writeStartElement(QStringLiteral("trkpt"));
    xml.writeAttribute(QStringLiteral("lat"), fixed(fix.dbLatitude / 1000000.0, 9));
    xml.writeAttribute(QStringLiteral("lon"), fixed(fix.dbLongitude / 1000000.0, 9));
    const QString time = fixTime(fix.stTime);
    if (!time.isEmpty())
        xml.writeTextElement(QStringLiteral("time"), time);
    if (std::isfinite(fix.dbSpeed) && fix.dbSpeed >= 0) {
        xml.writeTextElement(QStringLiteral("desc"), fixed(fix.dbSpeed, 2) + QStringLiteral(" km/h"));
        xml.writeStartElement(QStringLiteral("extensions"));
        xml.writeStartElement(ext, QStringLiteral("TrackPointExtension"));
        xml.writeTextElement(ext, QStringLiteral("speed"), fixed(fix.dbSpeed / 3.6, 3));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

QByteArray GpxDocument(const std::vector<const CGPSInfo*>& segments, const QString& trackName)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    const QString gpx = QString::fromLatin1(kGpxNamespace);
    const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    xml.writeStartDocument();
    xml.writeDefaultNamespace(gpx);
    xml.writeNamespace(xsi, QStringLiteral("xsi"));
    xml.writeNamespace(QString::fromLatin1(kGpxTrackPointExtNamespace), QStringLiteral("gpxtpx"));
    xml.writeStartElement(gpx, QStringLiteral("gpx"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Wendax Player"));
    xml.writeAttribute(xsi, QStringLiteral("schemaLocation"),
                       QStringLiteral("http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
                                      "http://www.garmin.com/xmlschemas/TrackPointExtension/v2 "
                                      "http://www8.garmin.com/xmlschemas/TrackPointExtensionv2.xsd"));
    xml.writeStartElement(QStringLiteral("trk"));
    const QString name = xmlText(trackName);
    if (!name.isEmpty())
        xml.writeTextElement(QStringLiteral("name"), name);
    for (const CGPSInfo* info : segments) {
        xml.writeStartElement(QStringLiteral("trkseg"));
        for (std::size_t i = 0; info && i < info->GetGPSCount(); ++i) {
            const S_GPSINFO& fix = *info->GetGPSInfo(i);
            if (isValidFix(fix))
                writePoint(xml, fix);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // trk
    xml.writeEndElement(); // gpx
    xml.writeEndDocument();
    return out;
}

SError WriteGpxFile(const QString& path, const std::vector<const CGPSInfo*>& segments, const QString& trackName)
{
    return WriteFileSafely(path, GpxDocument(segments, trackName), EExisting::Replace);
}

} // namespace wendax
