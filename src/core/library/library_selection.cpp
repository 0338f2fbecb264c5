/*
 * Turns catalog rows into full paths, gathering each day folder once and asking the catalog for
 * the other files of each recording.
 */
#include "core/library/library_selection.h"

#include <QDir>

namespace wendax {

SLibrarySelection LibrarySelection(const CLibraryCatalog& catalog, const QString& libraryFolder,
                                   const std::vector<SKeptRecording>& found)
{
    SLibrarySelection out;
    const QDir library(QDir::cleanPath(libraryFolder));
    QSet<QString> folders;
    for (const SKeptRecording& r : found) {
        // YYYY/YYYY-MM-DD/...: the day folder is the card-like root.
        const QStringList parts = r.path.split(u'/');
        // A path such as 2024/a.mov has no day folder, so the recording is skipped with its files.
        if (parts.size() < 3)
            continue;
        const QString day = library.filePath(parts[0] + u'/' + parts[1]);
        if (!folders.contains(day)) {
            folders.insert(day);
            out.folders << day;
        }
        out.files.insert(library.filePath(r.path));
        for (const SCatalogFile& f : catalog.Files(r.id)) {
            // Files with the role "side" are not listed.
            if (f.role != u"side")
                out.files.insert(library.filePath(f.path));
        }
    }
    // Dated names make a plain sort chronological, whatever the order of the rows.
    out.folders.sort();
    return out;
}

} // namespace wendax
