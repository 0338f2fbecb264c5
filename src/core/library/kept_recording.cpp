/*
 * Turns a scanned recording into what the library stores: its start time, folders, accompanying
 * files and catalog record. Everything rests on the start, which is taken from the telemetry, the
 * file name or the file time, in that order, and then decides the day folder and the drive's key.
 * Times are the camera's clock fields treated as UTC throughout, so the same recording gets the
 * same day whatever the zone of the machine, except where only the file time is left.
 */
#include "core/library/kept_recording.h"

#include "core/scan/card_scanner.h"
#include "core/telemetry/telemetry_source.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace wendax {

namespace {

// The camera's clock has no time zone: its fields are kept as they read,
// as if they were UTC.
qint64 clockSeconds(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
}

// A position is refused only when both coordinates are marked as missing; one alone does not rule
// it out.
bool hasFix(const S_GPSINFO& g)
{
    return g.cStatus == 'A' && !(IsNoPosition(g.dbLatitude) && IsNoPosition(g.dbLongitude));
}

// The telemetry holds one GPS entry a second, so the count is the length in seconds; without
// telemetry it is 0.
double recordingLength(const CGPSInfo& telemetry) { return double(telemetry.GetGPSCount()); }

} // namespace

CGPSInfo RecordingTelemetry(const SXRKVideoExtItem& video)
{
    // If the scan read any GPS or sensor data, or the video is no telemetry container, its result
    // is used as it is, even if empty. Otherwise the video file itself is read, which costs disk
    // time on each call.
    if (video.gpsInfo.GetGPSCount() > 0 || video.gpsInfo.GetGSensorCount() > 0 || !IsTelemetryContainer(video.VideoPath()))
        return video.gpsInfo;
    CGPSInfo telemetry;
    telemetry.LoadMovFile(video.VideoPath());
    return telemetry;
}

qint64 RecordingStart(const SXRKVideoExtItem& video) { return RecordingStart(video, video.gpsInfo); }

qint64 RecordingStart(const SXRKVideoExtItem& video, const CGPSInfo& gps)
{
    for (std::size_t i = 0; i < gps.GetGPSCount(); ++i) {
        const S_GPSINFO& g = *gps.GetGPSInfo(i);
        const QDate date(g.stTime.wYear, g.stTime.wMonth, g.stTime.wDay);
        const QTime time(g.stTime.wHour, g.stTime.wMinute, g.stTime.wSecond);
        // The entry's index is its second: a first valid fix at index 3 showing 08:15:03 gives
        // 08:15:00. Only status and clock matter here, not the coordinates.
        if (g.cStatus == 'A' && date.isValid() && time.isValid())
            return clockSeconds(date, time) - qint64(i);
    }
    static const QRegularExpression stamp(QStringLiteral("(20\\d\\d)(\\d\\d)(\\d\\d)[_-]?(\\d\\d)(\\d\\d)(\\d\\d)"));
    if (const QRegularExpressionMatch m = stamp.match(video.szFileName.str()); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // Digits that match the pattern but make no real date, such as month 13, fall through to
        // the file time.
        if (date.isValid() && time.isValid())
            return clockSeconds(date, time);
    }
    // 100 ns since 1601, and the card's clock as this machine reads it.
    const qint64 unixSeconds = qint64(video.ftLastWrite / 10000000ULL) - 11644473600LL;
    // The file time marks the end of the recording. On a machine two hours ahead of UTC, 06:16:00
    // UTC reads as 08:16:00; less 60 entries, the start is 08:15:00.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(unixSeconds);
    return clockSeconds(local.date(), local.time()) - qint64(recordingLength(gps));
}

QString LibraryDayFolder(qint64 start)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc()).date();
    return QStringLiteral("%1/%2").arg(day.toString(QStringLiteral("yyyy")), day.toString(Qt::ISODate));
}

