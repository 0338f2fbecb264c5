// wendax-tool library: keeping, finding and rebuilding from the command
// line, several keeps at once into one library, and a keep killed halfway.
#include "postgres_server.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace wendax {
namespace {

// The static makes the card on the first call and shares its path with every later test in this
// process. The fixed start date is what the date searches below rely on, so change them together.
// SetUp checks for an empty path.
QString libraryCard()
{
    static const QString card = test::sharedDemoCard(
        QStringLiteral("library-tool-card-1"),
        {QStringLiteral("--drives"), QStringLiteral("2"), QStringLiteral("--videos-per-drive"), QStringLiteral("3"),
         QStringLiteral("--seconds"), QStringLiteral("8"), QStringLiteral("--size"), QStringLiteral("320x240"),
         QStringLiteral("--broken"), QStringLiteral("0"), QStringLiteral("--start"), QStringLiteral("2026-12-16T08:15:00")});
    return card;
}

// Streams the file through the hash and returns lower-case hex, or an empty array when the file
// cannot be opened or read to its end. Two unreadable files therefore share the same empty digest.
QByteArray sha256(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result().toHex() : QByteArray();
}

// Gives each test its own library, catalog and settings under one temporary folder. The tool runs
// as a child process and learns of them only through the settings file and the environment, so
// useCatalog has to run before the first command that should see its database.
class LibraryToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_card = libraryCard();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // card.
        ASSERT_FALSE(m_card.isEmpty());
        m_library = m_root.filePath(QStringLiteral("library"));
        useCatalog(QStringLiteral("sqlite:") + m_root.filePath(QStringLiteral("catalog.sqlite")));
    }
    // The settings every child reads: the library folder and its catalog.
    void useCatalog(const QString& database, const QString& password = {})
    {
        // Both values go into one arg call, which replaces them in a single pass: a "%2" inside
        // the library path would not be filled in by mistake.
        QString conf = QStringLiteral("[General]\nLibraryPath=%1\nLibraryDatabase=%2\n").arg(m_library, database);
        if (!password.isEmpty())
            conf += QStringLiteral("LibraryPassword=%1\n").arg(password);
        // This folder has to match XDG_CONFIG_HOME in environment(), or the children would not
        // find the settings.
        test::writeFile(m_root.filePath(QStringLiteral("config/ZELMORINC")), QStringLiteral("Wendax.conf"), conf.toUtf8());
    }
    // Starts from the system environment and moves the settings and data folders under m_root, so
    // that the user's own settings and library stay out of the test. XDG_CONFIG_DIRS names a
    // folder that nothing here creates, which keeps system-wide settings out too.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_root.filePath(QStringLiteral("etc-xdg")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("WENDAX_TEMP_DIR"), QDir::tempPath());
        return env;
    }
    // Runs one library command to its end and returns its exit code and both outputs. Use
    // startTool when two commands have to overlap.
    test::ProcessResult tool(const QStringList& args) const
    {
        return test::runProcess(test::binDir() + QStringLiteral("/wendax-tool"), QStringList{QStringLiteral("library")} + args,
                                300000, environment());
    }
    // Returns as soon as the process has started, so the caller can start another beside it. The
    // caller owns the process and has to wait for it: destroying a running QProcess kills it.
    std::unique_ptr<QProcess> startTool(const QStringList& args) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->start(test::binDir() + QStringLiteral("/wendax-tool"), QStringList{QStringLiteral("library")} + args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // Text that is not a JSON object gives an empty object, whose missing numbers read as 0 and
    // missing lists as empty. Check the exit code first, or a failed command can look like a count
    // of zero.
    static QJsonObject json(const QByteArray& out) { return QJsonDocument::fromJson(out).object(); }
    // The expected count comes from the card's own manifest, so the tests still hold when the
    // card's options change.
    int cardRecordings() const
    {
        return int(QJsonDocument::fromJson(test::readFile(QDir(m_card).filePath(QStringLiteral("manifest.json"))))
                       .object()[QStringLiteral("recordings")]
                       .toArray()
                       .size());
    }

    // One copy of every card file in the library, each whole, one row each,
    // nothing hidden left behind.
    void expectTheLibraryHoldsTheCardOnce() const
    {
        // Files are keyed by content, with the bare name as value, so the folder may differ
        // between card and library but neither the bytes nor the name may. Card files with equal
        // bytes would fall into one entry.
        QMap<QByteArray, QString> cardFiles;
        QDirIterator card(m_card, {QStringLiteral("*.MOV"), QStringLiteral("*.NMEA"), QStringLiteral("*.nme"), QStringLiteral("*.txt")},
                          QDir::Files, QDirIterator::Subdirectories);
        while (card.hasNext()) {
            const QString path = card.next();
            cardFiles[sha256(path)] = QFileInfo(path).fileName();
        }
        QMap<QByteArray, QString> kept;
        QStringList hidden;
        // Without QDir::Hidden the iterator would skip dot files, and leftovers could not be
        // noticed.
        QDirIterator it(m_library, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().startsWith(u'.'))
                hidden << path;
            const QByteArray digest = sha256(path);
            EXPECT_FALSE(kept.contains(digest)) << "two copies: " << path.toStdString() << " " << kept.value(digest).toStdString();
            kept[digest] = QFileInfo(path).fileName();
        }
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
        // Map equality covers both directions: a missing, extra, altered or renamed file each
        // makes it fail.
        EXPECT_EQ(kept, cardFiles);
        const test::ProcessResult found = tool({QStringLiteral("find")});
        ASSERT_EQ(found.exitCode, 0) << found.err.toStdString();
        const QJsonArray rows = json(found.out)[QStringLiteral("recordings")].toArray();
        EXPECT_EQ(rows.size(), cardRecordings());
        // Hashes the file each row points to and compares it with the digest in that row, so a row
        // with a wrong path or an outdated digest fails even when the number of rows is right.
        for (const QJsonValue& row : rows)
            EXPECT_EQ(sha256(row[QStringLiteral("path")].toString()), row[QStringLiteral("digest")].toString().toLatin1());
    }

    // Removed with the fixture, so no test sees another's library or catalog.
    QTemporaryDir m_root;
    QString m_card;
    QString m_library;
};

