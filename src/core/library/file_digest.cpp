#include "core/library/file_digest.h"

#include "core/files/file_name.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace wendax {

struct CFileDigest::SState {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~SState() { EVP_MD_CTX_free(context); }
};

CFileDigest::CFileDigest() : m_state(std::make_unique<SState>())
{
    EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr);
}

CFileDigest::~CFileDigest() = default;

void CFileDigest::Add(const char* data, qint64 size) { EVP_DigestUpdate(m_state->context, data, std::size_t(size)); }

QString CFileDigest::Hex()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, out, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(length)).toHex());
}

std::optional<SDigestedFile> DigestFile(const QString& path, const std::atomic<bool>* cancel)
{
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    CFileDigest digest;
    std::vector<char> buffer(std::size_t(1) << 20);
    SDigestedFile out;
    for (;;) {
        if (cancel && cancel->load()) {
            ::close(fd);
            return std::nullopt;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        digest.Add(buffer.data(), got);
        out.size += got;
    }
    ::close(fd);
    out.digest = digest.Hex();
    return out;
}

} // namespace wendax
