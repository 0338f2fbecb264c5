// The drive library against its goals:
//  - keeping a card beside `cp` of the same files and `sync` of each copy
//    (ours also reads every copy back and checks its digest; goal 1.1x);
//  - a search by place and day in a catalog of 100 000 recordings and six
//    million positions, made here, on SQLite and on a PostgreSQL server
//    started here (goal: 50 ms at the 95th percentile).
#include "core/files/folders.h"
#include "core/library/library_keeper.h"
#include "core/scan/card_scanner.h"
#include "core/settings_store.h"
#include "measure.h"
#include "postgres_server.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace wendax;

namespace {

// Runs up to three comparisons, one after another, and prints their figures; missing a goal does
// not change the exit code. The keeping part scans a card once, then times three rounds of keeping
// and copying, each into fresh folders. The search part fills an empty catalog with rows computed
// from the recording id and then asks for places and days worked out by the same arithmetic. The
// multipliers and moduli in fill and benchSearch must therefore change together, or the searches
// no longer aim at a recording.
constexpr int kRecordings = 100000;
constexpr int kSecondsEach = 60; // 6 000 000 positions
constexpr int kSearches = 200;
constexpr double kBaseLat = 47.5, kBaseLon = 10.5; // a 2 x 2 degree region
// Counted in days from 1970-01-01, so times 86400 it gives the start of the day in Unix seconds.
constexpr int kFirstDay = 20454; // 2026-01-01

// True only for a normal exit with code 0. The wait has no time limit, and a program that cannot
// start gives false.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// ---- keeping ----

void benchKeep(QString card)
{
    // Under the home folder because the system temp folder is in memory on many Linux systems,
    // where flushing a copy costs next to nothing. The folder and everything in it go when this
    // function returns.
    QTemporaryDir work(QDir::homePath() + QStringLiteral("/.wendax-library-bench-XXXXXX"));
    if (card.isEmpty())
        card = work.filePath(QStringLiteral("card"));
    // A card that already exists is used as it is. A path given by the caller that does not exist
    // yet is generated there, outside the work folder, and stays for later runs.
    if (!QFile::exists(card) && !run(GetProgramFolder() + QStringLiteral("/wendax-democard"),
             {QStringLiteral("--out"), card, QStringLiteral("--drives"), QStringLiteral("3"), QStringLiteral("--videos-per-drive"),
              QStringLiteral("8"), QStringLiteral("--seconds"), QStringLiteral("20"), QStringLiteral("--size"), QStringLiteral("1280x720"),
              QStringLiteral("--fps"), QStringLiteral("10"), QStringLiteral("--broken"), QStringLiteral("0"), QStringLiteral("--quiet")})) {
        std::printf("keep: cannot make the card\n");
        return;
    }
    qint64 bytes = 0;
    QStringList files;
    for (QDirIterator it(card, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        files << it.next();
        bytes += QFileInfo(files.back()).size();
    }
    // The scan is finished before any timer starts, so all three rounds keep the same recordings
    // and none pays for finding them.
    CXRKFileDetect scanner;
    scanner.AddDefaultExts();
    scanner.SetRootPath(card);
    scanner.SetSnapshotFolder(QStringLiteral("Images/"));
    scanner.SetMakeThumbnails(false);
    scanner.ScanAll();

    std::vector<double> ours, peer;
    for (int round = 0; round < 3; ++round) {
        // Each round gets its own library folder and catalog file, so no recording is already
        // present from the round before.
        const QString library = work.filePath(QStringLiteral("library-%1").arg(round));
        CLibraryCatalog catalog;
        catalog.Open(ParseCatalogConnection(QStringLiteral("sqlite:") + work.filePath(QStringLiteral("catalog-%1.sqlite").arg(round))));
        CLibraryKeeper keeper(catalog, library);
        QElapsedTimer t;
        t.start();
        const SKeepReport report = keeper.Keep(AllRecordings(scanner), card);
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        if (!report.ok())
            std::printf("keep: %s\n", qPrintable(report.errors.join(u' ')));

        const QString copy = work.filePath(QStringLiteral("cp-%1").arg(round));
        QDir().mkpath(copy);
        // Restarted after the target folder is made; the time covers cp, listing the copies and
        // flushing them.
        t.restart();
        run(QStringLiteral("cp"), {QStringLiteral("-r"), card + QStringLiteral("/REC"), card + QStringLiteral("/EMC"), copy});
        QStringList copied;
        for (QDirIterator it(copy, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            copied << it.next();
        // With file names, sync flushes those files and not every mounted filesystem, so unwritten
        // data of other programs is not charged to the copy.
        run(QStringLiteral("sync"), copied);
        peer.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    // Of three rounds the middle time counts: 2.0, 3.1 and 2.4 s give 2.4 s, so one slow round
    // does not move the result. A ratio below 1 means keeping was faster than copying.
    const double a = bench::median(ours), b = bench::median(peer);
    std::printf("Keeping a card of %lld files, %.0f MB: %.2f s (%.0f MB/s); cp + sync of each file %.2f s; ratio %.2f (goal 1.1)\n",
                static_cast<long long>(files.size()), double(bytes) / 1e6, a, double(bytes) / 1e6 / a, b, a / b);
}

// ---- searching ----

bool fill(CLibraryCatalog& catalog)
{
    // The ids are written explicitly from 1, so the tables must be empty. Recording 1 gets day
    // 20454 + 37 = 20491 and starts at latitude 47.5 + 4729 / 10000 = 47.9729 and longitude 10.5 +
    // 5863 / 10000 = 11.0863.
    const bool lite = catalog.Engine() == ECatalogEngine::Sqlite;
    const QString numbers = lite ? QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ")
                                 : QStringLiteral("WITH n(i) AS (SELECT generate_series(1, %1)::bigint) ");
    const QString seconds = lite ? QStringLiteral("WITH RECURSIVE s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < %1) ")
                                 : QStringLiteral("WITH s(k) AS (SELECT generate_series(0, %1 - 1)) ");
    // The order matters: positions are computed from the recordings already inserted. Ten
    // recordings share a drive, so recording 25 gets 1 + 24 / 10 = 3 in integer division.
    // PostgreSQL drops its place index before the large insert and builds it once afterwards,
    // which is cheaper than updating it for each row. ANALYZE comes after the commit to give the
    // planner statistics on the new rows. Keep the space after each SQL modulo sign: without it,
    // arg() would take the sign and the digits for a placeholder.
    const QStringList statements = {
        lite ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN"),
        numbers.arg(kRecordings / 10)
            + QStringLiteral("INSERT INTO drives (id, drive_key, start_time, end_time) SELECT i, 'drive ' || i, 0, 0 FROM n"),
        numbers.arg(kRecordings)
            + QStringLiteral("INSERT INTO recordings (id, digest, path, name, size, start_time, start_day, end_day, duration, channels, "
                             "camera, drive_id, emergency, identifier, kept_at) "
                             "SELECT i, 'digest ' || i, 'r/' || i || '.MOV', i || '.MOV', 1000, "
                             "(%1 + (i * 37) % 365) * 86400 + (i * 7919) % 86000, %1 + (i * 37) % 365, %1 + (i * 37) % 365, "
                             "%2, 'front', 'front', 1 + (i - 1) / 10, 0, '', 0 FROM n")
                  .arg(kFirstDay)
                  .arg(kSecondsEach),
        lite ? QString() : QStringLiteral("DROP INDEX positions_place"),
        seconds.arg(kSecondsEach)
            + QStringLiteral("INSERT INTO positions (recording_id, second, day, lat, lon, speed) "
                             "SELECT r.id, s.k, r.start_day, %1 + ((r.id * 104729) % 20000) / 10000.0 + s.k * 0.0001, "
                             "%2 + ((r.id * 15485863) % 20000) / 10000.0 + s.k * 0.00015, 50 FROM recordings r, s")
                  .arg(kBaseLat)
                  .arg(kBaseLon),
        lite ? QString() : QStringLiteral("CREATE INDEX positions_place ON positions USING gist (place)"),
        QStringLiteral("COMMIT"),
        lite ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE"),
    };
    // Empty entries are steps that SQLite does not need. The first failing statement ends the
    // filling, and no search is then timed.
    for (const QString& s : statements) {
        if (!s.isEmpty() && !catalog.Execute(s)) {
            std::printf("fill: %s\n", qPrintable(catalog.LastError()));
            return false;
        }
    }
    return true;
}

void benchSearch(const char* engine, CLibraryCatalog& catalog)
{
    QElapsedTimer t;
    t.start();
    if (!fill(catalog))
        return;
    std::printf("%s: catalog of %d recordings, %d positions made in %.0f s\n", engine, kRecordings, kRecordings * kSecondsEach,
                double(t.elapsed()) / 1000);
    // The fixed seed gives both engines the same sequence of recording ids, and every run repeats
    // it.
    QRandomGenerator random(7);
    std::vector<double> times;
    std::size_t found = 0;
    for (int i = 0; i < kSearches; ++i) {
        // Around where a recording passed, on its day: a 2 km square.
        const qint64 id = 1 + random.bounded(kRecordings);
        // The start of the recording's path, as fill computes it. The id is 64 bits wide because
        // 100000 * 15485863 is about 1.5e12, too large for 32 bits.
        const double lat = kBaseLat + double((id * 104729) % 20000) / 10000.0;
        const double lon = kBaseLon + double((id * 15485863) % 20000) / 10000.0;
        const QDate day = QDate(1970, 1, 1).addDays(kFirstDay + (id * 37) % 365);
        SLibraryQuery query;
        query.from = day;
        query.to = day;
        // The longitude side is wider because a degree of longitude shrinks with latitude: near
        // 48.5 degrees, 0.018 degrees north to south and 0.027 degrees east to west are both about
        // 2 km.
        query.area = SGeoBox{lat - 0.009, lon - 0.0135, lat + 0.009, lon + 0.0135};
        t.restart();
        found += catalog.Find(query).size();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The percentiles are read by position in the sorted list: with 200 searches, index 100 for
    // the median and index 190 for the 95th percentile.
    std::sort(times.begin(), times.end());
    std::printf("%s: search by place and day, %d searches (%.1f recordings each): median %.1f ms, 95th percentile %.1f ms "
                "(goal 50 ms)\n",
                engine, kSearches, double(found) / kSearches, times[times.size() / 2], times[times.size() * 95 / 100]);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    SetTempFolderBase(temp.path());
    const QStringList args = app.arguments();
    // Index 0 is the program itself, so a found option is above 0. If --card is the last argument,
    // value() gives an empty string and benchKeep makes its own card.
    if (!args.contains(QStringLiteral("--search-only")))
        benchKeep(args.indexOf(QStringLiteral("--card")) > 0 ? args.value(args.indexOf(QStringLiteral("--card")) + 1) : QString());
    if (args.contains(QStringLiteral("--keep-only")))
        return 0;
    {
        // Declared before the catalog, so the catalog is destroyed first and its file is not in
        // use when the folder is removed.
        QTemporaryDir dir;
        CLibraryCatalog catalog;
        if (catalog.Open(ParseCatalogConnection(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("catalog.sqlite")))))
            benchSearch("SQLite", catalog);
    }
    // Declared before the catalog that connects to it, so the server object outlives the
    // connection.
    test::PostgresServer server;
    if (!server.Running()) {
        std::printf("PostgreSQL: %s\n", qPrintable(server.Error()));
        return 1;
    }
    CLibraryCatalog catalog;
    if (!catalog.Open(ParseCatalogConnection(server.ConnectionText(), server.Password()))) {
        std::printf("PostgreSQL: %s\n", qPrintable(catalog.LastError()));
        return 1;
    }
    benchSearch("PostgreSQL", catalog);
    return 0;
}
