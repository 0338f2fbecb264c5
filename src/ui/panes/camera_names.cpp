/*
 * Gives a camera's channel its translated name and builds a snapshot row's text from the
 * snapshot's stored name, adding the camera where the file names tell it.
 */
#include "ui/panes/camera_names.h"

#include "core/files/snapshot_files.h"
#include "core/scan/recording_records.h"

#include <QCoreApplication>
#include <QFileInfo>

// The context of the cameras' names in the catalogs.
struct Cameras {
    Q_DECLARE_TR_FUNCTIONS(Cameras)
};

namespace wendax {

QString CameraLabel(EChannel channel)
{
    switch (channel) {
    case EChannel::Front:
        return Cameras::tr("front");
    case EChannel::Rear:
        return Cameras::tr("rear");
    case EChannel::Interior:
        return Cameras::tr("interior");
    }
    // An enum value outside the three cases ends here and gives an empty label.
    return {};
}

QString SnapshotRowLabel(const SXRKImageExtItem& snapshot)
{
    const QString label = snapshot.szName.str();
    // Without its recording there is no file name to compare the snapshot's with, so the row keeps
    // its stored name alone.
    if (!snapshot.pVideoItem)
        return label;
    const QString word = SnapshotChannelWord(QFileInfo(snapshot.szPath.str()).fileName(), snapshot.pVideoItem->szFileName.str());
    const std::optional<EChannel> camera = ChannelFromWord(word);
    return camera ? label + u' ' + CameraLabel(*camera) : label;
}

} // namespace wendax
