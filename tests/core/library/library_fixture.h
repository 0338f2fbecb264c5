#pragma once
// A demo card for the library's tests: two drives either side of midnight
// (the first with side files, the second with telemetry in the containers)
// and an emergency recording, copied to a private folder for each test so
// a test may add to it; a scan of it; and a SQLite catalog.

#include "core/files/folders.h"
#include "core/library/library_catalog.h"
#include "core/scan/card_scanner.h"
#include "core/files/recording_id.h"
#include "core/settings_store.h"

#include "test_support.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QProcess>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <map>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(QStringLiteral(", ")).toStdString(); }

namespace wendax::test {

inline QString libraryDemoCard()
{
    static const QString card = sharedDemoCard(
        QStringLiteral("library-democard-1"),
        {QStringLiteral("--drives"), QStringLiteral("2"), QStringLiteral("--videos-per-drive"), QStringLiteral("2"),
         QStringLiteral("--seconds"), QStringLiteral("6"), QStringLiteral("--size"), QStringLiteral("64x48"),
         QStringLiteral("--fps"), QStringLiteral("5"), QStringLiteral("--emergency"), QStringLiteral("1"),
         QStringLiteral("--broken"), QStringLiteral("0"), QStringLiteral("--start"), QStringLiteral("2026-12-16T23:40:00")});
    return card;
}

inline QJsonObject cardManifest(const QString& card)
{
    return QJsonDocument::fromJson(readFile(QDir(card).filePath(QStringLiteral("manifest.json")))).object();
}

// Every file below `folder` (relative path -> size and modification time).
inline std::map<QString, std::pair<qint64, qint64>> folderTree(const QString& folder)
{
    std::map<QString, std::pair<qint64, qint64>> tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        tree[QDir(folder).relativeFilePath(info.filePath())] = {info.size(), info.lastModified().toMSecsSinceEpoch()};
    }
    return tree;
}

inline void copyTree(const QString& from, const QString& to)
{
    for (const auto& [path, stat] : folderTree(from)) {
        QDir().mkpath(QFileInfo(QDir(to).filePath(path)).absolutePath());
        QFile::copy(QDir(from).filePath(path), QDir(to).filePath(path));
        QFile copied(QDir(to).filePath(path));
        copied.open(QIODevice::ReadWrite);
        copied.setFileTime(QFileInfo(QDir(from).filePath(path)).lastModified(), QFileDevice::FileModificationTime);
    }
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolderOverride(binDir());
        SetTempFolderBase(m_temp.path());
        const QString shared = libraryDemoCard();
        ASSERT_FALSE(shared.isEmpty());
        m_card = m_dirs.filePath(QStringLiteral("card"));
        copyTree(shared, m_card);
        QFile::remove(QDir(m_card).filePath(QStringLiteral("complete")));
        m_library = m_dirs.filePath(QStringLiteral("library"));
        m_scanner.AddDefaultExts();
        ASSERT_TRUE(m_catalog.Open(catalogConnection())) << m_catalog.LastError().toStdString();
    }
    void TearDown() override
    {
        m_scanner.WaitForAddressWorker();
        SetProgramFolderOverride({});
        SetTempFolderBase({});
    }
    SCatalogConnection catalogConnection() const
    {
        return ParseCatalogConnection(QStringLiteral("sqlite:") + m_dirs.filePath(QStringLiteral("catalog.sqlite")));
    }
    // Scans the card (again) as the player does.
    void scan(const QString& root = {})
    {
        m_scanner.SetRootPath(root.isEmpty() ? m_card : root);
        m_scanner.SetSnapshotFolder(DefaultSnapShotPath());
        m_scanner.SetMakeThumbnails(false);
        ASSERT_GT(m_scanner.ScanAll(), 0);
    }
    // A snapshot of `video` as the player files it: a JPEG below its
    // folder's Images whose comment is the recording's identifier.
    static QString addSnapshot(const QString& video, const QString& name)
    {
        const QString path = QFileInfo(video).path() + QStringLiteral("/Images/") + name;
        QDir().mkpath(QFileInfo(path).path());
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                           QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                           QStringLiteral("color=c=red:s=16x16"), QStringLiteral("-frames:v"), QStringLiteral("1"), path});
        EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0);
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        Exiv2::AsciiValue value(ComputeRecordingId(video).toStdString());
        exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &value);
        image->setExifData(exif);
        image->writeMetadata();
        return path;
    }
    // The first recording of the card that is not an emergency one.
    const SXRKVideoExtItem& firstNormal() const
    {
        for (int i = 0; i < m_scanner.GetCount(); ++i) {
            if (!m_scanner.GetVideo(i)->bEmergency)
                return *m_scanner.GetVideo(i);
        }
        ADD_FAILURE() << "no normal recording";
        return *m_scanner.GetVideo(0);
    }

    // The library's files that are not hidden, relative to it.
    QStringList libraryFiles() const
    {
        QStringList files;
        for (const auto& [path, stat] : folderTree(m_library))
            files << path;
        return files;
    }
    QStringList hiddenLibraryFiles() const
    {
        QStringList hidden;
        for (const QString& f : libraryFiles()) {
            if (QFileInfo(f).fileName().startsWith(u'.'))
                hidden << f;
        }
        return hidden;
    }

    QTemporaryDir m_temp;
    QTemporaryDir m_dirs;
    QString m_card;
    QString m_library;
    CXRKFileDetect m_scanner;
    CLibraryCatalog m_catalog;
};

} // namespace wendax::test
