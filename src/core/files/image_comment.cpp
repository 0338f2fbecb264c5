#include "core/files/image_comment.h"

#include "core/files/file_name.h"

#include <QFile>
#include <QLoggingCategory>
#include <exiv2/exiv2.hpp>
#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace wendax {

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

// UTF-16LE text up to the first zero character.
QString utf16Comment(const std::vector<Exiv2::byte>& raw, std::size_t from)
{
    QString text;
    for (std::size_t i = from; i + 1 < raw.size() && text.size() < kMaxCommentChars; i += 2) {
        const char16_t c = char16_t(raw[i] | raw[i + 1] << 8);
        if (c == 0)
            break;
        text += QChar(c);
    }
    return text;
}

// A comment of undefined bytes: the 8-byte character code "ASCII\0\0\0" or
// "UNICODE\0" and the text, as the player writes it now; without one of
// these, UTF-16LE text and a zero character, as it wrote it before.
QString undefinedComment(const std::vector<Exiv2::byte>& raw)
{
    const auto startsWith = [&raw](const char* code) {
        return raw.size() >= 8 && std::equal(raw.begin(), raw.begin() + 8, reinterpret_cast<const Exiv2::byte*>(code));
    };
    if (startsWith("ASCII\0\0\0")) {
        const auto end = std::find(raw.begin() + 8, raw.end(), Exiv2::byte(0));
        return QString::fromLatin1(reinterpret_cast<const char*>(raw.data()) + 8, qsizetype(end - raw.begin() - 8))
            .left(kMaxCommentChars);
    }
    if (startsWith("UNICODE\0"))
        return utf16Comment(raw, 8);
    return utf16Comment(raw, 0);
}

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
            qsizetype n = 0;
            while (n < qsizetype(raw.size()) && raw[std::size_t(n)] != 0)
                ++n;
            return QString::fromLocal8Bit(reinterpret_cast<const char*>(raw.data()), n).left(kMaxCommentChars);
        }
        if (it->typeId() == Exiv2::undefined)
            return undefinedComment(raw);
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
        return commentOf(Exiv2::ImageFactory::open(EncodeFileName(path).toStdString()), path);
    } catch (const std::exception& e) {
        qCDebug(lcImageComment) << "cannot open" << path << e.what();
    }
    return {};
}

QString ReadImageComment(const unsigned char* data, std::size_t size)
{
    InitExiv2();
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
