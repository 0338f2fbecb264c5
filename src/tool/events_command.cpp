// wendax-tool events: the events of one drive, from its recordings' side
// files or from the recordings themselves.
#include "commands.h"
#include "json_writer.h"

#include "core/events/drive_events.h"
#include "core/files/safe_file.h"
#include "core/settings_store.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/telemetry_source.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <optional>
#include <vector>

namespace wendax::tool {

namespace {

// Decides which reader a FILE gets in RunEvents. Only the letters after the last dot count, in
// either case, so "A.MOV" is a video, while a name without a dot is read as NMEA text.
bool isVideo(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"mov" || suffix == u"mp4" || suffix == u"ts" || suffix == u"avi";
}

// As the scanner tells them: in the card's emergency folder, or named so by
// the camera.
bool isEmergency(const QString& path)
{
    // Only the folder directly above the file counts: EMC/a.mov is an emergency recording,
    // EMC/old/a.mov is not unless its name starts with EMA. The absolute path lets a bare file
    // name be judged by the current folder. The folder match ignores case, the EMA prefix does
    // not.
    const QFileInfo file(path);
    const QString folder = QFileInfo(file.absolutePath()).fileName();
    return folder.compare(u"EMC", Qt::CaseInsensitive) == 0 || folder.compare(u"EmgRec", Qt::CaseInsensitive) == 0
        || file.fileName().startsWith(u"EMA");
}

// A number of an option, within [low, high]; nullopt after saying why.
std::optional<double> numberOption(const SCommandArgs& parsed, const QString& option, double fallback, double low,
                                   double high, const QString& usage)
{
    const std::optional<QString> text = parsed.Value(option);
    if (!text)
        return fallback;
    bool ok = false;
    const double value = text->toDouble(&ok);
    // Both bounds are allowed. The finite test is needed for NaN, which compares false with either
    // bound and would otherwise pass.
    if (!ok || !std::isfinite(value) || value < low || value > high) {
        PrintError(QStringLiteral("%1 needs a number from %2 to %3; %4").arg(option).arg(low).arg(high).arg(usage));
        return std::nullopt;
    }
    return value;
}

// Turns a comma-separated list of kind names into a bit mask, one bit per kind. Without the option
// the fallback mask is kept whole; with it the mask starts at 0, so the list replaces the
// configured kinds instead of adding to them. A kind named twice sets the same bit again.
std::optional<std::uint32_t> kindsOption(const SCommandArgs& parsed, std::uint32_t fallback, const QString& usage)
{
    const std::optional<QString> text = parsed.Value(QStringLiteral("--kinds"));
    if (!text)
        return fallback;
    std::uint32_t kinds = 0;
    for (const QString& word : text->split(u',', Qt::SkipEmptyParts)) {
        int kind = 0;
        // Searches the kinds by number for a matching name, ignoring spaces around the word.
        // Reaching kEventKindCount means that none matched, so that value must be refused before
        // it is made into a bit.
        while (kind < kEventKindCount && word.trimmed() != QLatin1String(EventKindName(EEventKind(kind))))
            ++kind;
        if (kind == kEventKindCount) {
            PrintError(QStringLiteral("--kinds: unknown kind '%1'; %2").arg(word, usage));
            return std::nullopt;
        }
        kinds |= EventKindBit(EEventKind(kind));
    }
    return kinds;
}

} // namespace

// Usage errors are settled before a FILE is looked at, and the JSON is built whole before it is
// printed. A run that fails therefore writes its message to stderr and leaves stdout empty.
int RunEvents(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "usage: wendax-tool events [--brake G] [--turn G] [--impact G] [--stop SECONDS] [--speed-limit KMH] "
        "[--kinds KIND,...] FILE...");
    const SCommandArgs parsed = ParseCommandArgs(args, {},
                                                 {QStringLiteral("--brake"), QStringLiteral("--turn"), QStringLiteral("--impact"),
                                                  QStringLiteral("--stop"), QStringLiteral("--speed-limit"), QStringLiteral("--kinds")});
    if (!parsed.ok())
        return PrintUsageError(parsed, usage);
    if (parsed.operands.isEmpty()) {
        PrintError(usage);
        return kExitUsage;
    }
    // The configured thresholds serve as fallbacks, so each option overrides just its own value.
    SEventThresholds th = ReadEventSettings().thresholds;
    const auto brake = numberOption(parsed, QStringLiteral("--brake"), th.brakeG, 0.01, 10, usage);
    const auto turn = numberOption(parsed, QStringLiteral("--turn"), th.turnG, 0.01, 10, usage);
    const auto impact = numberOption(parsed, QStringLiteral("--impact"), th.impactG, 0.01, 16, usage);
    const auto stop = numberOption(parsed, QStringLiteral("--stop"), th.stopSeconds, 1, 86400, usage);
    const auto limit = numberOption(parsed, QStringLiteral("--speed-limit"), th.speedLimitKmh, 0, 400, usage);
    const auto kinds = kindsOption(parsed, th.kinds, usage);
    // Tested after all six are parsed, so that one run reports each bad option and not just the
    // first.
    if (!brake || !turn || !impact || !stop || !limit || !kinds)
        return kExitUsage;
    // Filled by position: the order here must follow the fields of SEventThresholds. The cast
    // drops a fraction of the stop time, so 90.7 becomes 90 seconds.
    th = {*brake, *turn, *impact, int(*stop), *limit, *kinds};

