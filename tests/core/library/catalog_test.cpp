// The catalog on both of its engines: a SQLite file and a real PostgreSQL
// server started for the test.
#include "core/library/catalog_connection.h"
#include "core/library/library_catalog.h"

#include "postgres_server.h"
#include "test_support.h"

#include <QFile>
#include <QTimeZone>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace wendax {
namespace {

// The value picks the database behind a CatalogOnEngine test, and each of those tests runs once
// per engine. A test opens catalogs through open() or connection(), which lead to the same
// database for the length of that test, so a second CLibraryCatalog sees what the first one
// stored. Rows come from recording(), which derives digest, identifier and drive key from the
// name, so different names make unrelated recordings. The plain tests at the end cover what
// concerns a single engine or the parsing of connection settings.
enum class Engine { Sqlite, Postgres };

class CatalogOnEngine : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // SQLite runs leave m_server null, so connection() may use it only for Postgres.
        if (GetParam() == Engine::Postgres) {
            m_server = std::make_unique<test::PostgresServer>();
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs
            // without its server.
            ASSERT_TRUE(m_server->Running()) << m_server->Error().toStdString();
        }
    }
    SCatalogConnection connection() const
    {
        // The file lies in the test's own temporary folder, so every test starts without a
        // catalog.
        if (GetParam() == Engine::Sqlite)
            return ParseCatalogConnection(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("catalog.sqlite")));
        return ParseCatalogConnection(m_server->ConnectionText(), m_server->Password());
    }
    // A lower upTo leaves the catalog at that older schema version. The fatal check returns from
    // this helper only; the calling test goes on after it.
    void open(CLibraryCatalog& catalog, int upTo = CLibraryCatalog::kSchemaVersion) const
    {
        ASSERT_TRUE(catalog.Open(connection(), upTo)) << catalog.LastError().toStdString();
    }

    QTemporaryDir m_dir;
    // Catalogs are locals of the test bodies, so they are gone before the fixture releases the
    // server.
    std::unique_ptr<test::PostgresServer> m_server;
};

// A recording of `day` (in December 2026) at a place, moving east a few
// metres a second for `seconds` seconds.
SCatalogRecording recording(const QString& name, int day, double lat, double lon, int seconds = 10)
{
    SCatalogRecording r;
    r.digest = QStringLiteral("digest-") + name;
    // The day is padded to two digits: day 5 of a.MOV gives "2026/2026-12-05/a.MOV".
    r.path = QStringLiteral("2026/2026-12-%1/%2").arg(day, 2, 10, QLatin1Char('0')).arg(name);
    r.name = name;
    r.size = 1000;
    // Recordings of the same day start at the same second, so start time alone cannot order them.
    r.start = QDateTime(QDate(2026, 12, day), QTime(8, 15), QTimeZone::utc()).toSecsSinceEpoch();
    r.duration = seconds;
    r.camera = QStringLiteral("front");
    r.channels = {QStringLiteral("front")};
    r.identifier = QStringLiteral("id-") + name;
    // Each name gets a drive of its own unless the test overwrites the key.
    r.driveKey = QStringLiteral("drive-") + name;
    r.driveStart = r.start;
    r.driveEnd = r.start + seconds;
    // One position a second, 0.00005 degrees of longitude apart, which is about 4.9 m at latitude
    // 28.62. With the default 10 seconds the last one is at second 9 and lon + 0.00045.
    for (int s = 0; s < seconds; ++s)
        r.positions.push_back({s, lat, lon + s * 0.00005, 40});
    return r;
}

