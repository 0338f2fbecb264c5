// wendax-tool gpx: the valid fixes of telemetry files as a GPX 1.1 track, one
// segment per file.
#include "commands.h"
#include "telemetry_inputs.h"

#include "core/telemetry/gpx_writer.h"

namespace wendax::tool {

int RunGpx(const QStringList& args)
{
    const QString usage = QStringLiteral("usage: wendax-tool gpx OUT.gpx TELEMETRY_FILE...");
    const SCommandArgs parsed = ParseCommandArgs(args, {}, {});
    if (!parsed.ok())
        return PrintUsageError(parsed, usage);
    const QStringList& files = parsed.operands;
    QString out;
    std::vector<std::unique_ptr<CGPSInfo>> loaded;
    if (const int code = TakeOutputAndLoadInputs(files, usage, out, loaded); code != kExitOk)
        return code;
    std::vector<const CGPSInfo*> segments;
    for (const auto& info : loaded)
        segments.push_back(info.get());
    SayWhatALinkReplaces(out);
    // The track is named after the drive's first recording (files[0] is OUT).
    if (const SError written = WriteGpxFile(out, segments, QFileInfo(files.at(1)).completeBaseName()); !written.ok()) {
        PrintError(written.why);
        return kExitInputError;
    }
    PrintOut(QFileInfo(out).absoluteFilePath().toStdString() + '\n');
    return kExitOk;
}

} // namespace wendax::tool
