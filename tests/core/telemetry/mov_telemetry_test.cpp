#include "core/telemetry/gps_info.h"
#include "core/telemetry/mov_telemetry.h"

#include "core/mp4_fixture.h"
#include "test_support.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace wendax;
using test::atom;
using test::be16;
using test::be32;

namespace {

// A track header of a track with the given picture size (16.16 values).
QByteArray tkhd(std::uint32_t width, std::uint32_t height) { return atom("tkhd", QByteArray(76, '\0') + be32(width << 16) + be32(height << 16)); }

// The first 44 bytes of a sound sample description as the walk reads them.
QByteArray soundStsd(std::uint16_t channels, std::uint16_t bits, std::uint16_t rate)
{
    QByteArray body(44, '\0');
    body.replace(32, 2, be16(channels));
    body.replace(34, 2, be16(bits));
    body.replace(40, 2, be16(rate));
    return atom("stsd", body);
}

QByteArray stco(const std::vector<std::uint32_t>& offsets)
{
    QByteArray body = be32(0) + be32(std::uint32_t(offsets.size()));
    for (std::uint32_t o : offsets)
        body += be32(o);
    return atom("stco", body);
}

// One block payload (88 bytes from block offset 16) with a recognisable second.
QByteArray blockPayload(int second)
{
    QByteArray p(88, '\0');
    const auto le32 = [&](int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            p[at + i] = char(std::uint32_t(v) >> (8 * i));
    };
    le32(32, 10);
    le32(36, 20);
    le32(40, second);
    le32(44, 26);
    le32(48, 12);
    le32(52, 16);
    p[56] = 'A';
    p[57] = 'N';
    p[58] = 'E';
    const float lat = 3113.0f, lon = 12128.0f;
    std::memcpy(p.data() + 60, &lat, 4);
    std::memcpy(p.data() + 64, &lon, 4);
    le32(76, second);
    return p;
}

struct Walked {
    std::size_t gps = 0;
    bool marker = false;
    std::vector<int> seconds;
};

Walked walk(const QByteArray& file)
{
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CGPSInfo info;
    WalkMovContainer(buffer, info);
    Walked w{info.GetGPSCount(), info.HasTelemetryMarker(), {}};
    for (std::size_t i = 0; i < info.GetGPSCount(); ++i)
        w.seconds.push_back(info.GetGPSInfo(i)->stTime.wSecond);
    return w;
}

// A camera-style file: ftyp, mdat with `chunks` sound chunks each followed by
// a block, then moov with a video track and a sound track.
QByteArray cameraFile(int chunks, std::uint16_t rate, const QByteArray& udtaBody = QByteArray(4, '\0'), bool moovFirst = false)
{
    const std::uint32_t payload = MovChunkPayloadSize(std::uint64_t(rate) * 2);
    const QByteArray ftyp = atom("ftyp", "qt  \0\0\0\0qt  ");
    std::vector<std::uint32_t> offsets;
    QByteArray mdatBody;
    auto buildMoov = [&](std::uint32_t mdatStart) {
        std::vector<std::uint32_t> abs;
        for (std::uint32_t o : offsets)
            abs.push_back(o + mdatStart + 8);
        const QByteArray videoTrak = atom("trak", tkhd(320, 240) + atom("mdia", atom("minf", atom("stbl",
                                         atom("stsd", QByteArray(60, '\x7f')) + stco({1, 2, 3})))));
        const QByteArray soundTrak = atom("trak", tkhd(0, 0) + atom("mdia", atom("minf", atom("stbl",
                                         soundStsd(1, 16, rate) + stco(abs)))));
        return atom("moov", atom("mvhd", QByteArray(100, '\0')) + videoTrak + soundTrak + atom("udta", udtaBody));
    };
    for (int i = 0; i < chunks; ++i) {
        offsets.push_back(std::uint32_t(mdatBody.size()));
        mdatBody += QByteArray(int(payload), '\x11') + QByteArray(16, '\x22') + blockPayload(i) + QByteArray(300, '\0');
    }
    if (!moovFirst)
        return ftyp + atom("mdat", mdatBody) + buildMoov(std::uint32_t(ftyp.size()));
    // moov first: its size does not depend on the offsets' values.
    const QByteArray probe = buildMoov(0);
    return ftyp + buildMoov(std::uint32_t(ftyp.size() + probe.size())) + atom("mdat", mdatBody);
}

const QByteArray kMarker("\x04\x02\x15\x20", 4);

} // namespace

TEST(MovTelemetry, PayloadSizeFollowsTheSoundRate)
{
    EXPECT_EQ(MovChunkPayloadSize(16000), 32768u); // 8000 Hz mono 16 bit
    EXPECT_EQ(MovChunkPayloadSize(32000), 32768u);
    EXPECT_EQ(MovChunkPayloadSize(44100), 65536u);
    EXPECT_EQ(MovChunkPayloadSize(64000), 65536u);
    EXPECT_EQ(MovChunkPayloadSize(88200), 131072u);
}

