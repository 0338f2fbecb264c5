// wendax-tool page: the map page the player shows for a drive, from the drive's
// telemetry files in order.
#include "commands.h"
#include "telemetry_inputs.h"

#include "core/track_merge.h"
#include "core/service_settings.h"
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
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value == 0 || value > 0xFFFF)
        return false;
    period = std::uint16_t(value);
    return true;
}

// The value of "--name VALUE" or "--name=VALUE" at args[i] (i moves past a
// separate value); nullopt when args[i] is not that option, an empty value
// with `missing` set when the value is not there.
std::optional<QString> optionValue(const QStringList& args, qsizetype& i, QStringView name, bool& missing)
{
    const QString& arg = args[i];
    missing = false;
    if (arg.startsWith(name) && arg.size() > name.size() && arg[name.size()] == u'=')
        return arg.mid(name.size() + 1);
    if (arg != name)
        return std::nullopt;
    if (i + 1 >= args.size()) {
        missing = true;
        return QString();
    }
    return args[++i];
}

} // namespace

int RunPage(const QStringList& args)
{
    std::uint16_t period = kDefaultPeriod;
    STrackPageConfig config = ReadTrackPageConfig();
    QStringList files;
    bool options = true;
    bool missing = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString arg = args[i];
        if (options && arg == u"--") {
            options = false;
        } else if (const auto value = options ? optionValue(args, i, u"--period", missing) : std::nullopt) {
            if (missing) {
                PrintError(QStringLiteral("--period needs a value in milliseconds"));
                return kExitUsage;
            }
            if (!parsePeriod(*value, period)) {
                PrintError(QStringLiteral("--period must be a whole number of milliseconds from 1 to 65535, not '%1'")
                               .arg(*value));
                return kExitUsage;
            }
        } else if (const auto provider = options ? optionValue(args, i, u"--provider", missing) : std::nullopt) {
            if (missing) {
                PrintError(QStringLiteral("--provider needs a value: google or osm"));
                return kExitUsage;
            }
            if (*provider != QLatin1String(kMapProviderGoogle) && *provider != QLatin1String(kMapProviderOsm)) {
                PrintError(QStringLiteral("--provider must be google or osm, not '%1'").arg(*provider));
                return kExitUsage;
            }
            config.provider = *provider;
        } else if (options && arg.startsWith(u'-') && arg.size() > 1) {
            PrintError(QStringLiteral("unknown option '%1'; %2").arg(arg, kPageUsage));
            return kExitUsage;
        } else {
            files.append(arg);
        }
    }
    QString out;
    std::vector<std::unique_ptr<CGPSInfo>> loaded;
    if (const int code = TakeOutputAndLoadInputs(files, kPageUsage, out, loaded); code != kExitOk)
        return code;
    STrackPoints track;
    for (const auto& info : loaded)
        AppendGpsRecords(track, *info);
    if (const SFileResult written = WriteTrackPageTo(out, track, period, config); !written) {
        PrintError(written.error);
        return kExitInputError;
    }
    PrintOut(QFileInfo(out).absoluteFilePath().toStdString() + '\n');
    return kExitOk;
}

} // namespace wendax::tool
