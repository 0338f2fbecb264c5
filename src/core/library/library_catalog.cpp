/*
 * Keeps the library's recordings, with their drives, positions, files, snapshots and events, in an
 * SQLite or PostgreSQL database. Open connects and brings the schema up to date before anything
 * else can be used. Each method then fetches the connection by the object's own name and runs its
 * query on it, so statements issued between the start and end of a transaction belong to it
 * whichever method issues them. Failures go through one function that stores the message and logs
 * it; lookups then return an empty result.
 */
#include "core/library/library_catalog.h"

#include "core/library/catalog_rows.h"
#include "core/library/catalog_schema.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace wendax {

// With this threshold, debug messages stay silent unless logging rules turn them on.
Q_LOGGING_CATEGORY(lcLibrary, "wendax.library", QtWarningMsg)

using namespace catalog_detail;

namespace {

// Qt's connection names are shared by the whole process, and adding a name twice replaces the
// earlier connection. Counting up gives each catalog object its own; the counter is atomic because
// objects may be made on different threads.
std::atomic<int> g_connections{0};

} // namespace

// Days since 1970, rounded down also before it: 86399 gives 0, 86400 gives 1, -1 gives -1 and
// -86401 gives -2. Plain division would put -1 into day 0.
qint64 CatalogDay(qint64 seconds)
{
    return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
}

// A write transaction; rolled back unless committed. SQLite takes its write
// lock at the start, so two writers wait for each other instead of failing
// when the first one upgrades.
class CLibraryCatalog::Transaction {
public:
    // Transactions do not nest: a second BEGIN on the same connection is refused by SQLite.
    // Methods called within one therefore must not open their own.
    explicit Transaction(const CLibraryCatalog& catalog) : m_catalog(catalog)
    {
        QSqlQuery q(database(catalog.m_name));
        m_open = q.exec(catalog.m_engine == ECatalogEngine::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                                   : QStringLiteral("BEGIN"));
        if (!m_open)
            catalog.fail(QStringLiteral("cannot begin a transaction"), q.lastError());
    }
    // This makes every early return after a successful begin undo the work done so far.
    ~Transaction()
    {
        if (m_open)
            QSqlQuery(database(m_catalog.m_name)).exec(QStringLiteral("ROLLBACK"));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool ok() const { return m_open; }
    bool Commit()
    {
        QSqlQuery q(database(m_catalog.m_name));
        const bool done = q.exec(QStringLiteral("COMMIT"));
        if (!done)
            m_catalog.fail(QStringLiteral("cannot commit"), q.lastError());
        // If COMMIT fails, the transaction still counts as open and the destructor rolls it back.
        m_open = !done;
        return done;
    }

private:
    // The transaction must end before the catalog is closed or destroyed, as it looks up the
    // connection by the catalog's name.
    const CLibraryCatalog& m_catalog;
    bool m_open = false;
};

CLibraryCatalog::CLibraryCatalog() : m_name(QStringLiteral("wendax-library-%1").arg(++g_connections)) {}

CLibraryCatalog::~CLibraryCatalog() { Close(); }

// Returns false in every case, so that a caller can report and leave in one statement. It is const
// because lookups report through it too.
bool CLibraryCatalog::fail(const QString& what, const QSqlError& error) const
{
    m_error = QStringLiteral("Library catalog: %1: %2").arg(what, error.text().trimmed());
    qCWarning(lcLibrary).noquote() << m_error;
    return false;
}

// Any earlier connection is closed first, so an object can be opened again. `upTo` is the schema
// version to stop at. On failure the object is left closed, with the reason in m_error.
bool CLibraryCatalog::Open(const SCatalogConnection& connection, int upTo)
{
    Close();
    m_error.clear();
    if (!connection.ok()) {
        m_error = connection.error;
        return false;
    }
    m_engine = connection.engine;
    // SQLite makes a missing database file but not the folder it is to lie in.
    if (m_engine == ECatalogEngine::Sqlite && !QDir().mkpath(QFileInfo(connection.sqliteFile).absolutePath())) {
        m_error = QStringLiteral("Library catalog: cannot make the folder of %1").arg(connection.sqliteFile);
        return false;
    }
    QSqlDatabase db = AddCatalogDatabase(connection, m_name);
    if (!db.isValid()) {
        m_error = QStringLiteral("Library catalog: the Qt SQL driver for %1 is not installed").arg(connection.Describe());
        Close();
        return false;
    }
    if (!db.open()) {
        fail(QStringLiteral("cannot open %1").arg(connection.Describe()), db.lastError());
        Close();
        return false;
    }
    qCDebug(lcLibrary).noquote() << "catalog" << connection.Describe();
    if (m_engine == ECatalogEngine::Sqlite) {
        QSqlQuery q(db);
        // foreign_keys and synchronous hold for one connection only, so they are set at each
        // opening. They come before the migration because SQLite ignores a change of foreign_keys
        // inside a transaction. These are also the first statements to touch the file, so a file
        // that is no database is noticed here.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
            // Turning a new file to WAL needs it to itself and does not wait
            // for another program making the same file at the same moment.
            QDeadlineTimer patience(30000);
            bool done = q.exec(QString::fromLatin1(pragma));
            while (!done && q.lastError().nativeErrorCode() == u"5" && !patience.hasExpired()) {
                QThread::msleep(20);
                done = q.exec(QString::fromLatin1(pragma));
            }
            if (!done) {
                fail(QStringLiteral("%1 is not a catalog").arg(connection.sqliteFile), q.lastError());
                Close();
                return false;
            }
        }
    }
    if (!migrate(upTo)) {
        Close();
        return false;
    }
    return true;
}

