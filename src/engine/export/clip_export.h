#pragma once
// Export of a span of a drive: the video as one MP4 or QuickTime file, by stream copy or
// re-encoded with the telemetry drawn on every frame, and beside it the
// span's NMEA side file and GPX track. The span may run on across the
// drive's consecutive recordings; the files are joined without re-encoding
// when copied. A camera with several channels gives the main camera's
// video, a video for each camera, or one picture laid out of all of them.
// Everything is written through temporaries that are renamed into place
// only when all the files are complete, so a failure or a cancel leaves
// nothing behind and an existing file is replaced only when the caller
// asked for it.
#include "core/channel_layout.h"
#include "core/clip_span.h"
#include "core/error.h"
#include "core/files/safe_file.h"
#include "core/telemetry/gps_info.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace wendax {

class CClipLook;

// Which cameras' pictures the clip of a camera with several channels holds.
enum class EClipCameras {
    Main,     // the main camera's alone (the recordings' own files, or mainCamera's)
    EachFile, // every camera's in a file of its own: NAME.mp4 the recordings' own, NAME_rear.mp4 ...
    LaidOut,  // all of them in one picture, inset or side by side as `layout` says (encoded anew)
};

// Another camera of the span's recordings.
struct SClipCamera {
    QString name;       // "rear", "interior": its own file is NAME_rear.mp4
    QStringList videos; // its file of each of the request's videos, in the same order
};

struct SClipRequest {
    QStringList videos;      // consecutive recordings of one drive, in order
    double from = 0;         // seconds from the start of videos[0]
    double to = 0;           // beyond the last recording: up to its end
    int toVideo = 0;         // `to` counts from the start of videos[toVideo] (the player's out
                             // mark is in seconds of its own recording)
    bool overlay = false;    // re-encode with date, speed, position and G-sensor trace drawn in
    bool speedInMph = false; // the overlay's speed unit
    QString target;          // the video file; the side files take its base name
    EExisting existing = EExisting::Keep;
    QString driveId;         // the drive's identifier; empty: that of videos[0]
    QDateTime driveStart;    // camera clock; invalid: the first valid fix of videos[0]
    // What LookAtClip found for this span (the same videos, from, to and
    // toVideo); null: the export looks itself.
    std::shared_ptr<const CClipLook> look;
    // The recordings' other cameras, and which of them the clip holds. The
    // side files and the telemetry are always those of `videos`.
    std::vector<SClipCamera> cameras;
    EClipCameras cameraChoice = EClipCameras::Main;
    int mainCamera = 0; // 0: `videos`; k: cameras[k - 1]
    EChannelLayout layout = EChannelLayout::Inset; // LaidOut: Inset or SideBySide
    EInsetCorner corner = EInsetCorner::BottomRight;
    // The telemetry records of each of `videos` as the catalog read them;
    // null (or none for one of them): the export reads them from the
    // recording. Side files are still read for their sentences, which the
    // clip's side file copies.
    std::shared_ptr<const DriveRecords> telemetry;
};

struct SClipResult {
    enum EOutcome { Done, Cancelled, InputError, OutputError };
    EOutcome outcome = InputError;
    SError error;       // area Export, for the user and the log; empty when Done or Cancelled
    SClipFiles files;   // what was written (Done only); the other cameras' files with EachFile
    double start = 0;   // where the video starts, seconds from the start of videos[0]:
                        // the key frame at or before `from` when copied, `from` with overlay
    double end = 0;     // where it ends (`to`, or the drive's end)
    bool ok() const { return outcome == Done; }
};

// Runs the export on the calling thread. `cancel` is polled; `progress`
// (may be empty) hears the fraction done, from 0 to 1, from any thread.
SClipResult ExportClip(const SClipRequest& request, const std::atomic<bool>& cancel,
                       const std::function<void(double)>& progress = {});

// What a look at the recordings of a span found before anything is written:
// each recording's length and formats, the key frame a copy starts at, the
// codecs an MP4 file cannot carry, why the recordings cannot be joined, or
// why one of them cannot be read. The recordings it opened stay open (a few
// of them at most) for the export it is handed to, which goes on from where
// the look left them instead of opening them again; a later export with the
// same look opens its own.
class CClipLook {
public:
    struct SFound; // engine/export/clip_look.h
    explicit CClipLook(std::unique_ptr<SFound> found);
    ~CClipLook();
    CClipLook(const CClipLook&) = delete;
    CClipLook& operator=(const CClipLook&) = delete;

    // Where a copy starts: the key frame at or before the span's start, in
    // seconds from the start of videos[0]; `from` when it cannot be told.
    double CopyStart() const;
    // See ClipCodecsOutsideMp4.
    const QStringList& CodecsOutsideMp4() const;
    const SFound& Found() const { return *m_found; }

private:
    std::unique_ptr<SFound> m_found;
};

// Opens each recording of the span once, on the calling thread; `cancel` is
// polled. A failure is kept in the look and told by the export it is handed to.
std::shared_ptr<const CClipLook> LookAtClip(const SClipRequest& span, const std::atomic<bool>& cancel);

// The span the look handed to the export of `request` is to be taken of:
// the files its first video is made from (the main camera's, unless each
// camera gets a file of its own, where the recordings' own come first).
SClipRequest ClipLookSpan(const SClipRequest& request);

// The codecs of the recordings (their first, which the others must match)
// that an MP4 file cannot carry as recorded ("MJPEG", "PCM"); empty when it
// can carry them all or the recording cannot be read.
QStringList ClipCodecsOutsideMp4(const QStringList& videos);

// The file a clip asked for as `target` is written to, where
// `codecsOutsideMp4` are the recordings' codecs an MP4 file cannot carry
// (ClipCodecsOutsideMp4, CClipLook). A clip is what its name says: a .mov
// name is a QuickTime file, any other an MP4 file. A copy whose codecs MP4
// cannot carry is a QuickTime file, so a .mp4 name becomes .mov for it; an
// encoded clip (the overlay: H.264 and AAC) keeps the name asked for.
// ExportClip refuses a copy it cannot write under the name given; callers
// pick the name with this first.
QString ClipVideoTarget(const QString& target, const QStringList& codecsOutsideMp4, bool overlay);

// The key frame at or before `from` (seconds from the start of videos[0])
// where a copied export would start; `from` itself when it cannot be told.
// Opens the recordings up to the one `from` falls in.
double ClipCopyStart(const QStringList& videos, double from);

// The export on a thread of its own, for the window: progress and the end
// arrive as signals on the object's thread. Destroying the object cancels a
// running export and waits for it to clean up.
class CClipExport : public QObject {
    Q_OBJECT
public:
    explicit CClipExport(QObject* parent = nullptr);
    ~CClipExport() override;

    // Ignored while an export runs.
    void Start(const SClipRequest& request);
    void Cancel();
    bool IsRunning() const { return m_running; }
    const SClipResult& Result() const { return m_result; }

signals:
    void progress(double fraction);
    void finished();

private:
    void join();

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    SClipResult m_result;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace wendax
