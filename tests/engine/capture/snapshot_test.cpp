// Snapshot files: the BMP of the grabbed frame, the GPS block, the identifier
// property, names and collisions; then the snapshot call: whole captures of
// real recordings read back by exiftool, and its failures.
#include "core/files/folders.h"
#include "core/files/image_comment.h"
#include "core/files/recording_id.h"
#include "core/files/snapshot_files.h"
#include "core/telemetry/telemetry_source.h"
#include "engine/capture/capture_demo_card.h"
#include "engine/capture/snapshot_capture.h"
#include "engine/playback/video_variants.h"
#include "engine/engine_media.h"
#include "test_support.h"

#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <unistd.h>

using namespace wendax;
using wendax::test::EngineMedia;
using wendax::test::readFile;

namespace {

// Turns spaced hex digits into bytes, so expected data can be grouped by field: "424D 4E000000"
// gives six bytes.
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

// One valid fix that the tests copy and spoil field by field. It holds the position twice: as
// degrees, minutes and seconds, and as signed millionths of a degree. Both must agree when edited:
// 48 + 7/60 + 2.28/3600 = 48.1173, hence 48117300.
S_GPSINFO munichFix()
{
    S_GPSINFO g;
    g.cStatus = 'A';
    g.cNS = 'N';
    g.cEW = 'E';
    g.dbLatDeg = 48;
    g.dbLatMin = 7;
    g.dbLatSec = std::nextafter(2.28, 0.0); // as a parsed double lands: just below 2.28
    g.dbLonDeg = 11;
    g.dbLonMin = 34;
    g.dbLonSec = 56.7891;
    g.dbLatitude = 48117300;
    g.dbLongitude = 11582441;
    // The whole-capture test expects this time back as GPSDateStamp and GPSTimeStamp.
    g.stTime = SSystemTime{2015, 1, 0, 1, 11, 0, 2, 0}; // UTC, not part of the GPS block
    return g;
}

// The fixed part of the block: marker to the end of the GPS directory, with
// the two hemisphere characters given.
QByteArray blockHead(char ns, char ew)
{
    // Offsets inside the block count from the 4949 byte order mark, ten bytes in. The directory
    // ends at offset 0x5C = 92, where the latitude's three rationals start; they take 24 bytes, so
    // the longitude starts at 0x74 = 116. Adding a directory entry shifts both offsets and the
    // length in the second word.
    QByteArray b = hex("FFE1 0094 457869660000 4949 2A00 08000000 0100 2588 0400 01000000 1A000000 00000000"
                       "0500 0000 0100 04000000 02030000" // GPSVersionID 2.3.0.0
                       "0100 0200 02000000");
    // The value has a count of 2, the letter and its terminating zero, and is stored in the entry
    // itself, whose value field is four bytes wide; hence three zeros of padding.
    b.append(ns).append(3, '\0');
    b += hex("0200 0500 03000000 5C000000 0300 0200 02000000");
    b.append(ew).append(3, '\0');
    b += hex("0400 0500 03000000 74000000 00000000");
    return b;
}

// An EXIF rational: numerator, then denominator, each as four bytes, lowest first, to match the
// block's 4949 byte order. rational(22799, 10000) gives 0F 59 00 00 10 27 00 00.
QByteArray rational(quint32 num, quint32 den)
{
    QByteArray b;
    for (quint32 v : {num, den})
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

} // namespace

TEST(SnapshotGpsBlock, ValidFixIsLaidOutByteForByte)
{
    const S_GPSINFO g = munichFix();
    QByteArray expected = blockHead('N', 'E');
    // Seconds carry four decimals and are cut, not rounded: the value just below 2.28 must give
    // 22799, where rounding would give 22800.
    expected += rational(48, 1) + rational(7, 1) + rational(22799, 10000);
    expected += rational(11, 1) + rational(34, 1) + rational(567891, 10000);
    const QByteArray block = BuildGpsExifBlock(&g);
    // The head's 102 bytes plus six rationals of 8 bytes make 150. The length field says 0x94 =
    // 148 because it does not count the two marker bytes.
    ASSERT_EQ(block.size(), kGpsExifBlockSize);
    EXPECT_EQ(block.toHex(' '), expected.toHex(' '));
}

TEST(SnapshotGpsBlock, HemispheresFollowThePositionsSign)
{
    // A container's southern, western fix; and a hemisphere character that
    // is neither (the position was read as northern and eastern).
    S_GPSINFO g = munichFix();
    // Only the signed position changes; cNS and cEW still say N and E. Expecting S and W therefore
    // shows that the sign decides, not the letter.
    g.dbLatitude = -g.dbLatitude;
    g.dbLongitude = -g.dbLongitude;
    EXPECT_EQ(BuildGpsExifBlock(&g).left(blockHead('S', 'W').size()).toHex(' '), blockHead('S', 'W').toHex(' '));
    // Starts again from the positive position, so the unusable letters below are the only
    // difference from a valid fix.
    g = munichFix();
    g.cNS = 'X';
    g.cEW = 0;
    EXPECT_EQ(BuildGpsExifBlock(&g).left(blockHead('N', 'E').size()).toHex(' '), blockHead('N', 'E').toHex(' '));
}

TEST(SnapshotGpsBlock, NoValidFixGivesNoBlockAndLeavesThePicture)
{
    // Returns a changed copy of the valid fix, so a case fails for the one reason it names and not
    // for some other missing field.
    const auto with = [](auto change) {
        S_GPSINFO g = munichFix();
        change(g);
        return g;
    };
    // Positions are in millionths of a degree, so 95e6 is 95 degrees and -181e6 is -181. The
    // not-a-number case needs its own row because comparisons with NaN are false, so a check such
    // as "greater than 90" would let it through.
    const struct {
        const char* what;
        S_GPSINFO fix;
    } cases[] = {
        {"receiver says invalid", with([](S_GPSINFO& g) { g.cStatus = 'V'; })},
        {"no status", with([](S_GPSINFO& g) { g.cStatus = 0; })},
        {"valid without a position", with([](S_GPSINFO& g) { g.dbLatitude = g.dbLongitude = 0; })},
        {"latitude beyond the pole", with([](S_GPSINFO& g) { g.dbLatitude = 95e6; })},
        {"longitude beyond 180", with([](S_GPSINFO& g) { g.dbLongitude = -181e6; })},
        {"not a number", with([](S_GPSINFO& g) { g.dbLatitude = std::nan(""); })},
    };
    QTemporaryDir tmp;
    // The length is given because the picture is raw bytes: six letters and the two-byte end
    // marker.
    const QByteArray jpeg = hex("FFD8 FFE0 0010 4A46494600 0101 00 0001 0001 0000") + QByteArray("pixels\xFF\xD9", 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(BuildGpsExifBlock(&c.fix).isEmpty());
        const QString path = wendax::test::writeFile(tmp.path(), QStringLiteral("x.jpg"), jpeg);
        // Having no usable fix is not an error: the call succeeds and the file must stay
        // identical, byte for byte.
        EXPECT_TRUE(InsertGpsExif(path, &c.fix).ok());
        EXPECT_EQ(readFile(path), jpeg);
    }
    EXPECT_TRUE(BuildGpsExifBlock(nullptr).isEmpty());
}

TEST(SnapshotGpsBlock, InsertedAfterTheFirstTwentyBytes)
{
    QTemporaryDir tmp;
    // Two bytes of start marker, two of segment marker and the 16 bytes that the length 0x0010
    // covers: 20 bytes, the point where the block goes in.
    QByteArray jpeg = hex("FFD8 FFE0 0010 4A46494600 0101 00 0001 0001 0000");
    ASSERT_EQ(jpeg.size(), 20);
    jpeg += QByteArray("rest of the picture\xFF\xD9", 21);
    const QString path = wendax::test::writeFile(tmp.path(), QStringLiteral("x.jpg"), jpeg);
    const S_GPSINFO g = munichFix();
    ASSERT_TRUE(InsertGpsExif(path, &g).ok());
    // Everything before and after the insertion point must survive unchanged; only the block lies
    // between.
    EXPECT_EQ(readFile(path), jpeg.left(20) + BuildGpsExifBlock(&g) + jpeg.mid(20));

    const QString tiny = wendax::test::writeFile(tmp.path(), QStringLiteral("tiny.jpg"), QByteArray("\xFF\xD8", 2));
    EXPECT_FALSE(InsertGpsExif(tiny, &g).ok());
    EXPECT_EQ(readFile(tiny), QByteArray("\xFF\xD8", 2)) << "a file too short is left as it was";
    // A missing file must fail without being created, which opening it for writing could easily
    // do.
    EXPECT_FALSE(InsertGpsExif(tmp.filePath(QStringLiteral("missing.jpg")), &g).ok());
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("missing.jpg"))));
}