TEST_F(LibraryToolTest, KeepsFindsAndRebuilds)
{
    // Keeps only the emergency recording first, so that the full keep after it meets one that is
    // already there. With six recordings on the card, the second report has to say 5 kept and 1
    // already kept.
    const test::ProcessResult emergency = tool({QStringLiteral("keep"), m_card, QStringLiteral("--emergency")});
    ASSERT_EQ(emergency.exitCode, 0) << emergency.err.toStdString();
    EXPECT_EQ(json(emergency.out)[QStringLiteral("kept")].toInt(), 1);

    const test::ProcessResult kept = tool({QStringLiteral("keep"), m_card});
    ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    EXPECT_EQ(json(kept.out)[QStringLiteral("kept")].toInt(), cardRecordings() - 1);
    EXPECT_EQ(json(kept.out)[QStringLiteral("alreadyKept")].toInt(), 1);
    expectTheLibraryHoldsTheCardOnce();

    // The same day at both ends has to return the whole day, so both limits are inclusive.
    const test::ProcessResult day = tool({QStringLiteral("find"), QStringLiteral("--from"), QStringLiteral("2026-12-16"),
                                          QStringLiteral("--to"), QStringLiteral("2026-12-16")});
    ASSERT_EQ(day.exitCode, 0);
    EXPECT_EQ(json(day.out)[QStringLiteral("recordings")].toArray().size(), cardRecordings());
    const QJsonObject first = json(day.out)[QStringLiteral("recordings")].toArray()[0].toObject();
    // Recordings are filed under year and then full date, here 2026/2026-12-16.
    EXPECT_TRUE(first[QStringLiteral("path")].toString().startsWith(m_library + QStringLiteral("/2026/2026-12-16/")));
    EXPECT_TRUE(first[QStringLiteral("sideFile")].isString());
    EXPECT_EQ(json(tool({QStringLiteral("find"), QStringLiteral("--from"), QStringLiteral("2026-12-17")}).out)[QStringLiteral("recordings")]
                  .toArray()
                  .size(),
              0);

    // With the catalog file gone, the rebuild can take its rows only from the library folder. The
    // path has to be the one SetUp put in the settings.
    QFile::remove(m_root.filePath(QStringLiteral("catalog.sqlite")));
    const test::ProcessResult rebuilt = tool({QStringLiteral("rebuild")});
    ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err.toStdString();
    EXPECT_EQ(json(rebuilt.out)[QStringLiteral("recordings")].toInt(), cardRecordings());
    expectTheLibraryHoldsTheCardOnce();

    struct Usage {
        QStringList args;
    };
    // Each is a mistake in the command line itself and must exit with 2: a place without a
    // distance, a date not written year first, a place that is not coordinates, a keep without a
    // card and an unknown command.
    for (const QStringList& wrong : {QStringList{QStringLiteral("find"), QStringLiteral("--near"), QStringLiteral("28.6,77.2")},
                                     QStringList{QStringLiteral("find"), QStringLiteral("--from"), QStringLiteral("16.12.2026")},
                                     QStringList{QStringLiteral("find"), QStringLiteral("--near"), QStringLiteral("north"),
                                                 QStringLiteral("--within"), QStringLiteral("5")},
                                     QStringList{QStringLiteral("keep")}, QStringList{QStringLiteral("tidy")}})
        EXPECT_EQ(tool(wrong).exitCode, 2) << wrong.join(u' ').toStdString();
    // The command line is well formed but the card does not exist, which is a failure of the work
    // and exits with 1, not 2.
    EXPECT_EQ(tool({QStringLiteral("keep"), m_root.filePath(QStringLiteral("no-such-card"))}).exitCode, 1);
}