TEST_P(CatalogOnEngine, MigratesAnOlderCatalogAndKeepsItsRows)
{
    {
        CLibraryCatalog v1;
        // Stops at schema 1. The end of the block destroys v1, so the full open below starts from
        // an old catalog that nothing else holds open.
        open(v1, 1);
        EXPECT_EQ(v1.SchemaVersion(), 1);
        SCatalogRecording r = recording(QStringLiteral("a.MOV"), 16, 28.62, 77.22);
        r.positions.clear(); // no table for them yet
        ASSERT_EQ(v1.AddRecording(r), CLibraryCatalog::EAdded::New) << v1.LastError().toStdString();
    }
    CLibraryCatalog catalog;
    open(catalog);
    EXPECT_EQ(catalog.SchemaVersion(), CLibraryCatalog::kSchemaVersion);
    const std::optional<SKeptRecording> kept = catalog.FindByDigest(QStringLiteral("digest-a.MOV"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->path, QStringLiteral("2026/2026-12-16/a.MOV"));
    // Shows that the upgraded schema accepts new rows for a recording filed before the upgrade,
    // not just that the version number rose.
    ASSERT_TRUE(catalog.AddEvents(kept->id, {{QStringLiteral("crash"), 3}})) << catalog.LastError().toStdString();
    // Opening an up-to-date catalog again changes nothing.
    CLibraryCatalog again;
    // The first catalog is still open here, so this is a second connection to the same database.
    open(again);
    EXPECT_EQ(again.SchemaVersion(), CLibraryCatalog::kSchemaVersion);
    EXPECT_EQ(again.RecordingCount(), 1);
}

TEST_P(CatalogOnEngine, RefusesACatalogOfANewerSchema)
{
    {
        CLibraryCatalog catalog;
        open(catalog);
        // Makes the catalog look newer than the program, which holds as long as kSchemaVersion
        // stays below 99.
        ASSERT_TRUE(catalog.Execute(QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (99, 0)")));
    }
    CLibraryCatalog catalog;
    EXPECT_FALSE(catalog.Open(connection()));
    // The word "newer" tells this refusal from a failed connection, so a new wording of the
    // message must keep it.
    EXPECT_TRUE(catalog.LastError().contains(QStringLiteral("newer"))) << catalog.LastError().toStdString();
}

TEST_P(CatalogOnEngine, FilesARecordingOnceByItsDigest)
{
    CLibraryCatalog catalog;
    open(catalog);
    SCatalogRecording r = recording(QStringLiteral("a.MOV"), 16, 28.62, 77.22);
    r.files = {{QStringLiteral("side"), QStringLiteral("2026/2026-12-16/a.NMEA"), QStringLiteral("d1"), 10}};
    r.snapshots = {{QStringLiteral("2026/2026-12-16/Images/a_00000300.jpg"), QStringLiteral("d2"), 3}};
    qint64 first = 0, second = 0;
    ASSERT_EQ(catalog.AddRecording(r, &first), CLibraryCatalog::EAdded::New) << catalog.LastError().toStdString();
    // The same content again, from another card under another name.
    r.path = QStringLiteral("2026/2026-12-16/copy.MOV");
    // The path has changed but the digest has not, and the digest decides. The id of the kept row
    // must still be handed back through second.
    EXPECT_EQ(catalog.AddRecording(r, &second), CLibraryCatalog::EAdded::Known);
    EXPECT_EQ(first, second);
    EXPECT_EQ(catalog.RecordingCount(), 1);
    // Ten and not twenty: a known recording must not have its positions, files or snapshots added
    // again.
    EXPECT_EQ(catalog.Positions(first).size(), 10u);
    EXPECT_EQ(catalog.Files(first).size(), 1u);
    EXPECT_EQ(catalog.Snapshots(first).size(), 1u);
    // Two recordings of one drive share its row.
    SCatalogRecording next = recording(QStringLiteral("b.MOV"), 16, 28.62, 77.23);
    // Without this line b.MOV would bring its own key, "drive-b.MOV", and with it a second drive.
    next.driveKey = r.driveKey;
    qint64 nextId = 0;
    ASSERT_EQ(catalog.AddRecording(next, &nextId), CLibraryCatalog::EAdded::New);
    EXPECT_EQ(catalog.FindByDigest(next.digest)->driveId, catalog.FindByDigest(r.digest)->driveId);
}

TEST_P(CatalogOnEngine, FindsByDayPlaceAndEvent)
{
    CLibraryCatalog catalog;
    open(catalog);
    qint64 a = 0;
    ASSERT_EQ(catalog.AddRecording(recording(QStringLiteral("a.MOV"), 16, 28.62, 77.22), &a), CLibraryCatalog::EAdded::New);
    ASSERT_EQ(catalog.AddRecording(recording(QStringLiteral("b.MOV"), 17, 28.62, 77.22)), CLibraryCatalog::EAdded::New);
    ASSERT_EQ(catalog.AddRecording(recording(QStringLiteral("c.MOV"), 16, 52.5, 13.4)), CLibraryCatalog::EAdded::New);
    // A name that reads as SQL is only a name.
    const QString odd = QStringLiteral("x'); DROP TABLE recordings; --.MOV");
    ASSERT_EQ(catalog.AddRecording(recording(odd, 18, -33.9, 151.2)), CLibraryCatalog::EAdded::New);
    ASSERT_TRUE(catalog.AddEvents(a, {{QStringLiteral("crash"), 4}, {QStringLiteral("hard-brake"), 7}}));

    const auto day = [](int d) { return QDate(2026, 12, d); };
    // The corners are south-west, then north-east. The tracks of a.MOV and b.MOV, from 77.22 to
    // 77.22045, lie wholly inside.
    const SGeoBox delhi{28.61, 77.21, 28.63, 77.23};
    struct Case {
        const char* what;
        // Its fields are first day, last day, box, circle and event kind. Both days are inclusive,
        // and an empty field does not restrict the search.
        SLibraryQuery query;
        QStringList names;
    };
    // The circle at 77.22045 is centred on the last position of a.MOV and b.MOV, about 44 m from
    // their first, so with a 10 m radius a search that looked only at the start would miss them.
    // The one at 77.2225 is 0.00205 degrees, about 200 m, past that end, and 50 m does not reach
    // back. The last event kind, if read as SQL, would turn the condition true for every row.
    const Case cases[] = {
        {"everything", {}, {QStringLiteral("a.MOV"), QStringLiteral("c.MOV"), QStringLiteral("b.MOV"), odd}},
        {"one day", {day(16), day(16), {}, {}, {}}, {QStringLiteral("a.MOV"), QStringLiteral("c.MOV")}},
        {"from a day on", {day(17), {}, {}, {}, {}}, {QStringLiteral("b.MOV"), odd}},
        {"up to a day", {{}, day(16), {}, {}, {}}, {QStringLiteral("a.MOV"), QStringLiteral("c.MOV")}},
        {"a place", {{}, {}, delhi, {}, {}}, {QStringLiteral("a.MOV"), QStringLiteral("b.MOV")}},
        {"a place and a day", {day(17), day(17), delhi, {}, {}}, {QStringLiteral("b.MOV")}},
        {"south of the equator, west of nowhere", {{}, {}, SGeoBox{-34, 151, -33, 152}, {}, {}}, {odd}},
        {"near its last second", {{}, {}, {}, SGeoCircle{28.62, 77.22045, 10}, {}}, {QStringLiteral("a.MOV"), QStringLiteral("b.MOV")}},
        {"200 m beyond its end", {{}, {}, {}, SGeoCircle{28.62, 77.2225, 50}, {}}, {}},
        {"an event", {{}, {}, {}, {}, QStringLiteral("crash")}, {QStringLiteral("a.MOV")}},
        {"an event on another day", {day(17), day(17), {}, {}, QStringLiteral("crash")}, {}},
        {"an event kind that reads as SQL", {{}, {}, {}, {}, QStringLiteral("x' OR '1'='1")}, {}},
    };
    for (const Case& c : cases) {
        QStringList names;
        for (const SKeptRecording& r : catalog.Find(c.query))
            names << r.name;
        // The order counts as well: days 16, 17 and 18 in turn, with a.MOV before c.MOV on day 16.
        EXPECT_EQ(names, c.names) << c.what << ": " << catalog.LastError().toStdString();
    }
    EXPECT_EQ(catalog.EventKinds(), (QStringList{QStringLiteral("crash"), QStringLiteral("hard-brake")}));
    // The table still exists and holds the oddly named recording as its fourth row.
    EXPECT_EQ(catalog.RecordingCount(), 4);
}

// The lambda ends the test names in /Sqlite or /Postgres. A further engine needs an entry in
// Values and a name of its own here, since names must be unique and anything but Sqlite is now
// called Postgres.
INSTANTIATE_TEST_SUITE_P(Engines, CatalogOnEngine, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& p) { return p.param == Engine::Sqlite ? "Sqlite" : "Postgres"; });

TEST(CatalogOnPostgres, TakesThePasswordFromTheServersPasswordFileAndNeverShowsIt)
{
    test::PostgresServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    QTemporaryDir home;
    // A line reads host:port:database:user:password, and the * matches any database. User and
    // password are filled in by one call, so a percent sign in the first cannot disturb the
    // second.
    const QString passfile = test::writeFile(home.path(), QStringLiteral("pgpass"),
                                             QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(server.Port()).arg(server.user(), server.Password()).toUtf8());
    // On Unix, libpq ignores a password file that group or others may access.
    QFile::setPermissions(passfile, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(passfile));
    {
        CLibraryCatalog catalog;
        // No password is passed here. That the wrong one is refused further down shows that the
        // server does check it.
        EXPECT_TRUE(catalog.Open(ParseCatalogConnection(server.ConnectionText()))) << catalog.LastError().toStdString();
    }
    // The variable belongs to the whole process, so it must not outlast this check and reach other
    // tests.
    qunsetenv("PGPASSFILE");
    const QString wrong = QStringLiteral("not-the-password-42");
    const SCatalogConnection connection = ParseCatalogConnection(server.ConnectionText(), wrong);
    CLibraryCatalog catalog;
    EXPECT_FALSE(catalog.Open(connection));
    EXPECT_FALSE(catalog.LastError().isEmpty());
    EXPECT_FALSE(catalog.LastError().contains(wrong)) << catalog.LastError().toStdString();
    EXPECT_FALSE(connection.Describe().contains(wrong));
}

TEST(CatalogOnSqlite, SaysWhenTheFileIsNoCatalog)
{
    QTemporaryDir dir;
    // SQLite may open a file without reading it, so Open must get as far as reading the content to
    // notice that this is no database.
    const QString file = test::writeFile(dir.path(), QStringLiteral("catalog.sqlite"), QByteArray(4096, 'x'));
    CLibraryCatalog catalog;
    EXPECT_FALSE(catalog.Open(ParseCatalogConnection(QStringLiteral("sqlite:") + file)));
    EXPECT_FALSE(catalog.LastError().isEmpty());
}

TEST(CatalogConnection, ReadsTheSettingsForms)
{
    struct Case {
        QString text;
        ECatalogEngine engine;
        QString host, database, user, password, options;
        int port;
    };
    // Keys other than host, port, database, user and password end up in options. In the second
    // text the C++ literal \\' reaches the parser as \', which inside the quotes stands for a
    // plain quote, giving a b'c. A port that is not given is reported as -1.
    const Case cases[] = {
        {QStringLiteral("postgresql://cam1:pw@db.fleet:5433/wendax?sslmode=require"), ECatalogEngine::Postgres,
         QStringLiteral("db.fleet"), QStringLiteral("wendax"), QStringLiteral("cam1"), QStringLiteral("pw"),
         QStringLiteral("sslmode=require"), 5433},
        {QStringLiteral("host=10.0.0.2 port=5432 dbname=wendax user=cam2 password='a b\\'c' application_name=wx"),
         ECatalogEngine::Postgres, QStringLiteral("10.0.0.2"), QStringLiteral("wendax"), QStringLiteral("cam2"),
         QStringLiteral("a b'c"), QStringLiteral("application_name=wx"), 5432},
        {QStringLiteral("host=db dbname=w"), ECatalogEngine::Postgres, QStringLiteral("db"), QStringLiteral("w"), {},
         QStringLiteral("from-settings"), {}, -1},
    };
    for (const Case& c : cases) {
        // Every case gets this fallback password, but only the third, which names none, may take
        // it; a password in the text wins.
        const SCatalogConnection parsed = ParseCatalogConnection(c.text, QStringLiteral("from-settings"));
        EXPECT_TRUE(parsed.ok()) << c.text.toStdString();
        EXPECT_EQ(parsed.engine, c.engine);
        EXPECT_EQ(parsed.host, c.host);
        EXPECT_EQ(parsed.database, c.database);
        EXPECT_EQ(parsed.user, c.user);
        EXPECT_EQ(parsed.password, c.password) << c.text.toStdString();
        EXPECT_EQ(parsed.options, c.options);
        EXPECT_EQ(parsed.port, c.port);
        EXPECT_FALSE(parsed.Describe().contains(parsed.password));
    }
    EXPECT_EQ(ParseCatalogConnection({}).sqliteFile, DefaultCatalogFile());
    EXPECT_EQ(ParseCatalogConnection(QStringLiteral("sqlite:/x/y.sqlite")).sqliteFile, QStringLiteral("/x/y.sqlite"));
    EXPECT_FALSE(ParseCatalogConnection(QStringLiteral("just words")).ok());
    EXPECT_FALSE(ParseCatalogConnection(QStringLiteral("host='unclosed")).ok());
    // The highest port number is 65535.
    EXPECT_FALSE(ParseCatalogConnection(QStringLiteral("host=db port=99999")).ok());
    EXPECT_FALSE(ParseCatalogConnection(QStringLiteral("host=db port=five")).ok());
}

} // namespace
} // namespace wendax