TEST(SnapshotIdentifier, CharacterCodeThenTheText)
{
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The size 8 is needed because the code is padded with zeros; without it the literal would end
    // at the first zero.
    EXPECT_EQ(IdentifierProperty(id), QByteArray("ASCII\0\0\0", 8) + id.toLatin1());
    // Another text keeps every character: UTF-16LE after its own code.
    EXPECT_EQ(IdentifierProperty(QStringLiteral(u"f\u00fc")), QByteArray("UNICODE\0" "f\0\xFC\0", 12));
}

TEST(SnapshotBmp, FileHeaderFollowsThePackedBitmap)
{
    QTemporaryDir tmp;
    // Differently coloured pixels at opposite corners make a flipped or mirrored picture, or
    // swapped red and blue, show up when the file is read back.
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));   // top-left
    image.setPixel(2, 1, qRgb(0, 0, 255));   // bottom-right
    image.setPixel(1, 0, qRgb(0, 255, 0));
    // A packed bitmap built by hand: a 40-byte header directly followed by the pixels, without the
    // 14-byte file header that WriteBmpFile has to add.
    QByteArray dib(40, '\0');
    auto put32 = [&dib](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // Header size 40, width 3, height 2. A positive height means that the rows are stored from the
    // bottom up.
    put32(0, 40);
    put32(4, 3);
    put32(8, 2);
    dib[12] = 1;
    dib[14] = 32;
    // Size of the pixel data: 3 pixels of 4 bytes in 2 rows make 24. WriteBmpFile holds the data
    // against this number, as the last check of this test shows.
    put32(20, 24);
    // The bottom row goes first, as the positive height demands. A row of 3 pixels is 12 bytes,
    // already a multiple of four, so no padding is needed.
    for (int y = 1; y >= 0; --y)
        dib.append(reinterpret_cast<const char*>(image.constScanLine(y)), 12);
    const QString path = tmp.filePath(QStringLiteral("a.bmp"));
    ASSERT_TRUE(WriteBmpFile(path, dib));
    const QByteArray file = readFile(path);
    // The file size is 0x4E = 78, from 14 + 40 + 24; the pixels start at 0x36 = 54, from 14 + 40.
    EXPECT_EQ(file.left(14).toHex(' '), hex("424D 4E000000 0000 0000 36000000").toHex(' '));
    EXPECT_EQ(file.mid(14), dib);
    // Qt's own BMP reader serves as an independent judge that the header and the row order fit
    // together.
    const QImage back(path, "BMP");
    ASSERT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(back.pixel(2, 1), qRgb(0, 0, 255));

    // An 8-bit bitmap without a colours-used count has 256 palette entries
    // before its pixels.
    QByteArray indexed = dib.left(40);
    // Only the header is kept. With the image size set to zero below there is no stated length to
    // hold the data against, so the write succeeds although no palette or pixels follow.
    indexed[14] = 8;
    for (int i = 20; i < 24; ++i)
        indexed[i] = 0;
    ASSERT_TRUE(WriteBmpFile(path, indexed));
    EXPECT_EQ(readFile(path).mid(10, 4), hex("36040000")); // 14 + 40 + 1024

    // 50 bytes leave 10 for pixels where the header announces 24.
    EXPECT_FALSE(WriteBmpFile(path, dib.left(50))) << "pixels shorter than the header says";
}