QString LibraryRecordingFolder(const SXRKVideoExtItem& video, qint64 start)
{
    const QString day = LibraryDayFolder(start);
    return video.bEmergency ? day + QStringLiteral("/EMC") : day;
}

QString CameraFolderName(int channel)
{
    switch (EChannel(channel)) {
    case EChannel::Front: return QStringLiteral("Front");
    case EChannel::Rear: return QStringLiteral("Rear");
    case EChannel::Interior: return QStringLiteral("Interior");
    }
    // Reached by a number that is none of the channels above.
    return QStringLiteral("Rear");
}

std::vector<SRecordingCompanion> RecordingCompanions(const SXRKVideoExtItem& video)
{
    // For a path without a slash this gives an empty folder, and nameOf gives the whole path.
    const auto folderOf = [](const QString& path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(u'/'))); };
    const auto nameOf = [](const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); };
    std::vector<SRecordingCompanion> out;
    const QString side = RecordingSideFile(video, [](const QString& folder, const QString& name) { return FindSideFile(folder, name); });
    if (!side.isEmpty()) {
        QString place = nameOf(side);
        for (const SXRKChannelItem& c : video.vecChannels) {
            // A side file found in another camera's folder, and not in the recording's own, moves
            // with that camera: one beside the rear file becomes "Rear/" plus its name.
            if (folderOf(c.szPath.str()) == folderOf(side) && folderOf(side) != video.szFolder.str())
                place = CameraFolderName(int(c.kind)) + u'/' + place;
        }
        out.push_back({side, place, QStringLiteral("side")});
    }
    for (const SXRKChannelItem& c : video.vecChannels)
        out.push_back({c.szPath.str(), CameraFolderName(int(c.kind)) + u'/' + nameOf(c.szPath.str()), ChannelName(c.kind)});
    return out;
}

SCatalogRecording DescribeRecording(const SXRKVideoExtItem& video, const CGPSInfo& gps, const LibraryEventFinder& finder)
{
    SCatalogRecording r;
    r.name = video.szFileName.str() + u'.' + video.szDiskExt.str();
    r.start = RecordingStart(video, gps);
    r.duration = recordingLength(gps);
    r.camera = ChannelName(video.eChannel);
    r.channels << r.camera;
    for (const SXRKChannelItem& channel : video.vecChannels)
        r.channels << ChannelName(channel.kind);
    r.emergency = video.bEmergency;
    r.identifier = video.szMD5.str();

    for (std::size_t i = 0; i < gps.GetGPSCount(); ++i) {
        const S_GPSINFO& g = *gps.GetGPSInfo(i);
        // The index is kept as the second, so seconds without a fix leave gaps in the list.
        // Coordinates come in millionths of a degree: 48858370 becomes 48.85837.
        if (hasFix(g))
            r.positions.push_back({int(i), g.dbLatitude / 1e6, g.dbLongitude / 1e6, g.dbSpeed});
    }

    // A drive is named after its first recording: the same on every card
    // and workstation that keeps any part of it.
    const SXRKVideoExtItem* first = video.pSegment && !video.pSegment->vecVideo.empty() ? video.pSegment->vecVideo.front() : &video;
    // A recording that belongs to no segment is a drive of its own, both its first and its last.
    const SXRKVideoExtItem* last = video.pSegment && !video.pSegment->vecVideo.empty() ? video.pSegment->vecVideo.back() : &video;
    r.driveStart = first == &video ? r.start : RecordingStart(*first);
    // The drive ends where its last recording ends, that is at its start plus its length.
    r.driveEnd = last == &video ? r.start + qint64(r.duration) : RecordingStart(*last) + qint64(recordingLength(last->gpsInfo));
    r.driveKey = QStringLiteral("%1-%2-%3").arg(first->szMD5.str()).arg(r.driveStart).arg(first->szFileName.str());
    // Without a finder the record simply has no events.
    if (finder)
        r.events = finder(gps);
    return r;
}

} // namespace wendax
