/*
 * Round-trips scan verdicts through the cache, by file with Save and Load and in memory with
 * Serialize and Parse, and checks which entries come back. Load and Parse are also given the
 * checker in use, and take nothing from data written under another one. An entry is found again
 * only by a key equal to its own. The damage tests build or cut the bytes themselves, so they
 * depend on the layout: 8 bytes of magic, a 4-byte length, the checker, then the entries.
 */
#include "core/scan/scan_cache.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wendax;

namespace {

SScanCacheKey key(const QString& path, std::int64_t size = 100) { return {path, size, 2000, 3000, 42, 7}; }
const QString kChecker = QStringLiteral("cmd.sh 10 20");
const QString kId = QStringLiteral("0123456789abcdef0123456789abcdef");

} // namespace

TEST(ScanCache, KeepsVerdictsAcrossRunsForUnchangedFilesOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scan-cache"));
    CScanCache cache;
    cache.Load(file, kChecker);
    EXPECT_EQ(cache.Count(), 0);
    cache.Store(key(QStringLiteral("/card/REC/a.MOV")), {kId, false});
    // A newline and a tab are legal in a file name, so the format must not use them to separate
    // entries or fields.
    cache.Store(key(QStringLiteral("/card/REC/b\nnewline\t.MOV")), {kId, true});
    cache.Store(key(QStringLiteral("/card/REC/c.MOV")), {kId, true, true});
    ASSERT_TRUE(cache.Save(file));

    CScanCache again;
    again.Load(file, kChecker);
    ASSERT_EQ(again.Count(), 3);
    const auto b = again.Lookup(key(QStringLiteral("/card/REC/b\nnewline\t.MOV")));
    ASSERT_TRUE(b.has_value());
    EXPECT_TRUE(b->broken);
    EXPECT_FALSE(b->noVideo);
    EXPECT_EQ(b->md5, kId);
    const auto c = again.Lookup(key(QStringLiteral("/card/REC/c.MOV")));
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(c->broken && c->noVideo) << "the reason is kept with the verdict";
    EXPECT_FALSE(again.Lookup(key(QStringLiteral("/card/REC/a.MOV")))->broken);
    // Any part of the key that differs means another file.
    for (SScanCacheKey changed : {key(QStringLiteral("/card/REC/a.MOV"), 101), key(QStringLiteral("/card/REC/A.MOV"))}) {
        EXPECT_FALSE(again.Lookup(changed).has_value());
    }
    SScanCacheKey touched = key(QStringLiteral("/card/REC/a.MOV"));
    // Path and size still match here; the change time alone has to make the lookup miss.
    touched.ctimeNs += 1;
    EXPECT_FALSE(again.Lookup(touched).has_value());
    touched = key(QStringLiteral("/card/REC/a.MOV"));
    touched.inode += 1;
    EXPECT_FALSE(again.Lookup(touched).has_value());

    CScanCache otherChecker;
    otherChecker.Load(file, QStringLiteral("wendax-probe 1 2"));
    EXPECT_EQ(otherChecker.Count(), 0) << "verdicts of another checker are not taken";
}

TEST(ScanCache, ADamagedFileKeepsTheWholeEntriesBeforeTheDamage)
{
    CScanCache cache;
    cache.Parse({}, kChecker); // an empty cache of this checker
    for (int i = 0; i < 3; ++i)
        cache.Store(key(QStringLiteral("/card/%1.MOV").arg(i)), {kId, false});
    const QByteArray bytes = cache.Serialize();
    // Equal shares only work while all three paths have the same length. Here the header is 8 + 4
    // + 12 = 24 bytes and each path 11, as in "/card/0.MOV".
    const qsizetype entry = (bytes.size() - 8 - 4 - kChecker.size()) / 3;
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        CScanCache read;
        read.Parse(bytes.left(cut), kChecker);
        const qsizetype body = cut - 8 - 4 - kChecker.size();
        // A cut inside the header gives a negative body and no entries; after it, only complete
        // entries count, so the division rounds down.
        EXPECT_EQ(read.Count(), body < 0 ? 0 : int(body / entry)) << cut;
    }
    CScanCache foreign;
    foreign.Parse("garbage that is no cache file", kChecker);
    EXPECT_EQ(foreign.Count(), 0);
}

TEST(ScanCache, ACheckerNamedInBytesThatAreNotUtf8IsNoMatch)
{
    // 1400 bytes that each read as a replacement character: 4200 bytes once
    // written back, more than the checker's field takes.
    const QByteArray named(1400, '\xff');
    QByteArray bytes = QByteArrayLiteral("WXSCAN3\n");
    const auto appendLe = [&bytes](auto value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.append(char((quint64(value) >> (8 * i)) & 0xff));
    };
    appendLe(named.size(), 4);
    bytes.append(named);
    const QByteArray path = "/card/REC/a.MOV";
    appendLe(path.size(), 4);
    bytes.append(path);
    for (int field = 0; field < 5; ++field)
        appendLe(1, 8); // size, times, inode, device
    bytes.append(QByteArray::fromHex(kId.toLatin1()));
    bytes.append('\0'); // fine
    bytes.append('\0'); // no events known

    // Decoding turns each 0xff into U+FFFD, so a comparison of decoded text would match; only the
    // bytes tell the two apart.
    const QString checker = QString::fromUtf8(named);
    CScanCache cache;
    cache.Parse(bytes, checker);
    EXPECT_EQ(cache.Count(), 0) << "the checker's bytes differ from the ones given";
    // What a cache keeps it writes so that it keeps it again.
    CScanCache again;
    again.Parse(cache.Serialize(), checker);
    EXPECT_EQ(again.Count(), cache.Count());

    // Offset 12 is just past the magic and the length field. The replacement is as long as the old
    // name, so that length and all that follows stay valid.
    bytes.replace(12, named.size(), QByteArray(named.size(), 'c'));
    cache.Parse(bytes, QString(named.size(), u'c'));
    EXPECT_EQ(cache.Count(), 1) << "the same file with a checker that is UTF-8";
}