TEST(SnapshotNames, FolderAndMillisecondName)
{
    const QString video = QStringLiteral("/cards/REC/20150101_120000.MOV");
    // The position is in milliseconds, filled with zeros to eight digits: 61.5 s is 61500 and
    // becomes 00061500.
    EXPECT_EQ(SnapshotFileName(video, 61.5), QStringLiteral("20150101_120000_00061500.jpg"));
    // Eight digits are a minimum: 100000 s is 100000000 ms, and all nine digits stay.
    EXPECT_EQ(SnapshotFileName(video, 100000), QStringLiteral("20150101_120000_100000000.jpg"));
    // Fractions of a millisecond are cut: 1.9 ms becomes 1, not 2.
    EXPECT_EQ(SnapshotFileName(video, 0.0019), QStringLiteral("20150101_120000_00000001.jpg"));
    // The dot belongs to the folder and the file has no extension, so the name must not be cut at
    // it.
    EXPECT_EQ(SnapshotFileName(QStringLiteral("/a/b.c/name"), 1), QStringLiteral("name_00001000.jpg"));
    // A relative snapshot folder is taken from the recording's own folder; an absolute one, as in
    // the next line, is used as it stands.
    EXPECT_EQ(SnapshotFolder(video, QStringLiteral("Images/")), QStringLiteral("/cards/REC/Images/"));
    EXPECT_EQ(SnapshotFolder(video, QStringLiteral("/photos")), QStringLiteral("/photos"));
    EXPECT_EQ(JpegPathForBmp(QStringLiteral("/t/bmptest.bmp")), QStringLiteral("/t/bmptest.jpg"));
    EXPECT_EQ(MetadataJpegPath(QStringLiteral("/t/bmptest.jpg")), QStringLiteral("/t/bmptest_metadata.jpg"));
}

