#pragma once
// The cameras of a recording as the user reads their names: the labels on
// their pictures and on the snapshot rows taken from them. (Files and the
// tool keep the untranslated names of ChannelName.)

#include "core/scan/channel_pairing.h"

#include <QString>

namespace wendax {

struct SXRKImageExtItem;

// "front", "rear", "interior" in the user's language.
QString CameraLabel(EChannel channel);

// A snapshot row's text: its time ("00:05"), and the camera when its name
// gives one ("00:05 rear").
QString SnapshotRowLabel(const SXRKImageExtItem& snapshot);

} // namespace wendax
