/*
 * Turns a captured frame and its position data into the picture files of a snapshot, and reads
 * such files' names back. A packed bitmap is written out as a BMP file, a GPS Exif block is
 * spliced into an existing JPEG, and the finished JPEG is copied into the snapshot folder under a
 * name built from the video, the position in milliseconds and an optional channel. The name
 * builder and the two name readers share one pattern, so a change to one must be made in the
 * others. File contents go through CSafeFileWriter, so a failed step leaves an existing target as
 * it was. Nothing is kept between calls.
 */
#include "core/files/snapshot_files.h"

#include "core/files/file_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>

// The context of this file's texts in the catalogs (a class, so that lupdate
// files them under it).
struct Snapshot {
    Q_DECLARE_TR_FUNCTIONS(Snapshot)
};

namespace wendax {

namespace {

void putLe16(QByteArray& b, std::uint16_t v)
{
    // Low byte first by shifting, so the output is little-endian whatever the byte order of the
    // machine.
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void putLe32(QByteArray& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller must know that at + 3 lies inside the array.
std::uint32_t le32(const QByteArray& b, int at)
{
    std::uint32_t v = 0;
    // The cast to an unsigned byte matters: where char is signed, a byte such as 0xFF would
    // otherwise widen to -1 and set all the higher bits.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(b[at + i]);
    return v;
}

std::uint16_t le16(const QByteArray& b, int at) { return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8); }

// Truncation toward zero into an unsigned numerator; what does not fit is 0.
std::uint32_t truncNumerator(double v)
{
    // Converting a double outside the target's range is undefined in C++, so NaN, infinities and
    // anything from 2^32 up are sorted out before the cast.
    if (!std::isfinite(v) || v <= 0 || v >= 4294967296.0)
        return 0;
    return static_cast<std::uint32_t>(v);
}

// One directory entry: tag, type, count and the 4-byte value field.
void putEntry(QByteArray& b, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
{
    putLe16(b, tag);
    putLe16(b, type);
    putLe32(b, count);
    putLe32(b, value);
}

} // namespace

// Prepends the 14-byte BMP file header to a DIB that arrives as header, palette and pixels in one
// piece. Sizes are taken from the DIB's own header and checked against the buffer before anything
// is written. Returns false with the reason in `error`, which may be null.
bool WriteBmpFile(const QString& path, const QByteArray& packedDib, QString* error)
{
    const auto refuse = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString damaged = Snapshot::tr("The frame from the renderer is damaged");
    // The fields read below reach up to byte 35, so a buffer shorter than the 40-byte header must
    // be refused first.
    if (packedDib.size() < 40)
        return refuse(damaged);
    const std::uint32_t headerSize = le32(packedDib, 0);
    const std::uint16_t bitCount = le16(packedDib, 14);
    const std::uint32_t imageSize = le32(packedDib, 20);
    const std::uint32_t coloursUsed = le32(packedDib, 32);
    // The limit on the bit depth also comes before the shift by bitCount further down.
    if (headerSize < 40 || bitCount > 32)
        return refuse(damaged);
    // Summed in 64 bits: three large 32-bit fields could wrap around and slip past the size check.
    const std::uint64_t dibBytes = std::uint64_t(headerSize) + imageSize + std::uint64_t(coloursUsed) * 4;
    // The first test keeps the write below from reading past the buffer; the second is there
    // because the file header stores the total size in 32 bits.
    if (dibBytes > std::uint64_t(packedDib.size()) || dibBytes + 14 > std::numeric_limits<std::uint32_t>::max())
        return refuse(damaged);
    // An explicit colour count wins. A count of zero means a full table of 2^bitCount entries up
    // to 8 bits and no table above that.
    const std::uint64_t paletteEntries = (coloursUsed != 0 || bitCount > 8) ? coloursUsed : (1u << bitCount);

    QByteArray header;
    header.append("BM", 2);
    putLe32(header, std::uint32_t(14 + dibBytes));
    putLe16(header, 0);
    putLe16(header, 0);
    // Offset of the pixels from the start of the file: a 24-bit frame with a 40-byte header and no
    // palette gives 14 + 40 + 0 = 54.
    putLe32(header, std::uint32_t(14 + headerSize + 4 * paletteEntries));

    // An intermediate file of the private temporary folder: read once, at
    // once, so it need not reach the disk.
    CSafeFileWriter file(path, EExisting::Replace, EFlush::ToOperatingSystem);
    // The chain stops at the first failed write. The writer remembers the failure, so the result
    // is read from Commit alone.
    if (file.Open().ok())
        file.Write(header) && file.Write(packedDib.constData(), qint64(dibBytes));
    const SError written = file.Commit();
    return written.ok() ? true : refuse(written.why);
}

// Gate for both the Exif block and the GPS time. A null pointer, a status other than 'A', a
// non-finite or out-of-range coordinate and the no-position marker all count as no fix. The
// coordinates are compared in millionths of a degree, hence 90e6 and 180e6.
bool IsGeotagFix(const S_GPSINFO* gps)
{
    return gps && gps->cStatus == 'A' && std::isfinite(gps->dbLatitude) && std::isfinite(gps->dbLongitude)
        && std::fabs(gps->dbLatitude) <= 90e6 && std::fabs(gps->dbLongitude) <= 180e6 && !IsNoPosition(gps->dbLatitude)
        && !IsNoPosition(gps->dbLongitude);
}

// Layout (little-endian TIFF, offsets from the "I" of "II"):
//   FF E1 00 94 "Exif\0\0" | II 2A00 08000000 | IFD0: 1 entry, 8825 LONG 1 -> 26 | next 0
//   GPS IFD at 26: 5 entries (0 version 2.3.0.0, 1 ref, 2 lat @92, 3 ref, 4 lon @116) | next 0
//   | 6 rationals
QByteArray BuildGpsExifBlock(const S_GPSINFO* gps)
{
    if (!IsGeotagFix(gps))
        return {};
    constexpr std::uint16_t kEntries = 5;
    constexpr std::uint32_t kGpsIfd = 26;
    // The entry count, five 12-byte entries and the next-directory offset precede the values: 26 +
    // 2 + 60 + 4 = 92, and three 8-byte rationals later 116. Adding an entry moves both offsets
    // and changes the block size.
    constexpr std::uint32_t kLatitudeAt = kGpsIfd + 2 + kEntries * 12 + 4;
    constexpr std::uint32_t kLongitudeAt = kLatitudeAt + 3 * 8;
    QByteArray b;
    b.reserve(kGpsExifBlockSize);
    b.append("\xFF\xE1", 2);
    // The segment length is big-endian, unlike the TIFF data after it, and counts itself but not
    // the two marker bytes: 150 - 2 = 148 = 0x94.
    b.append(char((kGpsExifBlockSize - 2) >> 8)).append(char((kGpsExifBlockSize - 2) & 0xFF));
    b.append("Exif\0\0", 6);
    b.append("II", 2);
    putLe16(b, 42);
    putLe32(b, 8);
    putLe16(b, 1);
    putEntry(b, 0x8825, 4, 1, kGpsIfd);
    putLe32(b, 0);
    putLe16(b, kEntries);
    putEntry(b, 0, 1, 4, 0x00000302); // BYTE x4 in the value field: 2, 3, 0, 0
    // Two bytes of text, the letter and its terminating NUL, fit in the value field; the
    // little-endian write puts the letter first.
    putEntry(b, 1, 2, 2, gps->dbLatitude < 0 ? 'S' : 'N');
    putEntry(b, 2, 5, 3, kLatitudeAt);
    putEntry(b, 3, 2, 2, gps->dbLongitude < 0 ? 'W' : 'E');
    putEntry(b, 4, 5, 3, kLongitudeAt);
    putLe32(b, 0);
    // The hemisphere letter carries the sign, so the parts are expected to be non-negative; a
    // negative one would become 0. Seconds keep four decimals: 12.5 is stored as 125000/10000.
    const double parts[6] = {gps->dbLatDeg, gps->dbLatMin, gps->dbLatSec * 10000,
                             gps->dbLonDeg, gps->dbLonMin, gps->dbLonSec * 10000};
    const std::uint32_t denominators[6] = {1, 1, 10000, 1, 1, 10000};
    for (int i = 0; i < 6; ++i) {
        putLe32(b, truncNumerator(parts[i]));
        putLe32(b, denominators[i]);
    }
    Q_ASSERT(b.size() == kGpsExifBlockSize);
    return b;
}

// Rewrites the picture with the block inserted at a fixed offset; the bytes before and after it
// stay as they are. Without a usable fix it succeeds and leaves the file untouched, but an
// unreadable or too short picture is an error even then.
SError InsertGpsExif(const QString& path, const S_GPSINFO* gps)
{
    // Checked before opening, since opening a FIFO would block.
    if (const SError regular = CheckRegularFile(path); !regular.ok())
        return regular;
    QFile in;
    if (!OpenFile(in, path, QIODevice::ReadOnly))
        return SError::Because(Snapshot::tr("Cannot read %1: %2")
                                     .arg(QDir::toNativeSeparators(path), in.errorString()));
    const QByteArray data = in.readAll();
    // readAll returns what it got even after an error; without this test a partial read would
    // replace the whole picture.
    if (in.error() != QFileDevice::NoError)
        return SError::Because(Snapshot::tr("Cannot read %1: %2")
                                     .arg(QDir::toNativeSeparators(path), in.errorString()));
    in.close();
    // Fewer bytes than the JFIF start cannot be a picture of the encoder;
    // leave it alone rather than write a block into nothing.
    if (data.size() < kGpsExifInsertOffset)
        return SError::Because(Snapshot::tr("%1 is not a complete picture (%2 bytes)")
                                     .arg(QDir::toNativeSeparators(path))
                                     .arg(data.size()));
    const QByteArray block = BuildGpsExifBlock(gps);
    if (block.isEmpty())
        return SError{};
    CSafeFileWriter out(path, EExisting::Replace);
    if (const SError opened = out.Open(); !opened.ok())
        return opened;
    out.Write(data.constData(), kGpsExifInsertOffset) && out.Write(block)
        && out.Write(data.constData() + kGpsExifInsertOffset, data.size() - kGpsExifInsertOffset);
    return out.Commit();
}

// An 8-byte character code followed by the text: plain bytes when every character is below 0x80,
// otherwise UTF-16 units, low byte first. The explicit lengths keep the padding NULs. An empty
// identifier gives the ASCII code alone.
QByteArray IdentifierProperty(const QString& identifier)
{
    const bool ascii = std::all_of(identifier.begin(), identifier.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return QByteArray("ASCII\0\0\0", 8) + identifier.toLatin1();
    QByteArray b("UNICODE\0", 8);
    for (QChar c : identifier)
        putLe16(b, c.unicode());
    return b;
}

SSnapshotTimes SnapshotTimes(const QString& videoPath, double seconds, const S_GPSINFO* gps)
{
    SSnapshotTimes times;
    const QDateTime recorded = QFileInfo(videoPath).lastModified();
    // Counts from the video's modification time and drops the fraction of a second. A negative or
    // NaN position leaves the time unset.
    if (recorded.isValid() && seconds >= 0)
        times.original = recorded.addSecs(qint64(seconds));
    if (IsGeotagFix(gps)) {
        const SSystemTime& t = gps->stTime;
        const QDate date(t.wYear, t.wMonth, t.wDay);
        const QTime time(t.wHour, t.wMinute, t.wSecond);
        // A fix may still carry an impossible date or time; then the GPS time stays unset.
        if (date.isValid() && time.isValid())
            times.gpsUtc = QDateTime(date, time, Qt::UTC);
    }
    return times;
}

// Cuts three characters without looking at them, so the path must end in a three-letter extension.
QString JpegPathForBmp(const QString& bmpPath) { return bmpPath.left(bmpPath.size() - 3) + QStringLiteral("jpg"); }

QString MetadataJpegPath(const QString& jpegPath)
{
    // Assumes a four-character ending such as ".jpg": "a.jpg" becomes "a_metadata.jpg".
    return jpegPath.left(jpegPath.size() - 4) + QStringLiteral("_metadata.jpg");
}

// An absolute snapshot path is taken as it is; a relative one is placed beside the video, so
// "/card/a.mp4" with "Snap" gives "/card/Snap".
QString SnapshotFolder(const QString& videoPath, const QString& snapShotPath)
{
    if (!QDir::isRelativePath(snapShotPath))
        return snapShotPath;
    const QString path = QDir::fromNativeSeparators(videoPath);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? path.left(slash) : QString();
    return folder + QLatin1Char('/') + snapShotPath;
}

// For "clip.mp4" at 12.5 s on channel "Front" the name is "clip_00012500_Front.jpg".
// ReadSnapshotName and SnapshotChannelWord take this form apart again.
QString SnapshotFileName(const QString& videoPath, double positionSeconds, const QString& channel)
{
    const QString path = QDir::fromNativeSeparators(videoPath);
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const double ms = positionSeconds * 1000;
    // Negative and non-finite positions become 0, and the cap keeps the cast within the range of
    // long long.
    const long long whole = (std::isfinite(ms) && ms > 0) ? static_cast<long long>(std::min(ms, 9.0e18)) : 0;
    return name + QString::asprintf("_%08lld", whole) + (channel.isEmpty() ? QString() : u'_' + channel) + QStringLiteral(".jpg");
}

namespace {

// Up to nine leading decimal digits of `text` as a number (0 when none).
int leadingMilliseconds(QStringView text)
{
    // Nine digits at most give 999999999, which still fits an int.
    int value = 0;
    for (qsizetype i = 0; i < text.size() && i < 9; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

} // namespace

bool ReadSnapshotName(QStringView fileName, QStringView videoName, double* seconds)
{
    constexpr QStringView kJpg = u".jpg";
    const qsizetype prefix = videoName.size() + 1;
    // The length test comes first: it makes the index below valid and keeps the middle part from
    // having a negative length.
    if (fileName.size() < prefix + kJpg.size() || !fileName.startsWith(videoName, Qt::CaseInsensitive)
        || fileName[videoName.size()] != u'_' || !fileName.endsWith(kJpg, Qt::CaseInsensitive))
        return false;
    if (seconds)
        *seconds = leadingMilliseconds(fileName.mid(prefix, fileName.size() - prefix - kJpg.size())) / 1000.0;
    return true;
}

// "clip_00012500_Front(2).jpg" gives "Front". A name without a channel, such as
// "clip_00012500(2).jpg", gives an empty string because no underscore follows the digits.
QString SnapshotChannelWord(QStringView fileName, QStringView videoName)
{
    constexpr QStringView kJpg = u".jpg";
    if (!ReadSnapshotName(fileName, videoName, nullptr))
        return {};
    QStringView rest = fileName.mid(videoName.size() + 1).chopped(kJpg.size());
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    if (digits == 0 || digits >= rest.size() || rest[digits] != u'_')
        return {};
    rest = rest.mid(digits + 1);
    // "(2)" of a name that was taken.
    if (const qsizetype open = rest.lastIndexOf(u'('); open > 0 && rest.endsWith(u')'))
        rest = rest.first(open);
    return rest.toString();
}

// Hours appear only from 3600 seconds on: 75 gives "01:15", 3725 gives "01:02:05".
QString SnapshotLabel(double seconds)
{
    const int s = TruncToInt32(seconds);
    if (s < 3600)
        return QString::asprintf("%02d:%02d", s / 60, s % 60);
    return QString::asprintf("%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
}

SError SnapshotFailure(const SError& why)
{
    return why.In(EErrorArea::Snapshot, Snapshot::tr("The snapshot could not be saved."));
}

// Goes through the overload above, so that errors given as text get the same area and headline.
SError SnapshotFailure(const QString& why) { return SnapshotFailure(SError::Because(why)); }

// Copies the picture into the snapshot folder under the first free name, then removes the
// original. On success `path` names the new file; on failure `error` is set and the original stays
// where it was.
SStoredSnapshot StoreSnapshotFile(const QString& jpegPath, const QString& videoPath, const QString& snapShotPath,
                                  double positionSeconds, const QString& channel)
{
    SStoredSnapshot stored;
    stored.seconds = positionSeconds;
    if (const SError regular = CheckRegularFile(jpegPath); !regular.ok()) {
        stored.error = SnapshotFailure(regular);
        return stored;
    }
    const QString folder = SnapshotFolder(videoPath, snapShotPath);
    const QByteArray nativeFolder = EncodeFileName(folder);
    // Creates the last folder level only, so its parent must exist. EEXIST is accepted here
    // because the folder is normally there already.
    if (::mkdir(nativeFolder.constData(), 0777) != 0 && errno != EEXIST) {
        stored.error = SnapshotFailure(Snapshot::tr("Cannot make the snapshot folder %1: %2")
                                          .arg(QDir::toNativeSeparators(folder), qt_error_string(errno)));
        return stored;
    }
    struct stat st {};
    // EEXIST is also reported when a plain file has that name, so the type is checked separately;
    // stat follows a symbolic link to a folder.
    if (::stat(nativeFolder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        stored.error = SnapshotFailure(Snapshot::tr("The snapshot folder %1 is not a folder").arg(QDir::toNativeSeparators(folder)));
        return stored;
    }
    const QString target = QDir(folder).filePath(SnapshotFileName(videoPath, positionSeconds, channel));
    const QString stem = target.left(target.size() - 4);
    // The picture is copied rather than moved: the temporary folder is
    // usually on another disk than the card, and a copy through the safe
    // writer is checked to the last byte. A name taken by the time the copy
    // is put in place (another capture, another process) only sends us on to
    // the next number.
    for (int n = 1; n < 100000; ++n) {
        // The first try has no number; the next ones are "(2)", "(3)" and so on before the
        // extension.
        const QString candidate = n == 1 ? target : stem + QStringLiteral("(%1).jpg").arg(n);
        // Keep makes a taken name fail with EEXIST instead of replacing an earlier snapshot. Each
        // try has its own writer, whose destructor removes the temporary of a failed one.
        CSafeFileWriter writer(candidate, EExisting::Keep);
        SError copied = CopyIntoWriter(jpegPath, writer);
        if (copied.ok())
            copied = writer.Commit();
        if (copied.ok()) {
            // Only after the commit, so a complete copy exists before the original goes. The
            // result is ignored: a leftover original does not undo the stored snapshot.
            QFile::remove(jpegPath);
            stored.path = candidate;
            return stored;
        }
        // Only a taken name is worth another number; a full disk or a missing permission would
        // fail the same way each time.
        if (copied.number != EEXIST) {
            stored.error = SnapshotFailure(copied);
            return stored;
        }
    }
    stored.error = SnapshotFailure(Snapshot::tr("The snapshot folder %1 has no free name left for %2")
                                      .arg(QDir::toNativeSeparators(folder), QFileInfo(target).fileName()));
    return stored;
}

// For callers that need only the path; the error text is dropped, so failure shows only as an
// empty path.
QString StoreSnapshot(const QString& jpegPath, const QString& videoPath, const QString& snapShotPath,
                      double positionSeconds)
{
    return StoreSnapshotFile(jpegPath, videoPath, snapShotPath, positionSeconds).path;
}

} // namespace wendax