TEST(SnapshotNames, TheCameraAfterThePosition)
{
    // A word counts only after the recording's name and a position. Upper or lower case does not
    // matter, and a collision number such as (2) is not part of the word. The rows with an empty
    // word each break one of these rules or simply have no camera.
    const struct {
        const char* file;
        const char* word;
    } cases[] = {
        {"clip_00061500_rear.jpg", "rear"},
        {"clip_00061500_interior(2).JPG", "interior"},
        {"CLIP_00000000_front.jpg", "front"},
        {"clip_00061500.jpg", ""},
        {"clip_00061500(2).jpg", ""},
        {"clip_rear.jpg", ""},      // no position
        {"clip_00061500_.jpg", ""},
        {"other_00061500_rear.jpg", ""},
        {"clip_00061500_rear.png", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapshotChannelWord(QString::fromLatin1(c.file), u"clip"), QString::fromLatin1(c.word)) << c.file;
    // Ties writer and reader together: if the name format changes on one side only, this fails.
    const QString named = SnapshotFileName(QStringLiteral("/r/clip.MOV"), 61.5, QStringLiteral("rear"));
    EXPECT_EQ(SnapshotChannelWord(named, u"clip"), QStringLiteral("rear")) << "reads what SnapshotFileName writes";
}

TEST(SnapshotStore, CollisionsGetNumbersAndNothingIsReplaced)
{
    QTemporaryDir tmp;
    // The recording lies in REC so that the relative folder Images/ must resolve beside it and not
    // in the temporary folder itself.
    const QString video = wendax::test::writeFile(tmp.path(), QStringLiteral("REC/20150101_120000.MOV"), "v");
    QStringList stored;
    for (int i = 0; i < 3; ++i) {
        // The same source path each time, with the pass number as its content, so that the stored
        // files can be told apart later.
        const QString jpeg = wendax::test::writeFile(tmp.path(), QStringLiteral("t.jpg"), QByteArray::number(i));
        stored.append(StoreSnapshot(jpeg, video, QStringLiteral("Images/"), 61.5));
        // Storing takes the source away, so the next pass can write t.jpg afresh.
        EXPECT_FALSE(QFile::exists(jpeg));
    }
    const QString folder = tmp.filePath(QStringLiteral("REC/Images/"));
    // The first name has no number and the second capture gets (2), so there is never a (1).
    EXPECT_EQ(stored, (QStringList{QDir(folder).filePath(QStringLiteral("20150101_120000_00061500.jpg")),
                                   QDir(folder).filePath(QStringLiteral("20150101_120000_00061500(2).jpg")),
                                   QDir(folder).filePath(QStringLiteral("20150101_120000_00061500(3).jpg"))}));
    // Reading the contents back proves that no later capture overwrote an earlier one; the names
    // alone would not show it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readFile(stored[i]), QByteArray::number(i));

    const QString absolute = tmp.filePath(QStringLiteral("elsewhere"));
    const QString jpeg = wendax::test::writeFile(tmp.path(), QStringLiteral("t.jpg"), "x");
    // Nobody made this folder beforehand; storing has to create it.
    EXPECT_EQ(StoreSnapshot(jpeg, video, absolute, 2), QDir(absolute).filePath(QStringLiteral("20150101_120000_00002000.jpg")));
    // A source that is not there is answered with an empty path.
    EXPECT_EQ(StoreSnapshot(tmp.filePath(QStringLiteral("gone.jpg")), video, absolute, 2), QString());
}

TEST(SnapshotJpeg, EncoderWritesTheJfifSegmentTheGpsBlockFollows)
{
    QTemporaryDir tmp;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QString path = tmp.filePath(QStringLiteral("bmptest.bmp"));
    // Empty data is refused, so the picture used below comes from Qt and not from this call.
    EXPECT_FALSE(WriteBmpFile(path, QByteArray()));
    ASSERT_TRUE(image.save(path, "BMP"));
    // Changes its argument: path names the BMP before the call and the JPEG after it, and the BMP
    // is removed.
    cVideo::SaveBmpAsJpeg(path);
    EXPECT_EQ(path, tmp.filePath(QStringLiteral("bmptest.jpg")));
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("bmptest.bmp"))));
    const QByteArray jpeg = readFile(path);
    ASSERT_GT(jpeg.size(), 20);
    EXPECT_EQ(jpeg.left(11), hex("FFD8 FFE0 0010 4A46494600"));
    // InsertGpsExif puts its block at byte 20 without looking for a segment boundary in this
    // test's sense: 2 bytes of start marker plus 18 of JFIF segment. An encoder that writes a
    // longer first segment would break that fit, and this check would tell.
    EXPECT_EQ(quint8(jpeg[20]), 0xFF) << "a marker follows the 18-byte JFIF segment";

    QString missing = tmp.filePath(QStringLiteral("none.bmp"));
    cVideo::SaveBmpAsJpeg(missing);
    // The path changes to .jpg even when there was nothing to convert, so the new name alone does
    // not prove that a JPEG exists.
    EXPECT_EQ(missing, tmp.filePath(QStringLiteral("none.jpg")));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(SnapshotJpeg, IdentifierCopyKeepsPixelsAndGps)
{
    QTemporaryDir tmp;
    QImage image(64, 48, QImage::Format_RGB32);
    // A gradient instead of one flat colour, because a second lossy encoding would hardly show on
    // a flat picture. The factors keep each channel within a byte: 63 * 4 = 252 and 47 * 5 = 235.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    QString path = tmp.filePath(QStringLiteral("bmptest.bmp"));
    ASSERT_TRUE(image.save(path, "BMP"));
    cVideo::SaveBmpAsJpeg(path);
    const S_GPSINFO g = munichFix();
    ASSERT_TRUE(InsertGpsExif(path, &g).ok());
    const QString identifier = QStringLiteral("0123456789abcdef0123456789abcdef");
    // WriteIdentifierJpeg replaces the path it is given with that of the copy, so it gets a copy
    // of the string and path still names the source.
    QString out = path;
    cVideo::WriteIdentifierJpeg(out, identifier);
    EXPECT_EQ(out, tmp.filePath(QStringLiteral("bmptest_metadata.jpg")));
    EXPECT_TRUE(QFile::exists(path)) << "the source stays";
    const QImage before(path, "JPEG");
    const QImage after(out, "JPEG");
    ASSERT_FALSE(after.isNull());
    EXPECT_EQ(before, after) << "the pixels are not encoded again";
    const QByteArray bytes = readFile(out);
    // Checks the raw bytes first, then the project's own reader, so an error shared by writer and
    // reader cannot hide.
    EXPECT_TRUE(bytes.contains(IdentifierProperty(identifier)));
    EXPECT_EQ(ReadImageComment(out), identifier);
    // Snapshots written before the character code still read.
    for (const QString& id : {QStringLiteral(u"Fahrt \u00fcber Land"), QStringLiteral("0123456789abcdef0123456789abcdef")}) {
        QString copy = path;
        cVideo::WriteIdentifierJpeg(copy, id);
        // Neither text is longer than 32 characters, so left(32) gives both back whole.
        EXPECT_EQ(ReadImageComment(copy), id.left(32));
    }

    QString gone = tmp.filePath(QStringLiteral("gone.jpg"));
    cVideo::WriteIdentifierJpeg(gone, identifier);
    // Whichever path the call leaves in gone, no file may be there.
    EXPECT_FALSE(QFile::exists(gone));
}

