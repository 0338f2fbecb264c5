#include "core/clip_span.h"

#include "core/settings_store.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/nmea_writer.h"
#include "core/telemetry/telemetry_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

// The context of this file's texts in the catalogs.
struct ClipSpan {
    Q_DECLARE_TR_FUNCTIONS(ClipSpan)
};

namespace wendax {

namespace {

// Time stamps of consecutive files do not add up to whole seconds exactly.
constexpr double kEpsilon = 1e-6;

} // namespace

std::vector<SClipPiece> PlanClipPieces(const std::vector<double>& durations, double from, double to)
{
    std::vector<SClipPiece> pieces;
    if (!(from < to))
        return pieces;
    double offset = 0;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        const double start = std::max(from, offset);
        const double end = std::min(to, offset + durations[i]);
        if (end - start > kEpsilon)
            pieces.push_back({i, start - offset, end - offset});
        offset += durations[i];
        if (offset >= to)
            break;
    }
    return pieces;
}

namespace {

// Calls take(recording, record) for each whole second the span [from, to)
// touches, in order: the recording that holds the second and the second's
// number in it.
template <typename F>
void forEachSpanSecond(const std::vector<double>& durations, double from, double to, F&& take)
{
    if (PlanClipPieces(durations, from, to).empty())
        return;
    double total = 0;
    for (const double d : durations)
        total += d;
    const long long first = static_cast<long long>(std::floor(from + kEpsilon));
    const long long last = static_cast<long long>(std::ceil(std::min(to, total) - kEpsilon)); // exclusive
    std::size_t video = 0;
    double offset = 0;
    for (long long second = first; second < last; ++second) {
        while (video + 1 < durations.size() && second + kEpsilon >= offset + durations[video]) {
            offset += durations[video];
            ++video;
        }
        take(video, static_cast<std::size_t>(std::max(0.0, std::floor(second - offset + kEpsilon))));
    }
}

} // namespace

void SpanTelemetry(const std::vector<const CGPSInfo*>& telemetry, const std::vector<double>& durations, double from,
                   double to, CGPSInfo& out)
{
    out.Clear();
    forEachSpanSecond(durations, from, to, [&](std::size_t video, std::size_t record) {
        const CGPSInfo* info = video < telemetry.size() ? telemetry[video] : nullptr;
        if (!info)
            return;
        if (info->GetGPSCount() > 0) {
            const S_GPSINFO* fix = info->GetGPSInfo(record);
            out.AddGPSInfo(fix ? *fix : S_GPSINFO{});
        }
        if (info->GetGSensorCount() > 0) {
            const S_GSENSOR* sample = info->GetGSensor(record);
            out.AddGSensorSample(sample ? *sample : S_GSENSOR{});
        }
    });
}

QByteArray SpanNmeaText(const std::vector<SSpanTelemetrySource>& sources, const std::vector<double>& durations, double from,
                        double to)
{
    QByteArray out;
    forEachSpanSecond(durations, from, to, [&](std::size_t video, std::size_t record) {
        const SSpanTelemetrySource source = video < sources.size() ? sources[video] : SSpanTelemetrySource{};
        const CGPSInfo* info = source.records;
        if (!info)
            return;
        const bool hasFixes = info->GetGPSCount() > 0;
        const bool hasSamples = info->GetGSensorCount() > 0;
        if (source.sideFile) {
            const SNmeaSecond* second = record < source.sideFile->size() ? &(*source.sideFile)[record] : nullptr;
            if (second)
                out += second->text;
            if (hasFixes && !(second && second->fix))
                out += NmeaRmcSentence(S_GPSINFO{});
            if (hasSamples)
                out += NmeaGSensorPadding(second ? second->gsensor : 0);
            return;
        }
        if (hasFixes) {
            const S_GPSINFO* fix = info->GetGPSInfo(record);
            out += NmeaRmcSentence(fix ? *fix : S_GPSINFO{});
        }
        if (hasSamples) {
            // A container holds one sample a second; the loader keeps the first of five.
            const S_GSENSOR* sample = info->GetGSensor(record);
            const QByteArray sentence = NmeaGSensorSentence(sample ? *sample : S_GSENSOR{});
            for (int k = 0; k < kGSensorSentencesPerFix; ++k)
                out += sentence;
        }
    });
    return out;
}

QStringList SClipFiles::All() const { return QStringList{video} + cameraVideos + QStringList{nmea, gpx}; }

SClipFiles ClipFilesFor(const QString& videoTarget, const QStringList& cameras)
{
    const QFileInfo info(videoTarget);
    const QString stem = info.path() + u'/' + info.completeBaseName();
    SClipFiles files{videoTarget, stem + QStringLiteral(".NMEA"), stem + QStringLiteral(".gpx"), {}};
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (const QString& camera : cameras)
        files.cameraVideos << stem + u'_' + camera + suffix;
    return files;
}

SError CheckClipOutputs(const SClipFiles& files, const QStringList& videos)
{
    const auto shown = [](const QString& path) { return QDir::toNativeSeparators(path); };
    const QFileInfo nmea(files.nmea);
    const QString outputFolder = QFileInfo(nmea.absolutePath()).canonicalFilePath();
    for (const QString& video : videos) {
        const QFileInfo info(video);
        const QString side = FindSideFile(info.path(), info.completeBaseName());
        for (const QString& output : files.All()) {
            if (IsSameFile(output, video))
                return SError::Because(ClipSpan::tr("%1 is the recording %2 itself; choose another name or folder")
                                             .arg(shown(output), shown(video)));
            if (!side.isEmpty() && IsSameFile(output, side))
                return SError::Because(ClipSpan::tr("%1 is the side file of the recording %2; choose another name or folder")
                                             .arg(shown(output), shown(video)));
        }
        if (!outputFolder.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == outputFolder
            && nmea.completeBaseName().compare(info.completeBaseName(), Qt::CaseInsensitive) == 0)
            return SError::Because(ClipSpan::tr("%1 would become the side file of the recording %2; choose another name or folder")
                                         .arg(shown(files.nmea), shown(video)));
    }
    return SError{};
}

bool ReadSpeedUnitIsMph()
{
    // The number the settings dialog stores (0 km/h, 1 mph), read as the panes read it.
    return ReadSpeedUnit() == ESpeedUnit::Mph;
}

} // namespace wendax
