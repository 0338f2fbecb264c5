// wendax-tool export: a span of a drive's recordings as one video with its
// NMEA side file and GPX track beside it.
#include "commands.h"
#include "json_writer.h"

#include "core/clip_span.h"
#include "core/seconds_text.h"
#include "engine/export/clip_export.h"

#include <QFileInfo>
#include <optional>
#include <utility>

namespace wendax::tool {

int RunExport(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "usage: wendax-tool export --from SECONDS --to SECONDS [--overlay] [--replace] OUT.mp4|OUT.mov VIDEO [NEXT_VIDEO...]");
    const SCommandArgs parsed = ParseCommandArgs(args, {QStringLiteral("--overlay"), QStringLiteral("--replace")},
                                                 {QStringLiteral("--from"), QStringLiteral("--to")});
    if (!parsed.ok())
        return PrintUsageError(parsed, usage);
    SClipRequest request;
    request.overlay = parsed.Has(QStringLiteral("--overlay"));
    if (parsed.Has(QStringLiteral("--replace")))
        request.existing = EExisting::Replace;
    for (const auto& [option, seconds] : {std::pair{QStringLiteral("--from"), &request.from}, {QStringLiteral("--to"), &request.to}}) {
        const std::optional<QString> value = parsed.Value(option);
        if (value && !ParseSeconds(*value, *seconds)) {
            PrintError(QStringLiteral("%1 needs a number of seconds, 0 or more; %2").arg(option, usage));
            return kExitUsage;
        }
    }
    QStringList files = parsed.operands;
    if (!parsed.Value(QStringLiteral("--from")) || !parsed.Value(QStringLiteral("--to")) || files.size() < 2) {
        PrintError(usage);
        return kExitUsage;
    }
    if (!(request.to > request.from)) {
        PrintError(QStringLiteral("--to must be after --from; %1").arg(usage));
        return kExitUsage;
    }
    request.target = QFileInfo(files.takeFirst()).absoluteFilePath();
    request.videos = files;
    // The names asked for are refused as they stand (one of them may be a
    // link to a recording) before the copy's name may change.
    if (const SError allowed = CheckClipOutputs(ClipFilesFor(request.target), request.videos); !allowed.ok()) {
        PrintError(allowed.why);
        return kExitInputError;
    }
    // The recordings are looked at once: for the name here, and by the
    // export, which goes on from where the look left them.
    const std::atomic<bool> never{false};
    request.look = LookAtClip(request, never);
    // A copy is written in the container its codecs are at home in, under a name that says so.
    const QStringList outsideMp4 = request.look->CodecsOutsideMp4();
    if (const QString target = ClipVideoTarget(request.target, outsideMp4, request.overlay); target != request.target) {
        PrintError(QStringLiteral("an MP4 file cannot carry %1 as recorded: writing the QuickTime file %2")
                       .arg(outsideMp4.join(QStringLiteral(" and ")), target));
        request.target = target;
    }
    request.speedInMph = ReadSpeedUnitIsMph();

    if (request.existing == EExisting::Replace) {
        const SClipFiles outputs = ClipFilesFor(request.target);
        for (const QString& output : {outputs.video, outputs.nmea, outputs.gpx})
            SayWhatALinkReplaces(output);
    }
    const SClipResult result = ExportClip(request, never);
    if (!result.ok()) {
        PrintError(result.error.why);
        return kExitInputError;
    }
    JsonWriter json;
    json.beginObject();
    json.key("video").value(result.files.video);
    json.key("nmea").value(result.files.nmea);
    json.key("gpx").value(result.files.gpx);
    json.key("start").value(result.start);
    json.key("end").value(result.end);
    json.endObject();
    PrintOut(json.str() + '\n');
    return kExitOk;
}

} // namespace wendax::tool
