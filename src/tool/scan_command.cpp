#include "commands.h"
#include "json_writer.h"

#include "core/scan/card_scanner.h"
#include "core/reverse_geocoder.h"
#include "core/service_settings.h"
#include "core/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <optional>

namespace wendax::tool {

namespace {

void writeScan(JsonWriter& json, const QString& root, int count, const CXRKFileDetect& scanner)
{
    std::map<const SXRKSegmentExtItem*, int> segmentIndex;
    for (std::size_t s = 0; s < scanner.Segments().size(); ++s)
        segmentIndex[&scanner.Segments()[s]] = int(s);
    std::map<const SXRKVideoExtItem*, int> videoIndex;
    for (int i = 0; i < scanner.GetCount(); ++i)
        videoIndex[scanner.GetVideo(i)] = i;

    json.beginObject();
    json.key("root").value(root);
    json.key("count").value(count);
    json.key("channelFiles").value(scanner.LastScanStats().channelFiles);
    json.key("videos").beginArray();
    for (int i = 0; i < scanner.GetCount(); ++i) {
        const SXRKVideoExtItem& v = *scanner.GetVideo(i);
        json.beginObject();
        json.key("path").value(v.VideoPath());
        json.key("name").value(v.szFileName.str());
        json.key("id").value(v.szMD5.str());
        json.key("emergency").value(v.bEmergency);
        json.key("lastWrite").value(std::int64_t(v.ftLastWrite));
        json.key("distance").value(double(v.fDistance));
        json.key("segment");
        if (v.pSegment)
            json.value(segmentIndex.at(v.pSegment));
        else
            json.null();
        json.key("gpsCount").value(std::int64_t(v.gpsInfo.GetGPSCount()));
        json.key("gsensorCount").value(std::int64_t(v.gpsInfo.GetGSensorCount()));
        json.key("channels").beginObject();
        for (const SXRKChannelItem& channel : v.vecChannels)
            json.key(ChannelName(channel.kind).toLatin1().constData()).value(channel.szPath.str());
        json.endObject();
        json.key("snapshots").beginArray();
        for (const SXRKImageExtItem& image : v.vecImage) {
            json.beginObject();
            json.key("path").value(image.szPath.str());
            json.key("label").value(image.szName.str());
            json.key("seconds").value(image.dbSeconds);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.key("segments").beginArray();
    for (std::size_t s = 0; s < scanner.Segments().size(); ++s) {
        const SXRKSegmentExtItem& seg = scanner.Segments()[s];
        json.beginObject();
        json.key("videos").beginArray();
        for (const SXRKVideoExtItem* v : seg.vecVideo)
            json.value(videoIndex.at(v));
        json.endArray();
        json.key("marker").value(seg.bTelemetryMarker);
        json.key("tStart").value(seg.tStart);
        json.key("tEnd").value(seg.tEnd);
        json.key("startLon").value(seg.nStartLon);
        json.key("startLat").value(seg.nStartLat);
        json.key("endLon").value(seg.nEndLon);
        json.key("endLat").value(seg.nEndLat);
        json.key("title").value(scanner.GetSegmentName(int(s)));
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

} // namespace

int RunScan(const QStringList& args)
{
    const QString usage = QStringLiteral("usage: wendax-tool scan DIR [--snapshot-folder PATH] [--thumbnails] [--titles]");
    const SCommandArgs parsed = ParseCommandArgs(args, {QStringLiteral("--thumbnails"), QStringLiteral("--titles")},
                                                 {QStringLiteral("--snapshot-folder")});
    if (!parsed.ok())
        return PrintUsageError(parsed, usage);
    if (parsed.operands.size() != 1) {
        PrintError(usage);
        return kExitUsage;
    }
    const QString& root = parsed.operands.front();
    const bool thumbnails = parsed.Has(QStringLiteral("--thumbnails"));
    const bool titles = parsed.Has(QStringLiteral("--titles"));
    const std::optional<QString> snapshotFolder = parsed.Value(QStringLiteral("--snapshot-folder"));
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir() || !rootInfo.isReadable() || !rootInfo.isExecutable()) {
        PrintError(QStringLiteral("cannot list folder %1").arg(root));
        return kExitInputError;
    }

    CXRKFileDetect scanner;
    scanner.AddDefaultExts();
    scanner.SetRootPath(QDir::cleanPath(root));
    scanner.SetSnapshotFolder(snapshotFolder.value_or(ReadSnapShotPath()));
    scanner.SetMakeThumbnails(thumbnails);
    const CChannelPatterns patterns = CChannelPatterns::FromText(ReadChannelPatterns());
    for (const QString& problem : patterns.Problems())
        PrintError(QStringLiteral("ChannelPatterns: entry left out: %1").arg(problem));
    scanner.SetChannelPatterns(patterns);
    if (titles) {
        CBaiduApiConvertWrapper::Instance().SetConfig(ReadGeocoderConfig());
        scanner.SetAbandonableGeocoder([](std::int32_t lon, std::int32_t lat, SAddressInfo* out, const std::atomic<bool>& retired) {
            return CBaiduApiConvertWrapper::Instance().ReverseGeocode(SGeoPoint{lon, lat}, out, &retired);
        });
    }
    const int count = scanner.ScanAll();
    if (titles)
        scanner.WaitForAddressWorker();

    JsonWriter json;
    writeScan(json, root, count, scanner);
    PrintOut(json.str() + '\n');
    return kExitOk;
}

} // namespace wendax::tool
