#pragma once
// Free helpers shared across the program: where the program and its private
// temporary folder are, path building and splitting, file times, the
// great-circle distance of driven tracks, and the two jobs handed to external
// programs beside the executable (the broken-file check through cmd.sh and the
// first-frame extraction through ffmpeg for list thumbnails).
//
// Paths use '/' internally; native separators are accepted on input.

#include <QLoggingCategory>
#include <QString>
#include <cstdint>

namespace wendax {

Q_DECLARE_LOGGING_CATEGORY(lcMedia)

// ---------------------------------------------------------------- folders

// Folder of the executable, without a trailing separator. Empty when Qt cannot
// tell (no application object yet) and no override is set.
QString GetProgramFolder();

// Makes GetProgramFolder() answer `folder` (tests, tools run from another
// folder than their helpers). An empty text restores the executable's folder.
void SetProgramFolderOverride(const QString& folder);

// The per-user private temporary folder, with a trailing '/':
// <base>/wendax-<uid>/, created with mode 0700. The base is, in this order,
// the one given to SetTempFolderBase(), the environment variable
// WENDAX_TEMP_DIR, or QDir::tempPath().
// An existing folder is used only when it is a real directory (not a symbolic
// link) owned by this user that nobody else can write to; otherwise, or when
// it cannot be created, the answer is empty and callers must not write
// anything (an empty folder would otherwise mean the current folder); `whyNot`
// (when given) then says why, in words for the user.
QString GetTempFolder(QString* whyNot = nullptr);

// Sets the base of GetTempFolder(); an empty text goes back to the default.
void SetTempFolderBase(const QString& base);

// Everything up to and including the last separator of `path` ("/a/b/c.mov"
// gives "/a/b/"); empty for a bare file name.
QString GetFolderOfPath(const QString& path);

// True when `folder` is a directory this process may enter.
bool IsFolderAccessible(const QString& folder);

// True when the folder of `path` can be entered and `path` exists (a file or
// a directory). A bare name refers to the current folder.
bool FileExists(const QString& path);

// folder + "/" + name + extension; the dot is added when `extension` does not
// begin with one, so ".mov" and "mov" give the same path. An empty extension
// adds nothing.
QString MakePath(const QString& folder, const QString& name, const QString& extension);

// Splits `path` into its directory (without a drive letter, with the trailing
// separator), its name without extension and its extension with the dot
// ("/a/b/c.tar.gz" gives "/a/b/", "c.tar", ".gz"). Any output may be null.
void SplitPath(const QString& path, QString* directory, QString* name, QString* extension);

// Writes the first `byteCount` bytes of the Qt resource `resourcePath`
// (":/..."; -1 = all of it) to `filePath`, replaced in one step once complete.
// False when the resource is missing or shorter than `byteCount`, or the file
// cannot be written; the file is not touched then.
bool WriteResourceToFile(const QString& filePath, const QString& resourcePath, qint64 byteCount = -1);

// Major version of the operating system's kernel (6 for Linux 6.1); 0 when it
// cannot be read.
int GetWindowsMajorVersion();

// Last-write time of `path` as local time in 100 ns units since 1601-01-01
// (the file-time scale the thumbnail names and records use); 0 when the file
// cannot be queried.
std::int64_t GetLocalFileTime(const QString& path);

// ---------------------------------------------------------------- distance

// A position in millionths of a degree.
struct SGeoPoint {
    std::int32_t nLon = 0;
    std::int32_t nLat = 0;
};

// Great-circle distance in metres on a sphere of radius 6 367 000 m. The
// intermediate steps keep the single-precision roundings the recorded
// distances were always computed with, so sums match to the last bit.
float GetDistance(SGeoPoint p, SGeoPoint q);

// ---------------------------------------------------------------- external programs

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

// Asks <program folder>/cmd.sh whether `videoPath` is broken: the script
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
// picture `picturePath`, with ffmpeg from the program folder or else the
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