void CLibraryCatalog::Close()
{
    // Makes closing twice, or without ever having opened, do nothing.
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        // The handle lives in a block of its own because removeDatabase needs every handle to the
        // connection gone first.
        QSqlDatabase db = database(m_name);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

// The lookup does not open the connection as a side effect, and an unknown name gives an invalid
// handle that reads as not open.
bool CLibraryCatalog::IsOpen() const { return database(m_name).isOpen(); }

int CLibraryCatalog::SchemaVersion() const
{
    QSqlQuery q(database(m_name));
    // A missing table makes the query fail, and an empty one gives a single NULL row that reads as
    // 0; both mean that no migration has run.
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

// All steps run in one transaction, so a failing statement leaves the catalog at the version it
// had. From version 2 with `upTo` 4, migrations 3 and 4 run and each adds its row to
// schema_version.
bool CLibraryCatalog::migrate(int upTo)
{
    Transaction t(*this);
    if (!t.ok())
        return false;
    QSqlQuery q(database(m_name));
    // Two workstations opening a new catalog at once: one migrates, the
    // other waits and then finds it done.
    if (m_engine == ECatalogEngine::Postgres && !q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(58127001)")))
        return fail(QStringLiteral("cannot lock the schema"), q.lastError());
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, applied_at BIGINT NOT NULL)")))
        return fail(QStringLiteral("cannot read the schema version"), q.lastError());
    // Read only after the write lock or advisory lock is held; a version read earlier could be out
    // of date by the time the migrations start.
    const int version = SchemaVersion();
    // A newer schema is left untouched. An `upTo` below the current version merely skips the loop;
    // nothing is ever taken back to an older version.
    if (version > kSchemaVersion) {
        m_error = QStringLiteral("Library catalog: made by a newer version of this program (schema %1, this one knows %2)")
                      .arg(version)
                      .arg(kSchemaVersion);
        return false;
    }
    for (int next = version + 1; next <= upTo; ++next) {
        for (const QString& statement : CatalogMigration(next, m_engine)) {
            if (!q.exec(statement))
                return fail(QStringLiteral("migration %1 failed").arg(next), q.lastError());
        }
        q.prepare(QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)"));
        q.addBindValue(next);
        q.addBindValue(QDateTime::currentSecsSinceEpoch());
        if (!q.exec())
            return fail(QStringLiteral("migration %1 failed").arg(next), q.lastError());
        qCDebug(lcLibrary) << "catalog migrated to version" << next;
    }
    return t.Commit();
}

// Finds or makes the drive and returns its id, or 0 on failure. Recordings of a drive arrive one
// by one, so a known key only widens the span: 100 to 160 joined by 160 to 220 becomes 100 to 220.
// `excluded` is the row that was offered.
qint64 CLibraryCatalog::driveId(const SCatalogRecording& r)
{
    const bool lite = m_engine == ECatalogEngine::Sqlite;
    QSqlQuery q(database(m_name));
    // Updating on conflict, rather than doing nothing, makes RETURNING give the id of a known
    // drive as well. The scalar minimum and maximum have different names in the two engines.
    q.prepare(QStringLiteral("INSERT INTO drives (drive_key, start_time, end_time) VALUES (?, ?, ?) "
                             "ON CONFLICT (drive_key) DO UPDATE SET start_time = %1(drives.start_time, excluded.start_time), "
                             "end_time = %2(drives.end_time, excluded.end_time) RETURNING id")
                  .arg(lite ? QStringLiteral("min") : QStringLiteral("LEAST"),
                       lite ? QStringLiteral("max") : QStringLiteral("GREATEST")));
    q.addBindValue(r.driveKey);
    q.addBindValue(r.driveStart);
    q.addBindValue(r.driveEnd);
    if (!q.exec() || !q.next()) {
        fail(QStringLiteral("cannot file the drive"), q.lastError());
        return 0;
    }
    return q.value(0).toLongLong();
}

// Needs the recording's row to exist already, and relies on the caller's transaction to undo a
// partly filed list.
bool CLibraryCatalog::insertPositions(qint64 recordingId, const std::vector<SCatalogPosition>& positions,
                                      qint64 start)
{
    if (positions.empty())
        return true;
    QSqlQuery q(database(m_name));
    if (!q.prepare(QStringLiteral("INSERT INTO positions (recording_id, second, day, lat, lon, speed) VALUES (?, ?, ?, ?, ?, ?)")))
        return fail(QStringLiteral("cannot prepare"), q.lastError());
    // The statement is prepared once and bound anew for each row, so the binds must follow the
    // order of the columns.
    for (const SCatalogPosition& p : positions) {
        q.addBindValue(recordingId);
        q.addBindValue(p.second);
        // Each position gets its own day, as a recording can cross midnight: with start 86390,
        // second 5 falls on day 0 and second 15 on day 1.
        q.addBindValue(CatalogDay(start + p.second));
        q.addBindValue(p.lat);
        q.addBindValue(p.lon);
        q.addBindValue(p.speed);
        if (!q.exec())
            return fail(QStringLiteral("cannot file a position"), q.lastError());
    }
    return true;
}

// A path that is already filed keeps its existing row, and this still counts as success.
bool CLibraryCatalog::insertFiles(qint64 recordingId, const std::vector<SCatalogFile>& files)
{
    if (files.empty())
        return true;
    QSqlQuery q(database(m_name));
    if (!q.prepare(QStringLiteral("INSERT INTO recording_files (recording_id, role, path, digest, size) VALUES (?, ?, ?, ?, ?) "
                             "ON CONFLICT (path) DO NOTHING")))
        return fail(QStringLiteral("cannot prepare"), q.lastError());
    for (const SCatalogFile& f : files) {
        q.addBindValue(recordingId);
        q.addBindValue(f.role);
        q.addBindValue(f.path);
        q.addBindValue(f.digest);
        q.addBindValue(f.size);
        if (!q.exec())
            return fail(QStringLiteral("cannot file %1").arg(f.path), q.lastError());
    }
    return true;
}

// Files the recording and all that belongs to it in one transaction, so a failure at any step also
// undoes the new or widened drive. The digest decides whether the content is new; the path and
// name do not.
CLibraryCatalog::EAdded CLibraryCatalog::AddRecording(const SCatalogRecording& r, qint64* id)
{
    Transaction t(*this);
    if (!t.ok())
        return EAdded::Failed;
    // The drive comes first because the recording's row stores its id.
    const qint64 drive = driveId(r);
    if (drive == 0)
        return EAdded::Failed;
    qint64 endSecond = 0;
    for (const SCatalogPosition& p : r.positions)
        endSecond = std::max<qint64>(endSecond, p.second);
    // The later of the last position and the length sets the end day. With neither, it is the same
    // as the start day.
    endSecond = std::max(endSecond, qint64(r.duration));

    QSqlQuery q(database(m_name));
    // For a digest already filed the insert does nothing and RETURNING gives no row, which tells
    // known content from new without a separate lookup beforehand.
    q.prepare(QStringLiteral("INSERT INTO recordings (digest, path, name, size, start_time, start_day, end_day, duration, "
                             "channels, camera, drive_id, emergency, identifier, kept_at) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (digest) DO NOTHING RETURNING id"));
    q.addBindValue(r.digest);
    q.addBindValue(r.path);
    q.addBindValue(r.name);
    q.addBindValue(r.size);
    q.addBindValue(r.start);
    q.addBindValue(CatalogDay(r.start));
    q.addBindValue(CatalogDay(r.start + endSecond));
    q.addBindValue(r.duration);
    // Stored as one comma-separated text, which readRecording splits again; a channel name must
    // therefore not contain a comma.
    q.addBindValue(r.channels.join(u','));
    q.addBindValue(r.camera);
    q.addBindValue(drive);
    q.addBindValue(r.emergency ? 1 : 0);
    q.addBindValue(r.identifier);
    q.addBindValue(QDateTime::currentSecsSinceEpoch());
    if (!q.exec()) {
        fail(QStringLiteral("cannot file %1").arg(r.path), q.lastError());
        return EAdded::Failed;
    }
    if (!q.next()) {
        // Another keep filed the same content meanwhile.
        t.Commit();
        // The caller gets the id of the recording that was there first, or 0 if it cannot be
        // looked up.
        if (id) {
            const std::optional<SKeptRecording> known = FindByDigest(r.digest);
            *id = known ? known->id : 0;
        }
        return EAdded::Known;
    }
    const qint64 recordingId = q.value(0).toLongLong();
    // After its first row the insert is still active, and SQLite refuses to commit while a writing
    // statement is in progress.
    q.finish();
    // Evaluation stops at the first failure, so the commit is reached only if every part was
    // filed.
    if (!insertPositions(recordingId, r.positions, r.start) || !insertFiles(recordingId, r.files)
        || !AddSnapshots(recordingId, r.snapshots) || !AddEvents(recordingId, r.events) || !t.Commit())
        return EAdded::Failed;
    // Written only after the commit, so the caller does not receive the id of a row that was
    // rolled back.
    if (id)
        *id = recordingId;
    return EAdded::New;
}

// Opens no transaction, as AddRecording calls it inside its own. Called outside one, each row is
// committed by itself, and rows filed before a failure stay.
bool CLibraryCatalog::AddSnapshots(qint64 recordingId, const std::vector<SCatalogSnapshot>& snapshots)
{
    if (snapshots.empty())
        return true;
    QSqlQuery q(database(m_name));
    if (!q.prepare(QStringLiteral("INSERT INTO snapshots (recording_id, path, digest, seconds) VALUES (?, ?, ?, ?) "
                             "ON CONFLICT (path) DO NOTHING")))
        return fail(QStringLiteral("cannot prepare"), q.lastError());
    for (const SCatalogSnapshot& s : snapshots) {
        q.addBindValue(recordingId);
        q.addBindValue(s.path);
        q.addBindValue(s.digest);
        q.addBindValue(s.seconds);
        if (!q.exec())
            return fail(QStringLiteral("cannot file %1").arg(s.path), q.lastError());
    }
    return true;
}

// Filing the same kind at the same second of a recording again changes nothing, so events can be
// added repeatedly. Like AddSnapshots, it leaves the transaction to the caller.
bool CLibraryCatalog::AddEvents(qint64 recordingId, const std::vector<SLibraryEvent>& events)
{
    if (events.empty())
        return true;
    QSqlQuery q(database(m_name));
    if (!q.prepare(QStringLiteral("INSERT INTO events (recording_id, kind, second) VALUES (?, ?, ?) "
                             "ON CONFLICT (recording_id, kind, second) DO NOTHING")))
        return fail(QStringLiteral("cannot prepare"), q.lastError());
    for (const SLibraryEvent& e : events) {
        q.addBindValue(recordingId);
        q.addBindValue(e.kind);
        q.addBindValue(e.second);
        if (!q.exec())
            return fail(QStringLiteral("cannot file an event"), q.lastError());
    }
    return true;
}

// At most one row can match, because a digest is filed only once. No value means either that the
// content is unknown or that the query failed; only the failure sets the error message.
std::optional<SKeptRecording> CLibraryCatalog::FindByDigest(const QString& digest) const
{
    QSqlQuery q(database(m_name));
    // readRecording reads by column number, so the query has to select exactly this list in this
    // order.
    q.prepare(QStringLiteral("SELECT %1 FROM recordings WHERE digest = ?").arg(QLatin1String(kRecordingColumns)));
    q.addBindValue(digest);
    if (!q.exec()) {
        fail(QStringLiteral("cannot look up a digest"), q.lastError());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return readRecording(q);
}

// Gives candidates without any hashing. Different recordings can share name and size, so a match
// is no proof of equal content; only the digest settles that.
std::vector<SKeptRecording> CLibraryCatalog::FindByNameAndSize(const QString& name, qint64 size) const
{
    std::vector<SKeptRecording> out;
    QSqlQuery q(database(m_name));
    q.prepare(QStringLiteral("SELECT %1 FROM recordings WHERE name = ? AND size = ?").arg(QLatin1String(kRecordingColumns)));
    q.addBindValue(name);
    q.addBindValue(size);
    if (!q.exec()) {
        fail(QStringLiteral("cannot look up %1").arg(name), q.lastError());
        return out;
    }
    while (q.next())
        out.push_back(readRecording(q));
    return out;
}

std::vector<SCatalogSnapshot> CLibraryCatalog::Snapshots(qint64 recordingId) const
{
    std::vector<SCatalogSnapshot> out;
    QSqlQuery q(database(m_name));
    // Ordering by path as well keeps snapshots of the same second in a stable order.
    q.prepare(QStringLiteral("SELECT path, digest, seconds FROM snapshots WHERE recording_id = ? ORDER BY seconds, path"));
    q.addBindValue(recordingId);
    if (q.exec()) {
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()});
    }
    return out;
}

std::vector<SCatalogFile> CLibraryCatalog::Files(qint64 recordingId) const
{
    std::vector<SCatalogFile> out;
    QSqlQuery q(database(m_name));
    q.prepare(QStringLiteral("SELECT role, path, digest, size FROM recording_files WHERE recording_id = ? ORDER BY path"));
    q.addBindValue(recordingId);
    if (q.exec()) {
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong()});
    }
    return out;
}

