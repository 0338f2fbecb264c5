#include "core/telemetry/gpmf_telemetry.h"
#include "core/telemetry/gps_info.h"

#include "core/mp4_fixture.h"
#include "test_support.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace wendax;
using test::atom;
using test::be16;
using test::be32;

namespace {

// ------------------------------------------------------------ writing GPMF

QByteArray klv(const char* key, char type, int sampleSize, int repeat, const QByteArray& data)
{
    QByteArray padded = data;
    padded.resize((data.size() + 3) / 4 * 4, '\0');
    return QByteArray(key, 4) + type + char(sampleSize) + be16(std::uint16_t(repeat)) + padded;
}

QByteArray nest(const char* key, const QByteArray& body) { return klv(key, '\0', 4, int(body.size() / 4), body); }

struct Fix {
    double lat, lon, speed; // degrees, m/s
};

// One payload: a GPS stream (fix, time, scales, samples) and an accelerometer
// stream whose channels are Z, X, Y in hundredths of m/s².
QByteArray payload(int gpsFix, const char* utc, const std::vector<Fix>& fixes, const std::vector<std::array<int, 3>>& accel)
{
    QByteArray gps5;
    for (const Fix& f : fixes)
        gps5 += be32(std::uint32_t(std::lround(f.lat * 1e7))) + be32(std::uint32_t(std::lround(f.lon * 1e7))) + be32(12345)
            + be32(std::uint32_t(std::lround(f.speed * 1000))) + be32(0);
    const QByteArray scales = be32(10000000) + be32(10000000) + be32(1000) + be32(1000) + be32(100);
    const QByteArray gps = nest("STRM", klv("GPSF", 'L', 4, 1, be32(std::uint32_t(gpsFix))) + klv("GPSU", 'U', 16, 1, utc)
                                            + klv("SCAL", 'l', 4, 5, scales) + klv("GPS5", 'l', 20, int(fixes.size()), gps5));
    QByteArray samples;
    for (const auto& a : accel)
        samples += be16(std::uint16_t(a[0])) + be16(std::uint16_t(a[1])) + be16(std::uint16_t(a[2]));
    const QByteArray acc = nest("STRM", klv("ORIO", 'c', 1, 3, "ZXY") + klv("SCAL", 's', 2, 1, be16(100))
                                            + klv("ACCL", 's', 6, int(accel.size()), samples));
    return nest("DEVC", klv("DVNM", 'c', 1, 10, "Test Cam  ") + acc + gps);
}

QByteArray fullBox(const char* type, const QByteArray& body) { return atom(type, be32(0) + body); }

// A MP4 whose metadata track holds `payloads` with the given durations (in
// thousandths of a second) and the first two samples in one chunk; its
// tables then list the first payload `relisted` times more.
QByteArray gpmfFile(const std::vector<QByteArray>& payloads, const std::vector<std::pair<int, int>>& durations, int relisted = 0)
{
    const QByteArray ftyp = atom("ftyp", QByteArray("mp41\0\0\0\0mp41", 12));
    QByteArray mdat;
    std::vector<std::uint32_t> chunks;
    QByteArray sizes;
    const std::uint32_t mdatBody = std::uint32_t(ftyp.size() + 8);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        if (i != 1) {
            mdat += QByteArray(13, '\x7e'); // bytes between chunks that no sample covers
            chunks.push_back(mdatBody + std::uint32_t(mdat.size()));
        }
        mdat += payloads[i];
        sizes += be32(std::uint32_t(payloads[i].size()));
    }
    for (int i = 0; i < relisted; ++i) {
        chunks.push_back(chunks.front());
        sizes += be32(std::uint32_t(payloads.front().size()));
    }
    QByteArray stco = be32(std::uint32_t(chunks.size()));
    for (const std::uint32_t c : chunks)
        stco += be32(c);
    QByteArray stts = be32(std::uint32_t(durations.size()));
    for (const auto& [count, delta] : durations)
        stts += be32(std::uint32_t(count)) + be32(std::uint32_t(delta));
    const QByteArray stsc = be32(2) + be32(1) + be32(2) + be32(1) + be32(2) + be32(1) + be32(1);
    const QByteArray stsd = be32(1) + atom("gpmd", QByteArray(6, '\0') + be16(1));
    const QByteArray stbl = atom("stbl", fullBox("stsd", stsd) + fullBox("stts", stts) + fullBox("stsc", stsc)
                                             + fullBox("stsz", be32(0) + be32(std::uint32_t(sizes.size() / 4)) + sizes)
                                             + fullBox("stco", stco));
    int total = 0;
    for (const auto& [count, delta] : durations)
        total += count * delta;
    const QByteArray mdhd = fullBox("mdhd", be32(0) + be32(0) + be32(1000) + be32(std::uint32_t(total)) + be32(0));
    const QByteArray hdlr = fullBox("hdlr", QByteArray("mhlr") + "meta" + QByteArray(12, '\0') + "GoPro MET" + '\0');
    const QByteArray minf = atom("minf", atom("gmhd", atom("gmin", QByteArray(16, '\0'))) + stbl);
    const QByteArray tkhd = fullBox("tkhd", be32(0) + be32(0) + be32(1) + be32(0) + be32(std::uint32_t(total)) + QByteArray(60, '\0'));
    const QByteArray mvhd = fullBox("mvhd", be32(0) + be32(0) + be32(1000) + be32(std::uint32_t(total)) + be32(0x10000)
                                                + be16(0x100) + QByteArray(70, '\0') + be32(2));
    return ftyp + atom("mdat", mdat) + atom("moov", mvhd + atom("trak", tkhd + atom("mdia", mdhd + hdlr + minf)));
}

