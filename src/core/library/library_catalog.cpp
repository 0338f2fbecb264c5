#include "core/library/library_catalog.h"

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
#include <cmath>
#include <limits>
#include <unordered_set>

namespace wendax {

Q_LOGGING_CATEGORY(lcLibrary, "wendax.library", QtWarningMsg)

namespace {

std::atomic<int> g_connections{0};

QSqlDatabase database(const QString& name) { return QSqlDatabase::database(name, false); }

const char kRecordingColumns[] =
    "id, drive_id, digest, path, name, size, start_time, duration, camera, channels, emergency, identifier";

SKeptRecording readRecording(const QSqlQuery& q)
{
    SKeptRecording r;
    r.id = q.value(0).toLongLong();
    r.driveId = q.value(1).toLongLong();
    r.digest = q.value(2).toString();
    r.path = q.value(3).toString();
    r.name = q.value(4).toString();
    r.size = q.value(5).toLongLong();
    r.start = q.value(6).toLongLong();
    r.duration = q.value(7).toDouble();
    r.camera = q.value(8).toString();
    r.channels = q.value(9).toString().split(u',', Qt::SkipEmptyParts);
    r.emergency = q.value(10).toInt() != 0;
    r.identifier = q.value(11).toString();
    return r;
}

// Great-circle distance in metres (mean earth radius), for the exact test
// of a search near a place after the index's box.
double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kEarth = 6371008.8;
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRad;
    const double dLon = (lon2 - lon1) * kRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
                     + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarth * std::asin(std::min(1.0, std::sqrt(a)));
}

SGeoBox boxAround(const SGeoCircle& c)
{
    const double dLat = c.metres / 111195.0 + 1e-6;
    const double cosLat = std::max(0.01, std::cos(c.lat * 3.14159265358979323846 / 180.0));
    const double dLon = c.metres / (111195.0 * cosLat) + 1e-6;
    return {c.lat - dLat, c.lon - dLon, c.lat + dLat, c.lon + dLon};
}

SGeoBox intersect(const SGeoBox& a, const SGeoBox& b)
{
    return {std::max(a.south, b.south), std::max(a.west, b.west), std::min(a.north, b.north), std::min(a.east, b.east)};
}

} // namespace

qint64 CatalogDay(qint64 seconds)
{
    return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
}

// A write transaction; rolled back unless committed. SQLite takes its write
// lock at the start, so two writers wait for each other instead of failing
// when the first one upgrades.
class CLibraryCatalog::Transaction {
public:
    explicit Transaction(const CLibraryCatalog& catalog) : m_catalog(catalog)
    {
        QSqlQuery q(database(catalog.m_name));
        m_open = q.exec(catalog.m_engine == ECatalogEngine::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                                   : QStringLiteral("BEGIN"));
        if (!m_open)
            catalog.fail(QStringLiteral("cannot begin a transaction"), q.lastError());
    }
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
        m_open = !done;
        return done;
    }

private:
    const CLibraryCatalog& m_catalog;
    bool m_open = false;
};

CLibraryCatalog::CLibraryCatalog() : m_name(QStringLiteral("wendax-library-%1").arg(++g_connections)) {}

CLibraryCatalog::~CLibraryCatalog() { Close(); }

bool CLibraryCatalog::fail(const QString& what, const QSqlError& error) const
{
    m_error = QStringLiteral("Library catalog: %1: %2").arg(what, error.text().trimmed());
    qCWarning(lcLibrary).noquote() << m_error;
    return false;
}

