#pragma once
// Saving a copy of a recording: the video under the name the user chose
// (with the video's own extension) and its NMEA side file beside it (with the
// side file's own extension). A recording of several cameras brings its other
// channels along, each under the same name in a folder named after its
// camera beside the copy (Rear/, Interior/), where the scan finds them as the
// copy's channels again. All files are written under temporary names and put
// in place together once all are complete, so a failed copy leaves no half
// file and no video without its side file. A copy onto the recording itself
// is refused; an existing file is replaced only when the user said so.

#include "core/files/safe_file.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace wendax {

struct SXRKVideoExtItem;

// The files a copy will write, known before anything is written so that the
// user can be asked about the ones that exist.
struct SCopyPlan {
    QString videoSource, videoCopy;
    QString sideSource, sideCopy; // both empty without a side file
    std::vector<std::pair<QString, QString>> channels; // source, copy of each other camera
    // Every copy, in the order above.
    QStringList Copies() const;
    // The copies that exist already, in the order above.
    QStringList Existing() const;
};

// The copies of `video` into the folder and under the base name of
// `chosenPath` (the extension typed is ignored).
SCopyPlan PlanRecordingCopy(const SXRKVideoExtItem& video, const QString& chosenPath);

// Copies the files of `plan`. With EExisting::Keep a copy that exists (or
// appears meanwhile) fails the whole copy and nothing is changed. On failure
// the reason is returned and no copy of this run is left behind.
SError CopyRecording(const SCopyPlan& plan, EExisting existing);

} // namespace wendax
