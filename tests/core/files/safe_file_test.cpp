// The safe writer, and the snapshot filing built on it, on real files: real
// FIFOs, device nodes and sockets, a real full disk (a small RAM disk where
// mounting is allowed) and a file-size cap that makes the write fail part way.
#include "core/files/safe_file.h"
#include "core/files/snapshot_files.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace wendax;

namespace {

// Hidden is needed to see temporaries, whose names begin with a dot; System adds FIFOs, sockets,
// device nodes and dangling links, which QDir leaves out otherwise. A leftover of any kind
// therefore shows up in the comparisons below.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Uses lstat, so a link is reported as a link and not as its target. 0 means that nothing is
// there.
mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Makes a node of the given kind; false where the system does not allow it.
bool makeNode(const QString& path, mode_t kind)
{
    const QByteArray p = QFile::encodeName(path);
    if (kind == S_IFSOCK) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path is a short fixed array, and the comparison keeps one byte for the closing zero,
        // which comes from the zeroed addr.
        if (fd < 0 || std::size_t(p.size()) >= sizeof addr.sun_path)
            return false;
        std::copy(p.begin(), p.end(), addr.sun_path);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        // bind creates the node in the file system, and it stays there after the descriptor is
        // closed; that is all the tests need.
        return bound;
    }
    if (kind == S_IFDIR)
        return ::mkdir(p.constData(), 0755) == 0;
    // A node with the numbers of /dev/null: harmless if anything wrote into it.
    return ::mknod(p.constData(), kind | 0666, kind == S_IFCHR ? makedev(1, 3) : 0) == 0;
}

// The explicit length of 20 is required because the bytes contain zeros; without it the array
// would end at the first one. With the filler the picture has 3020 bytes, a size the full-disk
// cases count on.
const QByteArray kPicture = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20)
                            + QByteArray(3000, 'p');

} // namespace

TEST(SafeFile, WritesWholeFilesAndReplacesOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.gpx"));
    // Keep refuses an existing target but creates one that is missing.
    ASSERT_TRUE(WriteFileSafely(path, "first", EExisting::Keep).ok());
    EXPECT_EQ(test::readFile(path), "first");

    const SError kept = WriteFileSafely(path, "second", EExisting::Keep);
    EXPECT_FALSE(kept.ok());
    // The error number is checked as well as the text, so callers can tell this case from other
    // failures without reading a message.
    EXPECT_EQ(kept.number, EEXIST);
    EXPECT_TRUE(kept.why.contains(QStringLiteral("already exists"))) << kept.why.toStdString();
    EXPECT_EQ(test::readFile(path), "first");

    // A mode of our own choosing, so that the check below can tell a mode carried over from one a
    // new file happened to get.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_TRUE(WriteFileSafely(path, "third", EExisting::Replace).ok());
    EXPECT_EQ(test::readFile(path), "third");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a replaced file keeps its mode";
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("out.gpx")}) << "no temporary left";
}

TEST(SafeFile, NodesThatAreNotFilesAreRefusedAndLeftAsTheyAre)
{
    // Both modes are tried on each kind: Replace gives leave to replace a regular file, not a
    // node. A rename would put a file in the place of a FIFO, socket or device without any
    // complaint, so the kind has to be checked beforehand.
    for (const mode_t kind : {S_IFIFO, S_IFCHR, S_IFSOCK, S_IFDIR}) {
        for (const EExisting existing : {EExisting::Keep, EExisting::Replace}) {
            // A fresh directory for each pair, so the listing below must hold the node and nothing
            // else.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("node"));
            if (!makeNode(path, kind)) {
                // Device nodes need root; every other kind can be made by anyone.
                if (kind != S_IFCHR)
                    ADD_FAILURE() << "cannot make a node of kind " << kind << " here";
                continue;
            }
            const SError written = WriteFileSafely(path, "data", existing);
            EXPECT_FALSE(written.ok()) << kind;
            EXPECT_TRUE(written.why.contains(QStringLiteral("not a regular file"))) << written.why.toStdString();
            EXPECT_EQ(typeOf(path), kind) << "the node itself stays";
            EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("node")}) << "no temporary left";
            EXPECT_FALSE(CheckRegularFile(path).ok());
        }
    }
}

