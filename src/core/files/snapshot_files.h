#pragma once
// The files of a snapshot: the grabbed frame as a BMP file, the GPS block
// inserted into the JPEG, the identifier property, and the final name and
// place of the picture beside its recording.

#include "core/error.h"
#include "core/files/safe_file.h"
#include "core/telemetry/gps_info.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace wendax {

// Name of the grabbed frame in the temporary folder.
inline constexpr char kSnapshotBmpName[] = "bmptest.bmp";

// Size of the GPS APP1 block and the place it goes in the encoder's JPEG
// (after the start-of-image marker and the 18-byte JFIF segment).
inline constexpr int kGpsExifBlockSize = 150;
inline constexpr int kGpsExifInsertOffset = 20;

// Writes a BMP file: the 14-byte file header, then the packed bitmap (info
// header, colour table, pixels) as the renderer gives it. Replaces an old
// file, only once the new one is complete. False when the packed bitmap is
// shorter than its header says or the file cannot be written; `error` (when
// given) then says why.
bool WriteBmpFile(const QString& path, const QByteArray& packedDib, QString* error = nullptr);

// True for a fix a picture may be tagged with: status 'A' and a position on
// the globe (a container's block can claim 'A' for anything).
bool IsGeotagFix(const S_GPSINFO* gps);

// The GPS APP1 block for one fix: GPSVersionID 2.3.0.0, the hemispheres
// (from the position's sign) and the latitude and longitude in degrees,
// minutes and seconds. Empty without a fix IsGeotagFix takes: a picture
// without a position carries no GPS tag at all.
QByteArray BuildGpsExifBlock(const S_GPSINFO* gps);

// Inserts the GPS block after the first 20 bytes of the JPEG at `path`;
// without a block (no fix) the picture is left as it is.
// The file is replaced in one step once the new one is complete: a full disk
// leaves the picture as it was, never empty or cut. Fails with the reason
// when it cannot be read, is not a regular file, is shorter than 20 bytes or
// cannot be written.
SError InsertGpsExif(const QString& path, const S_GPSINFO* gps);

// The identifier as the EXIF user comment carries it: the 8-byte character
// code "ASCII\0\0\0" and the text, as the recordings' identifiers are hex
// digits; a text with other characters gets "UNICODE\0" and UTF-16LE. Photo
// tools show the text itself; ReadImageComment reads this and the older form
// (UTF-16LE with a zero character, no character code).
QByteArray IdentifierProperty(const QString& identifier);

// The times a snapshot carries besides its position, so that photo tools
// sort it: DateTimeOriginal, the frame's local time; GPSDateStamp and
// GPSTimeStamp, the fix's UTC date and time. An invalid value is not written.
struct SSnapshotTimes {
    QDateTime original;
    QDateTime gpsUtc;
};
// The frame's time is the recording's time as the list shows it (its file's
// last change) plus the whole seconds of the frame; the fix's time is that
// of a valid fix ('A') with a whole date.
SSnapshotTimes SnapshotTimes(const QString& videoPath, double seconds, const S_GPSINFO* gps);

// "x.bmp" -> "x.jpg" (the last three characters replaced).
QString JpegPathForBmp(const QString& bmpPath);
// "x.jpg" -> "x_metadata.jpg" (the last four characters replaced).
QString MetadataJpegPath(const QString& jpegPath);

// The snapshot folder of a recording: the setting below the recording's
// folder when it is relative, else the setting itself.
QString SnapshotFolder(const QString& videoPath, const QString& snapShotPath);
// N + "_%08d.jpg" with the position in whole milliseconds; a picture of
// another camera channel than the recording's own file (`channel`, e.g.
// "rear") gets N + "_%08d_rear.jpg", which still lists under the recording.
QString SnapshotFileName(const QString& videoPath, double positionSeconds, const QString& channel = {});

// Reads a snapshot's file name: true when it is `videoName` + "_" + anything +
// ".jpg" (the name taken literally, without regard to case); the play
// position is then up to nine leading decimal digits after the "_" as
// milliseconds (0 when there are none), in seconds.
//   ReadSnapshotName(u"clip_00061500.jpg", u"clip", &s) gives true, s = 61.5
bool ReadSnapshotName(QStringView fileName, QStringView videoName, double* seconds);
// The word after the position of a snapshot's name that `videoName` reads
// (ReadSnapshotName): "rear" of "N_00061500_rear.jpg" and of
// "N_00061500_rear(2).jpg"; empty when there is none.
QString SnapshotChannelWord(QStringView fileName, QStringView videoName);
// The list's label of a snapshot at `seconds`: "mm:ss" below an hour, else "hh:mm:ss".
QString SnapshotLabel(double seconds);

// Where a finished snapshot went: its path and the time of the frame it
// shows, or the reason it was not stored (for the user: it names the folder
// and what the system said).
struct SStoredSnapshot {
    QString path;
    double seconds = 0; // the frame's time in the recording, as its name gives it
    SError error; // area Snapshot
    explicit operator bool() const { return !path.isEmpty(); }
};

// "The snapshot could not be saved." and why, in the snapshot's area.
SError SnapshotFailure(const SError& why);
SError SnapshotFailure(const QString& why);

// Moves the finished JPEG to its place: the snapshot folder (created, one
// level) and the snapshot name, with "(2)", "(3)", ... before ".jpg" when a
// file of that name exists. Never replaces a file, also when another process
// files a snapshot of the same name at the same time. The picture is copied
// through a temporary in the snapshot folder, checked to the last byte, and
// only then given its name; the JPEG at jpegPath is removed once stored. On
// failure nothing is left in the folder and the JPEG stays where it was.
SStoredSnapshot StoreSnapshotFile(const QString& jpegPath, const QString& videoPath, const QString& snapShotPath,
                                  double positionSeconds, const QString& channel = {});

// StoreSnapshotFile's path alone (empty when nothing was stored), for callers
// that do not tell the user why.
QString StoreSnapshot(const QString& jpegPath, const QString& videoPath, const QString& snapShotPath,
                      double positionSeconds);

} // namespace wendax
