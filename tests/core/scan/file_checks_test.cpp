// A listed file held open through its check: what the open found, and what
// became of the file while it was checked (deleted, a FIFO or another file
// put in its place), told without reading a FIFO.
#include "core/scan/file_checks.h"

#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace wendax {
namespace {

void makeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString(); }

TEST(HeldFile, TellsWhatTheOpenFoundAndWhatBecameOfTheFileMeanwhile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.MOV"));
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        EReadable after;
    } cases[] = {
        {"left alone", [] {}, EReadable::Yes},
        {"deleted", [&] { QFile::remove(path); }, EReadable::Vanished},
        {"replaced by a FIFO", [&] { QFile::remove(path); makeFifo(path); }, EReadable::No},
        {"replaced by another file", [&] { QFile::remove(path); test::writeFile(dir.path(), QStringLiteral("clip.MOV"), "new"); },
         EReadable::Yes},
        {"renamed over", [&] { QFile::rename(test::writeFile(dir.path(), QStringLiteral("x"), "x"), path); }, EReadable::Yes},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        test::writeFile(dir.path(), QStringLiteral("clip.MOV"), "video");
        const CHeldFile held(path);
        EXPECT_EQ(held.Readable(), EReadable::Yes) << c.what;
        c.meanwhile();
        EXPECT_EQ(held.StillReadable(), c.after) << c.what;
        EXPECT_EQ(ProbeReadable(path), c.after) << c.what << ": the held file agrees with a new look at the name";
    }

    // Gone or not a regular file before the check: it stays so.
    QFile::remove(path);
    EXPECT_EQ(CHeldFile(path).Readable(), EReadable::Vanished);
    EXPECT_EQ(CHeldFile(path).StillReadable(), EReadable::Vanished);
    makeFifo(path);
    EXPECT_EQ(CHeldFile(path).Readable(), EReadable::No);
    EXPECT_EQ(CHeldFile(dir.path()).Readable(), EReadable::No);
}

} // namespace
} // namespace wendax
