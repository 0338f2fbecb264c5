#include "core/telemetry_source.h"

#include "core/gps_info.h"

#include <QDir>
#include <QFileInfo>

namespace wendax {

QString FindSideFile(const QString& folder, const QString& baseName)
{
    const QDir dir(folder);
    for (const char* ext : {"nmea", "nme", "txt"}) {
        const QString wanted = baseName + u'.' + QLatin1String(ext);
        const QFileInfo exact(dir.filePath(wanted));
        if (exact.isFile())
            return exact.filePath();
        // Name filters match without regard to case unless told otherwise.
        const QStringList matches = dir.entryList({wanted}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        if (!matches.isEmpty())
            return dir.filePath(matches.front());
    }
    return {};
}

bool IsTelemetryContainer(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(u"mov", Qt::CaseInsensitive) == 0 || suffix.compare(u"mp4", Qt::CaseInsensitive) == 0;
}

bool LoadRecordingTelemetry(const QString& videoPath, CGPSInfo& info)
{
    const QFileInfo video(videoPath);
    const QString side = FindSideFile(video.path(), video.completeBaseName());
    if (!side.isEmpty())
        return info.LoadNmeaFile(side);
    if (IsTelemetryContainer(videoPath))
        return info.LoadMovFile(videoPath);
    info.Clear();
    return false;
}

} // namespace wendax
