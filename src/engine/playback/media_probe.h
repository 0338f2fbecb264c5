#pragma once
// What a file holds, found before a pipeline is built for it: its container
// by type-finding and its streams from the demuxer's header pads.

#include "engine/gst_support.h"

#include <QString>
#include <QStringList>

namespace wendax {

// What the probe found in a file before the pipeline is built.
struct SMediaInfo {
    CapsRef container; // the container's caps, null when the file is not media
    CapsRef video;     // first video stream, null when none
    CapsRef audio;     // first audio stream, null when none
    double duration = 0;
};

// The container type of a local file by its first bytes, found on the
// calling thread before any pipeline exists (a demuxer added from the
// type-finder's streaming thread while the pipeline changes state can
// deadlock with that change). Null when the file cannot be read or is no
// media.
CapsRef FindContainerType(const QString& path);

// Finds a local file's container type by type-finding and its streams' types
// from the pads the first of `demuxers` that reads the container makes once
// it has read the header; nothing is decoded. Waits at most `timeout`; a
// timeout of 0 finds nothing.
SMediaInfo ProbeMedia(const QString& path, const QStringList& demuxers, GstClockTime timeout);

} // namespace wendax