// ------------------------------------------------------------ reading with exiftool

// What `exiftool -ee` reads from each GPMF payload.
struct ExifDoc {
    double time = 0, duration = 0;
    QDateTime utc;
    int mode = -1;
    std::vector<Fix> fixes;
    std::size_t lons = 0, speeds = 0;
    QString orientation; // ORIO: the camera axis of each accelerometer channel
    std::vector<std::array<double, 3>> accel; // m/s², in channel order
};

QByteArray runExiftool(const QStringList& args)
{
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-ee"), QStringLiteral("-n"), QStringLiteral("-a"), QStringLiteral("-G3")} + args);
    if (!exiftool.waitForFinished(60000) || exiftool.exitCode() != 0)
        ADD_FAILURE() << "exiftool (scripts/install-deps.sh installs it) did not run: " << exiftool.errorString().toStdString();
    return exiftool.readAllStandardOutput();
}

std::vector<ExifDoc> readWithExiftool(const QString& path)
{
    std::vector<ExifDoc> docs;
    const auto doc = [&](std::size_t n) -> ExifDoc& {
        if (docs.size() < n)
            docs.resize(n);
        return docs[n - 1];
    };
    // The fixes as text: each tag comes for all the fixes of a payload before the next tag.
    static const QRegularExpression line(QStringLiteral(R"(^\[Doc(\d+)\]\s+(\w+)\s*: (.*)$)"));
    const QByteArray text = runExiftool({QStringLiteral("-s"), QStringLiteral("-SampleTime"), QStringLiteral("-SampleDuration"),
                                         QStringLiteral("-GPSDateTime"), QStringLiteral("-GPSMeasureMode"), QStringLiteral("-GPSLatitude"),
                                         QStringLiteral("-GPSLongitude"), QStringLiteral("-GPSSpeed"), path});
    for (const QString& row : QString::fromUtf8(text).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(row.trimmed());
        if (!m.hasMatch())
            continue;
        ExifDoc& d = doc(m.captured(1).toUInt());
        const QString tag = m.captured(2), value = m.captured(3);
        if (tag == u"SampleTime") {
            d.time = value.toDouble();
        } else if (tag == u"SampleDuration") {
            d.duration = value.toDouble();
        } else if (tag == u"GPSDateTime") {
            d.utc = QDateTime::fromString(value, QStringLiteral("yyyy:MM:dd HH:mm:ss.zzz"));
            d.utc.setTimeZone(QTimeZone::utc());
        } else if (tag == u"GPSMeasureMode") {
            d.mode = value.toInt();
        } else if (tag == u"GPSLatitude") {
            d.fixes.push_back({value.toDouble(), 0, 0});
        } else if (tag == u"GPSLongitude" && d.lons < d.fixes.size()) {
            d.fixes[d.lons++].lon = value.toDouble();
        } else if (tag == u"GPSSpeed" && d.speeds < d.fixes.size()) {
            d.fixes[d.speeds++].speed = value.toDouble();
        }
    }
    // The accelerometer samples, which exiftool gives only as one block per payload.
    const QJsonObject json = QJsonDocument::fromJson(runExiftool({QStringLiteral("-j"), QStringLiteral("-b"),
                                                                  QStringLiteral("-OutputOrientation"), QStringLiteral("-Accelerometer"), path}))
                                 .array()
                                 .at(0)
                                 .toObject();
    static const QRegularExpression key(QStringLiteral(R"(^Doc(\d+):(\w+)$)"));
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QRegularExpressionMatch m = key.match(it.key());
        if (!m.hasMatch())
            continue;
        ExifDoc& d = doc(m.captured(1).toUInt());
        if (m.captured(2) == u"OutputOrientation") {
            d.orientation = it.value().toString();
        } else if (m.captured(2) == u"Accelerometer") {
            const QStringList v = it.value().toString().split(u' ', Qt::SkipEmptyParts);
            for (qsizetype k = 0; k + 3 <= v.size(); k += 3)
                d.accel.push_back({v[k].toDouble(), v[k + 1].toDouble(), v[k + 2].toDouble()});
        }
    }
    return docs;
}