TEST(MovTelemetry, ReadsOneBlockAfterEverySoundChunk)
{
    for (const std::uint16_t rate : {8000, 22050, 44100}) {
        SCOPED_TRACE(rate);
        const Walked w = walk(cameraFile(5, rate, kMarker));
        EXPECT_EQ(w.gps, 5u);
        EXPECT_EQ(w.seconds, (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(w.marker);
    }
}

TEST(MovTelemetry, MarkerNeedsTheExactBytesAndIsReportedWithoutBlocks)
{
    EXPECT_FALSE(walk(cameraFile(2, 8000, QByteArray("\x04\x02\x15\x21", 4))).marker);
    const Walked none = walk(cameraFile(0, 8000, kMarker));
    EXPECT_EQ(none.gps, 0u);
    EXPECT_TRUE(none.marker);
}

TEST(MovTelemetry, WalkGoesOnPastMoovWhenItComesFirst)
{
    const Walked w = walk(cameraFile(3, 8000, kMarker, /*moovFirst=*/true));
    EXPECT_EQ(w.gps, 3u);
    EXPECT_TRUE(w.marker);
}

TEST(MovTelemetry, FilesWithoutASoundTrackGiveNothing)
{
    const QByteArray ftyp = atom("ftyp", "qt  ");
    const QByteArray noSound = ftyp + atom("moov", atom("mvhd", QByteArray(100, '\0')) +
                                                   atom("trak", tkhd(320, 240) + soundStsd(1, 16, 8000) + stco({0, 100})));
    // A sound track whose chunk table comes before its sample description.
    const QByteArray tableFirst = ftyp + atom("moov", atom("trak", tkhd(0, 0) + stco({0, 100}) + soundStsd(1, 16, 8000)));
    for (const QByteArray& file : {QByteArray(), QByteArray("not a container at all"), noSound, tableFirst})
        EXPECT_EQ(walk(file).gps, 0u);
}

TEST(MovTelemetry, MalformedSizesNeverStallOrGoBack)
{
    // Atoms to be skipped with sizes 0..7, a udta shorter than its marker, and
    // a chunk table that claims far more entries than the file holds.
    for (std::uint32_t size : {0u, 1u, 4u, 7u}) {
        SCOPED_TRACE(size);
        const QByteArray topLevel = be32(size) + "mdat" + QByteArray(64, '\x01');
        EXPECT_EQ(walk(topLevel).gps, 0u);
        const QByteArray inMoov = atom("moov", be32(size) + "stts" + QByteArray(64, '\x01'));
        EXPECT_EQ(walk(inMoov).gps, 0u);
        const QByteArray udta = atom("moov", be32(size + 4) + "udta" + kMarker);
        EXPECT_EQ(walk(udta).gps, 0u);
    }
    const QByteArray hugeTable = atom("moov", atom("trak", tkhd(0, 0) + soundStsd(1, 16, 8000)) + be32(16) + "stco" + be32(0) + be32(0xFFFFFFFFu) + be32(0));
    EXPECT_EQ(walk(hugeTable).gps, 0u); // the one offset read points past the end
}

TEST(MovTelemetry, BlocksPastTheEndOfTheFileAreSkipped)
{
    QByteArray file = cameraFile(3, 8000);
    // Move the last chunk offset of the sound table far beyond the file.
    const int at = file.lastIndexOf("stco") + 4 + 8 + 2 * 4;
    file.replace(at, 4, be32(0x7FFFFF00u));
    const Walked w = walk(file);
    EXPECT_EQ(w.seconds, (std::vector<int>{0, 1}));
}

TEST(MovTelemetry, LoadMovFileOpensTheFile)
{
    QTemporaryDir dir;
    CGPSInfo info;
    EXPECT_FALSE(info.LoadMovFile(dir.filePath(QStringLiteral("missing.mov"))));
    ASSERT_TRUE(info.LoadMovFile(test::writeFile(dir.path(), QStringLiteral("a.MOV"), cameraFile(4, 16000, kMarker))));
    EXPECT_EQ(info.GetGPSCount(), 4u);
    EXPECT_EQ(info.GetGSensorCount(), 4u);
    EXPECT_TRUE(info.HasTelemetryMarker());
    EXPECT_NEAR(info.GetGPSInfo(0)->dbLatitude, 31216666.7, 1.0);
}

TEST(MovTelemetry, MarkedFilesKeepTheWalkAndOthersTakeTheGpsBlocks)
{
    // The same file with GPS blocks in free atoms after it: with the marker,
    // it reads exactly as before; without, the walk's blocks are taken for
    // what the camera did not write there.
    const QByteArray gpsAtoms = test::novatekAtom({8, 0, 1, 21, 10, 13, "ANE", 5000.0f, 3000.0f, 10.0f, 7.0f})
        + test::novatekAtom({8, 0, 2, 21, 10, 13, "ANE", 5000.0f, 3000.0f, 10.0f, 7.0f});
    QTemporaryDir dir;
    CGPSInfo info;
    ASSERT_TRUE(info.LoadMovFile(test::writeFile(dir.path(), QStringLiteral("m.mov"), cameraFile(4, 8000, kMarker) + gpsAtoms)));
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Container);
    EXPECT_EQ(info.GetGPSCount(), 4u);
    ASSERT_TRUE(info.LoadMovFile(test::writeFile(dir.path(), QStringLiteral("n.mov"), cameraFile(4, 8000) + gpsAtoms)));
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Novatek);
    EXPECT_EQ(info.GetGPSCount(), 2u);
    EXPECT_EQ(info.GetGSensorCount(), 2u);
    EXPECT_FALSE(info.HasTelemetryMarker());
    // Neither marker nor GPS blocks: the walk's answer, as before.
    ASSERT_TRUE(info.LoadMovFile(test::writeFile(dir.path(), QStringLiteral("o.mov"), cameraFile(4, 8000))));
    EXPECT_EQ(info.GetSource(), ETelemetrySource::Container);
    EXPECT_EQ(info.GetGPSCount(), 4u);
}
