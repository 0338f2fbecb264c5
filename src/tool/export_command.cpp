// wendax-tool export: a span of a drive's recordings as one video with its
// NMEA side file and GPX track beside it.
#include "commands.h"
#include "json_writer.h"

#include "core/clip_span.h"
#include "core/seconds_text.h"
#include "engine/clip_export.h"

#include <QFileInfo>

namespace wendax::tool {

int RunExport(const QStringList& args)
{
    const QString usage = QStringLiteral(
        "usage: wendax-tool export --from SECONDS --to SECONDS [--overlay] [--replace] OUT.mp4|OUT.mov VIDEO [NEXT_VIDEO...]");
    SClipRequest request;
    bool haveFrom = false;
    bool haveTo = false;
    QStringList files;
    bool options = true;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (options && (arg == u"--from" || arg == u"--to")) {
            double value = 0;
            if (i + 1 >= args.size() || !ParseSeconds(args.at(i + 1), value)) {
                PrintError(QStringLiteral("%1 needs a number of seconds, 0 or more; %2").arg(arg, usage));
                return kExitUsage;
            }
            (arg == u"--from" ? request.from : request.to) = value;
            (arg == u"--from" ? haveFrom : haveTo) = true;
            ++i;
        } else if (options && arg == u"--overlay") {
            request.overlay = true;
        } else if (options && arg == u"--replace") {
            request.existing = EExisting::Replace;
        } else if (options && arg == u"--") {
            options = false;
        } else if (options && arg.startsWith(u'-') && arg.size() > 1) {
            PrintError(QStringLiteral("unknown option '%1'; %2").arg(arg, usage));
            return kExitUsage;
        } else {
            files.append(arg);
        }
    }
    if (!haveFrom || !haveTo || files.size() < 2) {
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
    if (const SFileResult allowed = CheckClipOutputs(ClipFilesFor(request.target), request.videos); !allowed) {
        PrintError(allowed.error);
        return kExitInputError;
    }
    // A copy is written in the container its codecs are at home in, under a name that says so.
    if (const QString target = ClipVideoTarget(request.target, request.videos, request.overlay); target != request.target) {
        PrintError(QStringLiteral("an MP4 file cannot carry %1 as recorded: writing the QuickTime file %2")
                       .arg(ClipCodecsOutsideMp4(request.videos).join(QStringLiteral(" and ")), target));
        request.target = target;
    }
    request.speedInMph = ReadSpeedUnitIsMph();

    if (request.existing == EExisting::Replace) {
        const SClipFiles outputs = ClipFilesFor(request.target);
        for (const QString& output : {outputs.video, outputs.nmea, outputs.gpx})
            SayWhatALinkReplaces(output);
    }
    const std::atomic<bool> never{false};
    const SClipResult result = ExportClip(request, never);
    if (!result.ok()) {
        PrintError(result.error);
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