// ---- the whole capture ----

namespace {

// Asks for a fixed set of tags. The -n switch gives plain numbers, so latitude and longitude
// arrive as decimal degrees that can be compared directly; -j gives an array with one object per
// file, hence at(0). A failed run gives an empty object.
QJsonObject exiftool(const QString& path)
{
    QByteArray out;
    if (!wendax::test::RunProgram(QStringLiteral("exiftool"),
                                  {QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-GPSLatitude"),
                                   QStringLiteral("-GPSLongitude"), QStringLiteral("-GPSLatitudeRef"),
                                   QStringLiteral("-GPSLongitudeRef"), QStringLiteral("-UserComment"),
                                   QStringLiteral("-DateTimeOriginal"), QStringLiteral("-OffsetTimeOriginal"),
                                   QStringLiteral("-GPSDateStamp"), QStringLiteral("-GPSTimeStamp"), QStringLiteral("-Warning"),
                                   QStringLiteral("-ImageWidth"), path},
                                  &out))
        return {};
    return QJsonDocument::fromJson(out).array().at(0).toObject();
}

// What exiftool's check of the EXIF rules finds wrong with the file: its
// warnings, one a line ("Missing required JPEG ExifIFD tag 0x9000
// ExifVersion"); empty when it finds nothing.
QString exifProblems(const QString& path)
{
    QByteArray out;
    // A run that fails returns a text and not an empty string, because the callers read empty as
    // "no problems".
    if (!wendax::test::RunProgram(QStringLiteral("exiftool"),
                                  {QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"),
                                   QStringLiteral("-s3"), path},
                                  &out))
        return QStringLiteral("exiftool did not run");
    QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    // With -validate, exiftool prints OK for a file without findings; that line is no warning and
    // must not count as one.
    lines.removeAll(QStringLiteral("OK"));
    return lines.join(u'\n');
}

// The names of the GPS tags exiftool finds in the file.
QStringList gpsTags(const QString& path)
{
    QByteArray out;
    // As in exifProblems, a failed run must not look like an empty result, since the callers
    // expect no tags at all.
    if (!wendax::test::RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-GPS:all"), path}, &out))
        return {QStringLiteral("exiftool did not run")};
    QStringList names = QJsonDocument::fromJson(out).array().at(0).toObject().keys();
    // exiftool adds SourceFile to each JSON object itself; it is not a tag of the picture.
    names.removeAll(QStringLiteral("SourceFile"));
    return names;
}

// Every file below `folder`, with its size: what a capture left there.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden and system files are included so that a leftover cannot escape the comparison by its
    // name or kind.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        // The size is part of the entry, so a file that was cut or grew also makes two listings
        // differ.
        files << file.filePath() + u' ' + QString::number(file.size());
    }
    // The iterator promises no order, and two listings are compared entry by entry.
    files.sort();
    return files;
}

