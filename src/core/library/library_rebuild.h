#pragma once
// The catalog made again from the library folder, which is the truth: every
// day folder (YYYY/YYYY-MM-DD) is scanned as a card is, and each recording
// found is filed as keeping files it.

#include "core/library/library_catalog.h"
#include "core/library/library_events.h"

#include <QStringList>
#include <atomic>
#include <functional>

namespace wendax {

struct SRebuildReport {
    int recordings = 0; // filed
    int failed = 0;
    bool cancelled = false;
    QStringList errors;
};

// Empties `catalog` and files every recording of `libraryFolder` again.
// `progress` hears the day folder being read.
SRebuildReport RebuildCatalog(CLibraryCatalog& catalog, const QString& libraryFolder, const LibraryEventFinder& events,
                              const std::atomic<bool>* cancel = nullptr,
                              const std::function<void(const QString& dayFolder)>& progress = {});

// The day folders of the library, oldest first, relative to it.
QStringList LibraryDayFolders(const QString& libraryFolder);

// Opens the catalog for a rebuild: a SQLite file that does not open as a
// catalog (damaged, or not a database) is moved aside as FILE.damaged and
// a new one is made in its place. False with LastError() otherwise.
bool OpenCatalogForRebuild(CLibraryCatalog& catalog, const SCatalogConnection& connection, QString* movedAside = nullptr);

} // namespace wendax
