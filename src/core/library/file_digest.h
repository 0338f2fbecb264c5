#pragma once
// The library's digest of a file's content: SHA-256 of every byte, as 64
// lower-case hexadecimal digits. Unlike the recording identifier (which
// stops at the first 0x1A byte, so two recordings can share it) it tells
// any two different files apart.

#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace wendax {

class CFileDigest {
public:
    CFileDigest();
    ~CFileDigest();
    CFileDigest(const CFileDigest&) = delete;
    CFileDigest& operator=(const CFileDigest&) = delete;

    void Add(const char* data, qint64 size);
    // The digest of what was added; the object is spent after it.
    QString Hex();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// The digest of a file being written or read by someone else, computed on
// a thread of its own as the bytes become known: Advance() says how far the
// file holds them, Finish() waits for the digest of the first `size` bytes.
// It reads through its own descriptor with pread, so the owner's file
// position is untouched. Hashing this way costs the copy no time where the
// machine has a processor to spare.
class CTrailingDigest {
public:
    explicit CTrailingDigest(int fd);
    ~CTrailingDigest();
    CTrailingDigest(const CTrailingDigest&) = delete;
    CTrailingDigest& operator=(const CTrailingDigest&) = delete;

    void Advance(qint64 available);
    // Empty when the file could not be read up to `size`.
    QString Finish(qint64 size);

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// The digest and size of the file at `path`, read from start to end; none
// when it cannot be read to its end (or `cancel` becomes true meanwhile).
struct SDigestedFile {
    QString digest;
    qint64 size = 0;
};
std::optional<SDigestedFile> DigestFile(const QString& path, const std::atomic<bool>* cancel = nullptr);

} // namespace wendax
