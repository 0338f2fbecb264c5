#pragma once
// The map page of the library: every kept recording a search found as a
// line on one map, the recordings of one drive in one colour. A click on a
// line asks the program to play that recording from the second nearest the
// click, by a navigation to "app:play-kept?track=K&second=S" (K the line's
// index among the tracks the page was written from). Either map provider,
// with the track page's scripts, tiles and settings.

#include "core/library/library_catalog.h"
#include "core/track_page.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace wendax {

inline constexpr char kKeptDrivesPageName[] = "KeptDrives.html";

// One kept recording on the map.
struct SKeptTrack {
    QString path;  // its video, absolute
    QString label; // its tooltip: the recording's name and start
    qint64 driveId = 0;
    std::vector<SCatalogPosition> points; // its fixes, in order
};

// The tracks of `found` (a search's answer): the recordings with a fix, in
// the order found.
std::vector<SKeptTrack> KeptTracks(const CLibraryCatalog& catalog, const QString& libraryFolder,
                                   const std::vector<SKeptRecording>& found);

// The page text (pure ASCII) of the configured provider.
QByteArray KeptDrivesPageText(const std::vector<SKeptTrack>& tracks, const STrackPageConfig& config = {});

// A click the page told: the track and the second of its recording.
struct SKeptTrackClick {
    int track = 0;
    int second = 0;
};
// Reads the page's "app:play-kept" address; none for any other.
std::optional<SKeptTrackClick> ReadKeptTrackClick(const QUrl& url);

} // namespace wendax
