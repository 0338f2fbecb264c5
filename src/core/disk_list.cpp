/*
 * Keeps the disks in the order they were added and looks them up by walking that order, so the
 * first match wins. The list owns the items; callers get plain pointers, which stay valid as the
 * list grows because each item is allocated on its own.
 */
#include "core/disk_list.h"

namespace wendax {

int CXRKDiskList::IconForKind(std::int32_t kind)
{
    switch (kind) {
    case kDiskCardRec:
        return kIconCard;
    case kDiskCardEmergency:
        return kIconEmergency;
    default:
        return kIconLocal;
    }
}

SXRKDiskItem* CXRKDiskList::AddDisk(std::int32_t kind, const QString& path, int icon)
{
    auto disk = std::make_unique<SXRKDiskItem>();
    disk->nType = kind;
    disk->szPath = path;
    // Icon 0 means none was chosen, and the kind decides.
    disk->nIcon = icon ? icon : IconForKind(kind);
    m_disks.push_back(std::move(disk));
    return m_disks.back().get();
}

SXRKDiskItem* CXRKDiskList::FindDiskByPath(const QString& path) const
{
    for (const auto& disk : m_disks)
        if (disk->szPath.str().compare(path, Qt::CaseInsensitive) == 0)
            return disk.get();
    return nullptr;
}

SXRKDiskItem* CXRKDiskList::FindDiskByType(std::int32_t kind) const
{
    for (const auto& disk : m_disks)
        if (disk->nType == kind)
            return disk.get();
    return nullptr;
}

} // namespace wendax