TEST(SafeFile, LinksAreWrittenThroughAndStayLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.html"));
    const QString link = dir.filePath(QStringLiteral("link.html"));
    ASSERT_TRUE(WriteFileSafely(real, "old", EExisting::Keep).ok());
    ASSERT_TRUE(QFile::link(real, link));
    // Renaming a new file onto the link's own path would turn the link into a file and leave
    // real.html with "old". The two checks below rule out both.
    ASSERT_TRUE(WriteFileSafely(link, "new", EExisting::Replace).ok());
    EXPECT_EQ(typeOf(link), S_IFLNK);
    EXPECT_EQ(test::readFile(real), "new");

    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    const QString toFifo = dir.filePath(QStringLiteral("to-fifo"));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing")), dangling));
    // The kind that counts is that of the link's target, so a FIFO behind a link is refused just
    // like a bare one.
    EXPECT_FALSE(WriteFileSafely(toFifo, "x", EExisting::Replace).ok());
    // A link to nothing is refused as well; writing through it would create a file under a name
    // the caller never gave.
    EXPECT_FALSE(WriteFileSafely(dangling, "x", EExisting::Replace).ok());
    EXPECT_EQ(typeOf(fifo), S_IFIFO);
    EXPECT_EQ(typeOf(dangling), S_IFLNK);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nothing"))));
}

TEST(SafeFile, AFullDiskLeavesTheOldFileWholeAndNoTemporary)
{
    test::SmallDisk disk(64);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a RAM disk here (the file-size cap case covers the failure)";
    const QString path = disk.FilePath(QStringLiteral("track.gpx"));
    ASSERT_TRUE(WriteFileSafely(path, "old track", EExisting::Replace).ok());
    // 256 KiB cannot fit on this disk, so the write has to run out of space. The old contents can
    // survive because the new bytes go to a temporary first and the target is not touched until
    // they are complete.
    const SError written = WriteFileSafely(path, QByteArray(256 * 1024, 'x'), EExisting::Replace);
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.number, ENOSPC);
    // The message must name the file the caller asked for, not the hidden temporary where the
    // write failed.
    EXPECT_TRUE(written.why.contains(path)) << written.why.toStdString();
    EXPECT_EQ(test::readFile(path), "old track");
    EXPECT_EQ(namesIn(disk.Path()), QStringList{QStringLiteral("track.gpx")});
}

TEST(SafeFile, AWriteFailingPartWayLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    // Declared outside the block so that the size limit is lifted again before the checks run.
    SError written;
    {
        const test::FileSizeLimit limit(1000);
        // 1000 of the 5000 bytes fit under the limit, so the failure comes with data already
        // written; the partial temporary has to go, and no target may appear.
        written = WriteFileSafely(path, QByteArray(5000, 'x'), EExisting::Keep);
    }
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.number, EFBIG);
    EXPECT_TRUE(namesIn(dir.path()).isEmpty()) << namesIn(dir.path()).join(u' ').toStdString();
}

