#pragma once
// One listing of a card folder, taken once and then asked many questions:
// which regular files it holds, the file of a name without regard to case,
// the files whose names begin with a given text. Names are always compared
// as plain text, never as wildcard patterns ('[', '*' and '?' are ordinary
// characters in file names here).

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace wendax {

// One regular file of a listing (links resolved: a link to a regular file
// counts, with the size and times of its target).
struct SListedFile {
    QString name; // as written on disk (bytes that are not text kept: see file_name.h)
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0; // last write, nanoseconds since 1970 UTC
    std::int64_t ctimeNs = 0; // last change of the file or its attributes (cannot be set back)
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
};

class CFolderListing {
public:
    CFolderListing() = default;
    // Lists `folder`; a folder that cannot be read gives an empty listing.
    explicit CFolderListing(const QString& folder);

    const QString& Folder() const { return m_folder; }
    bool IsReadable() const { return m_readable; }

    // Regular files only: directories, FIFOs, sockets, device nodes and
    // dangling links are left out, so nothing read from a listing can block
    // or never end. In the order the directory returned them.
    const std::vector<SListedFile>& Files() const { return m_files; }
    // The regular file called `name` without regard to case (the exact name
    // first when several differ only in case); null when there is none.
    const SListedFile* Find(QStringView name) const;
    // folder + '/' + the file's name on disk.
    QString PathOf(const SListedFile& file) const;

private:
    QString m_folder;
    bool m_readable = false;
    std::vector<SListedFile> m_files;
    QHash<QString, std::vector<std::size_t>> m_byFoldedName; // case-folded name → files
};

// The child folder of `parent` named `name` without regard to case (cards
// come from file systems that ignore case, and cameras differ in how they
// write REC or EMC); empty when there is none.
QString FindChildFolder(const QString& parent, const QString& name);

} // namespace wendax