std::vector<SCatalogPosition> CLibraryCatalog::Positions(qint64 recordingId) const
{
    std::vector<SCatalogPosition> out;
    QSqlQuery q(database(m_name));
    // Set before the query runs, so that the driver need not keep rows already passed; a recording
    // has up to one position a second.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT second, lat, lon, speed FROM positions WHERE recording_id = ? ORDER BY second"));
    q.addBindValue(recordingId);
    if (q.exec()) {
        while (q.next())
            out.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    }
    return out;
}

std::vector<SLibraryEvent> CLibraryCatalog::Events(qint64 recordingId) const
{
    std::vector<SLibraryEvent> out;
    QSqlQuery q(database(m_name));
    // Kind breaks ties between events of the same second.
    q.prepare(QStringLiteral("SELECT kind, second FROM events WHERE recording_id = ? ORDER BY second, kind"));
    q.addBindValue(recordingId);
    if (q.exec()) {
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toDouble()});
    }
    return out;
}

// Gives 0 for an empty catalog and also when the query fails.
int CLibraryCatalog::RecordingCount() const
{
    QSqlQuery q(database(m_name));
    return q.exec(QStringLiteral("SELECT count(*) FROM recordings")) && q.next() ? q.value(0).toInt() : 0;
}

bool CLibraryCatalog::Clear()
{
    Transaction t(*this);
    if (!t.ok())
        return false;
    QSqlQuery q(database(m_name));
    // The order matters with foreign keys on: rows carrying a recording's id go before the
    // recordings, and those before the drives they name. schema_version is not emptied, so the
    // next opening does not run the migrations again.
    for (const char* table : {"events", "positions", "snapshots", "recording_files", "recordings", "drives"}) {
        if (!q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))))
            return fail(QStringLiteral("cannot empty the catalog"), q.lastError());
    }
    return t.Commit();
}

// Runs the text as given and reports only success or failure; rows it may produce are dropped.
bool CLibraryCatalog::Execute(const QString& statement)
{
    QSqlQuery q(database(m_name));
    return q.exec(statement) || fail(QStringLiteral("statement failed"), q.lastError());
}

} // namespace wendax