// Each test with a private temporary folder of its own.
class SnapshotCall : public ::testing::Test {
protected:
    // m_tmp is declared below but already exists here, as members are constructed before the
    // constructor's body runs.
    SnapshotCall() { SetTempFolderBase(m_tmp.path()); }
    // Resets the base while the folder still exists; m_tmp deletes it only after this body, so
    // later tests never inherit a path that is gone.
    ~SnapshotCall() override { SetTempFolderBase({}); }

    QTemporaryDir m_tmp;
};

} // namespace

TEST_F(SnapshotCall, WholeCaptureIsReadBackByExiftool)
{
    const QString card = m_tmp.filePath(QStringLiteral("card"));
    QDir().mkpath(card);
    const QString video = QDir(card).filePath(QStringLiteral("20150101_120000.MOV"));
    // Works on a copy because Images/ is created beside the recording, which would otherwise put
    // files next to the shared test media.
    ASSERT_TRUE(QFile::copy(EngineMedia().h264AacMov, video));

    cVideo9 v;
    ASSERT_TRUE(v.OpenManual(video, 0, QRect(0, 0, 320, 240)));
    v.SetPosition(2.5);
    QImage frame;
    double shown = 0;
    // Returns the frame and the time it really belongs to. The context below takes shown and not
    // the requested position, so name, time and picture speak of the same frame.
    ASSERT_TRUE(v.FrameOnScreen(&frame, &shown));
    EXPECT_DOUBLE_EQ(shown, 2.5);
    const S_GPSINFO g = munichFix();
    const SSnapshotContext context{video, QStringLiteral("Images/"), &g, QStringLiteral("00112233445566778899aabbccddeeff"),
                                   shown, {}};

    const SStoredSnapshot stored = CaptureSnapshot(frame, context);
    const QString first = stored.path;
    EXPECT_EQ(first, QDir(card).filePath(QStringLiteral("Images/20150101_120000_00002500.jpg")));
    EXPECT_DOUBLE_EQ(stored.seconds, 2.5);
    EXPECT_TRUE(QDir(GetTempFolder()).entryList(QDir::Files).isEmpty()) << "no stage's file is left behind";
    const QJsonObject tags = exiftool(first);
    // The seconds are 2.2799, as cut by the GPS block. The tolerance of 1e-7 degrees is about
    // 0.0004 seconds of arc; the exact digits are covered by the byte-for-byte test.
    EXPECT_NEAR(tags.value(QStringLiteral("GPSLatitude")).toDouble(), 48 + 7 / 60.0 + 2.2799 / 3600, 1e-7);
    EXPECT_NEAR(tags.value(QStringLiteral("GPSLongitude")).toDouble(), 11 + 34 / 60.0 + 56.7891 / 3600, 1e-7);
    EXPECT_EQ(tags.value(QStringLiteral("GPSLatitudeRef")).toString(), QStringLiteral("N"));
    EXPECT_EQ(tags.value(QStringLiteral("GPSLongitudeRef")).toString(), QStringLiteral("E"));
    EXPECT_EQ(tags.value(QStringLiteral("ImageWidth")).toInt(), 320);
    EXPECT_EQ(tags.value(QStringLiteral("UserComment")).toString(), QStringLiteral("00112233445566778899aabbccddeeff"));
    EXPECT_FALSE(tags.contains(QStringLiteral("Warning"))) << tags.value(QStringLiteral("Warning")).toString().toStdString();
    EXPECT_EQ(exifProblems(first).toStdString(), "");
    // The recording's time plus the frame's second, with its offset from UTC,
    // and the fix's UTC date and time.
    const QDateTime taken = QFileInfo(video).lastModified().addSecs(2);
    EXPECT_EQ(tags.value(QStringLiteral("DateTimeOriginal")).toString(),
              taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")));
    // The sign is printed separately from the absolute value. At -30 minutes the hour part is 0
    // and would lose its minus; this way it gives -00:30.
    const int offset = taken.offsetFromUtc() / 60;
    EXPECT_EQ(tags.value(QStringLiteral("OffsetTimeOriginal")).toString(),
              QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60));
    EXPECT_EQ(tags.value(QStringLiteral("GPSDateStamp")).toString(),
              QString::asprintf("%04d:%02d:%02d", g.stTime.wYear, g.stTime.wMonth, g.stTime.wDay));
    EXPECT_EQ(tags.value(QStringLiteral("GPSTimeStamp")).toString(),
              QString::asprintf("%02d:%02d:%02d", g.stTime.wHour, g.stTime.wMinute, g.stTime.wSecond));

    // The snapshot shows the frame of the capture position.
    const QImage picture(first, "JPEG");
    // JPEG is lossy, so the picture is compared with ffmpeg's frame by mean difference and not for
    // equality.
    EXPECT_LT(wendax::test::MeanAbsDifference(picture, wendax::test::FfmpegFrame(video, 2.5)), 8.0);

    // Again from the same frame: a new name, the first one kept.
    const QString second = CaptureSnapshot(frame, context).path;
    EXPECT_EQ(second, QDir(card).filePath(QStringLiteral("Images/20150101_120000_00002500(2).jpg")));
    EXPECT_TRUE(QFile::exists(first));
}

