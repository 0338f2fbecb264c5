#pragma once
// The map page: a self-contained HTML file that draws a drive's whole track on
// a web map and moves a marker by polling a tiny position file beside it. The
// program never talks to the page; it only rewrites the position file.

#include "core/files/safe_file.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace wendax {

// The merged GPS track of a drive, one entry per record (per second of
// video). Coordinates in millionths of a degree, 0 for a record without a fix.
// nCount is the number of entries; the arrays hold at least that many.
// A pin on the map beside the track (an event of the drive): its place in
// millionths of a degree, its colour ("#rrggbb") and the text of its popup.
struct STrackPin {
    double dbLatitude = 0;
    double dbLongitude = 0;
    QByteArray colour;
    QString label;
};

struct STrackPoints {
    std::vector<double> dbLatitudes;
    std::vector<double> dbLongitudes;
    std::int32_t nCount = 0;
    std::vector<STrackPin> pins; // drawn where they have a position
};

inline constexpr char kTrackPageName[] = "Track.html";
inline constexpr char kPositionFileName[] = "GMaplatlng.txt";

inline constexpr char kDefaultScriptHost[] = "https://ajax.googleapis.com";
inline constexpr char kDefaultMapsHost[] = "https://maps.googleapis.com";
inline constexpr char kDefaultTileHost[] = "https://tile.openstreetmap.org";

// Which page is written: the maps service's page (the default) or the page on
// the open map library with raster tiles, for installations without a key.
inline constexpr char kMapProviderGoogle[] = "google";
inline constexpr char kMapProviderOsm[] = "osm";

// Files the open page loads from beside itself (the library is embedded in
// the program and written into the temporary folder with the other assets).
inline constexpr char kLeafletScriptName[] = "leaflet.js";
inline constexpr char kLeafletStyleName[] = "leaflet.css";

// Where the page loads its two scripts from. A host is a scheme (http or
// https), a host name and an optional port, nothing else; any other text falls
// back to the default. The maps service refuses pages without an API key, so
// a key, when set, is added to the maps script address (percent-encoded). The
// key is a secret: it goes into the page and nowhere else.
struct STrackPageConfig {
    QString scriptHost = QString::fromLatin1(kDefaultScriptHost); // serves jQuery 1.6.2
    QString mapsHost = QString::fromLatin1(kDefaultMapsHost);
    QString mapsKey;
    QString provider = QString::fromLatin1(kMapProviderGoogle); // "google" or "osm"
    QString tileHost = QString::fromLatin1(kDefaultTileHost);    // serves /{z}/{x}/{y}.png
};

// True when the configuration asks for the open page ("osm", any case).
bool UsesOpenMap(const STrackPageConfig& config);

// Scheme, host and port the map page needs first (the maps script host, or
// the tile host for the open page): what the connection check tries.
struct SMapOrigin {
    QString host;
    quint16 port = 443;
};
SMapOrigin MapServiceOrigin(const STrackPageConfig& config);

// Scheme, host and port of a script or tile source as a page loads it
// (percent-encoded, so nothing a setting holds leaves the attribute), or
// `fallback` when the text is not a bare http(s) origin.
QByteArray MapScriptOrigin(const QString& host, const char* fallback);
// A JavaScript string literal of `text` in ASCII: anything else, quotes,
// backslashes and the characters of markup escaped.
QByteArray JsStringLiteral(const QString& text);

// The page's coordinate array: one "new google.maps.LatLng(lat,lon)" element
// per entry, joined by ",\n". Entries without a fix repeat the previous fix,
// leading ones the first fix; empty when no entry has a fix.
QByteArray TrackCoordinateArray(const STrackPoints& track);

// The open page's coordinate array: one "[lat,lon]" element per entry, with
// the same rule for entries without a fix.
QByteArray OpenTrackCoordinateArray(const STrackPoints& track);

// The page on the open map library: the same track line and marker, the
// same position file and polling period, tiles from config.tileHost with the
// attribution the tile provider asks for.
QByteArray OpenTrackPageText(const STrackPoints& track, std::uint16_t updateFrequency,
                             const STrackPageConfig& config = {});

// The whole page text (pure ASCII) of the configured provider. updateFrequency
// is the polling period of the position file in milliseconds.
QByteArray TrackPageText(const STrackPoints& track, std::uint16_t updateFrequency,
                         const STrackPageConfig& config = {});

// Writes the page to filePath through a temporary file in the same folder that
// replaces the old page only once complete (WriteFileSafely), so a full disk
// never leaves half a page. Fails with the reason when it could not be
// written (an older page then stays) or filePath is not a regular file.
SError WriteTrackPageTo(const QString& filePath, const STrackPoints& track, std::uint16_t updateFrequency,
                      const STrackPageConfig& config = {});

// Writes Track.html into `folder` (the program's private temporary folder)
// and returns its full path, also when the write failed (the map then shows
// whatever the browser finds there). An empty folder means there is no safe
// place to write: nothing is written and the answer is empty.
QString WriteTrackPage(const QString& folder, const STrackPoints& track, std::uint16_t updateFrequency,
                       const STrackPageConfig& config = {});

// Replaces GMaplatlng.txt in `folder` with the index in decimal ("%d", no line
// end). The file is swapped in whole, so the polling page reads the old index
// or the new one, never a torn one; on failure the old index stays. False when
// the file could not be written or the folder is empty.
bool WritePositionFile(const QString& folder, std::int32_t index);

} // namespace wendax