// The first of `n` samples spread evenly over a payload that lies at or
// after second `i`: its index and its seconds into the payload.
bool firstSampleOfSecond(const ExifDoc& d, std::size_t n, std::size_t i, std::size_t& j, double& offset)
{
    if (n == 0 || d.time + d.duration <= double(i))
        return false;
    j = d.time >= double(i) ? 0 : std::size_t(std::ceil((double(i) - d.time) * double(n) / d.duration - 1e-9));
    offset = d.duration * double(j) / double(n);
    return j < n && d.time + offset < double(i + 1);
}

// Channels labelled with camera axes (upper case positive) to the record's
// forward (camera Y), right (camera X) and up (camera Z), in thousandths of g.
std::array<double, 3> recordAxes(const std::array<double, 3>& channel, const QString& orientation)
{
    double camera[3] = {};
    for (int c = 0; c < 3; ++c) {
        const QChar axis = orientation.at(c);
        camera[axis.toLower().unicode() - 'x'] = axis.isUpper() ? channel[std::size_t(c)] : -channel[std::size_t(c)];
    }
    return {camera[1] / 9.80665 * 1000, camera[0] / 9.80665 * 1000, camera[2] / 9.80665 * 1000};
}

// Compares each record, field by field, with the first fix and the first
// accelerometer sample exiftool reads in its second; a second without one
// must give an invalid fix or a zero sample.
void expectRecordsMatchExiftool(const QString& path, std::size_t expectedRecords)
{
    CGPSInfo info;
    ASSERT_TRUE(info.LoadMovFile(path));
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Gpmf);
    const std::vector<ExifDoc> docs = readWithExiftool(path);
    ASSERT_FALSE(docs.empty()) << "exiftool read no GPMF from " << path.toStdString();
    ASSERT_EQ(info.GetGPSCount(), expectedRecords);
    ASSERT_EQ(info.GetGSensorCount(), expectedRecords);
    std::size_t fixes = 0, samples = 0;
    for (std::size_t i = 0; i < expectedRecords; ++i) {
        SCOPED_TRACE(i);
        const S_GPSINFO& g = *info.GetGPSInfo(i);
        std::size_t j = 0;
        double offset = 0;
        const auto gpsDoc = std::find_if(docs.begin(), docs.end(), [&](const ExifDoc& d) { return firstSampleOfSecond(d, d.fixes.size(), i, j, offset); });
        if (gpsDoc == docs.end()) {
            EXPECT_EQ(g.cStatus, 'V');
        } else {
            const Fix& f = gpsDoc->fixes[j];
            EXPECT_EQ(g.cStatus, gpsDoc->mode >= 2 ? 'A' : 'V');
            EXPECT_NEAR(g.dbLatitude, g.cStatus == 'A' ? f.lat * 1e6 : 0, 0.01);
            EXPECT_NEAR(g.dbLongitude, g.cStatus == 'A' ? f.lon * 1e6 : 0, 0.01);
            EXPECT_EQ(g.cNS, f.lat < 0 ? 'S' : 'N');
            EXPECT_EQ(g.cEW, f.lon < 0 ? 'W' : 'E');
            EXPECT_NEAR(g.dbSpeed, f.speed * 3.6, 1e-3);
            const QDateTime t = gpsDoc->utc.addMSecs(qint64(offset * 1000));
            EXPECT_EQ(QDate(g.stTime.wYear, g.stTime.wMonth, g.stTime.wDay), t.date());
            EXPECT_EQ(QTime(g.stTime.wHour, g.stTime.wMinute, g.stTime.wSecond), QTime(t.time().hour(), t.time().minute(), t.time().second()));
            ++fixes;
        }
        const S_GSENSOR& s = *info.GetGSensor(i);
        const auto accelDoc = std::find_if(docs.begin(), docs.end(), [&](const ExifDoc& d) { return firstSampleOfSecond(d, d.accel.size(), i, j, offset); });
        const std::array<double, 3> expected = accelDoc == docs.end() ? std::array<double, 3>{} : recordAxes(accelDoc->accel[j], accelDoc->orientation);
        EXPECT_NEAR(s.dbX, expected[0], 1e-6);
        EXPECT_NEAR(s.dbY, expected[1], 1e-6);
        EXPECT_NEAR(s.dbZ, expected[2], 1e-6);
        samples += accelDoc != docs.end();
    }
    EXPECT_GT(fixes, 0u);
    EXPECT_GT(samples, 0u);
}

