/*
 * Computes SHA-256 digests of file content in three ways: from bytes handed over piece by piece,
 * from a file still growing, and from a whole file by path. The last two feed the first in blocks
 * of at most 1 MiB. For the growing file a worker thread and its owner share one state under a
 * mutex: the owner raises the readable length with Advance, then calls Finish once to set the end
 * and collect the digest.
 */
#include "core/library/file_digest.h"

#include "core/files/file_name.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wendax {

// Owns the OpenSSL context for the digest's lifetime; the destructor frees it whether or not Hex
// was called.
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

// Finalising closes the context, so Add and Hex may not be used again on this object.
QString CFileDigest::Hex()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, out, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(length)).toHex());
}

struct CTrailingDigest::SState {
    int fd = -1;
    std::mutex lock;
    std::condition_variable changed;
    qint64 available = 0;
    qint64 end = -1; // set by Finish
    bool failed = false;
    QString digest;
    std::thread worker;

    void run()
    {
        CFileDigest hash;
        std::vector<char> buffer(std::size_t(1) << 20);
        qint64 done = 0;
        for (;;) {
            qint64 upTo = 0;
            {
                std::unique_lock<std::mutex> l(lock);
                // Wakes for new bytes or for an end that needs no more of them. With available 300
                // and done 100 it goes on reading; with end 300 and done 300 it leaves the loop.
                changed.wait(l, [&] { return available > done || (end >= 0 && done >= std::min(end, available)); });
                if (end >= 0 && done >= end)
                    break;
                if (end >= 0 && done >= available)
                    break; // told to finish beyond what was ever written
                // Bytes past the end are not hashed even if the file already holds more: available
                // 500 and end 300 give 300.
                upTo = end >= 0 ? std::min(available, end) : available;
            }
            // The lock is not held while reading, so Advance does not wait for the disk.
            while (done < upTo) {
                const ssize_t got = ::pread(fd, buffer.data(), std::size_t(std::min<qint64>(qint64(buffer.size()), upTo - done)), done);
                if (got < 0 && errno == EINTR)
                    continue;
                // A read of 0 means the file ended before the promised length, which counts as a
                // failure just as an error does.
                if (got <= 0) {
                    std::lock_guard<std::mutex> l(lock);
                    failed = true;
                    changed.notify_all();
                    return;
                }
                hash.Add(buffer.data(), got);
                done += got;
            }
        }
        std::lock_guard<std::mutex> l(lock);
        // Fails both when too little was written and when more than end was hashed before Finish
        // named it, since hashed bytes cannot be taken back.
        failed = failed || done != end;
        digest = hash.Hex();
        changed.notify_all();
    }
};

CTrailingDigest::CTrailingDigest(int fd) : m_state(std::make_unique<SState>())
{
    m_state->fd = fd;
    m_state->worker = std::thread([state = m_state.get()] { state->run(); });
}

CTrailingDigest::~CTrailingDigest()
{
    {
        std::lock_guard<std::mutex> l(m_state->lock);
        if (m_state->end < 0)
            m_state->end = 0; // abandoned: stop at once
        m_state->available = std::max<qint64>(m_state->available, 0);
        m_state->changed.notify_all();
    }
    // After Finish the thread is already joined; otherwise the state must outlive the worker,
    // which holds a plain pointer to it.
    if (m_state->worker.joinable())
        m_state->worker.join();
}

void CTrailingDigest::Advance(qint64 available)
{
    std::lock_guard<std::mutex> l(m_state->lock);
    m_state->available = available;
    m_state->changed.notify_all();
}

QString CTrailingDigest::Finish(qint64 size)
{
    {
        std::lock_guard<std::mutex> l(m_state->lock);
        m_state->end = size;
        m_state->changed.notify_all();
    }
    m_state->worker.join();
    // The join has ended the worker, so both fields can be read without the lock.
    return m_state->failed ? QString() : m_state->digest;
}

std::optional<SDigestedFile> DigestFile(const QString& path, const std::atomic<bool>* cancel)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    CFileDigest digest;
    std::vector<char> buffer(std::size_t(1) << 20);
    SDigestedFile out;
    for (;;) {
        // Checked once a block, so a cancel takes effect after at most 1 MiB more.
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
