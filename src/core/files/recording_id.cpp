#include "core/files/recording_id.h"

#include "core/files/file_name.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace wendax {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kEndOfText = 0x1A;

// Large blocks: the identifier is computed for every video of a scan, and the
// text-mode rule depends only on neighbouring bytes, not on the block size.
constexpr qint64 kBlockSize = 1 << 20;

// Opens `path` for reading only when it is a regular file: a FIFO would block
// the open or the reads, a device such as /dev/zero would never end. The open
// itself does not wait (O_NONBLOCK), and the check is made on what was opened.
bool OpenRegularFile(const QString& path, QFile& file)
{
    if (path.isEmpty())
        return false;
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Regular files ignore O_NONBLOCK; the QFile owns the descriptor from here.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

QString ComputeRecordingId(const QString& path)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    QFile file;
    if (OpenRegularFile(path, file)) {
        std::vector<char> block(static_cast<std::size_t>(kBlockSize));
        // A CR that ended the previous block: its fate depends on the next byte.
        bool pendingCR = false;
        for (;;) {
            const qint64 got = file.read(block.data(), kBlockSize);
            if (got <= 0)
                break;
            const char* data = block.data();
            const char* end = data + got;
            const auto* eot = static_cast<const char*>(std::memchr(data, kEndOfText, static_cast<std::size_t>(got)));
            const bool lastBlock = eot != nullptr;
            if (lastBlock)
                end = eot;

            const char* p = data;
            if (pendingCR) {
                pendingCR = false;
                if (p == end || *p != kLF)
                    md5.addData(QByteArrayView(&kCR, 1));
            }
            // Emit the runs between CR LF pairs, leaving out each pair's CR.
            const char* run = p;
            while (p < end) {
                const auto* cr = static_cast<const char*>(std::memchr(p, kCR, static_cast<std::size_t>(end - p)));
                if (!cr) {
                    p = end;
                    break;
                }
                if (cr + 1 == end) {
                    // Followed by 0x1A it stays; otherwise the next block decides.
                    if (lastBlock) {
                        p = end;
                    } else {
                        p = cr;
                        pendingCR = true;
                    }
                    break;
                }
                if (cr[1] == kLF) {
                    md5.addData(QByteArrayView(run, cr - run));
                    run = cr + 1; // the LF starts the next run
                }
                p = cr + 1;
            }
            md5.addData(QByteArrayView(run, p - run));
            if (lastBlock)
                break;
        }
        if (pendingCR) // CR as the file's last byte
            md5.addData(QByteArrayView(&kCR, 1));
    }
    return QString::fromLatin1(md5.result().toHex());
}

} // namespace wendax
