#include "core/scan/folder_listing.h"

#include "core/files/file_name.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace wendax {

namespace {

struct SDirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

std::int64_t nanoseconds(const struct timespec& t)
{
    return std::int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

QString fold(QStringView name) { return name.toString().toCaseFolded(); }

} // namespace

CFolderListing::CFolderListing(const QString& folder)
    : m_folder(folder)
{
    if (folder.isEmpty())
        return;
    const QByteArray native = EncodeFileName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::unique_ptr<DIR, SDirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return;
    }
    m_readable = true;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // Skip what the directory already tells apart without a stat.
        if (entry->d_type == DT_DIR || entry->d_type == DT_FIFO || entry->d_type == DT_SOCK
            || entry->d_type == DT_CHR || entry->d_type == DT_BLK)
            continue;
        struct stat st {};
        // Follows links: a link counts as what it points at.
        if (::fstatat(::dirfd(dir.get()), name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        SListedFile file;
        file.name = DecodeFileName(name); // every byte kept, text or not
        file.size = st.st_size;
        file.mtimeNs = nanoseconds(st.st_mtim);
        file.ctimeNs = nanoseconds(st.st_ctim);
        file.inode = st.st_ino;
        file.device = st.st_dev;
        m_byFoldedName[fold(file.name)].push_back(m_files.size());
        m_files.push_back(std::move(file));
    }
}

const SListedFile* CFolderListing::Find(QStringView name) const
{
    const auto it = m_byFoldedName.constFind(fold(name));
    if (it == m_byFoldedName.constEnd())
        return nullptr;
    for (const std::size_t i : *it)
        if (m_files[i].name == name)
            return &m_files[i];
    return &m_files[it->front()];
}

QString CFolderListing::PathOf(const SListedFile& file) const { return m_folder + u'/' + file.name; }

QString FindChildFolder(const QString& parent, const QString& name)
{
    // Read by the bytes of the names, as the listing above: a card whose
    // own path is not text still has its REC and EMC found.
    const int fd = ::open(EncodeFileName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const std::unique_ptr<DIR, SDirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return {};
    }
    QStringList folders;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* child = entry->d_name;
        const QString decoded = DecodeFileName(child);
        if (decoded.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        struct stat st {};
        // Follows links: a link to a folder is a folder.
        if (entry->d_type == DT_DIR || (::fstatat(::dirfd(dir.get()), child, &st, 0) == 0 && S_ISDIR(st.st_mode)))
            folders << decoded;
    }
    if (folders.isEmpty())
        return {};
    // The name as asked for, else the first of the others in name order.
    const QString found = folders.contains(name) ? name : *std::min_element(folders.begin(), folders.end());
    return parent.endsWith(u'/') ? parent + found : parent + u'/' + found;
}

} // namespace wendax
