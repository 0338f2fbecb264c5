#pragma once
// Keeping recordings: safe copies from a card into the library folder, and
// their rows in the catalog.
//
// Each file is copied under a hidden temporary name beside its place, its
// digest computed while it is copied; then flushed to disk, read back and
// checked (size and digest) and only then given its name, by a rename that
// never replaces a file (so two workstations keeping into one folder claim
// each name once). A recording's catalog row is filed after all its files
// are in place. A failure, a full disk, a pulled card, a cancel or a kill
// leaves no partial file under a library name and no row without its file;
// the next keep finds what is already there (same content) and goes on.
// The card is only ever read.

#include "core/library/library_catalog.h"
#include "core/library/library_events.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace wendax {

class CXRKFileDetect;
struct SXRKSegmentExtItem;
struct SXRKVideoExtItem;

struct SKeepProgress {
    QString recording;      // the file name of the recording being kept
    int recordingsLeft = 0; // this one included
    qint64 bytesLeft = 0;   // of every file still to read, at most
    qint64 bytesTotal = 0;
};

struct SKeepReport {
    int kept = 0;        // recordings copied and filed now
    int alreadyKept = 0; // found in the library with the same content
    int failed = 0;
    bool cancelled = false;
    qint64 bytesCopied = 0;
    QStringList errors; // one sentence for each failure
    bool ok() const { return failed == 0 && !cancelled; }
};

class CLibraryKeeper {
public:
    // `libraryFolder` is the LibraryPath (made when missing).
    CLibraryKeeper(CLibraryCatalog& catalog, const QString& libraryFolder);

    // Read between pieces of every copy; true stops the keep (what is
    // copied of the file in hand goes).
    void SetCancel(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // Called on the keeping thread before each recording is filed and
    // five times a second meanwhile.
    void SetProgress(std::function<void(const SKeepProgress&)> progress) { m_progress = std::move(progress); }
    // Who finds the events of a recording's telemetry (none: no events);
    // called on the keep's worker threads, several at once.
    void SetEventFinder(LibraryEventFinder finder) { m_events = std::move(finder); }

    // Keeps `recordings` (of one scan of `cardRoot`, which is never
    // written: a library folder inside it is refused).
    SKeepReport Keep(const std::vector<const SXRKVideoExtItem*>& recordings, const QString& cardRoot);

private:
    enum class EPlaced { Copied, AlreadyThere, NameTaken, Failed, Cancelled };
    struct SPlacedFile {
        EPlaced outcome = EPlaced::Failed;
        QString digest;
        qint64 size = 0;
        QString error;
        bool stop = false; // the library cannot take more (a full disk)
    };
    // What a worker did with one recording.
    struct SCopied {
        enum class EOutcome { Unfinished, Placed, Known, Failed };
        EOutcome outcome = EOutcome::Unfinished; // Unfinished: cancelled or stopped first
        SCatalogRecording row;                  // Placed: its row; Known: the snapshots to add
        qint64 knownId = 0;
        bool placedNow = false; // its video was copied by this keep
        QStringList placedPaths; // what this keep put in the library for it, relative to the library
        qint64 bytes = 0;
        QStringList errors;
    };
    SPlacedFile placeFile(const QString& source, const QString& relative, const QString& knownDigest = {});
    SPlacedFile sameContent(const QString& source, const QString& target, const QString& knownDigest);
    SCopied copyRecording(const SXRKVideoExtItem& video, const std::vector<SKeptRecording>& candidates);
    void fileRecording(const SCopied& copied, SKeepReport& report);
    // A recording that cannot be filed (cancelled, stopped, failed after its
    // first file was placed) takes back what this keep put in place for it:
    // no file is left in the library without its row.
    void takeBack(SCopied& copied) const;
    // Snapshots that could not be kept are told; the recording is kept without them.
    std::vector<SCatalogSnapshot> placeSnapshots(const SXRKVideoExtItem& video, const QString& folder, SCopied& copied);
    void prepareFolder(const QString& relativeFolder);
    bool stopped() const;

    CLibraryCatalog& m_catalog;
    QString m_folder;
    const std::atomic<bool>* m_cancel = nullptr;
    std::function<void(const SKeepProgress&)> m_progress;
    LibraryEventFinder m_events;
    std::mutex m_preparing;
    QStringList m_prepared;
    std::atomic<qint64> m_bytesLeft{0};
    std::atomic<bool> m_stop{false};
};

// The recordings of a scanned card to keep: every one, the emergency ones,
// those of one drive.
std::vector<const SXRKVideoExtItem*> AllRecordings(const CXRKFileDetect& card);
std::vector<const SXRKVideoExtItem*> EmergencyRecordings(const CXRKFileDetect& card);
std::vector<const SXRKVideoExtItem*> DriveRecordings(const SXRKSegmentExtItem& drive);

// What a card holds that the library does not (by name and size, without
// reading the files): its emergency recordings, and the drives with an
// event (when a finder is given), for the notice on a card put in. No
// catalog: nothing is kept yet.
struct SNotYetKept {
    int emergency = 0;
    int eventDrives = 0;
    std::vector<const SXRKVideoExtItem*> recordings; // the two together
};
SNotYetKept NotYetKept(const CXRKFileDetect& card, const CLibraryCatalog* catalog, const LibraryEventFinder& events);

} // namespace wendax