TEST(SafeFile, ACopyOntoItsOwnSourceOrFromANodeIsRefused)
{
    QTemporaryDir dir;
    const QString source = test::writeFile(dir.path(), QStringLiteral("a.MOV"), "video");
    const QString hardLink = dir.filePath(QStringLiteral("b.MOV"));
    // Two names for one file: comparing paths would not notice that source and target are the
    // same, so the check has to look at the file itself.
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(hardLink).constData()), 0);
    {
        // The block ends the writer without a commit before the source is read again, so its
        // clean-up is covered by that check too.
        CSafeFileWriter writer(hardLink, EExisting::Replace);
        EXPECT_FALSE(CopyIntoWriter(source, writer).ok());
    }
    EXPECT_EQ(test::readFile(source), "video");

    const QString fifo = dir.filePath(QStringLiteral("pipe.MOV"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CSafeFileWriter writer(dir.filePath(QStringLiteral("copy.MOV")), EExisting::Keep);
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here. A missing check would hang the test, not fail it.
    const SError copied = CopyIntoWriter(fifo, writer); // must not block
    EXPECT_FALSE(copied.ok());
    EXPECT_TRUE(copied.why.contains(QStringLiteral("FIFO"))) << copied.why.toStdString();
    // The target takes its name at commit, which never happens here.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("copy.MOV"))));
}

TEST(SafeFile, FilesCommittedTogetherReplaceTheOldSetOnlyWhenAllAreInPlace)
{
    // A full disk at the second file's write, and a folder planted where the
    // second file goes after both were written: either way the first target,
    // replaced or new, is as it was and nothing hidden is left.
    test::SmallDisk disk(64);
    QTemporaryDir plain;
    struct Case {
        const char* name;
        QString folder;
        QByteArray secondBytes;
        bool plantFolder;
    };
    std::vector<Case> cases{{"rename fails", plain.path(), "new track", true}};
    // 20 KiB for the first file and 60 KiB for the third come to 80 KiB, more than the disk holds,
    // though each would fit alone.
    if (disk.Mounted()) // where mounting is not allowed, the rename case stands alone
        cases.push_back({"disk full", disk.Path(), QByteArray(60 * 1024, 'x'), false});
    for (const Case& c : cases) {
        const QString video = QDir(c.folder).filePath(QStringLiteral("clip.mp4"));
        const QString side = QDir(c.folder).filePath(QStringLiteral("clip.NMEA"));
        const QString added = QDir(c.folder).filePath(QStringLiteral("clip.gpx"));
        ASSERT_TRUE(WriteFileSafely(video, "old video", EExisting::Keep).ok());
        // In the rename case the name has to stay free, because a folder is made under it later.
        if (!c.plantFolder) {
            ASSERT_TRUE(WriteFileSafely(side, "old side", EExisting::Keep).ok());
        }
        // The order matters: a new file, then a replaced one, then the one that fails. Undoing the
        // set thus means removing the first and bringing back the old contents of the second.
        CSafeFileWriter first(added, EExisting::Replace);
        CSafeFileWriter second(video, EExisting::Replace);
        CSafeFileWriter third(side, EExisting::Replace);
        for (CSafeFileWriter* writer : {&first, &second, &third})
            ASSERT_TRUE(writer->Open().ok());
        // The results of the writes are not looked at: a writer remembers its failure, and
        // CommitTogether has to report it.
        first.Write(QByteArray(20 * 1024, 'g'));
        second.Write("new video");
        third.Write(c.secondBytes);
        // Planted after Open and the writes have gone through, so the obstacle is first met while
        // the files are being put in place.
        if (c.plantFolder) {
            ASSERT_TRUE(QDir().mkdir(side));
        }
        EXPECT_FALSE(CommitTogether({&first, &second, &third}).ok()) << c.name;
        EXPECT_EQ(test::readFile(video), "old video") << c.name;
        EXPECT_FALSE(QFileInfo::exists(added)) << c.name << ": a new file goes again";
        // Two names in both cases, as clip.NMEA is either the old file or the planted folder.
        // Capitals sort before small letters, hence N before m.
        EXPECT_EQ(namesIn(c.folder), (QStringList{QStringLiteral("clip.NMEA"), QStringLiteral("clip.mp4")})) << c.name;
        if (!c.plantFolder) {
            EXPECT_EQ(test::readFile(side), "old side") << c.name;
        }
        // The name is a folder in one case and a file in the other, and each of the two calls
        // clears one kind. The plain folder has to be empty again for the part after the loop.
        QDir(side).removeRecursively();
        QFile::remove(side);
        QFile::remove(video);
    }

    // All in place: the old files are gone, hidden copies included.
    const QString video = plain.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(WriteFileSafely(video, "old video", EExisting::Keep).ok());
    // One target is replaced and the other is new, so both ways of putting a file in place are
    // used in a single commit.
    CSafeFileWriter a(video, EExisting::Replace);
    CSafeFileWriter b(plain.filePath(QStringLiteral("clip.gpx")), EExisting::Keep);
    ASSERT_TRUE(a.Open().ok());
    ASSERT_TRUE(b.Open().ok());
    a.Write("new video");
    b.Write("track");
    ASSERT_TRUE(CommitTogether({&a, &b}).ok());
    EXPECT_EQ(test::readFile(video), "new video");
    EXPECT_EQ(namesIn(plain.path()), (QStringList{QStringLiteral("clip.gpx"), QStringLiteral("clip.mp4")}));
}

TEST(SafeFile, StaleTemporariesOfKilledWritersGoAndNothingElse)
{
    QTemporaryDir dir;
    // Left by a writer that was killed: named as ours, held by nobody.
    const QString stale = test::writeFile(dir.path(), QStringLiteral(".clip.mp4.wendax-3k2j1.part"), "half");
    // Another program's partial download, and a folder with our kind of name.
    test::writeFile(dir.path(), QStringLiteral(".clip.mp4.3k2j1.part"), "theirs");
    test::writeFile(dir.path(), QStringLiteral("film.part"), "theirs");
    // The name fits the pattern in full, so just being a folder has to save it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".x.wendax-1.part")));
    // A writer at work right now, in this process.
    CSafeFileWriter live(dir.filePath(QStringLiteral("live.mp4")), EExisting::Keep);
    ASSERT_TRUE(live.Open().ok());
    // Makes sure that the live temporary carries the same mark as the stale one. Otherwise it
    // would survive because of its name, and the check that it is in use would go untested.
    ASSERT_TRUE(QFileInfo(live.TemporaryPath()).fileName().contains(QStringLiteral(".wendax-")));

    RemoveStaleTemporaries(dir.path());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live.TemporaryPath())) << "a live writer keeps its temporary";
    // Four remain: the two foreign files, the folder and the live temporary. live.mp4 itself does
    // not exist before the commit.
    EXPECT_EQ(namesIn(dir.path()).size(), 4) << namesIn(dir.path()).join(u' ').toStdString();
    // The writer must still be able to finish, so the sweep may not have disturbed its file in any
    // way.
    live.Write("done");
    EXPECT_TRUE(live.Commit().ok());
}

