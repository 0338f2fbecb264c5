#pragma once
// Saving a copy of a recording: the video under the name the user chose
// (with the video's own extension) and its NMEA side file beside it (with the
// side file's own extension). Each file is written under a temporary name and
// renamed when complete, so a failed copy leaves no half file; a copy onto
// the file itself is refused instead of truncating the original.

#include <QString>

namespace wendax {

struct SXRKVideoExtItem;

struct SCopyResult {
    bool ok = true;
    QString error; // what went wrong, for the user; empty when ok
    QString videoCopy; // paths written
    QString sideCopy;
};

// Copies `video` to the folder and base name of `chosenPath` (its extension
// is ignored), replacing files that exist there.
SCopyResult CopyRecording(const SXRKVideoExtItem& video, const QString& chosenPath);

// Copies one file through a temporary name in the target's folder; false
// with `error` set when the source cannot be read, the target is the source
// itself, or the copy cannot be completed.
bool CopyFileSafely(const QString& source, const QString& target, QString* error);

} // namespace wendax
