// Real-world telemetry files written by devices and tools we do not control:
// every one must load without error or undefined behaviour and give the
// counts that follow from the loading rules.
#include "core/gps_info.h"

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
};

const Expected kFiles[] = {
    {"dashcamigo_MOV_0581.nmea", 30, 0, 6, false, 0},
    {"dashcamigo_ddpai_valid.gpx", 30, 30, 21, false, 0},
    {"dashcamigo_mivue150_real-anonymized.NMEA", 7, 0, 0, false, 0},
    {"dashcamigo_mivue955wd_FILE260819-071804F.NMEA", 0, 0, 0, false, 0},
    {"dashcamigo_novatek_2e-drive-730.mp4", 0, 0, 0, false, 0},
    {"dashcamigo_novatek_viofo-a119-mini2-coldstart.mp4", 0, 0, 0, false, 0},
    {"dashcamigo_sony-as30v_real-anonymized.LOG", 48, 48, 0, false, 0},
    {"esutton_AMOD_AGL3080_20121104_134730.txt", 603, 0, 0, false, 0},
    {"esutton_TrimbleR1_20160310-165531.txt", 392, 316, 0, false, 0},
    {"exiftool_Geotag2.log", 3, 3, 0, false, 0},
    {"gopro_max-heromode.mp4", 803, 4, 803, false, 5},
    {"gpsbabel_70mai_GPSData000001-A810-Doriel.txt", 0, 0, 0, false, 0},
    {"gpsbabel_amod-nmea.nmea", 4, 4, 0, false, 0},
    {"gpsbabel_nmea+ms.txt", 30, 0, 0, false, 0},
    {"gpsbabel_nmea_utf16_dos.nmea", 0, 0, 0, false, 0},
    {"gpsbabel_nmeadatetime.nmea", 19, 0, 0, false, 0},
    {"gpsbabel_track_nmea.nmea", 154, 154, 0, false, 0},
    {"gpsd_april6_2019.log", 3, 2, 0, false, 0},
    {"gpsd_ch-4711.log", 7, 0, 0, false, 0},
    {"gpsd_gp-320fw-2019-04-07-coldboot.log", 2, 2, 0, false, 0},
    {"gpsd_haicom-305N.log", 74, 0, 0, false, 0},
    {"gpsd_magellan-ec10.log", 38, 21, 0, false, 0},
    {"gpsd_mtk-3301.log", 11, 4, 0, false, 0},
    {"gpsd_telit-he910.log", 224, 187, 0, false, 0},
    {"gpsd_ublox-8.log", 0, 0, 0, false, 0},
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
        std::size_t valid = 0, nonFinite = 0;
        for (std::size_t i = 0; i < info.GetGPSCount(); ++i) {
            valid += info.GetGPSInfo(i)->cStatus == 'A';
            nonFinite += hasNonFinite(*info.GetGPSInfo(i));
        }
        EXPECT_EQ(valid, e.valid);
        EXPECT_EQ(nonFinite, e.nonFinite);
    }
}
