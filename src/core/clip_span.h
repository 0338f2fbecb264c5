#pragma once
// A span of a drive, counted in seconds from the start of its first
// recording, that may run on across the drive's consecutive recordings: which
// part of which file it covers, the telemetry records it holds and the files
// an export of it writes.
#include "core/files/safe_file.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

namespace wendax {

class CGPSInfo;
struct SNmeaSecond;

// The part [from, to) of recording `video`, in seconds of that recording.
struct SClipPiece {
    std::size_t video = 0;
    double from = 0;
    double to = 0;
};

// Cuts [from, to) (seconds from the start of the first recording) into the
// pieces of the recordings whose lengths are `durations`. A span beyond the
// last recording ends with it; an empty answer means the span holds nothing.
std::vector<SClipPiece> PlanClipPieces(const std::vector<double>& durations, double from, double to);

// The records of the whole seconds the span [from, to) touches, renumbered
// from 0: record i belongs to second floor(from) + i of the drive. Each
// second's record comes from the recording that holds it; a recording with
// fewer records than seconds gives an invalid fix (and a zero G-sensor sample
// when it has any) for the seconds it lacks, so that the numbering holds.
// `telemetry` and `durations` are per recording, in order.
void SpanTelemetry(const std::vector<const CGPSInfo*>& telemetry, const std::vector<double>& durations, double from,
                   double to, CGPSInfo& out);

// A recording's telemetry as a span's side file is written from it: its
// records, and when they were read from a side file, that file's seconds
// (SplitNmeaSeconds).
struct SSpanTelemetrySource {
    const CGPSInfo* records = nullptr;
    const std::vector<SNmeaSecond>* sideFile = nullptr;
};

// The NMEA side file of the span [from, to): what SpanTelemetry would hold,
// second by second. A second read from a side file is copied as the camera
// wrote it, with its own times (the loader numbers records by their order,
// so record 0 is the span's first second without rewriting any); telemetry
// read from a container is written from its records. A second a recording
// lacks becomes an invalid fix (and five zero G-sensor samples when the
// recording has any), and a second with fewer than five G-sensor sentences
// is filled up to five, so that every later second keeps its number.
QByteArray SpanNmeaText(const std::vector<SSpanTelemetrySource>& sources, const std::vector<double>& durations, double from,
                        double to);

// The files an export writes: the video as the user named it, and the NMEA
// side file and the GPX track beside it with the same base name; with a
// file for each camera, the other cameras' videos beside it, named with
// their camera ("NAME_rear.mp4").
struct SClipFiles {
    QString video;
    QString nmea;
    QString gpx;
    QStringList cameraVideos;
    // Every one of them: the video, the other cameras', the NMEA and GPX files.
    QStringList All() const;
};
// `cameras` names the other cameras that get a file of their own ("rear").
SClipFiles ClipFilesFor(const QString& videoTarget, const QStringList& cameras = {});

// Refuses files an export of `videos` must not write: one that is one of the
// recordings or a recording's side file under any name (a link, a hard link,
// another case), and a side file that would be taken for a recording's own
// (the same folder and name as one of them). Ok otherwise.
SError CheckClipOutputs(const SClipFiles& files, const QStringList& videos);

} // namespace wendax

namespace wendax {

// The SpeedUnit setting as the settings dialog stores it and the panes read
// it (ReadSpeedUnit): true for mph; false for km/h, the default, and for a
// value that is neither.
bool ReadSpeedUnitIsMph();

} // namespace wendax
