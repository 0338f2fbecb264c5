// Real-world telemetry files written by devices and tools we do not control:
// every one must load without error or undefined behaviour and give the
// counts that follow from the loading rules, read by the reader that knows
// the file.
#include "core/events/drive_events.h"
#include "core/telemetry/gps_info.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>

using namespace wendax;

namespace {

struct Expected {
    const char* file;
    std::size_t gps;
    std::size_t valid;
    std::size_t gsensor;
    bool marker;
    std::size_t nonFinite;
    ETelemetrySource source;
};

constexpr auto N = ETelemetrySource::Nmea;

const Expected kFiles[] = {
    {"dashcamigo_MOV_0581.nmea", 30, 0, 6, false, 0, N},
    {"dashcamigo_ddpai_valid.gpx", 30, 30, 21, false, 0, N},
    {"dashcamigo_mivue150_real-anonymized.NMEA", 7, 0, 0, false, 0, N},
    {"dashcamigo_mivue955wd_FILE260819-071804F.NMEA", 5, 5, 0, false, 0, N},
    {"dashcamigo_novatek_2e-drive-730.mp4", 3, 3, 3, false, 0, ETelemetrySource::Novatek},
    {"dashcamigo_novatek_viofo-a119-mini2-coldstart.mp4", 8, 4, 8, false, 0, ETelemetrySource::Novatek},
    {"dashcamigo_sony-as30v_real-anonymized.LOG", 48, 48, 0, false, 0, N},
    {"esutton_AMOD_AGL3080_20121104_134730.txt", 603, 0, 0, false, 0, N},
    {"esutton_TrimbleR1_20160310-165531.txt", 392, 316, 0, false, 0, N},
    {"exiftool_Geotag2.log", 3, 3, 0, false, 0, N},
    {"gopro_max-heromode.mp4", 11, 11, 11, false, 0, ETelemetrySource::Gpmf},
    {"gpsbabel_70mai_GPSData000001-A810-Doriel.txt", 0, 0, 0, false, 0, N},
    {"gpsbabel_amod-nmea.nmea", 4, 4, 0, false, 0, N},
    {"gpsbabel_nmea+ms.txt", 30, 0, 0, false, 0, N},
    {"gpsbabel_nmea_utf16_dos.nmea", 0, 0, 0, false, 0, N},
    {"gpsbabel_nmeadatetime.nmea", 19, 0, 0, false, 0, N},
    {"gpsbabel_track_nmea.nmea", 154, 154, 0, false, 0, N},
    {"gpsd_april6_2019.log", 3, 2, 0, false, 0, N},
    {"gpsd_ch-4711.log", 14, 0, 0, false, 0, N},
    // Its first RMC is cut short with a wrong checksum
    // ("$GPRMC,000344.03,A,4808.9992,N,4,02.3*05"): it keeps its second, without a fix.
    {"gpsd_gp-320fw-2019-04-07-coldboot.log", 2, 1, 0, false, 0, N},
    {"gpsd_haicom-305N.log", 74, 0, 0, false, 0, N},
    {"gpsd_magellan-ec10.log", 38, 21, 0, false, 0, N},
    {"gpsd_mtk-3301.log", 11, 4, 0, false, 0, N},
    {"gpsd_telit-he910.log", 224, 187, 0, false, 0, N},
    {"gpsd_ublox-8.log", 73, 73, 0, false, 0, N},
};

bool isContainer(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == u"mov" || suffix == u"mp4";
}

bool hasNonFinite(const S_GPSINFO& g)
{
    for (double v : {g.dbLatitude, g.dbLongitude, g.dbLatDeg, g.dbLatMin, g.dbLatSec, g.dbLonDeg, g.dbLonMin, g.dbLonSec, g.dbSpeed})
        if (!std::isfinite(v))
            return true;
    return false;
}

} // namespace

TEST(RealData, LoadsEveryFileWithTheExpectedCounts)
{
    const QDir dir(test::realDataDir());
    if (!dir.exists(QStringLiteral("EXPECTED.md")))
        FAIL() << "real data folder not found: " << dir.path().toStdString();
    for (const Expected& e : kFiles) {
        SCOPED_TRACE(e.file);
        const QString path = dir.filePath(QString::fromLatin1(e.file));
        ASSERT_TRUE(QFileInfo::exists(path));
        CGPSInfo info;
        ASSERT_TRUE(isContainer(path) ? info.LoadMovFile(path) : info.LoadNmeaFile(path));
        EXPECT_EQ(info.GetGPSCount(), e.gps);
        EXPECT_EQ(info.GetGSensorCount(), e.gsensor);
        EXPECT_EQ(info.HasTelemetryMarker(), e.marker);
        EXPECT_EQ(info.GetSource(), e.source);
        std::size_t valid = 0, nonFinite = 0;
        for (std::size_t i = 0; i < info.GetGPSCount(); ++i) {
            valid += info.GetGPSInfo(i)->cStatus == 'A';
            nonFinite += hasNonFinite(*info.GetGPSInfo(i));
        }
        EXPECT_EQ(valid, e.valid);
        EXPECT_EQ(nonFinite, e.nonFinite);
    }
}

// None of these devices had a crash or a hard stop on record: whatever
// their receivers' jitter, glitches and cold starts do, no event comes of it.
TEST(RealData, MakesNoEventsFromJitter)
{
    const QDir dir(test::realDataDir());
    for (const Expected& e : kFiles) {
        SCOPED_TRACE(e.file);
        const QString path = dir.filePath(QString::fromLatin1(e.file));
        CGPSInfo info;
        ASSERT_TRUE(isContainer(path) ? info.LoadMovFile(path) : info.LoadNmeaFile(path));
        const SDriveRecording drive[] = {{&info, false}};
        for (const SDriveEvent& event : FindDriveEvents(drive, {}))
            ADD_FAILURE() << EventKindName(event.kind) << " at " << event.driveSecond << " for " << event.duration
                          << " s, peak " << event.peak;
    }
}
