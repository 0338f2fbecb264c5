/*
 * Reads the EXIF user comment of a picture, given as a path or as bytes in memory. Both forms of
 * ReadImageComment first set up Exiv2 through InitExiv2, then open the picture and hand it to
 * commentOf, which loads the metadata and decodes the tag by its stored type. No comment, another
 * tag type and a std::exception from Exiv2 all give an empty string; the exceptions leave only a
 * debug message.
 */
#include "core/image_comment.h"

#include "core/file_name.h"

#include <QFile>
#include <QLoggingCategory>
#include <exiv2/exiv2.hpp>
#include <limits>
#include <mutex>
#include <vector>

namespace wendax {

// The threshold is warning, so the debug messages below appear only when a logging rule turns them
// on for this category.
Q_LOGGING_CATEGORY(lcImageComment, "wendax.exif", QtWarningMsg)

namespace {

constexpr int kMaxCommentChars = 32;

void exiv2Log(int level, const char* message)
{
    if (level >= Exiv2::LogMsg::warn)
        qCDebug(lcImageComment) << "exiv2:" << message;
}

} // namespace

void InitExiv2()
{
    // Setting up the XMP parser is not thread-safe, so concurrent first readers wait here. The log
    // level is settled here too: turning on debug output later does not unmute Exiv2.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setHandler(&exiv2Log);
        // Exiv2 formats each warning before handing it over: without anyone
        // to read them, a damaged picture costs no formatted messages.
        Exiv2::LogMsg::setLevel(lcImageComment().isDebugEnabled() ? Exiv2::LogMsg::warn : Exiv2::LogMsg::mute);
    });
}

namespace {

// Exiv2 0.27 hands out an auto_ptr; only get() is common to both of its smart pointers.
template <typename ImagePtr>
QString commentOf(ImagePtr image, const QString& what)
{
    try {
        if (!image.get())
            return {};
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
        if (it == exif.end() || it->size() == 0)
            return {};
        std::vector<Exiv2::byte> raw(it->size());
        it->copy(raw.data(), Exiv2::littleEndian);
        if (it->typeId() == Exiv2::asciiString) {
            // The stored text may lack a terminating zero, so the value's size bounds the scan as
            // well.
            qsizetype n = 0;
            while (n < qsizetype(raw.size()) && raw[std::size_t(n)] != 0)
                ++n;
            return QString::fromLocal8Bit(reinterpret_cast<const char*>(raw.data()), n).left(kMaxCommentChars);
        }
        if (it->typeId() == Exiv2::undefined) {
            QString text;
            // Pairs bytes as UTF-16, low byte first, up to a zero unit or the length limit: 41 00
            // 42 00 00 00 gives "AB". An odd last byte is dropped.
            for (std::size_t i = 0; i + 1 < raw.size() && text.size() < kMaxCommentChars; i += 2) {
                const char16_t c = char16_t(raw[i] | raw[i + 1] << 8);
                if (c == 0)
                    break;
                text += QChar(c);
            }
            return text;
        }
    } catch (const std::exception& e) {
        qCDebug(lcImageComment) << "cannot read the comment of" << what << e.what();
    }
    return {};
}

} // namespace

QString ReadImageComment(const QString& path)
{
    InitExiv2();
    try {
        // open() runs before commentOf is entered, so what it throws has to be caught here.
        return commentOf(Exiv2::ImageFactory::open(EncodeFileName(path).toStdString()), path);
    } catch (const std::exception& e) {
        qCDebug(lcImageComment) << "cannot open" << path << e.what();
    }
    return {};
}

QString ReadImageComment(const unsigned char* data, std::size_t size)
{
    InitExiv2();
    // Exiv2 takes the size as a long; a larger one would change its value in the cast below.
    if (!data || size == 0 || size > std::size_t(std::numeric_limits<long>::max()))
        return {};
    try {
        return commentOf(Exiv2::ImageFactory::open(data, long(size)), QStringLiteral("a picture in memory"));
    } catch (const std::exception& e) {
        qCDebug(lcImageComment) << "cannot read a picture in memory" << e.what();
    }
    return {};
}

} // namespace wendax