TEST_F(LibraryToolTest, AKeepKilledHalfwayGoesOnWhereItStopped)
{
    // The keep names each recording on standard error before it copies it.
    // That goes into a pipe kept all but full, with room for two or three
    // lines: the keep goes that far and then waits in its write, so it is
    // killed in the middle of the card whatever the machine's speed.
    int gate[2];
    // gate[0] is the read end and gate[1] the write end. Close-on-exec keeps both out of the
    // child; the copy dup2 makes does not carry the flag, so the tool holds the write end only as
    // its standard error.
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    // The kernel may grant more than was asked and returns the real size, so the filler is worked
    // out from that: a capacity of 4096 leaves 3896 bytes of filler.
    const int capacity = ::fcntl(gate[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 200);
    constexpr int kRoom = 200; // three lines of this card fit (each about 58 bytes), not four
    const QByteArray filler(capacity - kRoom, '.');
    // Nobody reads the pipe yet, so the filler has to fit in one go; a longer one would block the
    // test itself here.
    ASSERT_EQ(::write(gate[1], filler.constData(), std::size_t(filler.size())), filler.size());
    auto keep = std::make_unique<QProcess>();
    keep->setProcessEnvironment(environment());
    // Stops QProcess from making its own pipe for standard error. The modifier then runs in the
    // child just before the program starts and puts the gate in its place; only async-signal-safe
    // calls such as dup2 belong there.
    keep->setStandardErrorFile(QProcess::nullDevice());
    keep->setChildProcessModifier([fd = gate[1]] { ::dup2(fd, STDERR_FILENO); });
    keep->start(test::binDir() + QStringLiteral("/wendax-tool"),
                {QStringLiteral("library"), QStringLiteral("keep"), m_card, QStringLiteral("--progress")});
    ASSERT_TRUE(keep->waitForStarted());
    // Counts the unread bytes, filler included, without taking any out, so looking never makes
    // room for the keep to go on. Two lines of about 58 bytes make 116 and pass the mark of 110
    // used below; one line does not.
    const auto queued = [&] {
        int bytes = 0;
        ::ioctl(gate[0], FIONREAD, &bytes);
        return bytes;
    };
    // Two lines in: it is under way, and it cannot end before its next line is read.
    EXPECT_TRUE(test::waitFor([&] { return queued() >= filler.size() + 110 || keep->state() != QProcess::Running; }, 60000));
    ASSERT_EQ(keep->state(), QProcess::Running) << "the keep ended with its progress unread";
    keep->kill(); // SIGKILL, through the process (never kill(0): that is this whole process group)
    // Once the child is gone nothing more can be written, so the size taken next is final.
    keep->waitForFinished();
    // Asks for exactly the bytes that are waiting. The test still holds the write end, so reading
    // from an empty pipe would wait forever instead of reporting its end.
    QByteArray progress(queued(), Qt::Uninitialized);
    // A failed read returns -1, which becomes a length of 0 here.
    progress.resize(qMax<qsizetype>(0, ::read(gate[0], progress.data(), std::size_t(progress.size()))));
    ::close(gate[0]);
    ::close(gate[1]);
    // Skips the filler and counts one "keeping " for each recording the keep had announced.
    const qsizetype named = progress.mid(filler.size()).count("keeping ");
    EXPECT_GE(named, 2);
    EXPECT_LT(named, cardRecordings()) << "killed before its end";

    const test::ProcessResult again = tool({QStringLiteral("keep"), m_card});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    const QJsonObject report = json(again.out);
    // How many were finished before the kill is not fixed, so only the sum is checked: each
    // recording is either copied now or found already kept.
    EXPECT_EQ(report[QStringLiteral("kept")].toInt() + report[QStringLiteral("alreadyKept")].toInt(), cardRecordings());
    expectTheLibraryHoldsTheCardOnce();
}

// Which database holds the catalog in the tests that run once for each engine.
enum class Engine { Sqlite, Postgres };

// The base SetUp still runs first and writes SQLite settings; a Postgres run then replaces them
// through useCatalog.
class KeepsAtOnce : public LibraryToolTest, public ::testing::WithParamInterface<Engine> {};

TEST_P(KeepsAtOnce, TwoWorkstationsKeepingOneCardIntoOneLibrary)
{
    // Declared before the processes, so it is destroyed after them and the database outlives its
    // clients.
    std::unique_ptr<test::PostgresServer> server;
    if (GetParam() == Engine::Postgres) {
        server = std::make_unique<test::PostgresServer>();
        ASSERT_TRUE(server->Running()) << server->Error().toStdString();
        useCatalog(server->ConnectionText(), server->Password());
    }
    // Both are started before either is waited for, so that the two keeps can overlap.
    std::unique_ptr<QProcess> one = startTool({QStringLiteral("keep"), m_card});
    std::unique_ptr<QProcess> two = startTool({QStringLiteral("keep"), m_card});
    int kept = 0;
    for (QProcess* p : {one.get(), two.get()}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QByteArray out = p->readAllStandardOutput();
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        const QJsonObject report = json(out);
        // Each report has to account for the whole card, whichever of the two copied a given
        // recording.
        EXPECT_EQ(report[QStringLiteral("kept")].toInt() + report[QStringLiteral("alreadyKept")].toInt(), cardRecordings());
        kept += report[QStringLiteral("kept")].toInt();
    }
    // Across both keeps each recording counts as kept once. For six, 4 and 2 is a valid split; a
    // sum of 7 would mean that both claimed the same one.
    EXPECT_EQ(kept, cardRecordings());
    expectTheLibraryHoldsTheCardOnce();
}

// The events code's events are filed with each kept recording, found by
// their kind and found again by a rebuild.
TEST_P(KeepsAtOnce, FilesEachRecordingsEventsAndFindsThemByKind)
{
    // Lies inside the six-second recordings requested below and is also the second expected in the
    // results.
    constexpr int kImpactSecond = 3;
    // Replaces the card from SetUp for this test, so the keep below works on the one with the
    // impact.
    m_card = test::sharedDemoCardWithImpact(QStringLiteral("library-impact-card-2"), kImpactSecond,
                                            {QStringLiteral("--drives"), QStringLiteral("2"), QStringLiteral("--videos-per-drive"),
                                             QStringLiteral("2"), QStringLiteral("--seconds"), QStringLiteral("6"),
                                             QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--fps"),
                                             QStringLiteral("5"), QStringLiteral("--broken"), QStringLiteral("0"),
                                             QStringLiteral("--emergency"), QStringLiteral("0")});
    ASSERT_FALSE(m_card.isEmpty());
    std::unique_ptr<test::PostgresServer> server;
    if (GetParam() == Engine::Postgres) {
        server = std::make_unique<test::PostgresServer>();
        ASSERT_TRUE(server->Running()) << server->Error().toStdString();
        useCatalog(server->ConnectionText(), server->Password());
    }
    // The impact is expected in the first video by name. front() needs a non-empty list, so the
    // card must have a video in REC.
    const QString knocked = QDir(m_card + QStringLiteral("/REC")).entryList({QStringLiteral("*.MOV")}, QDir::Files, QDir::Name).front();
    // Flattens the search result into one "name@second" text for each impact. A returned recording
    // lists its events together, so the kind is tested again for each event.
    const auto impacts = [&] {
        const test::ProcessResult found = tool({QStringLiteral("find"), QStringLiteral("--event"), QStringLiteral("impact")});
        EXPECT_EQ(found.exitCode, 0) << found.err.toStdString();
        QStringList out;
        for (const QJsonValue& row : json(found.out)[QStringLiteral("recordings")].toArray()) {
            for (const QJsonValue& e : row[QStringLiteral("events")].toArray()) {
                if (e[QStringLiteral("kind")].toString() == u"impact")
                    out << QStringLiteral("%1@%2").arg(row[QStringLiteral("name")].toString()).arg(e[QStringLiteral("second")].toDouble());
            }
        }
        return out;
    };
    const test::ProcessResult kept = tool({QStringLiteral("keep"), m_card});
    ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    // The whole list is compared, so a second impact or one in another recording fails as well. A
    // found second of 3.0 is printed as "3" and matches the integer.
    const QStringList expected{QStringLiteral("%1@%2").arg(knocked).arg(kImpactSecond)};
    EXPECT_EQ(impacts(), expected);
    EXPECT_EQ(json(tool({QStringLiteral("find"), QStringLiteral("--event"), QStringLiteral("sharp_turn")}).out)[QStringLiteral("recordings")]
                  .toArray()
                  .size(),
              0);

    // For SQLite the catalog is deleted, so the events have to come back from the library folder.
    // For Postgres the rebuild runs over the catalog that is already filled.
    if (GetParam() == Engine::Sqlite)
        QFile::remove(m_root.filePath(QStringLiteral("catalog.sqlite")));
    const test::ProcessResult rebuilt = tool({QStringLiteral("rebuild")});
    ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err.toStdString();
    // The same list as before the rebuild: the impact is neither lost nor entered twice.
    EXPECT_EQ(impacts(), expected);
}

// The last argument names each run after its engine, so a failure shows which database it
// concerns. GoogleTest needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(Engines, KeepsAtOnce, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& p) { return p.param == Engine::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
} // namespace wendax