// ---------------------------------------------------------------- snapshot files

TEST(SnapshotFiles, InsertingTheGpsBlockOnAFullDiskKeepsThePicture)
{
    test::SmallDisk disk(16);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a RAM disk here";
    const QString path = test::writeFile(disk.Path(), QStringLiteral("frame.jpg"), kPicture);
    // Fill the disk so that only the old picture fits.
    test::writeFile(disk.Path(), QStringLiteral("filler"), QByteArray(16 * 1024 - 4096, 'f'));
    // A filled-in fix, so that the call has a real block to add and needs room for a longer copy.
    S_GPSINFO fix;
    fix.cStatus = 'A';
    fix.dbLatitude = 48117300;
    fix.dbLongitude = 11516666;
    // The filler takes 12 of the 16 KiB and the picture's 3020 bytes lie in the last 4, so there
    // is no room for a second copy. Writing over the picture in place would risk losing it; it
    // must be left alone instead.
    const SError inserted = InsertGpsExif(path, &fix);
    EXPECT_FALSE(inserted.ok());
    EXPECT_TRUE(inserted.why.contains(QStringLiteral("frame.jpg"))) << inserted.why.toStdString();
    EXPECT_EQ(test::readFile(path), kPicture) << "never a 0-byte or cut picture";
}

TEST(SnapshotFiles, InsertingFailsWithAReasonOnFilesThatAreNotPictures)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("frame.jpg"));
    // The name ends in .jpg on purpose: the refusal has to come from what the node is, not from
    // its extension.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(InsertGpsExif(fifo, nullptr).why.contains(QStringLiteral("FIFO")));
    EXPECT_EQ(typeOf(fifo), S_IFIFO);
    const QString tiny = test::writeFile(dir.path(), QStringLiteral("tiny.jpg"), "\xFF\xD8");
    // Two bytes are too few for a picture, and the error must say so instead of adding a block to
    // a fragment. The file has to keep these bytes, as the next check shows.
    EXPECT_TRUE(InsertGpsExif(tiny, nullptr).why.contains(QStringLiteral("not a complete picture")));
    EXPECT_EQ(test::readFile(tiny), "\xFF\xD8");
}

TEST(SnapshotFiles, StoringFailsWithTheFolderAndTheReason)
{
    QTemporaryDir dir;
    const QString jpeg = test::writeFile(dir.path(), QStringLiteral("t/frame.jpg"), kPicture);
    const QString video = dir.filePath(QStringLiteral("card/REC/20150101_120000.MOV"));

    // The recording's folder is gone (a card pulled out): Images cannot be made.
    const SStoredSnapshot missingParent = StoreSnapshotFile(jpeg, video, QStringLiteral("Images"), 61.5);
    // The result converts to false when nothing was stored, and the reason is in its error member.
    EXPECT_FALSE(missingParent);
    // A relative setting is taken from the recording's folder, so the message has to show the full
    // path that was tried and not the bare "Images".
    EXPECT_TRUE(missingParent.error.why.contains(QDir::toNativeSeparators(dir.filePath(QStringLiteral("card/REC/Images")))))
        << missingParent.error.UserText().toStdString();
    EXPECT_EQ(test::readFile(jpeg), kPicture) << "the picture stays for another try";

    // The setting names a file, not a folder.
    test::writeFile(dir.path(), QStringLiteral("card/REC/Images"), "not a folder");
    EXPECT_TRUE(StoreSnapshotFile(jpeg, video, QStringLiteral("Images"), 61.5).error.why.contains(QStringLiteral("not a folder")));

    test::SmallDisk readOnly(64, true);
    if (!readOnly.Mounted())
        GTEST_SKIP() << "cannot mount a read-only disk here";
    // Here the setting is an absolute path, which is used as it stands and not joined to the
    // recording's folder.
    const SStoredSnapshot onReadOnly = StoreSnapshotFile(jpeg, video, readOnly.Path(), 61.5);
    EXPECT_FALSE(onReadOnly);
    EXPECT_TRUE(onReadOnly.error.why.contains(QStringLiteral("Read-only file system"))) << onReadOnly.error.UserText().toStdString();
    EXPECT_TRUE(namesIn(readOnly.Path()).isEmpty());
}