TEST_F(SnapshotCall, WithoutAFixNoGpsTagButTheIdentifierAndTheTime)
{
    // Not a real video: the frame is handed over ready, and the recording only lends its name,
    // folder and modification time.
    const QString video = wendax::test::writeFile(m_tmp.path(), QStringLiteral("20150101_120000.MOV"), "recording");
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(qRgb(90, 120, 150));
    S_GPSINFO invalid = munichFix();
    invalid.cStatus = 'V';
    // No record at all and a record marked invalid must lead to the same tags.
    const S_GPSINFO* const records[] = {nullptr, &invalid};
    for (const S_GPSINFO* gps : records) {
        SCOPED_TRACE(gps ? "status V" : "no record");
        const SSnapshotContext context{video, QStringLiteral("Images/"), gps,
                                       QStringLiteral("00112233445566778899aabbccddeeff"), 4.0, {}};
        // Both passes use the same name and second, so the second pass is stored under a numbered
        // name; the checks therefore go by stored.path.
        const SStoredSnapshot stored = CaptureSnapshot(frame, context);
        ASSERT_TRUE(stored) << stored.error.UserText().toStdString();
        EXPECT_EQ(gpsTags(stored.path).join(u' ').toStdString(), "");
        const QJsonObject tags = exiftool(stored.path);
        EXPECT_EQ(tags.value(QStringLiteral("UserComment")).toString(), QStringLiteral("00112233445566778899aabbccddeeff"));
        EXPECT_EQ(ReadImageComment(stored.path), QStringLiteral("00112233445566778899aabbccddeeff"));
        EXPECT_EQ(tags.value(QStringLiteral("DateTimeOriginal")).toString(),
                  QFileInfo(video).lastModified().addSecs(4).toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")));
        EXPECT_EQ(exifProblems(stored.path).toStdString(), "");
    }
}

// A recording of the demo card as the camera wrote it, with its side file:
// its GPS has no fix in the first two seconds.
TEST_F(SnapshotCall, ARecordingsSnapshotsAreNamedWithTheirTimeAndTaggedWithTheFixOfTheirSecond)
{
    const QString card = wendax::test::captureDemoCard();
    ASSERT_FALSE(card.isEmpty()) << "the demo card generator did not run";
    const QString video = QDir(card).filePath(QStringLiteral("REC/20261216_081500_0001.MOV"));
    CGPSInfo telemetry;
    ASSERT_TRUE(LoadRecordingTelemetry(video, telemetry));
    const QString identifier = ComputeRecordingId(video);
    // Absolute: the shared card stays as it was made.
    const QString folder = m_tmp.filePath(QStringLiteral("Stills"));
    cVideo9 engine;
    ASSERT_TRUE(engine.OpenManual(video, 0, QRect(0, 0, 320, 240)));

    QStringList written;
    // One position before the fix, one after it, and the latter again to force a name collision.
    for (const double at : {0.5, 3.25, 3.25}) {
        SCOPED_TRACE(at);
        engine.SetPosition(at);
        QImage frame;
        double shown = -1;
        ASSERT_TRUE(engine.FrameOnScreen(&frame, &shown));
        // The frame shown may start slightly off the requested time. Within 0.2 s the whole second
        // cannot change: 0.5 stays in second 0 and 3.25 in second 3. Everything below counts from
        // shown.
        ASSERT_NEAR(shown, at, 0.2);
        const int second = int(std::trunc(shown));
        // Telemetry is looked up by whole second, so 3.25 s takes record 3.
        const S_GPSINFO* record = telemetry.GetGPSInfo(std::size_t(second));
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->cStatus, second >= 2 ? 'A' : 'V') << "the demo's GPS needs two seconds for a fix";

        const SStoredSnapshot stored =
            CaptureSnapshot(frame, SSnapshotContext{video, folder, record, identifier, shown, {}});
        ASSERT_TRUE(stored) << stored.error.UserText().toStdString();
        EXPECT_DOUBLE_EQ(stored.seconds, shown);
        // Builds the expected name independently of SnapshotFileName; 3.25 s gives 00003250.
        const QString name = QString::asprintf("20261216_081500_0001_%08d", int(std::trunc(shown * 1000)));
        // Only the third pass finds its name already taken and expects the (2).
        const QString expected = written.contains(QDir(folder).filePath(name + QStringLiteral(".jpg")))
                                     ? name + QStringLiteral("(2).jpg")
                                     : name + QStringLiteral(".jpg");
        EXPECT_EQ(stored.path, QDir(folder).filePath(expected));
        written << stored.path;
        // Reads the second off the stored picture itself, which catches a right name on a wrong
        // frame.
        EXPECT_EQ(wendax::test::DrawnSecond(QImage(stored.path, "JPEG")), second) << "the picture of that second";
        EXPECT_EQ(ReadImageComment(stored.path), identifier);
        const QJsonObject tags = exiftool(stored.path);
        if (record->cStatus == 'A') {
            // Millionths of a degree are brought back to degrees for the comparison.
            EXPECT_NEAR(tags.value(QStringLiteral("GPSLatitude")).toDouble(), record->dbLatitude / 1e6, 1e-4);
            EXPECT_NEAR(tags.value(QStringLiteral("GPSLongitude")).toDouble(), record->dbLongitude / 1e6, 1e-4);
        } else {
            EXPECT_EQ(gpsTags(stored.path).join(u' ').toStdString(), "") << "no position without a fix";
        }
    }
    // After dropping equal paths, three entries mean three distinct files.
    written.removeDuplicates();
    EXPECT_EQ(written.size(), 3) << "the same second twice: two files";
    for (const QString& path : written)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QDir(GetTempFolder()).entryList(QDir::Files).isEmpty());
}