std::string timeOf(const S_GPSINFO& g)
{
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", g.stTime.wYear, g.stTime.wMonth, g.stTime.wDay, g.stTime.wHour,
                             g.stTime.wMinute, g.stTime.wSecond).toStdString();
}

// Three payloads of half a second, one second and one second: the first
// sample of second 1 is the third fix of the second payload, half a second
// into it; the third payload has no fix.
QByteArray knownFile()
{
    const std::vector<std::array<int, 3>> accel = {{981, -200, 490}, {0, 0, 0}, {-981, 100, 0}, {0, 0, 0}};
    return gpmfFile({payload(3, "261216235958.900", {{48.1, 11.5, 10}, {48.1, 11.5, 10}}, {{981, -200, 490}}),
                     payload(3, "261216235959.600", {{48.2, 11.6, 1}, {48.2, 11.6, 2}, {48.201, 11.5, 3}, {48.2, 11.6, 4}}, accel),
                     payload(0, "261217000000.600", {{0, 0, 0}, {0, 0, 0}}, accel)},
                    {{1, 500}, {2, 1000}});
}

} // namespace

TEST(GpmfTelemetry, OneRecordPerSecondFromTheFirstSampleOfEachSecond)
{
    QTemporaryDir dir;
    const QString path = test::writeFile(dir.path(), QStringLiteral("g.mp4"), knownFile());
    CGPSInfo info;
    ASSERT_TRUE(info.LoadMovFile(path));
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Gpmf);
    ASSERT_EQ(info.GetGPSCount(), 3u); // 2.5 seconds
    ASSERT_EQ(info.GetGSensorCount(), 3u);

    const S_GPSINFO& first = *info.GetGPSInfo(0);
    EXPECT_EQ(timeOf(first), "2026-12-16 23:59:58");
    EXPECT_EQ(first.cStatus, 'A');
    EXPECT_EQ(first.cNS, 'N');
    EXPECT_NEAR(first.dbLatitude, 48100000.0, 0.01);
    EXPECT_NEAR(first.dbLongitude, 11500000.0, 0.01);
    EXPECT_EQ(first.dbLatDeg, 48);
    EXPECT_EQ(first.dbLatMin, 6);
    EXPECT_NEAR(first.dbLatSec, 0, 1e-6);
    EXPECT_NEAR(first.dbSpeed, 36.0, 1e-9);
    EXPECT_EQ(first.nAngle, 0); // the next second's fix lies due north

    // Half a second into the second payload: its third fix, across midnight.
    const S_GPSINFO& second = *info.GetGPSInfo(1);
    EXPECT_EQ(timeOf(second), "2026-12-17 00:00:00");
    EXPECT_NEAR(second.dbLatitude, 48201000.0, 0.01);
    EXPECT_NEAR(second.dbSpeed, 3 * 3.6, 1e-9);
    EXPECT_EQ(second.nAngle, 0); // kept: no valid fix follows

    const S_GPSINFO& noFix = *info.GetGPSInfo(2);
    EXPECT_EQ(noFix.cStatus, 'V');
    EXPECT_EQ(noFix.dbLatitude, 0);

    // Z, X, Y channels to forward (camera Y), right (camera X), up (camera Z), in thousandths of g.
    const S_GSENSOR& a = *info.GetGSensor(0);
    EXPECT_NEAR(a.dbX, 4.90 / 9.80665 * 1000, 1e-9);
    EXPECT_NEAR(a.dbY, -2.00 / 9.80665 * 1000, 1e-9);
    EXPECT_NEAR(a.dbZ, 9.81 / 9.80665 * 1000, 1e-9);
    EXPECT_NEAR(info.GetGSensor(1)->dbZ, -9.81 / 9.80665 * 1000, 1e-9);
    EXPECT_NEAR(info.GetGSensor(2)->dbZ, -9.81 / 9.80665 * 1000, 1e-9);

    expectRecordsMatchExiftool(path, 3);
}

