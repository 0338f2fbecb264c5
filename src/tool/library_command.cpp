// wendax-tool library keep|find|rebuild: the drive library without the window,
// the same library (LibraryPath, LibraryDatabase) as the player's.
#include "commands.h"
#include "json_writer.h"

#include "core/library/library_keeper.h"
#include "core/library/library_rebuild.h"
#include "core/scan/card_scanner.h"
#include "core/settings_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <csignal>
#include <optional>

namespace wendax::tool {

namespace {

// The subcommand word is itself the first operand, which is why the handlers below count it: keep
// wants two operands, find and rebuild one.
const char kUsage[] = "usage: wendax-tool library keep CARD [--emergency] [--progress] | library find [--from DAY] [--to DAY] "
                      "[--near LAT,LON --within METRES] [--event KIND] | library rebuild";

// Set by SIGTERM, SIGINT and SIGHUP: the keep stops after the piece in
// hand, so that nothing partial stays behind.
std::atomic<bool> g_stop{false};

// Opens the catalog the settings name into the caller's object, so that it stays open for the
// caller's scope. A failure is printed here; the caller only has to return its exit code.
bool openCatalog(CLibraryCatalog& catalog, const SLibrarySettings& settings)
{
    if (catalog.Open(ParseCatalogConnection(settings.LibraryDatabase, settings.LibraryPassword)))
        return true;
    PrintError(catalog.LastError());
    return false;
}

// Writes a whole key and array pair, so it must be called while an object is open. An empty list
// still gives "errors": [], and a reader of the output can count on the key.
void writeErrors(JsonWriter& json, const QStringList& errors)
{
    json.key("errors").beginArray();
    for (const QString& e : errors)
        json.value(e);
    json.endArray();
}

// Scans the card into memory, then hands the recordings found to the keeper, which works against
// the open catalog. The report goes out as one JSON object, also when recordings failed or the run
// was cancelled.
int runKeep(const SCommandArgs& parsed)
{
    if (parsed.operands.size() != 2) {
        PrintError(QString::fromLatin1(kUsage));
        return kExitUsage;
    }
    const QString card = QDir::cleanPath(parsed.operands[1]);
    const QFileInfo info(card);
    // Listing a folder takes both read and search (execute) permission. Testing them here ends a
    // mistyped path with an error before the catalog is opened or a scan starts.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        PrintError(QStringLiteral("cannot list folder %1").arg(card));
        return kExitInputError;
    }
    const SLibrarySettings settings = ReadLibrarySettings();
    CLibraryCatalog catalog;
    if (!openCatalog(catalog, settings))
        return kExitInputError;

    // Every setting is made before ScanAll. Thumbnails are switched off, as nothing in this
    // command shows them.
    CXRKFileDetect scanner;
    scanner.AddDefaultExts();
    scanner.SetRootPath(card);
    scanner.SetSnapshotFolder(ReadSnapShotPath());
    scanner.SetMakeThumbnails(false);
    scanner.SetChannelPatterns(CChannelPatterns::FromText(ReadChannelPatterns()));
    scanner.ScanAll();

    // Installed after the scan, so only from here on do these signals set the flag instead of
    // having their earlier effect. The lambda captures nothing, as sa_handler takes a plain
    // function pointer, and therefore the flag has to be a global. Setting an atomic is about all
    // a signal handler may do.
    struct sigaction action {};
    action.sa_handler = [](int) { g_stop = true; };
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);

    CLibraryKeeper keeper(catalog, settings.LibraryPath);
    // The keeper gets the flag's address, not its value, so a signal that arrives during Keep can
    // be seen there. The flag is static and outlives the keeper.
    keeper.SetCancel(&g_stop);
    keeper.SetEventFinder(DriveEventFinder(ReadEventSettings().thresholds));
    QString last;
    if (parsed.Has(QStringLiteral("--progress")))
        keeper.SetProgress([&last](const SKeepProgress& p) {
        // Prints one line per recording, however often the callback runs for it: reports for A, A,
        // B give two lines. The callback holds `last` by reference, so that variable must live as
        // long as Keep runs. The lines go to stderr because stdout carries only the JSON.
        if (!p.recording.isEmpty() && p.recording != last) {
            last = p.recording;
            std::fprintf(stderr, "keeping %s (%d left, %lld bytes)\n", p.recording.toLocal8Bit().constData(),
                         p.recordingsLeft, static_cast<long long>(p.bytesLeft));
        }
    });
    const bool emergency = parsed.Has(QStringLiteral("--emergency"));
    // The recordings are drawn from the scanner's results, so the scanner has to stay alive and
    // unchanged up to this point.
    const SKeepReport report = keeper.Keep(emergency ? EmergencyRecordings(scanner) : AllRecordings(scanner), card);

