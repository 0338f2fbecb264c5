/*
 * Writes a web page that draws kept recordings as coloured lines on a map, and reads back the
 * address the page navigates to when a line is clicked. Catalog rows become tracks, the tracks
 * become a JavaScript array, and one of two page writers wraps that array in the code of its map
 * library. A line's index in the array is the only link from a click back to its recording, so the
 * caller must keep the same track vector for as long as the page is shown.
 */
#include "core/library/kept_drives_page.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <QUrlQuery>
#include <charconv>
#include <map>

namespace wendax {

namespace {

// Told apart on the map's colours and the page's white pins: one a drive,
// in turn.
constexpr const char* kDriveColours[] = {"#1e5bd8", "#d81b60", "#2e7d32", "#ef6c00", "#6a1b9a", "#00838f", "#5d4037", "#c62828"};

// std::to_chars writes a point whatever the locale is; a decimal comma would split one coordinate
// into two array elements. Six decimals match the millionths of a degree that positions are filed
// from. A value too long for the buffer adds nothing.
void appendNumber(QByteArray& out, double value, int decimals)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec == std::errc())
        out.append(buf, res.ptr - buf);
}

// "var tracks = [{c: colour, l: label, p: [[lat, lon, second], ...]}, ...];"
QByteArray trackData(const std::vector<SKeptTrack>& tracks)
{
    std::map<qint64, std::size_t> colourOf;
    QByteArray out("var tracks = [\n");
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const SKeptTrack& t = tracks[k];
        // A drive seen before keeps its number, a new one gets the count so far. Drives 7, 7, 9
        // take colours 0, 0, 1, and the ninth distinct drive wraps round to colour 0.
        const std::size_t colour = colourOf.emplace(t.driveId, colourOf.size()).first->second % std::size(kDriveColours);
        out += k ? ",\n{c: \"" : "{c: \"";
        out += kDriveColours[colour];
        // The label holds a file name, so it goes through the escaping function, which also
        // supplies the quotes.
        out += "\", l: " + JsStringLiteral(t.label) + ", p: [";
        for (std::size_t i = 0; i < t.points.size(); ++i) {
            out += i ? ",[" : "[";
            appendNumber(out, t.points[i].lat, 6);
            out += ',';
            appendNumber(out, t.points[i].lon, 6);
            out += ',' + QByteArray::number(t.points[i].second) + ']';
        }
        out += "]}";
    }
    return out + "\n];\n";
}

// The second of track k nearest to a place, and the click's navigation.
constexpr char kPlayScript[] = R"JS(function nearestSecond(k, lat, lon) {
var p = tracks[k].p, across = Math.cos(lat * Math.PI / 180), best = 0, bestD = Infinity;
for (var i = 0; i < p.length; ++i) {
var dy = p[i][0] - lat, dx = (p[i][1] - lon) * across, d = dx * dx + dy * dy;
if (d < bestD) { bestD = d; best = p[i][2]; }
}
return best;
}
function playAt(k, lat, lon) {
window.location.href = "app:play-kept?track=" + k + "&second=" + nearestSecond(k, lat, lon);
}
)JS";

// The head element is left open here, so that each page writer can add its own scripts before
// closing it.
QByteArray head(const char* extra)
{
    return QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no\">\n"
                      "<title>ZELMOR KEPT DRIVES</title>\n<style type=\"text/css\">\nhtml { height: 100% }\n"
                      "body { height: 100%; margin: 0px; padding: 0px }\n#map_canvas { height: 100% }\n</style>\n")
        + extra;
}

// The Leaflet page. The script is in the body and waits for the load event before it builds the
// map. If no track gives valid bounds, the view falls back to the whole world at zoom 2.
QByteArray openPage(const std::vector<SKeptTrack>& tracks, const STrackPageConfig& config)
{
    QByteArray page = head("");
    page += "<link rel=\"stylesheet\" href=\"";
    page += kLeafletStyleName;
    page += "\">\n<script type=\"text/javascript\" src=\"";
    page += kLeafletScriptName;
    page += "\"></script>\n</head>\n<body>\n<div id=\"map_canvas\"></div>\n<script type=\"text/javascript\">\nvar map;\nvar lines = [];\n";
    page += trackData(tracks);
    // Both pages use this script. A degree of longitude shrinks with the cosine of the latitude,
    // so at 60 degrees north it counts half as much as one of latitude when the nearest fix is
    // sought. Squared distances are enough for comparing.
    page += kPlayScript;
    page += "function initialize() {\nmap = L.map(\"map_canvas\");\nL.tileLayer(\"";
    page += MapScriptOrigin(config.tileHost, kDefaultTileHost);
    page += "/{z}/{x}/{y}.png\", {\nmaxZoom: 19,\n"
            "attribution: '&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors'\n"
            "}).addTo(map);\nvar bounds = L.latLngBounds([]);\n"
            "tracks.forEach(function(t, k) {\n"
            "var line = L.polyline(t.p.map(function(q) { return [q[0], q[1]]; }), {color: t.c, opacity: 0.9, weight: 6})"
            ".bindTooltip(t.l, {sticky: true}).addTo(map);\n"
            "line.on(\"click\", function(e) { playAt(k, e.latlng.lat, e.latlng.lng); });\n"
            "lines.push(line);\nbounds.extend(line.getBounds());\n});\n"
            "if (bounds.isValid()) map.fitBounds(bounds, {padding: [20, 20], maxZoom: 16}); else map.setView([0, 0], 2);\n"
            "}\nwindow.onload = initialize;\n</script>\n</body>\n</html>\n";
    return page;
}