TEST(GpmfTelemetry, RealRecordingAgreesWithExiftool)
{
    const QString path = test::realDataDir() + QStringLiteral("/gopro_max-heromode.mp4");
    expectRecordsMatchExiftool(path, 11); // 10.5 s
    CGPSInfo info;
    ASSERT_TRUE(info.LoadMovFile(path));
    EXPECT_EQ(timeOf(*info.GetGPSInfo(0)), "2019-11-18 23:45:14");
    EXPECT_NEAR(info.GetGPSInfo(0)->dbLatitude, 33126770.0, 0.01);
    EXPECT_FALSE(info.HasTelemetryMarker());
    // Walking pace to the south-east; the camera's gravity reads about 1 g.
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i) {
        EXPECT_GT(info.GetGPSInfo(i)->nAngle, 90);
        EXPECT_LT(info.GetGPSInfo(i)->nAngle, 180);
        const S_GSENSOR& s = *info.GetGSensor(i);
        EXPECT_NEAR(std::hypot(s.dbX, s.dbY, s.dbZ), 1000, 300);
    }
}

TEST(GpmfTelemetry, PayloadDecodingSkipsWhatItCannotRead)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool gpmf;
        std::size_t fixes;
        std::size_t accel;
    };
    const QByteArray good = payload(3, "261216235958.900", {{48.1, 11.5, 10}}, {{981, 0, 0}, {981, 0, 0}});
    const QByteArray zeroScale = nest("STRM", klv("SCAL", 'l', 4, 1, be32(0)) + klv("GPS5", 'l', 20, 1, QByteArray(20, '\1')));
    const QByteArray tooShort = nest("STRM", klv("GPS5", 'l', 12, 1, QByteArray(12, '\1'))); // 3 numbers, no speed
    const QByteArray textData = nest("STRM", klv("ACCL", 'c', 6, 1, "abcdef"));
    QByteArray overrun = good;
    overrun[6] = char(0xff); // the device claims more than the payload holds
    const Case cases[] = {
        {"whole", good, true, 1, 2},
        // A nest cut short is read as far as it goes; a sample block cut short is not.
        {"cut in the middle", good.left(good.size() - 20), true, 0, 2},
        {"device size past the end", overrun, true, 1, 2},
        {"zero scale", zeroScale, true, 0, 0},
        {"too few numbers", tooShort, true, 0, 0},
        {"text where numbers belong", textData, true, 0, 0},
        {"not GPMF", QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8), false, 0, 0},
        {"empty", QByteArray(), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SGpmfPayload p;
        EXPECT_EQ(DecodeGpmfPayload(reinterpret_cast<const unsigned char*>(c.bytes.constData()), std::size_t(c.bytes.size()), p), c.gpmf);
        EXPECT_EQ(p.gps.size(), c.fixes);
        EXPECT_EQ(p.accel.size(), c.accel);
    }
}

