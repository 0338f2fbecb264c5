#pragma once
// What the scan asks of the programs beside the executable: the broken-file
// check through cmd.sh and the first frame of a video through ffmpeg for the
// list's thumbnails, with the register of thumbnails made.

#include <QString>

namespace wendax {

// Longest wait for cmd.sh or ffmpeg. A program still running then is killed
// (with everything it started) and its run counts as failed.
inline constexpr int kExternalToolTimeoutMs = 120000;

// Changes that limit (tests); a value <= 0 restores kExternalToolTimeoutMs.
void SetExternalToolTimeout(int milliseconds);
// The limit in force.
int ExternalToolTimeout();

// Name of the environment variable through which cmd.sh learns the folder to
// write checkVideo.log into: a fresh private folder inside the temporary
// folder for each check, removed with its log when the check ends.
inline constexpr char kCheckLogDirVariable[] = "WENDAX_CHECK_LOG_DIR";

// Asks <helper folder>/cmd.sh whether `videoPath` is broken: the script
// writes checkVideo.log into the check's own folder (see above) and the word
// "Invalid" in it marks a broken file. Several checks may run at once. Everything that keeps the check from giving an answer
// (no script, no temporary folder, the script cannot start or exceeds the time
// limit, no log) counts as not broken, so a scan never drops a file for it.
bool IsVideoBroken(const QString& videoPath);

// The same check with the kind of damage and the reason when there is no
// verdict. NoVideo: the file opens but lists no video (its index, moov,
// overwritten with other data); the checker says so with kNoVideoComplaint,
// its only "Invalid". NoAnswer when the check could not run at all (no
// script, no temporary folder, the script did not start, no log); a check that
// ran out of time is Fine, as above.
enum class EVideoCheck { Fine, Broken, NoVideo, NoAnswer };
inline constexpr char kNoVideoComplaint[] = "Invalid index: no video track";
EVideoCheck CheckVideo(const QString& videoPath);

// Names the broken-file checker in use (its path, size and last-write time),
// so remembered verdicts can be dropped when it changes; empty without one.
QString BrokenFileCheckerIdentity();

// Writes the first frame of `videoPath`, scaled to width x height, as the
// picture `picturePath`, with ffmpeg from the helper folder or else the
// system's. Does nothing when the picture already exists. A picture left
// half-written by a failed or timed-out run is removed.
void ExtractFrame(const QString& videoPath, const QString& picturePath, int width, int height);

// Path of the list thumbnail of `videoPath`: temporary folder, the high and the
// low 32 bits of GetLocalFileTime() as signed decimals, then the video's name
// with the extension ".jpg". Empty when there is no temporary folder.
QString GetThumbnailPath(const QString& videoPath);

// Makes the thumbnail of `videoPath` (ExtractFrame at width x height unless it
// exists) and registers its path for DeleteThumbnails(). Thread-safe.
void MakeThumbnail(const QString& videoPath, int width, int height);

// Registers a thumbnail made elsewhere (the scanner's probe worker) for
// DeleteThumbnails(). Thread-safe.
void RegisterThumbnail(const QString& picturePath);

// Deletes every registered thumbnail file and empties the register. Thread-safe.
void DeleteThumbnails();

} // namespace wendax
