#pragma once
// The recording sources offered to the user: camera cards and the local
// recordings folder.

#include "core/bounded_text.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace wendax {

// Source kinds.
// The library (kDiskLibrary) lists what a search of the drive library found.
enum : std::int32_t { kDiskLocal = 0, kDiskCardRec = 1, kDiskCardEmergency = 2, kDiskLibrary = 3 };

// A mounted file system as the mount table lists it.
struct SMountedVolume {
    QString device; // "/dev/sdb1"
    QString mountPoint; // "/media/me/CARD"
    bool removable = false;
};

// The volumes of a mount table in /proc/mounts format (octal escapes such as
// \040 for spaces), in table order. A volume is removable when its block
// device says so under `sysBlockRoot` (normally /sys/class/block: the
// partition's disk has removable = 1) or when it is mounted where desktop
// automounters put removable media (/media, /run/media).
QList<SMountedVolume> ParseMountTable(const QByteArray& mounts, const QString& sysBlockRoot);
// The mount table the program watches: /proc/self/mounts, or the file named
// by WENDAX_MOUNT_TABLE (end-to-end tests stand in cards that way; the
// removable flags are then read below WENDAX_SYS_BLOCK when it is set).
QString SystemMountTablePath();
// The volumes mounted on this machine now.
QList<SMountedVolume> SystemMountedVolumes();

struct SXRKDiskItem {
    TextPath szPath; // folder to scan
    int nIcon = 0; // icon resource number
    std::int32_t nType = kDiskLocal;
};

class CXRKDiskList {
public:
    // Icon resource numbers per source kind.
    static constexpr int kIconLocal = 138;
    static constexpr int kIconCard = 137;
    static constexpr int kIconEmergency = 139;
    static constexpr int kIconLibrary = 141;

    // Appends a source; icon 0 takes the list's icon for the kind.
    SXRKDiskItem* AddDisk(std::int32_t kind, const QString& path, int icon = 0);
    // First source whose path equals `path` without regard to case, or null.
    SXRKDiskItem* FindDiskByPath(const QString& path) const;
    // First source of that kind, or null.
    SXRKDiskItem* FindDiskByType(std::int32_t kind) const;

    // Replaces the list with the camera folders of the removable volumes, in
    // volume order: REC (kind 1, counted) and EmgRec (kind 2) of each. Returns
    // the number of cards.
    int EnumRemovableDrives(const QList<SMountedVolume>& volumes = SystemMountedVolumes());

    void RemoveAll() { m_disks.clear(); }
    int GetCount() const { return int(m_disks.size()); }
    SXRKDiskItem* GetAt(int index) const { return m_disks.at(std::size_t(index)).get(); }

    static int IconForKind(std::int32_t kind);

private:
    std::vector<std::unique_ptr<SXRKDiskItem>> m_disks;
};

} // namespace wendax
