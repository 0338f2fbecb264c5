/*
 * Builds the list of recording sources and finds camera cards among the mounted volumes.
 * SystemMountedVolumes reads the mount table, ParseMountTable splits and unescapes it and marks
 * the removable volumes, and EnumRemovableDrives looks on those for the camera folders and adds a
 * source for each one found. The list owns its items, and clearing it invalidates every item
 * pointer handed out before.
 */
#include "core/scan/disk_list.h"

#include "core/files/file_name.h"
#include "core/scan/folder_listing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wendax {

int CXRKDiskList::IconForKind(std::int32_t kind)
{
    switch (kind) {
    case kDiskCardRec:
        return kIconCard;
    case kDiskCardEmergency:
        return kIconEmergency;
    case kDiskLibrary:
        return kIconLibrary;
    default:
        return kIconLocal;
    }
}

SXRKDiskItem* CXRKDiskList::AddDisk(std::int32_t kind, const QString& path, int icon)
{
    auto disk = std::make_unique<SXRKDiskItem>();
    disk->nType = kind;
    disk->szPath = path;
    disk->nIcon = icon ? icon : IconForKind(kind);
    m_disks.push_back(std::move(disk));
    // Items are allocated one by one, so this pointer survives later additions although the vector
    // may move its elements.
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

namespace {

// Undoes the octal escapes of the mount table ("\040" is a space).
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Takes a backslash with three characters after it that read as a non-zero octal number:
        // "\040" gives 32, a space. Anything else, "\000" included, is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size() && field.mid(i + 1, 3).toInt(nullptr, 8) > 0) {
            out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return DecodeFileName(out);
}

bool readFlag(const QString& path)
{
    QFile f(path);
    // A flag that cannot be opened counts as not set. Trimming removes the newline that ends the
    // value.
    return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "1";
}

// The removable flag of a block device: a partition (sdb1) has none of its
// own, its disk (sdb) has it.
bool deviceIsRemovable(const QString& device, const QString& sysBlockRoot)
{
    if (!device.startsWith(u"/dev/"))
        return false;
    const QString node = QDir(sysBlockRoot).filePath(QFileInfo(device).fileName());
    if (!QFileInfo::exists(node))
        return false;
    // Entries in /sys/class/block are links, so ".." is resolved from the link's target, where the
    // parent of sdb1 is sdb. Cleaning this path as text first would drop the device name and look
    // in the wrong folder.
    if (QFileInfo::exists(node + QStringLiteral("/partition")))
        return readFlag(node + QStringLiteral("/../removable"));
    return readFlag(node + QStringLiteral("/removable"));
}

bool isAutomountPoint(const QString& mountPoint)
{
    return mountPoint.startsWith(u"/media/") || mountPoint.startsWith(u"/run/media/");
}

} // namespace

QList<SMountedVolume> ParseMountTable(const QByteArray& mounts, const QString& sysBlockRoot)
{
    QList<SMountedVolume> volumes;
    for (const QByteArray& line : mounts.split('\n')) {
        // Splitting has to come before unescaping: spaces inside a path are still "\040" here and
        // cannot be mistaken for separators.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        SMountedVolume v{unescapeMountField(fields[0]), unescapeMountField(fields[1]), false};
        v.removable = deviceIsRemovable(v.device, sysBlockRoot) || isAutomountPoint(v.mountPoint);
        volumes.push_back(v);
    }
    return volumes;
}

QString SystemMountTablePath()
{
    const QString injected = qEnvironmentVariable("WENDAX_MOUNT_TABLE");
    return injected.isEmpty() ? QStringLiteral("/proc/self/mounts") : injected;
}

QList<SMountedVolume> SystemMountedVolumes()
{
    QFile mounts(SystemMountTablePath());
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    const QString sysBlock = qEnvironmentVariable("WENDAX_SYS_BLOCK");
    return ParseMountTable(mounts.readAll(), sysBlock.isEmpty() ? QStringLiteral("/sys/class/block") : sysBlock);
}

int CXRKDiskList::EnumRemovableDrives(const QList<SMountedVolume>& volumes)
{
    // Drops sources of every kind, so a local folder or library entry has to be added again
    // afterwards.
    RemoveAll();
    int cards = 0;
    for (const SMountedVolume& volume : volumes) {
        if (!volume.removable)
            continue;
        const QString rec = FindChildFolder(volume.mountPoint, QStringLiteral("REC"));
        if (!rec.isEmpty()) {
            AddDisk(kDiskCardRec, rec);
            ++cards;
        }
        const QString emergency = FindChildFolder(volume.mountPoint, QStringLiteral("EmgRec"));
        // Not counted: a volume with both folders adds two sources but one card, and one with only
        // EmgRec is listed while the result may be 0.
        if (!emergency.isEmpty())
            AddDisk(kDiskCardEmergency, emergency);
    }
    return cards;
}

} // namespace wendax
