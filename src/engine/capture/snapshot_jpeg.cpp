// The engine's two JPEG steps of a snapshot: encoding the grabbed bitmap and
// the copy that carries the recording's identifier.
#include "core/files/file_name.h"
#include "core/files/image_comment.h"
#include "core/files/safe_file.h"
#include "core/files/snapshot_files.h"
#include "engine/playback/video_engine.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <cstdlib>

#include <exiv2/exiv2.hpp>

namespace wendax {

void cVideo::SaveBmpAsJpeg(QString& path)
{
    const QString jpg = JpegPathForBmp(path);
    QFile::remove(jpg);
    const QImage image(path, "BMP");
    // The encoder's default quality, as the platform's own encoder uses;
    // encoded in memory, then written with every write checked, so that a
    // full disk leaves no cut picture behind.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    const bool ok = !image.isNull() && image.save(&buffer, "JPEG") &&
                    WriteFileSafely(jpg, encoded, EExisting::Replace, EFlush::ToOperatingSystem).ok();
    if (!ok)
        qCInfo(lcEngine) << "saved failed.";
    QFile::remove(path);
    path = jpg;
}

namespace {

void setAscii(Exiv2::ExifData& exif, const char* key, const QString& text)
{
    exif[key] = text.toStdString();
}

// DateTimeOriginal with the offset of its local time from UTC, and the GPS
// date and time stamps of the fix.
void addTimes(Exiv2::ExifData& exif, const SSnapshotTimes& times)
{
    if (times.original.isValid()) {
        setAscii(exif, "Exif.Photo.DateTimeOriginal", times.original.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")));
        const int offset = times.original.offsetFromUtc() / 60;
        setAscii(exif, "Exif.Photo.OffsetTimeOriginal",
                 QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60));
    }
    if (times.gpsUtc.isValid()) {
        const QDateTime utc = times.gpsUtc.toUTC();
        setAscii(exif, "Exif.GPSInfo.GPSDateStamp", utc.toString(QStringLiteral("yyyy:MM:dd")));
        Exiv2::URationalValue stamp;
        stamp.value_ = {{uint32_t(utc.time().hour()), 1}, {uint32_t(utc.time().minute()), 1},
                        {uint32_t(utc.time().second()), 1}};
        exif["Exif.GPSInfo.GPSTimeStamp"] = stamp;
    }
}

void setUndefined(Exiv2::ExifData& exif, const char* key, const char (&bytes)[5])
{
    Exiv2::DataValue value(reinterpret_cast<const Exiv2::byte*>(bytes), 4, Exiv2::invalidByteOrder, Exiv2::undefined);
    exif[key].setValue(&value);
}

// What the EXIF standard (2.32) requires of a JPEG that carries these tags:
// the resolution and chroma siting in IFD0, the version, components,
// FlashPix version, colour space and pixel size in the Exif IFD, and the GPS
// IFD's version when there is one (the GPS block writes it). The encoder
// writes 8-bit YCbCr in sRGB at 72 dpi (its JFIF segment says 1:1, no unit).
void addRequired(Exiv2::ExifData& exif, const Exiv2::Image& image)
{
    exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.ResolutionUnit"] = std::uint16_t(2); // inches
    exif["Exif.Image.YCbCrPositioning"] = std::uint16_t(1); // centred
    setUndefined(exif, "Exif.Photo.ExifVersion", "0232");
    setUndefined(exif, "Exif.Photo.ComponentsConfiguration", "\1\2\3\0"); // Y Cb Cr
    setUndefined(exif, "Exif.Photo.FlashpixVersion", "0100");
    exif["Exif.Photo.ColorSpace"] = std::uint16_t(1); // sRGB
    exif["Exif.Photo.PixelXDimension"] = std::uint32_t(image.pixelWidth());
    exif["Exif.Photo.PixelYDimension"] = std::uint32_t(image.pixelHeight());
}

} // namespace

void cVideo::WriteIdentifierJpeg(QString& path, const QString& identifier, const SSnapshotTimes& times)
{
    InitExiv2();
    const QString out = MetadataJpegPath(path);
    QFile::remove(out);
    bool ok = QFile::copy(path, out);
    if (ok) {
        try {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(EncodeFileName(out).toStdString());
            image->readMetadata();
            Exiv2::ExifData exif = image->exifData();
            const QByteArray comment = IdentifierProperty(identifier);
            // The character code and the text as UNDEFINED bytes, written as
            // they stand.
            Exiv2::DataValue value(reinterpret_cast<const Exiv2::byte*>(comment.constData()), long(comment.size()),
                                   Exiv2::invalidByteOrder, Exiv2::undefined);
            const Exiv2::ExifKey key("Exif.Photo.UserComment");
            auto it = exif.findKey(key);
            if (it != exif.end())
                exif.erase(it);
            exif.add(key, &value);
            addTimes(exif, times);
            addRequired(exif, *image);
            image->setExifData(exif);
            image->writeMetadata();
        } catch (const Exiv2::AnyError& e) {
            qCWarning(lcEngine) << "identifier not written:" << e.what();
            ok = false;
        }
    }
    if (!ok)
        QFile::remove(out);
    path = out;
}

} // namespace wendax
