// The engine's two JPEG steps of a snapshot: encoding the grabbed bitmap and
// the copy that carries the recording's identifier.
#include "core/image_comment.h"
#include "core/file_name.h"
#include "core/safe_file.h"
#include "core/snapshot_files.h"
#include "engine/video_engine.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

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

void cVideo::WriteMetadataJpeg(QString& path) { WriteIdentifierJpeg(path, szMetadata); }

void cVideo::WriteIdentifierJpeg(QString& path, const QString& identifier)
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
            // Raw UNDEFINED bytes: the scanner reads the text without a
            // character-code prefix.
            Exiv2::DataValue value(reinterpret_cast<const Exiv2::byte*>(comment.constData()), long(comment.size()),
                                   Exiv2::invalidByteOrder, Exiv2::undefined);
            const Exiv2::ExifKey key("Exif.Photo.UserComment");
            auto it = exif.findKey(key);
            if (it != exif.end())
                exif.erase(it);
            exif.add(key, &value);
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
