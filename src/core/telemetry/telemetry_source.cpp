/*
 * Picks one telemetry source for a video and loads it into the caller's CGPSInfo. A side file that
 * is found settles the choice: its load result is returned as it is, and the container is not
 * tried after a failure.
 */
#include "core/telemetry/telemetry_source.h"

#include "core/scan/folder_listing.h"
#include "core/telemetry/gps_info.h"

#include <QDir>
#include <QFileInfo>

namespace wendax {

QString FindSideFile(const CFolderListing& folder, const QString& baseName)
{
    for (const char* ext : {"nmea", "nme", "txt"}) {
        if (const SListedFile* file = folder.Find(QString(baseName + u'.' + QLatin1String(ext))))
            return folder.PathOf(*file);
    }
    return {};
}

QString FindSideFile(const QString& folder, const QString& baseName)
{
    return FindSideFile(CFolderListing(QDir::cleanPath(folder)), baseName);
}

bool IsTelemetryContainer(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(u"mov", Qt::CaseInsensitive) == 0 || suffix.compare(u"mp4", Qt::CaseInsensitive) == 0;
}

bool LoadRecordingTelemetry(const QString& videoPath, CGPSInfo& info)
{
    const QFileInfo video(videoPath);
    // completeBaseName drops only the last suffix, so a.b.mp4 looks for a.b.nmea.
    const QString side = FindSideFile(video.path(), video.completeBaseName());
    if (!side.isEmpty())
        return info.LoadNmeaFile(side);
    if (IsTelemetryContainer(videoPath))
        return info.LoadMovFile(videoPath);
    // With no source to load, info must not keep the records of an earlier video.
    info.Clear();
    return false;
}

} // namespace wendax
