#pragma once
// What the scanner is to list of the library for a search: the day folders
// that hold the recordings found and the files (recordings and their other
// cameras' files) to take from them (CXRKFileDetect::SetSelection). So the
// results come as a card's recordings do, with drives, snapshots, channels
// and telemetry, and play, map, copy and export work on them alike.

#include "core/library/library_catalog.h"

#include <QSet>
#include <QStringList>

namespace wendax {

struct SLibrarySelection {
    QStringList folders; // full paths, oldest day first
    QSet<QString> files; // full paths
};

SLibrarySelection LibrarySelection(const CLibraryCatalog& catalog, const QString& libraryFolder,
                                   const std::vector<SKeptRecording>& found);

} // namespace wendax