bool CLibraryCatalog::Open(const SCatalogConnection& connection, int upTo)
{
    Close();
    m_error.clear();
    if (!connection.ok()) {
        m_error = connection.error;
        return false;
    }
    m_engine = connection.engine;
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
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = database(m_name);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool CLibraryCatalog::IsOpen() const { return database(m_name).isOpen(); }

int CLibraryCatalog::SchemaVersion() const
{
    QSqlQuery q(database(m_name));
    if (!q.exec(QStringLiteral("SELECT max(version) FROM schema_version")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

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
    const int version = SchemaVersion();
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

qint64 CLibraryCatalog::driveId(const SCatalogRecording& r)
{
    const bool lite = m_engine == ECatalogEngine::Sqlite;
    QSqlQuery q(database(m_name));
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

bool CLibraryCatalog::insertPositions(qint64 recordingId, const std::vector<SCatalogPosition>& positions,
                                      qint64 start)
{
    if (positions.empty())
        return true;
    QSqlQuery q(database(m_name));
    if (!q.prepare(QStringLiteral("INSERT INTO positions (recording_id, second, day, lat, lon, speed) VALUES (?, ?, ?, ?, ?, ?)")))
        return fail(QStringLiteral("cannot prepare"), q.lastError());
    for (const SCatalogPosition& p : positions) {
        q.addBindValue(recordingId);
        q.addBindValue(p.second);
        q.addBindValue(CatalogDay(start + p.second));
        q.addBindValue(p.lat);
        q.addBindValue(p.lon);
        q.addBindValue(p.speed);
        if (!q.exec())
            return fail(QStringLiteral("cannot file a position"), q.lastError());
    }
    return true;
}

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

CLibraryCatalog::EAdded CLibraryCatalog::AddRecording(const SCatalogRecording& r, qint64* id)
{
    Transaction t(*this);
    if (!t.ok())
        return EAdded::Failed;
    const qint64 drive = driveId(r);
    if (drive == 0)
        return EAdded::Failed;
    qint64 endSecond = 0;
    for (const SCatalogPosition& p : r.positions)
        endSecond = std::max<qint64>(endSecond, p.second);
    endSecond = std::max(endSecond, qint64(r.duration));

    QSqlQuery q(database(m_name));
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
        if (id) {
            const std::optional<SKeptRecording> known = FindByDigest(r.digest);
            *id = known ? known->id : 0;
        }
        return EAdded::Known;
    }
    const qint64 recordingId = q.value(0).toLongLong();
    q.finish();
    if (!insertPositions(recordingId, r.positions, r.start) || !insertFiles(recordingId, r.files)
        || !AddSnapshots(recordingId, r.snapshots) || !AddEvents(recordingId, r.events) || !t.Commit())
        return EAdded::Failed;
    if (id)
        *id = recordingId;
    return EAdded::New;
}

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

std::optional<SKeptRecording> CLibraryCatalog::FindByDigest(const QString& digest) const
{
    QSqlQuery q(database(m_name));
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
    q.prepare(QStringLiteral("SELECT kind, second FROM events WHERE recording_id = ? ORDER BY second, kind"));
    q.addBindValue(recordingId);
    if (q.exec()) {
        while (q.next())
            out.push_back({q.value(0).toString(), q.value(1).toDouble()});
    }
    return out;
}

// The recordings with a position in the query's place (and days): the
// index gives the positions in the box, the exact distance test the circle.
std::vector<qint64> CLibraryCatalog::recordingsAtPlace(const SLibraryQuery& query) const
{
    SGeoBox box = query.area.value_or(SGeoBox{-90, -180, 90, 180});
    if (query.near)
        box = intersect(box, boxAround(*query.near));
    const qint64 day0 = query.from ? query.from->toJulianDay() - QDate(1970, 1, 1).toJulianDay()
                                   : qint64(std::numeric_limits<qint32>::min());
    const qint64 day1 = query.to ? query.to->toJulianDay() - QDate(1970, 1, 1).toJulianDay()
                                 : qint64(std::numeric_limits<qint32>::max());
    QSqlQuery q(database(m_name));
    q.setForwardOnly(true);
    if (m_engine == ECatalogEngine::Sqlite) {
        q.prepare(QStringLiteral("SELECT p.recording_id, p.lat, p.lon FROM positions_place i JOIN positions p ON p.id = i.id "
                                 "WHERE i.lat0 >= ? AND i.lat1 <= ? AND i.lon0 >= ? AND i.lon1 <= ? "
                                 "AND i.day0 >= ? AND i.day1 <= ?"));
        q.addBindValue(qint64(std::floor(box.south * 1e6)));
        q.addBindValue(qint64(std::ceil(box.north * 1e6)));
        q.addBindValue(qint64(std::floor(box.west * 1e6)));
        q.addBindValue(qint64(std::ceil(box.east * 1e6)));
    } else {
        q.prepare(QStringLiteral("SELECT recording_id, lat, lon FROM positions "
                                 "WHERE place <@ box(point(?, ?), point(?, ?)) AND day >= ? AND day <= ?"));
        q.addBindValue(box.west);
        q.addBindValue(box.south);
        q.addBindValue(box.east);
        q.addBindValue(box.north);
    }
    q.addBindValue(day0);
    q.addBindValue(day1);
    std::vector<qint64> ids;
    if (!q.exec()) {
        fail(QStringLiteral("cannot search by place"), q.lastError());
        return ids;
    }
    std::unordered_set<qint64> seen;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (seen.contains(id))
            continue;
        const double lat = q.value(1).toDouble(), lon = q.value(2).toDouble();
        if (lat < box.south || lat > box.north || lon < box.west || lon > box.east)
            continue;
        if (query.near && metresBetween(query.near->lat, query.near->lon, lat, lon) > query.near->metres)
            continue;
        seen.insert(id);
        ids.push_back(id);
    }
    return ids;
}

std::vector<SKeptRecording> CLibraryCatalog::Find(const SLibraryQuery& query) const
{
    std::vector<SKeptRecording> out;
    QString where = QStringLiteral(" WHERE 1 = 1");
    QVariantList values;
    const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
    if (query.from) {
        where += QStringLiteral(" AND end_day >= ?");
        values << query.from->toJulianDay() - epochDay;
    }
    if (query.to) {
        where += QStringLiteral(" AND start_day <= ?");
        values << query.to->toJulianDay() - epochDay;
    }
    if (!query.eventKind.isEmpty()) {
        where += QStringLiteral(" AND EXISTS (SELECT 1 FROM events e WHERE e.recording_id = recordings.id AND e.kind = ?)");
        values << query.eventKind;
    }
    std::vector<qint64> ids;
    const bool byPlace = query.area || query.near;
    if (byPlace) {
        ids = recordingsAtPlace(query);
        if (ids.empty())
            return out;
    }
    // By place: the recordings found there, a bounded number at a time.
    constexpr std::size_t kChunk = 500;
    for (std::size_t at = 0; at < (byPlace ? ids.size() : 1); at += kChunk) {
        QString sql = QStringLiteral("SELECT %1 FROM recordings").arg(QLatin1String(kRecordingColumns)) + where;
        QVariantList bound = values;
        if (byPlace) {
            const std::size_t end = std::min(ids.size(), at + kChunk);
            QStringList marks;
            for (std::size_t i = at; i < end; ++i) {
                marks << QStringLiteral("?");
                bound << ids[i];
            }
            sql += QStringLiteral(" AND id IN (%1)").arg(marks.join(u','));
        }
        QSqlQuery q(database(m_name));
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant& v : bound)
            q.addBindValue(v);
        if (!q.exec()) {
            fail(QStringLiteral("cannot search"), q.lastError());
            return {};
        }
        while (q.next())
            out.push_back(readRecording(q));
    }
    std::sort(out.begin(), out.end(), [](const SKeptRecording& a, const SKeptRecording& b) {
        return a.start != b.start ? a.start < b.start : a.name < b.name;
    });
    return out;
}

QStringList CLibraryCatalog::EventKinds() const
{
    QStringList kinds;
    QSqlQuery q(database(m_name));
    if (q.exec(QStringLiteral("SELECT DISTINCT kind FROM events ORDER BY kind"))) {
        while (q.next())
            kinds << q.value(0).toString();
    }
    return kinds;
}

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
    for (const char* table : {"events", "positions", "snapshots", "recording_files", "recordings", "drives"}) {
        if (!q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))))
            return fail(QStringLiteral("cannot empty the catalog"), q.lastError());
    }
    return t.Commit();
}

bool CLibraryCatalog::Execute(const QString& statement)
{
    QSqlQuery q(database(m_name));
    return q.exec(statement) || fail(QStringLiteral("statement failed"), q.lastError());
}

} // namespace wendax
