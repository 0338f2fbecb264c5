#include "core/files/file_name.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace wendax {

namespace {

constexpr char16_t kRawFirst = 0xDC80; // byte 0x80
constexpr char16_t kRawLast = 0xDCFF;  // byte 0xFF

// A kept byte is a lone low surrogate: the same code unit after a high
// surrogate is the second half of a character past U+FFFF (U+1F480 ends in
// U+DC80), which the decoder makes from text.
bool isRaw(QStringView s, qsizetype i)
{
    const char16_t c = s[i].unicode();
    return c >= kRawFirst && c <= kRawLast && !(i > 0 && s[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at `p` (of `n` bytes left), or 0.
int validSequence(const unsigned char* p, qsizetype n)
{
    const unsigned char b = p[0];
    int len = 0;
    char32_t cp = 0;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QString DecodeFileName(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        // Runs of valid text go through Qt's decoder in one piece.
        qsizetype j = i;
        int len = 0;
        while (j < n && (len = validSequence(p + j, n - j)) > 0)
            j += len;
        if (j > i)
            out += QString::fromUtf8(bytes.sliced(i, j - i));
        if (j < n)
            out += QChar(char16_t(kRawFirst + (p[j] - 0x80)));
        i = j + 1;
    }
    return out;
}

QByteArray EncodeFileName(QStringView name)
{
    if (!HasRawBytes(name))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isRaw(name, i))
            continue;
        out += name.sliced(start, i - start).toUtf8();
        if (i < name.size())
            out += char(0x80 + (name[i].unicode() - kRawFirst));
        start = i + 1;
    }
    return out;
}

bool HasRawBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isRaw(name, i))
            return true;
    return false;
}

QString DisplayFileName(const QString& name)
{
    if (!HasRawBytes(name))
        return name;
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (isRaw(name, i))
            shown[i] = QChar::ReplacementCharacter;
    return shown;
}

bool OpenFile(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    if (!HasRawBytes(path)) {
        file.setFileName(path);
        return file.open(mode);
    }
    int flags = O_CLOEXEC;
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (mode & QIODevice::WriteOnly) {
        flags |= O_CREAT;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
        // As QFile: writing only, without appending, starts the file anew.
        if ((mode & QIODevice::Truncate) || !(mode & (QIODevice::Append | QIODevice::ReadOnly)))
            flags |= O_TRUNC;
    }
    const int fd = ::open(EncodeFileName(path).constData(), flags, 0666);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace wendax