    JsonWriter json;
    json.beginObject();
    json.key("library").value(QDir::cleanPath(settings.LibraryPath));
    json.key("kept").value(report.kept);
    json.key("alreadyKept").value(report.alreadyKept);
    json.key("failed").value(report.failed);
    json.key("cancelled").value(report.cancelled);
    json.key("bytesCopied").value(std::int64_t(report.bytesCopied));
    writeErrors(json, report.errors);
    json.endObject();
    PrintOut(json.str() + '\n');
    // The errors appear twice on purpose of output: inside the JSON for programs and here as
    // separate stderr lines.
    for (const QString& e : report.errors)
        PrintError(e);
    return report.ok() ? kExitOk : kExitInputError;
}

// Has three outcomes. An absent option gives nullopt and a good day its date, both leaving `bad`
// alone. A malformed day, or one not in the calendar such as 2024-02-30, is reported, sets `bad`
// and returns an invalid date the caller must not use.
std::optional<QDate> day(const SCommandArgs& parsed, const QString& option, bool& bad)
{
    const std::optional<QString> text = parsed.Value(option);
    if (!text)
        return std::nullopt;
    const QDate d = QDate::fromString(*text, Qt::ISODate);
    if (!d.isValid()) {
        PrintError(QStringLiteral("%1 takes a day as YYYY-MM-DD, not '%2'").arg(option, *text));
        bad = true;
    }
    return d;
}