// Each failure answers why, in words that name what failed, and leaves no
// file anywhere: not in the snapshot folder, not in the temporary folder.
TEST_F(SnapshotCall, AFailureSaysWhyAndWritesNothing)
{
    const QString video = wendax::test::writeFile(m_tmp.filePath(QStringLiteral("card/REC")),
                                                  QStringLiteral("20150101_120000.MOV"), "recording");
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(qRgb(90, 120, 150));
    const S_GPSINFO g = munichFix();
    // Declared outside the loop so that the disk stays mounted for all cases.
    wendax::test::SmallDisk readOnly(64, true);
    // Someone else's file where the private temporary folder would be.
    const QString planted = m_tmp.filePath(QStringLiteral("planted"));
    // The name carries the user's id, as the private temporary folder does. With a plain file in
    // that place the folder cannot be made.
    wendax::test::writeFile(planted, QStringLiteral("wendax-%1").arg(::getuid()), "not a folder");
    // Each row changes one thing and names a part of the expected error text: the folder concerned
    // or the system's reason.
    const struct {
        const char* what;
        QImage frame;
        QString videoPath;
        QString snapShotPath;
        QString tempBase; // empty: the test's own
        QString reason;   // a part of the error
    } cases[] = {
        {"no frame", QImage(), video, QStringLiteral("Images"), {}, QStringLiteral("temporary folder")},
        {"no private temporary folder", frame, video, QStringLiteral("Images"), planted,
         QDir::toNativeSeparators(planted + QStringLiteral("/wendax-%1").arg(::getuid()))},
        {"the recording's folder is gone", frame, m_tmp.filePath(QStringLiteral("pulled/REC/20150101_120000.MOV")),
         QStringLiteral("Images"), {}, QDir::toNativeSeparators(m_tmp.filePath(QStringLiteral("pulled/REC/Images")))},
        {"a read-only snapshot folder", frame, video, readOnly.Path(), {}, QStringLiteral("Read-only file system")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.snapShotPath == readOnly.Path() && !readOnly.Mounted())
            continue; // only root can mount one
        if (!c.tempBase.isEmpty())
            SetTempFolderBase(c.tempBase);
        // Taken after the setup and directly before the call, so the planted file is in both
        // listings and only the capture can make a difference.
        const QStringList before = filesUnder(m_tmp.path());
        const SStoredSnapshot stored =
            CaptureSnapshot(c.frame, SSnapshotContext{c.videoPath, c.snapShotPath, &g, QStringLiteral("id"), 61.5, {}});
        // Put back before the checks, so the next case starts from the test's own folder.
        SetTempFolderBase(m_tmp.path());
        EXPECT_FALSE(stored);
        EXPECT_EQ(stored.path, QString());
        // A failed capture still reports the position it was asked for.
        EXPECT_DOUBLE_EQ(stored.seconds, 61.5);
        EXPECT_TRUE(stored.error.why.contains(c.reason)) << stored.error.UserText().toStdString();
        // The card, the planted file and the private temporary folder all lie below m_tmp, so one
        // comparison covers them together.
        EXPECT_EQ(filesUnder(m_tmp.path()), before);
    }
}
