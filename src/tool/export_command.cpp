// wendax-tool export: a span of a drive's recordings as one video with its
// NMEA side file and GPX track beside it.
#include "commands.h"
#include "json_writer.h"

#include "core/clip_span.h"
#include "core/seconds_text.h"
#include "engine/export/clip_export.h"

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace wendax::tool {

namespace {

// The other cameras' files: the words after --rear or --interior up to the
// next option, taken out of `args`.
std::vector<SClipCamera> takeCameras(QStringList& args)
{
    std::vector<SClipCamera> cameras;
    QStringList rest;
    SClipCamera* camera = nullptr;
    for (const QString& word : std::as_const(args)) {
        if (word == u"--rear" || word == u"--interior") {
            const QString name = word.mid(2);
            const auto known = std::find_if(cameras.begin(), cameras.end(), [&](const SClipCamera& c) { return c.name == name; });
            camera = known != cameras.end() ? &*known : &cameras.emplace_back(SClipCamera{name, {}});
        } else if (camera && !word.startsWith(u"--")) {
            camera->videos << word;
        } else {
            camera = nullptr;
            rest << word;
        }
    }
    args = rest;
    return cameras;
}

} // namespace

int RunExport(const QStringList& arguments)
{
    const QString usage = QStringLiteral(
        "usage: wendax-tool export --from SECONDS --to SECONDS [--overlay] [--replace] [--cameras main|each|inset|side]"
        " [--main front|rear|interior] OUT.mp4|OUT.mov VIDEO [NEXT_VIDEO...] [--rear VIDEO...] [--interior VIDEO...]");
    QStringList args = arguments;
    SClipRequest request;
    request.cameras = takeCameras(args);
    const SCommandArgs parsed = ParseCommandArgs(args, {QStringLiteral("--overlay"), QStringLiteral("--replace")},
                                                 {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--cameras"),
                                                  QStringLiteral("--main")});
    if (!parsed.ok())
        return PrintUsageError(parsed, usage);
    const QString choice = parsed.Value(QStringLiteral("--cameras")).value_or(QStringLiteral("main"));
    const std::map<QString, std::pair<EClipCameras, EChannelLayout>> choices{
        {QStringLiteral("main"), {EClipCameras::Main, EChannelLayout::Inset}},
        {QStringLiteral("each"), {EClipCameras::EachFile, EChannelLayout::Inset}},
        {QStringLiteral("inset"), {EClipCameras::LaidOut, EChannelLayout::Inset}},
        {QStringLiteral("side"), {EClipCameras::LaidOut, EChannelLayout::SideBySide}},
    };
    const auto chosen = choices.find(choice);
    if (chosen == choices.end()) {
        PrintError(QStringLiteral("--cameras takes main, each, inset or side; %1").arg(usage));
        return kExitUsage;
    }
    std::tie(request.cameraChoice, request.layout) = chosen->second;
    if (const std::optional<QString> main = parsed.Value(QStringLiteral("--main")); main && *main != u"front") {
        const auto camera = std::find_if(request.cameras.begin(), request.cameras.end(), [&](const SClipCamera& c) { return c.name == *main; });
        if (camera == request.cameras.end()) {
            PrintError(QStringLiteral("--main %1 names no camera given with --%1; %2").arg(*main, usage));
            return kExitUsage;
        }
        request.mainCamera = int(camera - request.cameras.begin()) + 1;
    }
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
    for (const SClipCamera& camera : request.cameras) {
        if (camera.videos.size() != files.size()) {
            PrintError(QStringLiteral("--%1 needs one file for each VIDEO; %2").arg(camera.name, usage));
            return kExitUsage;
        }
    }
    QStringList cameraFiles;
    for (const SClipCamera& camera : request.cameras)
        if (request.cameraChoice == EClipCameras::EachFile)
            cameraFiles << camera.name;
    // The names asked for are refused as they stand (one of them may be a
    // link to a recording) before the copy's name may change.
    QStringList inputs = request.videos;
    for (const SClipCamera& camera : request.cameras)
        inputs += camera.videos;
    if (const SError allowed = CheckClipOutputs(ClipFilesFor(request.target, cameraFiles), inputs); !allowed.ok()) {
        PrintError(allowed.why);
        return kExitInputError;
    }
    // The recordings are looked at once: for the name here, and by the
    // export, which goes on from where the look left them (the main
    // camera's files, unless each camera gets a file of its own).
    const std::atomic<bool> never{false};
    request.look = LookAtClip(ClipLookSpan(request), never);
    // A copy is written in the container its codecs are at home in, under a name that says so.
    const QStringList outsideMp4 = request.look->CodecsOutsideMp4();
    const bool encoded = request.overlay || (request.cameraChoice == EClipCameras::LaidOut && !request.cameras.empty());
    if (const QString target = ClipVideoTarget(request.target, outsideMp4, encoded); target != request.target) {
        PrintError(QStringLiteral("an MP4 file cannot carry %1 as recorded: writing the QuickTime file %2")
                       .arg(outsideMp4.join(QStringLiteral(" and ")), target));
        request.target = target;
    }
    request.speedInMph = ReadSpeedUnitIsMph();

    if (request.existing == EExisting::Replace) {
        for (const QString& output : ClipFilesFor(request.target, cameraFiles).All())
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
    if (!result.files.cameraVideos.isEmpty()) {
        json.key("cameras").beginObject();
        for (qsizetype k = 0; k < result.files.cameraVideos.size(); ++k)
            json.key(cameraFiles.at(k).toUtf8().constData()).value(result.files.cameraVideos.at(k));
        json.endObject();
    }
    json.key("nmea").value(result.files.nmea);
    json.key("gpx").value(result.files.gpx);
    json.key("start").value(result.start);
    json.key("end").value(result.end);
    json.endObject();
    PrintOut(json.str() + '\n');
    return kExitOk;
}

} // namespace wendax::tool
