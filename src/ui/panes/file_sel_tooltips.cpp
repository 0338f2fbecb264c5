// The tooltips of the play list's rows: a video's files (each camera's) and
// what is known of it, a snapshot's file and its place in the recording.
#include "ui/panes/file_sel_view.h"

#include "core/files/file_name.h"
#include "ui/panes/camera_names.h"

#include <QDir>
#include <algorithm>

namespace wendax {

namespace {

// Hours are shown only from 3600 seconds on: 3725 gives "1:02:05", 125 gives "02:05". Below that
// the minutes stay under 60, so the short form needs no remainder for them.
QString durationText(int seconds)
{
    return seconds >= 3600 ? QString::asprintf("%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60)
                           : QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

} // namespace

QString CXRKFileSelView::toolTipFor(const SXRKFileExtItem& entry) const
{
    if (entry.nType == kEntryImage) {
        const auto& snapshot = static_cast<const SXRKImageExtItem&>(entry);
        // Both values go into one arg() call, so a "%2" inside a file name stays text; chained
        // calls would take it for a placeholder.
        return tr("%1\nSnapshot at %2")
            .arg(DisplayFileName(QDir::toNativeSeparators(snapshot.szPath.str())), DisplayFileName(SnapshotRowLabel(snapshot)));
    }
    // Drive rows end here with no text. The check also guards the cast below, which verifies
    // nothing at run time.
    if (entry.nType != kEntryVideo)
        return {};
    const auto& video = static_cast<const SXRKVideoExtItem&>(entry);
    QStringList lines{DisplayFileName(QDir::toNativeSeparators(video.VideoPath()))};
    for (const SXRKChannelItem& channel : video.vecChannels) {
        const QString path = DisplayFileName(QDir::toNativeSeparators(channel.szPath.str()));
        switch (channel.kind) {
        case EChannel::Front: lines << tr("Front camera: %1").arg(path); break;
        case EChannel::Rear: lines << tr("Rear camera: %1").arg(path); break;
        case EChannel::Interior: lines << tr("Interior camera: %1").arg(path); break;
        }
    }
    // One telemetry record per second of the recording.
    if (const std::size_t seconds = video.gpsInfo.GetGPSCount())
        lines << tr("Duration: %1").arg(durationText(int(seconds)));
    // The title is empty when no drive holds the video, and the line is then left out.
    if (const QString title = DriveTitle(video); !title.isEmpty())
        lines << tr("Drive: %1").arg(title);
    return lines.join(u'\n');
}

// Finds the drive by the video's address, not its path: pass the catalog's own object, as a copy
// would match nothing and give an empty title. The index of the matching segment is what
// GetSegmentName takes.
QString CXRKFileSelView::DriveTitle(const SXRKVideoExtItem& video) const
{
    const auto& segments = m_scanner.Segments();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (std::find(segments[i].vecVideo.begin(), segments[i].vecVideo.end(), &video) != segments[i].vecVideo.end())
            return m_scanner.GetSegmentName(int(i));
    }
    return {};
}

} // namespace wendax
