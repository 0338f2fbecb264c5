#include "core/track_page.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace wendax {

Q_LOGGING_CATEGORY(lcTrackPage, "wendax.trackpage", QtWarningMsg)

namespace {

// A coordinate strictly inside this band means the record has no position.
constexpr double kNoPositionBand = 0.0001;

bool hasPosition(double latitude, double longitude)
{
    const auto usable = [](double v) { return std::isfinite(v) && !(v > -kNoPositionBand && v < kNoPositionBand); };
    return usable(latitude) && usable(longitude);
}

// "%.6f" without the C library's locale: the page must read the same under
// any user locale.
void appendFixed6(QByteArray& out, double value)
{
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (res.ec == std::errc())
        out.append(buf, res.ptr - buf);
}

// "<open>lat,lon<close>" in degrees with six decimals.
QByteArray pointText(const char* open, double latitude, double longitude, char close)
{
    QByteArray text(open);
    appendFixed6(text, latitude / 1000000.0);
    text += ',';
    appendFixed6(text, longitude / 1000000.0);
    text += close;
    return text;
}

QByteArray latLng(double latitude, double longitude)
{
    return pointText("new google.maps.LatLng(", latitude, longitude, ')');
}

QByteArray latLngPair(double latitude, double longitude)
{
    return pointText("[", latitude, longitude, ']');
}

// One element per entry, joined by ",\n": entries without a fix repeat the
// previous fix, leading ones the first fix; empty when no entry has a fix.
template <typename Element>
QByteArray coordinateArray(const STrackPoints& track, Element element)
{
    const std::size_t count = std::min({std::size_t(std::max(track.nCount, 0)), track.dbLatitudes.size(),
                                        track.dbLongitudes.size()});
    QByteArray out;
    QByteArray last;
    std::int32_t pending = 0; // records before the first fix
    bool written = false;
    for (std::size_t k = 0; k < count; ++k) {
        const double latitude = track.dbLatitudes[k];
        const double longitude = track.dbLongitudes[k];
        if (!hasPosition(latitude, longitude)) {
            if (!last.isEmpty()) {
                out += ",\n";
                out += last;
            } else {
                ++pending;
            }
            continue;
        }
        if (written)
            out += ",\n";
        last = element(latitude, longitude);
        for (; pending > 0; --pending) {
            out += last;
            out += ",\n";
        }
        out += last;
        written = true;
    }
    return out;
}

// The pins with a position as "var pins = [[lat, lon, colour, label], ...];"
// and the loop that puts each on the map with `make` (the code of one pin:
// p[0], p[1] its place, p[2] its colour, popup the text node of its label).
// Nothing without pins, so a drive without events gets the page it always had.
QByteArray pinScript(const STrackPoints& track, const char* make)
{
    QByteArray list;
    for (const STrackPin& pin : track.pins) {
        if (!hasPosition(pin.dbLatitude, pin.dbLongitude))
            continue;
        if (!list.isEmpty())
            list += ",\n";
        const bool colour = pin.colour.size() == 7 && pin.colour.startsWith('#')
            && std::all_of(pin.colour.begin() + 1, pin.colour.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        list += pointText("[", pin.dbLatitude, pin.dbLongitude, ',') + JsStringLiteral(QString::fromLatin1(colour ? pin.colour : "#ff0000"))
            + ',' + JsStringLiteral(pin.label) + ']';
    }
    if (list.isEmpty())
        return {};
    return "var pins = [\n" + list + "\n];\nfor (var i = 0; i < pins.length; ++i) {\nvar p = pins[i];\n"
           "var popup = document.createElement(\"div\");\npopup.textContent = p[3];\n" + QByteArray(make) + "}\n";
}

} // namespace

// Scheme, host and port of a script source, percent-encoded so that nothing a
// setting holds can leave the src attribute; the default when the text is not
// a bare http(s) origin.
QByteArray MapScriptOrigin(const QString& host, const char* fallback)
{
    if (host.trimmed().isEmpty())
        return QByteArray(fallback);
    const QUrl url(host.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool bare = url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty()
        && url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery()
        && !url.hasFragment();
    if (!bare) {
        // The text itself is not logged: a key pasted into the wrong setting would leak.
        qCWarning(lcTrackPage) << "a script host setting is not a bare http(s) address; using" << fallback;
        return QByteArray(fallback);
    }
    return url.adjusted(QUrl::RemovePath).toEncoded();
}

// A JavaScript string literal of `text`, in ASCII: anything else, quotes,
// backslashes and the characters of markup are escaped.
QByteArray JsStringLiteral(const QString& text)
{
    QByteArray out("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != u'"' && u != u'\\' && u != u'<' && u != u'>' && u != u'&') {
            out += char(u);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
            out += buf;
        }
    }
    return out + '"';
}

QByteArray TrackCoordinateArray(const STrackPoints& track)
{
    return coordinateArray(track, latLng);
}

QByteArray OpenTrackCoordinateArray(const STrackPoints& track)
{
    return coordinateArray(track, latLngPair);
}

bool UsesOpenMap(const STrackPageConfig& config)
{
    return config.provider.trimmed().compare(QLatin1String(kMapProviderOsm), Qt::CaseInsensitive) == 0;
}

SMapOrigin MapServiceOrigin(const STrackPageConfig& config)
{
    const QUrl url(QString::fromLatin1(UsesOpenMap(config) ? MapScriptOrigin(config.tileHost, kDefaultTileHost)
                                                           : MapScriptOrigin(config.mapsHost, kDefaultMapsHost)));
    SMapOrigin origin;
    origin.host = url.host();
    origin.port = quint16(url.port(url.scheme() == u"http" ? 80 : 443));
    return origin;
}

QByteArray OpenTrackPageText(const STrackPoints& track, std::uint16_t updateFrequency, const STrackPageConfig& config)
{
    // The marker picture (current.png, 30 x 40) is a pin whose tip is the point.
    QByteArray page;
    page += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\">\n"
            "<title>ZELMOR TRACK</title>\n";
    page += "<link rel=\"stylesheet\" href=\"";
    page += kLeafletStyleName;
    page += "\">\n<style type=\"text/css\">\nhtml { height: 100% }\nbody { height: 100%; margin: 0px; padding: 0px }\n"
            "#map_canvas { height: 100% }\n</style>\n";
    page += "<script type=\"text/javascript\" src=\"";
    page += kLeafletScriptName;
    page += "\"></script>\n</head>\n<body>\n<div id=\"map_canvas\"></div>\n";
    page += "<script type=\"text/javascript\">\nvar map;\nvar companyMarker;\nvar pLa, pLo;\n"
            "var flightPlanCoordinates = [\n";
    page += OpenTrackCoordinateArray(track);
    page += "\n];\nfunction initialize() {\nmap = L.map(\"map_canvas\");\nL.tileLayer(\"";
    page += MapScriptOrigin(config.tileHost, kDefaultTileHost);
    page += "/{z}/{x}/{y}.png\", {\nmaxZoom: 19,\n"
            "attribution: '&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors'\n"
            "}).addTo(map);\n";
    page += "if (flightPlanCoordinates.length > 0) {\nmap.setView(flightPlanCoordinates[0], 15);\n"
            "L.polyline(flightPlanCoordinates, {\ncolor: \"#0033FF\",\nopacity: 1.0,\nweight: 5\n}).addTo(map);\n"
            "companyMarker = L.marker(flightPlanCoordinates[0], {\n"
            "icon: L.icon({iconUrl: \"current.png\", iconSize: [30, 40], iconAnchor: [15, 40]}),\n"
            "title: \"ZELMOR\"\n}).addTo(map);\n} else {\nmap.setView([0, 0], 2);\n}\n";
    page += pinScript(track, "L.circleMarker([p[0], p[1]], {radius: 7, color: \"#ffffff\", weight: 2, fillColor: p[2], "
                             "fillOpacity: 1}).bindTooltip(p[3]).bindPopup(popup).addTo(map);\n");
    page += "pLa = 0;\npLo = 0;\nStartTime();\n}\n";
    // The position file is read with a plain request: the page loads no other
    // library. A text that is not an index leaves the map as it is.
    page += "function StartTime() {\nvar request = new XMLHttpRequest();\nrequest.onload = function() {\n"
            "var index = parseInt(request.responseText);\nvar latLng = flightPlanCoordinates[index];\n"
            "if (latLng != null && companyMarker)\n{\nmap.panTo(latLng);\ncompanyMarker.setLatLng(latLng);\n"
            "pLa = latLng[0];\npLo = latLng[1];\n}\n};\nrequest.open(\"GET\", \"";
    page += kPositionFileName;
    page += "\");\nrequest.send();\nsetTimeout(StartTime, ";
    page += QByteArray::number(updateFrequency);
    page += ");\n}\nwindow.onload = initialize;\n</script>\n</body>\n</html>\n";
    return page;
}

QByteArray TrackPageText(const STrackPoints& track, std::uint16_t updateFrequency, const STrackPageConfig& config)
{
    if (UsesOpenMap(config))
        return OpenTrackPageText(track, updateFrequency, config);
    QByteArray page;
    page += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
            "\"http://www.w3.org/TR/html4/loose.dtd\">";
    page += "\n<html>\n<head>\n<meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\">\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/xml; charset=utf-8\">\n"
            "<style type=\"text/css\">\nhtml { height: 100% }\nbody { height: 100%; margin: 0px; padding: 0px }\n"
            "#map_canvas { height: 100% }\n</style>\n<title>ZELMOR TRACK</title>\n";
    page += "<script type=\"text/javascript\" src=\"";
    page += MapScriptOrigin(config.scriptHost, kDefaultScriptHost);
    page += "/ajax/libs/jquery/1.6.2/jquery.min.js\"></script>\n";
    page += "<script type=\"text/javascript\" src=\"";
    page += MapScriptOrigin(config.mapsHost, kDefaultMapsHost);
    page += "/maps/api/js?sensor=false";
    const QString key = config.mapsKey.trimmed();
    if (!key.isEmpty()) {
        page += "&key=";
        page += QUrl::toPercentEncoding(key);
    }
    page += "\"></script>\n";
    page += "<script type=\"text/javascript\">\nvar map;\nvar companyLogo, companyMarker;\nvar pLa, pLo;\n"
            "var flightPlanCoordinates;\nfunction initialize() {\n";
    page += "flightPlanCoordinates = [\n";
    page += TrackCoordinateArray(track);
    page += "\n];\n";
    page += "var mapOptions = {\nzoom: 15,\ncenter: flightPlanCoordinates[0],\n"
            "mapTypeId: google.maps.MapTypeId.ROADMAP\n};\n";
    page += "var flightPath = new google.maps.Polyline({\npath: flightPlanCoordinates,\nstrokeColor: \"#0033FF\",\n"
            "strokeOpacity: 1.0,\nstrokeWeight: 5\n});\n";
    page += "map = new google.maps.Map(document.getElementById(\"map_canvas\"), mapOptions);\nflightPath.setMap(map);\n"
            "companyLogo = new google.maps.MarkerImage('current.png');\ncompanyMarker = new google.maps.Marker({\n"
            "position: flightPlanCoordinates[0],\nmap: map,\nicon: companyLogo,\ntitle:\"ZELMOR\"\n});\n";
    page += pinScript(track, "(function(p, popup) {\nvar pin = new google.maps.Marker({position: new google.maps.LatLng(p[0], "
                             "p[1]), map: map, title: p[3], icon: {path: google.maps.SymbolPath.CIRCLE, scale: 7, "
                             "fillColor: p[2], fillOpacity: 1, strokeColor: \"#ffffff\", strokeWeight: 2}});\n"
                             "var info = new google.maps.InfoWindow({content: popup});\n"
                             "google.maps.event.addListener(pin, \"click\", function() { info.open(map, pin); });\n"
                             "})(p, popup);\n");
    page += "pLa = 0;\n"
            "pLo = 0;\n\tStartTime();";
    page += QByteArray(21, ' ');
    page += "\n}\n";
    page += "function StartTime() {\nvar s = $.ajax({\nurl: \"GMaplatlng.txt\",\ntype:\"GET\",\n"
            "success:function(msg){\nvar index = parseInt(msg);\nvar latLng = flightPlanCoordinates[index];\n"
            "if (latLng != null)\n{\nmap.panTo(latLng);\ncompanyMarker.setPosition(latLng);\npLa = latLng.lat();\n"
            "pLo = latLng.lng();\n}\n}\n});\nsetTimeout(\"StartTime()\",";
    page += QByteArray::number(updateFrequency);
    page += ");\n}\n";
    page += "</script>\n</head>\n<body scroll=no onload=\"initialize()\">\n<div id=\"map_canvas\"></div>\n"
            "</body>\n</html>\n";
    return page;
}

SError WriteTrackPageTo(const QString& filePath, const STrackPoints& track, std::uint16_t updateFrequency,
                             const STrackPageConfig& config)
{
    return WriteFileSafely(filePath, TrackPageText(track, updateFrequency, config), EExisting::Replace);
}

QString WriteTrackPage(const QString& folder, const STrackPoints& track, std::uint16_t updateFrequency,
                       const STrackPageConfig& config)
{
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(QLatin1String(kTrackPageName));
    if (const SError written = WriteTrackPageTo(path, track, updateFrequency, config); !written.ok())
        qCDebug(lcTrackPage) << written.why;
    return path;
}

bool WritePositionFile(const QString& folder, std::int32_t index)
{
    if (folder.isEmpty())
        return false;
    // Replaced once a second while playing: the rename keeps the page from
    // reading half a number, and nothing is forced to disk (the file is
    // worth nothing after the program ends; the folder is private).
    const QString path = QDir(folder).filePath(QLatin1String(kPositionFileName));
    return WriteFileSafely(path, QByteArray::number(index), EExisting::Replace, EFlush::ToOperatingSystem).ok();
}

} // namespace wendax