int runFind(const SCommandArgs& parsed)
{
    if (parsed.operands.size() != 1) {
        PrintError(QString::fromLatin1(kUsage));
        return kExitUsage;
    }
    SLibraryQuery query;
    // One flag serves both days, since day() sets it but does not clear it. It is looked at only
    // after both calls, so two wrong days give two messages.
    bool bad = false;
    query.from = day(parsed, QStringLiteral("--from"), bad);
    query.to = day(parsed, QStringLiteral("--to"), bad);
    const std::optional<QString> near = parsed.Value(QStringLiteral("--near"));
    const std::optional<QString> within = parsed.Value(QStringLiteral("--within"));
    // Unequal presence means exactly one of the two was given. Past this check, a value in `near`
    // guarantees one in `within`, which the block below dereferences without asking.
    if (near.has_value() != within.has_value()) {
        PrintError(QStringLiteral("--near and --within go together"));
        return kExitUsage;
    }
    if (near) {
        // "47.5,19.04" splits into two parts, latitude first. Decimal commas, as in "47,5,19,04",
        // give four parts; the flags then stay false and the input is refused.
        const QStringList parts = near->split(u',');
        bool okLat = false, okLon = false, okMetres = false;
        SGeoCircle circle;
        if (parts.size() == 2) {
            circle.lat = parts[0].trimmed().toDouble(&okLat);
            circle.lon = parts[1].trimmed().toDouble(&okLon);
        }
        circle.metres = within->toDouble(&okMetres);
        // The limits themselves are allowed: latitude 90, longitude 180 and a radius of 0 pass.
        if (!okLat || !okLon || !okMetres || std::abs(circle.lat) > 90 || std::abs(circle.lon) > 180 || circle.metres < 0) {
            PrintError(QStringLiteral("--near takes LAT,LON in degrees and --within metres"));
            return kExitUsage;
        }
        query.near = circle;
    }
    if (bad)
        return kExitUsage;
    query.eventKind = parsed.Value(QStringLiteral("--event")).value_or(QString());

    const SLibrarySettings settings = ReadLibrarySettings();
    CLibraryCatalog catalog;
    if (!openCatalog(catalog, settings))
        return kExitInputError;
    const std::vector<SKeptRecording> found = catalog.Find(query);
    // An empty result alone does not tell "nothing matched" from "the query failed", so the error
    // text decides. No match is a success and prints an empty recordings array.
    if (!catalog.LastError().isEmpty()) {
        PrintError(catalog.LastError());
        return kExitInputError;
    }
    // Paths from the catalog are joined to this root by filePath: with root /lib, a/b.mp4 is
    // printed as /lib/a/b.mp4. A path that is already absolute would come through unchanged.
    const QDir library(QDir::cleanPath(settings.LibraryPath));
    JsonWriter json;
    json.beginObject();
    json.key("library").value(library.path());
    json.key("recordings").beginArray();
    for (const SKeptRecording& r : found) {
        json.beginObject();
        json.key("path").value(library.filePath(r.path));
        json.key("name").value(r.name);
        json.key("digest").value(r.digest);
        json.key("id").value(r.identifier);
        // Seconds since the epoch are formatted in UTC, so the machine's time zone does not shift
        // them. The text carries no zone mark: 0 prints as 1970-01-01T00:00:00.
        json.key("start").value(QDateTime::fromSecsSinceEpoch(r.start, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        json.key("duration").value(r.duration);
        json.key("drive").value(std::int64_t(r.driveId));
        json.key("emergency").value(r.emergency);
        json.key("camera").value(r.camera);
        json.key("channels").beginObject();
        for (const SCatalogFile& f : catalog.Files(r.id)) {
            // Each role becomes a key of the channels object. The "side" role is held back because
            // it has its own key below.
            if (f.role != u"side")
                json.key(f.role.toLatin1().constData()).value(library.filePath(f.path));
        }
        json.endObject();
        // The key is written first, so exactly one value has to follow it. The flag lets only the
        // first side file through, and null fills the place when there is none.
        json.key("sideFile");
        bool side = false;
        for (const SCatalogFile& f : catalog.Files(r.id)) {
            if (f.role == u"side" && !side) {
                json.value(library.filePath(f.path));
                side = true;
            }
        }
        if (!side)
            json.null();
        json.key("snapshots").beginArray();
        for (const SCatalogSnapshot& s : catalog.Snapshots(r.id))
            json.value(library.filePath(s.path));
        json.endArray();
        json.key("events").beginArray();
        for (const SLibraryEvent& e : catalog.Events(r.id)) {
            json.beginObject();
            json.key("kind").value(e.kind);
            json.key("second").value(e.second);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.endObject();
    PrintOut(json.str() + '\n');
    return kExitOk;
}

// Does not use openCatalog: a catalog that fails to open is what a rebuild may have to deal with,
// so OpenCatalogForRebuild gets the connection and can report a file moved aside.
int runRebuild(const SCommandArgs& parsed)
{
    if (parsed.operands.size() != 1) {
        PrintError(QString::fromLatin1(kUsage));
        return kExitUsage;
    }
    const SLibrarySettings settings = ReadLibrarySettings();
    const SCatalogConnection connection = ParseCatalogConnection(settings.LibraryDatabase, settings.LibraryPassword);
    CLibraryCatalog catalog;
    QString aside;
    if (!OpenCatalogForRebuild(catalog, connection, &aside)) {
        PrintError(catalog.LastError());
        return kExitInputError;
    }
    // A notice, not a failure: the rebuild goes on, and the exit code does not depend on it. The
    // same name is repeated in the JSON as movedAside, which is null when nothing was moved.
    if (!aside.isEmpty())
        PrintError(QStringLiteral("the catalog did not open; moved aside as %1").arg(aside));
    const SRebuildReport report = RebuildCatalog(catalog, settings.LibraryPath, DriveEventFinder(ReadEventSettings().thresholds));
    JsonWriter json;
    json.beginObject();
    json.key("library").value(QDir::cleanPath(settings.LibraryPath));
    json.key("recordings").value(report.recordings);
    json.key("failed").value(report.failed);
    json.key("movedAside");
    if (aside.isEmpty())
        json.null();
    else
        json.value(aside);
    writeErrors(json, report.errors);
    json.endObject();
    PrintOut(json.str() + '\n');
    // Success needs both: no failed recordings and no errors, so an error not counted as a failure
    // still changes the exit code.
    return report.failed == 0 && report.errors.isEmpty() ? kExitOk : kExitInputError;
}

} // namespace

// Parses the options of the three subcommands as one set before choosing the handler, so a new
// option must be added to these lists as well as read in its handler. The first list holds plain
// switches, the second options that take a value.
int RunLibrary(const QStringList& args)
{
    const SCommandArgs parsed =
        ParseCommandArgs(args, {QStringLiteral("--emergency"), QStringLiteral("--progress")},
                         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--near"), QStringLiteral("--within"),
                          QStringLiteral("--event")});
    if (!parsed.ok())
        return PrintUsageError(parsed, QString::fromLatin1(kUsage));
    // value(0) yields an empty string when there are no operands, where indexing would be out of
    // bounds. A bare "library" thus falls through to the usage line.
    const QString sub = parsed.operands.value(0);
    if (sub == u"keep")
        return runKeep(parsed);
    if (sub == u"find")
        return runFind(parsed);
    if (sub == u"rebuild")
        return runRebuild(parsed);
    PrintError(QString::fromLatin1(kUsage));
    return kExitUsage;
}

} // namespace wendax::tool