    // A separate pass over all operands, so a bad last FILE is reported before time is spent
    // loading the earlier ones.
    for (const QString& path : parsed.operands) {
        if (const SError regular = CheckRegularFile(path); !regular.ok()) {
            PrintError(regular.why);
            return kExitInputError;
        }
    }
    // A video is read as the player reads it (its side file, else its
    // container); one without either is a recording without telemetry.
    std::vector<std::unique_ptr<CGPSInfo>> loaded;
    // Holds plain pointers into the objects owned by loaded, which must outlive it. Growing loaded
    // moves the unique_ptrs but not the objects, so the pointers stay good. Entries follow the
    // operands one for one.
    std::vector<SDriveRecording> drive;
    for (const QString& path : parsed.operands) {
        auto info = std::make_unique<CGPSInfo>();
        if (isVideo(path)) {
            if (!QFileInfo(path).isReadable()) {
                PrintError(QStringLiteral("cannot read %1").arg(path));
                return kExitInputError;
            }
            // The outcome is not tested: a video without telemetry still takes its place in drive,
            // which keeps the indexes in step with the operands.
            LoadRecordingTelemetry(path, *info);
        } else if (!info->LoadNmeaFile(path)) {
            PrintError(QStringLiteral("cannot read telemetry from %1").arg(path));
            return kExitInputError;
        }
        drive.push_back({info.get(), isEmergency(path)});
        loaded.push_back(std::move(info));
    }

    const std::vector<SDriveEvent> events = FindDriveEvents(drive, th);
    JsonWriter json;
    json.beginObject();
    json.key("telemetry").value(HasTelemetry(drive));
    json.key("events");
    json.beginArray();
    for (const SDriveEvent& e : events) {
        json.beginObject();
        json.key("kind").value(EventKindName(e.kind));
        json.key("start");
        // Formatted as UTC so that the computer's time zone does not shift the camera's clock.
        if (e.startTime >= 0)
            json.value(QDateTime::fromSecsSinceEpoch(e.startTime, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else
            json.null();
        json.key("driveSecond").value(e.driveSecond);
        // The event's recording number indexes the operands directly, which works because drive
        // was filled in their order.
        json.key("recording").value(QDir::fromNativeSeparators(parsed.operands.at(e.recording)));
        json.key("recordingSecond").value(e.recordingSecond);
        json.key("duration").value(e.duration);
        json.key("peak").value(e.peak);
        // Zero in both coordinates stands for no fix; zero in one alone, as on the equator, is
        // still a position. A latitude of 48137154 is printed as 48.137154.
        const bool fix = e.lat != 0 || e.lon != 0;
        json.key("lat");
        fix ? json.value(e.lat / 1e6) : json.null();
        json.key("lon");
        fix ? json.value(e.lon / 1e6) : json.null();
        json.endObject();
    }
    json.endArray();
    json.endObject();
    PrintOut(json.str() + '\n');
    return kExitOk;
}

} // namespace wendax::tool
