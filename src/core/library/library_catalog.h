#pragma once
// The library's catalog: an index of the recordings kept in the library
// folder, in a real database through Qt SQL (a SQLite file by default, a
// PostgreSQL server for a fleet: see catalog_connection.h). One schema for
// both, brought up to date by numbered migrations when it is opened; every
// value reaches SQL as a bound parameter.
//
// The folder is the truth and the catalog only its index: every row can be
// made again from the files (library_rebuild.h). A recording's row is filed
// once all of its files are in the folder, so no row ever names a file that
// is not there. Recordings are unique by the digest of their content, so
// several workstations keeping the same card at once file it once.
//
// One catalog object is one connection: use it on the thread that opened it.

#include "core/library/catalog_connection.h"
#include "core/library/library_events.h"

#include <QDate>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QSqlError;

namespace wendax {

Q_DECLARE_LOGGING_CATEGORY(lcLibrary) // "wendax.library": catalogs opened and migrated, keeps and their failures

// One second of a recording with a valid fix, in degrees.
struct SCatalogPosition {
    int second = 0;
    double lat = 0;
    double lon = 0;
    double speed = 0; // km/h
};

// A file kept with a recording besides its video: its side file or another
// camera's file.
struct SCatalogFile {
    QString role; // "side", "rear", "interior", "front"
    QString path; // relative to the library folder, '/' between names
    QString digest;
    qint64 size = 0;
};

struct SCatalogSnapshot {
    QString path; // relative to the library folder
    QString digest;
    double seconds = 0;
};

// What is filed for one kept recording.
struct SCatalogRecording {
    QString digest;      // SHA-256 of the whole video file, hexadecimal
    QString path;        // the video, relative to the library folder
    QString name;        // its file name on the card it came from
    qint64 size = 0;
    qint64 start = 0;    // seconds since 1970 by the camera's clock
    double duration = 0; // seconds (the telemetry's records; 0 unknown)
    QString camera;      // the channel of this file: "front", "rear", "interior"
    QStringList channels; // every camera of the recording, this one first
    bool emergency = false;
    QString identifier;  // the recording identifier snapshots carry
    QString driveKey;    // the same for every recording of one drive
    qint64 driveStart = 0, driveEnd = 0;
    std::vector<SCatalogPosition> positions;
    std::vector<SCatalogFile> files;
    std::vector<SCatalogSnapshot> snapshots;
    std::vector<SLibraryEvent> events;
};

// A recording as the catalog has it.
struct SKeptRecording {
    qint64 id = 0;
    qint64 driveId = 0;
    QString digest;
    QString path; // relative to the library folder
    QString name;
    qint64 size = 0;
    qint64 start = 0;
    double duration = 0;
    QString camera;
    QStringList channels;
    bool emergency = false;
    QString identifier;
};

struct SGeoBox {
    double south = 0, west = 0, north = 0, east = 0; // degrees
};
struct SGeoCircle {
    double lat = 0, lon = 0; // degrees
    double metres = 0;
};

// What a search asks for; what is not given does not filter.
struct SLibraryQuery {
    std::optional<QDate> from, to; // days by the camera's clock, both included
    std::optional<SGeoBox> area;   // recordings with a position inside
    std::optional<SGeoCircle> near; // recordings with a position within
    QString eventKind;             // recordings with an event of this kind
};

class CLibraryCatalog {
public:
    // The schema version this program writes; a catalog made by a newer
    // one is not opened.
    static constexpr int kSchemaVersion = 3;

    CLibraryCatalog();
    ~CLibraryCatalog();
    CLibraryCatalog(const CLibraryCatalog&) = delete;
    CLibraryCatalog& operator=(const CLibraryCatalog&) = delete;

    // Connects, creates the schema or brings it up to date (once, also when
    // several programs open it at once). False with LastError() otherwise.
    // `upTo` stops the migrations at that version (for tests of them).
    bool Open(const SCatalogConnection& connection, int upTo = kSchemaVersion);
    void Close();
    bool IsOpen() const;
    const QString& LastError() const { return m_error; }
    ECatalogEngine Engine() const { return m_engine; }
    int SchemaVersion() const;

    enum class EAdded { New, Known, Failed };
    // Files a recording with its drive, positions, files, snapshots and
    // events, in one transaction; Known (and nothing changed) when a
    // recording of that digest is there already. `id` gets the row's id.
    EAdded AddRecording(const SCatalogRecording& recording, qint64* id = nullptr);
    // Adds snapshots kept later to a recording; paths already filed are left.
    bool AddSnapshots(qint64 recordingId, const std::vector<SCatalogSnapshot>& snapshots);
    // Files the events of a recording (those of the same kind and second
    // already there are left).
    bool AddEvents(qint64 recordingId, const std::vector<SLibraryEvent>& events);

    std::optional<SKeptRecording> FindByDigest(const QString& digest) const;
    // Recordings that came as a file of that name and size: the quick look
    // before a card's file is read whole for its digest.
    std::vector<SKeptRecording> FindByNameAndSize(const QString& name, qint64 size) const;
    std::vector<SCatalogSnapshot> Snapshots(qint64 recordingId) const;
    std::vector<SCatalogFile> Files(qint64 recordingId) const;
    std::vector<SCatalogPosition> Positions(qint64 recordingId) const;
    std::vector<SLibraryEvent> Events(qint64 recordingId) const;

    // The recordings that match, by start time then name.
    std::vector<SKeptRecording> Find(const SLibraryQuery& query) const;
    // Every event kind filed, in order.
    QStringList EventKinds() const;
    int RecordingCount() const;

    // Removes every row (a rebuild starts so).
    bool Clear();

    // For the benchmarks and tests that fill a catalog in bulk.
    bool Execute(const QString& statement);

private:
    class Transaction;
    bool fail(const QString& what, const QSqlError& error) const;
    bool migrate(int upTo);
    qint64 driveId(const SCatalogRecording& recording);
    bool insertPositions(qint64 recordingId, const std::vector<SCatalogPosition>& positions, qint64 start);
    bool insertFiles(qint64 recordingId, const std::vector<SCatalogFile>& files);
    std::vector<qint64> recordingsAtPlace(const SLibraryQuery& query) const;

    QString m_name; // the Qt SQL connection's name
    ECatalogEngine m_engine = ECatalogEngine::Sqlite;
    mutable QString m_error;
};

// Days since 1970-01-01 of `seconds` since 1970 by the camera's clock.
qint64 CatalogDay(qint64 seconds);

} // namespace wendax