QByteArray servicePage(const std::vector<SKeptTrack>& tracks, const STrackPageConfig& config)
{
    QByteArray page = head("<script type=\"text/javascript\" src=\"");
    page += MapScriptOrigin(config.mapsHost, kDefaultMapsHost);
    page += "/maps/api/js?sensor=false";
    // Encoding keeps a character such as & in the key from starting a new parameter; a blank key
    // leaves the parameter out.
    if (const QString key = config.mapsKey.trimmed(); !key.isEmpty())
        page += "&key=" + QUrl::toPercentEncoding(key);
    page += "\"></script>\n<script type=\"text/javascript\">\nvar map;\nvar lines = [];\n";
    page += trackData(tracks);
    page += kPlayScript;
    // Here the map starts at zoom 2 around 0, 0, and is fitted to the bounds only if at least one
    // point was added to them.
    page += "function initialize() {\nmap = new google.maps.Map(document.getElementById(\"map_canvas\"), "
            "{zoom: 2, center: new google.maps.LatLng(0, 0), mapTypeId: google.maps.MapTypeId.ROADMAP});\n"
            "var bounds = new google.maps.LatLngBounds();\nvar any = false;\n"
            "tracks.forEach(function(t, k) {\n"
            "var path = t.p.map(function(q) { var at = new google.maps.LatLng(q[0], q[1]); bounds.extend(at); any = true; return at; });\n"
            "var line = new google.maps.Polyline({path: path, strokeColor: t.c, strokeOpacity: 0.9, strokeWeight: 6, map: map});\n"
            "google.maps.event.addListener(line, \"click\", function(e) { playAt(k, e.latLng.lat(), e.latLng.lng()); });\n"
            "lines.push(line);\n});\nif (any) map.fitBounds(bounds);\n}\n"
            "</script>\n</head>\n<body onload=\"initialize()\">\n<div id=\"map_canvas\"></div>\n</body>\n</html>\n";
    return page;
}

} // namespace

// A recording without positions is skipped, so an index here can differ from the one in `found`:
// if the first of two has no fix, the second becomes track 0.
std::vector<SKeptTrack> KeptTracks(const CLibraryCatalog& catalog, const QString& libraryFolder,
                                   const std::vector<SKeptRecording>& found)
{
    std::vector<SKeptTrack> tracks;
    const QDir library(QDir::cleanPath(libraryFolder));
    for (const SKeptRecording& r : found) {
        std::vector<SCatalogPosition> points = catalog.Positions(r.id);
        if (points.empty())
            continue;
        // Starts are stored as the camera's clock fields read as UTC; formatting in UTC gives
        // those fields back, while local time would shift them.
        const QString start = QDateTime::fromSecsSinceEpoch(r.start, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The catalog's path is relative to the library folder, and filePath joins the two.
        tracks.push_back({library.filePath(r.path), r.name + QStringLiteral(", ") + start, r.driveId, std::move(points)});
    }
    return tracks;
}

QByteArray KeptDrivesPageText(const std::vector<SKeptTrack>& tracks, const STrackPageConfig& config)
{
    return UsesOpenMap(config) ? openPage(tracks, config) : servicePage(tracks, config);
}

std::optional<SKeptTrackClick> ReadKeptTrackClick(const QUrl& url)
{
    // The address has no slashes after the scheme, so QUrl gives "play-kept" as its whole path.
    if (url.scheme().compare(QLatin1String("app"), Qt::CaseInsensitive) != 0 || url.path() != u"play-kept")
        return std::nullopt;
    const QUrlQuery query(url);
    bool okTrack = false, okSecond = false;
    const int track = query.queryItemValue(QStringLiteral("track")).toInt(&okTrack);
    const int second = query.queryItemValue(QStringLiteral("second")).toInt(&okSecond);
    // A missing or non-numeric value fails the conversion and is rejected like a negative one. The
    // upper limit of `track` is not known here; the holder of the track list has to compare it.
    if (!okTrack || !okSecond || track < 0 || second < 0)
        return std::nullopt;
    return SKeptTrackClick{track, second};
}

} // namespace wendax
