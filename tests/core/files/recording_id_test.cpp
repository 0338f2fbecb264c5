/*
 * Checks that a recording's identifier is the MD5 of its contents as a text-mode reader would
 * deliver them: each CR LF pair becomes LF and the data ends before the first 0x1a. Fixed digests
 * anchor the result, a table covers single rules and block boundaries, and a large pseudo-random
 * file is compared with a simple byte-by-byte model. A file that cannot be read yields the digest
 * of no data, so an identifier alone does not tell such a file from an empty one.
 */
#include "core/files/recording_id.h"

#include "test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

using namespace wendax;

namespace {

QString Md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The text-mode rule spelled out byte by byte, as a reader of 1024-byte
// blocks with a one-byte look-ahead sees it.
QByteArray TextModeBytes(const QByteArray& raw)
{
    QByteArray out;
    // Everything from the first 0x1a on is cut off before any line end is looked at.
    const qsizetype end = raw.indexOf('\x1a') < 0 ? raw.size() : raw.indexOf('\x1a');
    for (qsizetype i = 0; i < end; ++i) {
        // The look-ahead stops at end, not at the file's size. In "a\r\x1a\n" end is 2, so the CR
        // at index 1 has no successor and is kept.
        if (raw[i] == '\r' && i + 1 < end && raw[i + 1] == '\n')
            continue;
        out.append(raw[i]);
    }
    return out;
}

// Used to put a CR on the last byte of a 1 MiB block: kMiB - 1 filler bytes place it at index
// 1048575 and the byte after it in the next block.
constexpr qsizetype kMiB = 1 << 20;

struct SIdCase {
    const char* name;
    QByteArray file;
    QByteArray hashed; // what the identifier must be the MD5 of
};

} // namespace

TEST(RecordingId, KnownDigests)
{
    QTemporaryDir dir;
    // Written out as literals, not computed with Md5Hex, so a mistake in that helper cannot hide
    // one in the tested code.
    EXPECT_EQ(ComputeRecordingId(test::writeFile(dir.path(), QStringLiteral("abc.mov"), "abc")),
              QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(ComputeRecordingId(test::writeFile(dir.path(), QStringLiteral("empty.mov"), {})),
              QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(ComputeRecordingId(test::writeFile(dir.path(), QStringLiteral("crlf.mov"), "abc\r\n")),
              Md5Hex("abc\n"));
}

TEST(RecordingId, HashesTheFileAsATextModeReaderSeesIt)
{
    const QByteArray x1023(1023, 'x');
    const QByteArray xMiB(kMiB - 1, 'x');
    // In "cr cr lf" the first CR is followed by another CR and stays; the second one goes. The
    // boundary rows need the look-ahead to reach into the next block, and each has a partner where
    // the CR must stay because something other than LF follows.
    const SIdCase cases[] = {
        {"crlf dropped", "a\r\nb\r\n", "a\nb\n"},
        {"lone cr kept", "a\rb", "a\rb"},
        {"lf alone kept", "a\nb", "a\nb"},
        {"cr cr lf keeps the first cr", "a\r\r\nb", "a\r\nb"},
        {"lf cr stays", "a\n\rb", "a\n\rb"},
        {"cr at end of file kept", "ab\r", "ab\r"},
        {"data ends before 0x1a", "ab\x1a" "cd", "ab"},
        {"0x1a first gives no data", "\x1a" "abc", ""},
        {"cr before 0x1a kept", "a\r\x1a\n", "a\r"},
        {"crlf after 0x1a ignored", "a\x1a\r\n", "a"},
        {"cr lf across the 1024-byte boundary", x1023 + "\r\nyz", x1023 + "\nyz"},
        {"cr at 1023 before other byte", x1023 + "\rz", x1023 + "\rz"},
        {"cr lf across a large read block", xMiB + "\r\nz", xMiB + "\nz"},
        {"cr at a large block end before a byte", xMiB + "\rz", xMiB + "\rz"},
        {"cr at a large block end before 0x1a", xMiB + "\r\x1a\n", xMiB + "\r"},
        {"cr as the last byte of a large block and the file", xMiB + "\r", xMiB + "\r"},
        {"0x1a right after a large block", xMiB + "a\x1a" "b", xMiB + "a"},
    };
    QTemporaryDir dir;
    for (const SIdCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row rewrites the same path, so the identifier has to follow the contents and
        // cannot depend on the name.
        const QString path = test::writeFile(dir.path(), QStringLiteral("v.mov"), c.file);
        EXPECT_EQ(ComputeRecordingId(path), Md5Hex(c.hashed));
    }
}

TEST(RecordingId, MatchesTheByteRuleOnLargeFilesFullOfLineEnds)
{
    // Only 'a', CR and LF: pairs fall on every kind of boundary.
    QByteArray raw(3 * kMiB + 517, Qt::Uninitialized);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator rng(20240506);
    for (char& c : raw) {
        const quint32 r = rng.bounded(3);
        c = r == 0 ? 'a' : (r == 1 ? '\r' : '\n');
    }
    QTemporaryDir dir;
    const QString path = test::writeFile(dir.path(), QStringLiteral("big.mov"), raw);
    // No 0x1a occurs yet, so all 3,146,245 bytes take part, and the odd 517 at the end leave a
    // last block that is not full.
    EXPECT_EQ(ComputeRecordingId(path), Md5Hex(TextModeBytes(raw)));

    // Now the data ends three bytes into the third MiB; whatever was read beyond that point must
    // not reach the digest.
    raw[2 * kMiB + 3] = '\x1a';
    test::writeFile(dir.path(), QStringLiteral("big.mov"), raw);
    EXPECT_EQ(ComputeRecordingId(path), Md5Hex(TextModeBytes(raw)));
}

TEST(RecordingId, UnopenableFileGivesTheDigestOfNoData)
{
    const QString empty = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
    QTemporaryDir dir;
    EXPECT_EQ(ComputeRecordingId(dir.filePath(QStringLiteral("missing.mov"))), empty);
    // A directory exists but has no contents to read, and it must give the same answer as a
    // missing file.
    EXPECT_EQ(ComputeRecordingId(dir.path()), empty);
    EXPECT_EQ(ComputeRecordingId(QString()), empty);

    if (::geteuid() == 0)
        return; // root reads anything
    const QString locked = test::writeFile(dir.path(), QStringLiteral("locked.mov"), "abc");
    // An empty set of permissions removes read access from the owner as well, so opening fails for
    // anyone but root.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    EXPECT_EQ(ComputeRecordingId(locked), empty);
}