TEST(GpmfTelemetry, BrokenTablesAreReadAsFarAsTheFileHoldsThem)
{
    // The second chunk lies past the end of the file (a file cut short): the
    // track ends with the samples before it, the first two.
    QByteArray file = knownFile();
    const int stco = file.indexOf("stco") + 4 + 8;
    file.replace(stco + 4, 4, be32(0x7fffff00));
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CGPSInfo info;
    ASSERT_TRUE(ReadGpmfTelemetry(buffer, info));
    ASSERT_EQ(info.GetGPSCount(), 2u); // 1.5 seconds
    EXPECT_EQ(info.GetGPSInfo(1)->cStatus, 'A');
    // Nothing of the track in the file: a GPMF file without records.
    file.replace(stco, 4, be32(0x7fffff00));
    QBuffer nothing(&file);
    nothing.open(QIODevice::ReadOnly);
    ASSERT_TRUE(ReadGpmfTelemetry(nothing, info));
    EXPECT_EQ(info.GetGPSCount(), 0u);

    // A payload that claims to last for weeks stands for a minute at most.
    QByteArray longPayload = gpmfFile({payload(3, "261216235958.900", {{48.1, 11.5, 10}}, {})}, {{1, 2000000000}});
    QBuffer longBuffer(&longPayload);
    longBuffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(ReadGpmfTelemetry(longBuffer, info));
    EXPECT_EQ(info.GetGPSCount(), 60u);
    EXPECT_EQ(info.GetGPSInfo(0)->cStatus, 'A');

    // A file without a gpmd track is not read at all.
    QByteArray other = knownFile();
    other.replace(other.indexOf("gpmd"), 4, "mp4a");
    QBuffer otherBuffer(&other);
    otherBuffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ReadGpmfTelemetry(otherBuffer, info));
    EXPECT_EQ(info.GetGPSCount(), 60u); // left as it was
}

TEST(GpmfTelemetry, ATableListingTheSameBytesOverAndOverIsReadNoFurtherThanTheFile)
{
    // A thousand one-second samples that are all the one payload in the file:
    // reading stops once the samples add up to the file's size, so a broken
    // table cannot make the reader go through the same bytes without end.
    const QByteArray one = payload(3, "261216235958.900", {{48.1, 11.5, 10}}, {{981, 0, 0}});
    QByteArray file = gpmfFile({one}, {{1000, 1000}}, 999);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    CGPSInfo info;
    ASSERT_TRUE(ReadGpmfTelemetry(buffer, info));
    ASSERT_EQ(info.GetGPSCount(), 1000u);
    std::size_t valid = 0;
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i)
        valid += info.GetGPSInfo(i)->cStatus == 'A';
    EXPECT_GT(valid, 0u);
    EXPECT_LE(valid, std::size_t(file.size() / one.size()));
}
