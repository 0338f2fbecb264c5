// wendax-tool page: the map page the player shows for a drive, from the drive's
// telemetry files in order.
#include "commands.h"
#include "telemetry_inputs.h"

#include "core/service_settings.h"
#include "core/telemetry/track_merge.h"
#include "core/track_page.h"

#include <optional>

namespace wendax::tool {

namespace {

// The player's own default for UpdateFrequency.
constexpr std::uint16_t kDefaultPeriod = 1000;

const QString kPageUsage =
    QStringLiteral("usage: wendax-tool page OUT.html [--period MS] [--provider google|osm] TELEMETRY_FILE...");

// 1 to 65535: the page's setTimeout with 0 would poll without pause.
bool parsePeriod(const QString& text, std::uint16_t& period)
{
    // Text that is empty, negative or not a number leaves `ok` false. The range is tested on the
    // wide type because narrowing first would turn 65536 into 0 and 65537 into 1. `period` is
    // written only on success.
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value == 0 || value > 0xFFFF)
        return false;
    period = std::uint16_t(value);
    return true;
}

} // namespace

// Checks the options before any telemetry file is loaded, then merges the files into one track and
// writes the page.
int RunPage(const QStringList& args)
{
    const SCommandArgs parsed = ParseCommandArgs(args, {}, {QStringLiteral("--period"), QStringLiteral("--provider")});
    if (!parsed.ok())
        return PrintUsageError(parsed, kPageUsage);
    std::uint16_t period = kDefaultPeriod;
    // Without --period the test is skipped and the default stands.
    if (const std::optional<QString> value = parsed.Value(QStringLiteral("--period")); value && !parsePeriod(*value, period)) {
        PrintError(QStringLiteral("--period must be a whole number of milliseconds from 1 to 65535, not '%1'").arg(*value));
        return kExitUsage;
    }
    // The stored settings are the base; --provider replaces one field of this local copy, for this
    // run only.
    STrackPageConfig config = ReadTrackPageConfig();
    if (const std::optional<QString> provider = parsed.Value(QStringLiteral("--provider"))) {
        if (*provider != QLatin1String(kMapProviderGoogle) && *provider != QLatin1String(kMapProviderOsm)) {
            PrintError(QStringLiteral("--provider must be google or osm, not '%1'").arg(*provider));
            return kExitUsage;
        }
        config.provider = *provider;
    }
    const QStringList& files = parsed.operands;
    QString out;
    std::vector<std::unique_ptr<CGPSInfo>> loaded;
    // Fills both the output path and the loaded inputs from the operands. Its exit code is passed
    // on as it is, without a further message here.
    if (const int code = TakeOutputAndLoadInputs(files, kPageUsage, out, loaded); code != kExitOk)
        return code;
    // Records are appended in the order of `loaded`, so the order of the inputs shapes the track.
    STrackPoints track;
    for (const auto& info : loaded)
        AppendGpsRecords(track, *info);
    if (const SError written = WriteTrackPageTo(out, track, period, config); !written.ok()) {
        PrintError(written.why);
        return kExitInputError;
    }
    // Printed only after the page was written, and as an absolute path, so it holds from another
    // working directory too.
    PrintOut(QFileInfo(out).absoluteFilePath().toStdString() + '\n');
    return kExitOk;
}

} // namespace wendax::tool