TEST(SnapshotFiles, StoringOnAFullCardLeavesNoEmptyFileToPushTheNextOne)
{
    test::SmallDisk card(32);
    if (!card.Mounted())
        GTEST_SKIP() << "cannot mount a RAM disk here";
    QTemporaryDir temp;
    const QString video = card.FilePath(QStringLiteral("20150101_120000.MOV"));
    // 2048 bytes are left at most, fewer than the 3020 of the picture, so storing must fail for
    // lack of space.
    test::writeFile(card.Path(), QStringLiteral("filler"), QByteArray(32 * 1024 - 2048, 'f'));
    const QString jpeg = test::writeFile(temp.path(), QStringLiteral("frame.jpg"), kPicture);
    const SStoredSnapshot full = StoreSnapshotFile(jpeg, video, QStringLiteral("Images"), 1);
    EXPECT_FALSE(full);
    EXPECT_TRUE(full.error.why.contains(QStringLiteral("No space left"))) << full.error.UserText().toStdString();
    // The Images folder may have been made by then, but it must not hold a temporary or an empty
    // file.
    EXPECT_TRUE(namesIn(card.FilePath(QStringLiteral("Images"))).isEmpty());

    ASSERT_TRUE(QFile::remove(card.FilePath(QStringLiteral("filler"))));
    const SStoredSnapshot stored = StoreSnapshotFile(jpeg, video, QStringLiteral("Images"), 1);
    // The position becomes eight digits of milliseconds, so 1 second gives 00001000. Had the
    // failed try left a file behind, this one would be named with "(2)" instead.
    EXPECT_EQ(stored.path, card.FilePath(QStringLiteral("Images/20150101_120000_00001000.jpg")))
        << "the first name is still free";
    EXPECT_EQ(test::readFile(stored.path), kPicture);
    // The source goes once the copy is stored; after a failure it stays, as the try above needs
    // for its second run.
    EXPECT_FALSE(QFileInfo::exists(jpeg)) << "the intermediate picture is gone once stored";
}

TEST(SnapshotFiles, ParallelCapturesOfOneSecondEachGetTheirOwnName)
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("20150101_120000.MOV"));
    constexpr int kCaptures = 8;
    // stored has its full size before the threads start, so each one writes to its own element and
    // the vector never moves; no lock is needed.
    std::vector<QString> jpegs, stored(kCaptures);
    // Each picture lies in its own folder because all are called frame.jpg, and each ends in a
    // different digit, so a mix-up between captures shows in the contents.
    for (int i = 0; i < kCaptures; ++i)
        jpegs.push_back(test::writeFile(dir.path(), QStringLiteral("t%1/frame.jpg").arg(i), kPicture + QByteArray::number(i)));
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop changes it while the threads are already
    // running.
    for (int i = 0; i < kCaptures; ++i)
        threads.emplace_back([&, i] { stored[i] = StoreSnapshotFile(jpegs[i], video, QStringLiteral("Images"), 2).path; });
    // All threads are joined before any result is read, which also makes their writes visible
    // here.
    for (auto& t : threads)
        t.join();
    QStringList names;
    for (int i = 0; i < kCaptures; ++i) {
        ASSERT_FALSE(stored[i].isEmpty()) << i;
        // If two captures had settled on the same free name, one would have overwritten the other
        // and this comparison would fail for one of them.
        EXPECT_EQ(test::readFile(stored[i]), kPicture + QByteArray::number(i)) << "each name holds its own picture";
        names << QFileInfo(stored[i]).fileName();
    }
    names.sort();
    // The first name has no number and the count goes on from 2, so eight captures end with "(8)".
    // No number may be skipped or used twice.
    QStringList expected{QStringLiteral("20150101_120000_00002000.jpg")};
    for (int n = 2; n <= kCaptures; ++n)
        expected << QStringLiteral("20150101_120000_00002000(%1).jpg").arg(n);
    // Which capture gets which name depends on timing, so the names are compared as sorted lists.
    // Sorting puts "(2)" before the plain name, as "(" comes before ".", so the expected list has
    // to be sorted as well.
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(namesIn(dir.filePath(QStringLiteral("Images"))), expected) << "no temporary left";
}
