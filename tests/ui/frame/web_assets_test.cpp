/*
 * Checks that the script, the marker image and the Leaflet files reach the data and temporary
 * folders, which copy wins when one already exists, and what removal takes away. The fixture
 * points the program folder and the temporary base at directories of its own, so each test starts
 * from an empty pair. Tests then call EnsureWebAssets and RemoveWebAssets and compare file
 * contents by path, with the embedded resource as the reference for the script.
 */
#include "ui/frame/web_assets.h"

#include "core/files/folders.h"
#include "test_support.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace wendax;
using wendax::test::readFile;
using wendax::test::writeFile;

namespace {

class WebAssetsTest : public ::testing::Test {
protected:
    WebAssetsTest()
    {
        // Both overrides come before GetTempFolder, so that m_temp lies under this test's own
        // base.
        SetProgramFolderOverride(m_tree.bin());
        SetTempFolderBase(m_tempBase.path());
        m_temp = GetTempFolder();
    }
    ~WebAssetsTest() override
    {
        // The destructor body runs before the members are destroyed, so the overrides are replaced
        // while the directories they name still exist.
        SetProgramFolderOverride({});
        SetTempFolderBase({});
    }
    // Plain concatenation: m_temp has to end with a separator, whereas QDir::filePath adds one for
    // the data folder.
    QString inTemp(QLatin1StringView name) const { return m_temp + name; }
    QString inData(QLatin1StringView name) const { return QDir(m_tree.data()).filePath(name); }

    test::ProgramTree m_tree;
    QTemporaryDir m_tempBase;
    QString m_temp;
};

TEST_F(WebAssetsTest, EmbeddedScriptIsTheLibraryWithoutTheNodeWrapper)
{
    const QByteArray script = readFile(kJQueryResource);
    EXPECT_EQ(script.size(), 91556);
    EXPECT_TRUE(script.startsWith("/*!\n * jQuery JavaScript Library v1.6.2\n"));
    EXPECT_TRUE(script.endsWith("a.jQuery=a.$=f})(window);"));
    EXPECT_FALSE(script.contains("module.exports")) << "the CommonJS wrapper is cut off";
}

TEST_F(WebAssetsTest, EnsureWritesBothFilesIntoDataAndTemporaryFolder)
{
    // With an empty m_temp the names below would be relative to the working directory.
    ASSERT_FALSE(m_temp.isEmpty());
    EnsureWebAssets();
    for (const QLatin1StringView name : {kJQueryFileName, kMarkerFileName}) {
        SCOPED_TRACE(name.data());
        EXPECT_TRUE(QFile::exists(inData(name)));
        EXPECT_EQ(readFile(inTemp(name)), readFile(inData(name)));
    }
    EXPECT_EQ(readFile(inTemp(kJQueryFileName)), readFile(kJQueryResource));
    const QImage marker(inTemp(kMarkerFileName));
    ASSERT_FALSE(marker.isNull());
    EXPECT_TRUE(marker.hasAlphaChannel());

    // The open page's library goes nowhere without its licence.
    for (const QLatin1StringView name : kLeafletFiles) {
        SCOPED_TRACE(name.data());
        // Equality alone would also hold for two empty files.
        EXPECT_FALSE(readFile(inTemp(name)).isEmpty());
        EXPECT_EQ(readFile(inTemp(name)), readFile(inData(name)));
    }
    EXPECT_TRUE(readFile(inTemp(kLeafletFiles[0])).startsWith("/* @preserve\n * Leaflet 1.9.4"));
    EXPECT_TRUE(readFile(inTemp(kLeafletLicenseFileName)).contains("BSD 2-Clause License"));
    RemoveWebAssets();
    for (const QLatin1StringView name : kLeafletFiles)
        EXPECT_FALSE(QFile::exists(inTemp(name)));
}

TEST_F(WebAssetsTest, ExistingCopiesStayUntilRemovedThenComeBackFresh)
{
    // Each copy is seeded in one folder only: the marker in the temporary folder must survive, and
    // the script must come from the data folder, not the resource. other.jpg must outlive the
    // removal.
    writeFile(m_temp, kMarkerFileName, "older marker");
    writeFile(m_tree.data(), kJQueryFileName, "data folder copy");
    writeFile(m_temp, QLatin1StringView(kTrackPageName), "<html></html>");
    writeFile(m_temp, QLatin1StringView(kPositionFileName), "12");
    writeFile(m_temp, QStringLiteral("other.jpg"), "thumbnail");

    EnsureWebAssets();
    EXPECT_EQ(readFile(inTemp(kMarkerFileName)), "older marker");
    EXPECT_EQ(readFile(inTemp(kJQueryFileName)), "data folder copy") << "the data folder's file is copied";

    RemoveWebAssets();
    for (const QLatin1StringView name : {kJQueryFileName, kMarkerFileName, QLatin1StringView(kTrackPageName),
                                             QLatin1StringView(kPositionFileName)})
        EXPECT_FALSE(QFile::exists(inTemp(name))) << name.data();
    EXPECT_TRUE(QFile::exists(m_temp + QStringLiteral("other.jpg")));
    RemoveWebAssets(); // nothing left to delete

    EnsureWebAssets();
    // The text "older marker" is no image, so one that loads must have been written anew.
    EXPECT_FALSE(QImage(inTemp(kMarkerFileName)).isNull());
}

TEST_F(WebAssetsTest, ReadOnlyDataFolderStillGivesThePageItsFiles)
{
    // A data folder below a plain file cannot be written, not even by root.
    const QString blocker = writeFile(m_tree.root(), QStringLiteral("blocker"), "x");
    SetProgramFolderOverride(blocker + QStringLiteral("/bin"));
    EnsureWebAssets();
    // With no data copy possible, the script must match the resource.
    EXPECT_EQ(readFile(inTemp(kJQueryFileName)), readFile(kJQueryResource));
    EXPECT_FALSE(QImage(inTemp(kMarkerFileName)).isNull());
}

} // namespace
