#include "commands.h"
#include "json_writer.h"

#include "core/files/file_name.h"
#include "core/files/recording_id.h"
#include "core/files/safe_file.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/telemetry_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace wendax::tool {

namespace {

QString charText(char c) { return c ? QString(QLatin1Char(c)) : QString(); }

QString timeText(const SSystemTime& t)
{
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.wYear), unsigned(t.wMonth), unsigned(t.wDay),
                             unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
}

void writeTelemetry(JsonWriter& json, const CGPSInfo& info)
{
    json.beginObject();
    json.key("source").value(TelemetrySourceName(info.GetSource()));
    json.key("marker").value(info.HasTelemetryMarker());
    json.key("gps").beginArray();
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i) {
        const S_GPSINFO& g = *info.GetGPSInfo(i);
        json.beginObject();
        json.key("time").value(timeText(g.stTime));
        json.key("status").value(charText(g.cStatus));
        json.key("ns").value(charText(g.cNS));
        json.key("ew").value(charText(g.cEW));
        json.key("lat").value(g.dbLatitude);
        json.key("lon").value(g.dbLongitude);
        json.key("latDeg").value(g.dbLatDeg);
        json.key("latMin").value(g.dbLatMin);
        json.key("latSec").value(g.dbLatSec);
        json.key("lonDeg").value(g.dbLonDeg);
        json.key("lonMin").value(g.dbLonMin);
        json.key("lonSec").value(g.dbLonSec);
        json.key("speed").value(g.dbSpeed);
        json.key("angle").value(g.nAngle);
        json.endObject();
    }
    json.endArray();
    json.key("gsensor").beginArray();
    for (std::size_t i = 0; i < info.GetGSensorCount(); ++i) {
        const S_GSENSOR& s = *info.GetGSensor(i);
        json.beginArray();
        json.value(s.dbX);
        json.value(s.dbY);
        json.value(s.dbZ);
        json.endArray();
    }
    json.endArray();
    json.endObject();
}

} // namespace

int RunTelemetry(const QStringList& args)
{
    if (args.size() != 1) {
        PrintError(QStringLiteral("usage: wendax-tool telemetry FILE"));
        return kExitUsage;
    }
    const QString& path = args.front();
    if (const SError regular = CheckRegularFile(path); !regular.ok()) {
        PrintError(regular.why);
        return kExitInputError;
    }
    const bool container = IsTelemetryContainer(path);
    auto info = std::make_unique<CGPSInfo>();
    const bool ok = container ? info->LoadMovFile(path) : info->LoadNmeaFile(path);
    if (!ok) {
        PrintError(QStringLiteral("cannot read telemetry from %1").arg(path));
        return kExitInputError;
    }
    JsonWriter json;
    writeTelemetry(json, *info);
    PrintOut(json.str() + '\n');
    return kExitOk;
}

int RunId(const QStringList& args)
{
    if (args.size() != 1) {
        PrintError(QStringLiteral("usage: wendax-tool id FILE"));
        return kExitUsage;
    }
    // The identifier of an unreadable file is the digest of no data, as the
    // catalog computes it; the tool says so instead of printing it.
    if (const SError regular = CheckRegularFile(args.front()); !regular.ok()) {
        PrintError(regular.why);
        return kExitInputError;
    }
    // By the name's bytes: a name that is not text is still the user's file.
    if (::access(EncodeFileName(args.front()).constData(), R_OK) != 0) {
        const int error = errno;
        PrintError(QStringLiteral("cannot read %1: %2")
                       .arg(DisplayFileName(args.front()), QString::fromLocal8Bit(std::strerror(error))));
        return kExitInputError;
    }
    PrintOut(ComputeRecordingId(args.front()).toStdString() + '\n');
    return kExitOk;
}

} // namespace wendax::tool
