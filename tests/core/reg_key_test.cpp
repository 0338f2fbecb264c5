#include "core/reg_key.h"

#include "core/settings_sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

using namespace wendax;

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\ZELMORINC\\Wendax");

// Reads a value straight from a store file, bypassing CERegKey.
QVariant storedValue(const QString& file, const QString& name)
{
    return QSettings(file, QSettings::IniFormat).value(name);
}

class RegKeyTest : public test::SettingsTest {
protected:
    // Writes a value straight into the per-user store file.
    void storeUserValue(const QString& name, const QVariant& value)
    {
        QSettings store(userFile(), QSettings::IniFormat);
        store.setValue(name, value);
    }
};

TEST_F(RegKeyTest, OpenFindsOnlyExistingKeysAndCreateMakesThem)
{
    CERegKey key;
    EXPECT_EQ(key.Open(RegHive::CurrentUser, kKey, KEY_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(key.IsOpen());

    quint32 disposition = 0;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kKey, KEY_READ | KEY_WRITE, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_TRUE(QFileInfo::exists(userFile()));
    EXPECT_FALSE(QFileInfo::exists(machineFile()));

    ASSERT_EQ(key.Create(RegHive::CurrentUser, kKey, KEY_READ, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    CERegKey other;
    EXPECT_EQ(other.Open(RegHive::CurrentUser, kKey, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(other.Open(RegHive::LocalMachine, kKey, KEY_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(other.IsOpen()) << "a failed open keeps the key held before";
    EXPECT_EQ(other.Close(), ERROR_SUCCESS);
    EXPECT_FALSE(other.IsOpen());
}

TEST_F(RegKeyTest, KeyPathNamesOrganisationAndApplication)
{
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::LocalMachine, u"Software\\GNU\\ffdshow"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(1, u"h264"), ERROR_SUCCESS);
    ASSERT_EQ(key.Flush(), ERROR_SUCCESS);
    const QString file = m_root.filePath(QStringLiteral("machine/GNU/ffdshow.conf"));
    EXPECT_EQ(storedValue(file, QStringLiteral("h264")).toInt(), 1);

    for (const QString& path : {QStringLiteral("SOFTWARE\\ZELMORINC"), QStringLiteral("SOFTWARE\\A\\B\\C"),
                               QStringLiteral("HARDWARE\\A\\B"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(key.Open(RegHive::CurrentUser, path), ERROR_BAD_PATHNAME);
        EXPECT_EQ(key.Create(RegHive::CurrentUser, path), ERROR_BAD_PATHNAME);
    }
}

TEST_F(RegKeyTest, ScopesAreSeparate)
{
    CERegKey machine;
    CERegKey user;
    ASSERT_EQ(machine.Create(RegHive::LocalMachine, kKey), ERROR_SUCCESS);
    ASSERT_EQ(user.Create(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
    ASSERT_EQ(machine.SetDWORDValue(7, u"volume"), ERROR_SUCCESS);

    quint32 value = 0;
    EXPECT_EQ(user.QueryDWORDValue(value, u"volume"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(machine.QueryDWORDValue(value, u"volume"), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
}

TEST_F(RegKeyTest, OperationsWithoutAnOpenKeyFail)
{
    CERegKey key;
    quint32 number = 0;
    QString text;
    quint32 bytes = 100;
    EXPECT_EQ(key.QueryDWORDValue(number, u"x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.QueryValue(text, u"x", bytes), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.SetDWORDValue(1, u"x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.SetStringValue(QStringLiteral("a"), u"x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(key.DeleteValue(u"x"), ERROR_INVALID_HANDLE);
}

TEST_F(RegKeyTest, QueryDWORDValueReadsAnyStoredWholeNumber)
{
    struct Case {
        QVariant stored;
        RegStatus status;
        quint32 value;
    };
    const Case cases[] = {
        {7, ERROR_SUCCESS, 7},
        {QStringLiteral(" 12 "), ERROR_SUCCESS, 12},
        {-1, ERROR_SUCCESS, 0xFFFFFFFFu},
        {QStringLiteral("-2147483648"), ERROR_SUCCESS, 0x80000000u},
        {QStringLiteral("4294967295"), ERROR_SUCCESS, 0xFFFFFFFFu},
        {QStringLiteral("4294967296"), ERROR_MORE_DATA, 0},
        {QStringLiteral("-2147483649"), ERROR_MORE_DATA, 0},
        {QStringLiteral("Images/"), ERROR_INVALID_DATA, 0},
        {QString(), ERROR_INVALID_DATA, 0},
    };
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        storeUserValue(QStringLiteral("n"), c.stored);
        quint32 value = 12345;
        EXPECT_EQ(key.QueryDWORDValue(value, u"n"), c.status);
        EXPECT_EQ(value, c.status == ERROR_SUCCESS ? c.value : 12345u) << "untouched on failure";
    }
    quint32 value = 0;
    EXPECT_EQ(key.QueryDWORDValue(value, u"missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegKeyTest, QueryValueNeedsRoomForTheTextAndItsTerminator)
{
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(QStringLiteral("abc"), u"t"), ERROR_SUCCESS);

    QString text = QStringLiteral("before");
    quint32 bytes = 7;
    EXPECT_EQ(key.QueryValue(text, u"t", bytes), ERROR_MORE_DATA);
    EXPECT_EQ(bytes, 8u) << "the size the value needs";
    EXPECT_EQ(text, QStringLiteral("before"));

    bytes = 8;
    EXPECT_EQ(key.QueryValue(text, u"t", bytes), ERROR_SUCCESS);
    EXPECT_EQ(text, QStringLiteral("abc"));
    EXPECT_EQ(bytes, 8u);

    // Any type reads as text.
    ASSERT_EQ(key.SetDWORDValue(42, u"n"), ERROR_SUCCESS);
    bytes = 100;
    EXPECT_EQ(key.QueryValue(text, u"n", bytes), ERROR_SUCCESS);
    EXPECT_EQ(text, QStringLiteral("42"));
    EXPECT_EQ(key.QueryValue(text, u"missing", bytes), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegKeyTest, TextsRoundTripUnchanged)
{
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
    for (const QString& text : {QStringLiteral("/media/card/DCIM, old;trips=2"), QStringLiteral("Bilder/Fahrt \u00c4\u4e2d"),
                               QStringLiteral(" padded "), QStringLiteral("C:\\Videos\\"), QStringLiteral("12"),
                               QString()}) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(key.SetStringValue(text, u"t"), ERROR_SUCCESS);
        QString read = QStringLiteral("unread");
        quint32 bytes = 1024;
        ASSERT_EQ(key.QueryValue(read, u"t", bytes), ERROR_SUCCESS);
        EXPECT_EQ(read, text);
    }
}

TEST_F(RegKeyTest, AccessRightsOfTheOpenKeyAreEnforced)
{
    CERegKey writer;
    ASSERT_EQ(writer.Create(RegHive::CurrentUser, kKey, KEY_WRITE), ERROR_SUCCESS);
    ASSERT_EQ(writer.SetDWORDValue(1, u"n"), ERROR_SUCCESS);
    quint32 value = 0;
    EXPECT_EQ(writer.QueryDWORDValue(value, u"n"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(writer.Flush(), ERROR_SUCCESS);

    CERegKey reader;
    ASSERT_EQ(reader.Open(RegHive::CurrentUser, kKey, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(reader.SetDWORDValue(2, u"n"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reader.DeleteValue(u"n"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reader.QueryDWORDValue(value, u"n"), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
}

TEST_F(RegKeyTest, DeleteValueRemovesOnlyThatValue)
{
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(1, u"a"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(2, u"b"), ERROR_SUCCESS);

    EXPECT_EQ(key.DeleteValue(u"a"), ERROR_SUCCESS);
    EXPECT_EQ(key.DeleteValue(u"a"), ERROR_FILE_NOT_FOUND);
    // An empty name would mean "everything" to QSettings.
    EXPECT_EQ(key.DeleteValue(u""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(key.SetDWORDValue(3, u"group/c"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(key.Close(), ERROR_SUCCESS);
    EXPECT_FALSE(storedValue(userFile(), QStringLiteral("a")).isValid());
    EXPECT_EQ(storedValue(userFile(), QStringLiteral("b")).toInt(), 2);
}

TEST_F(RegKeyTest, GroupOfWritesRewritesTheStoreOnceWhenTheKeyCloses)
{
    const auto fileBytes = [this] { return test::readFile(userFile(), "unreadable"); };
    {
        CERegKey key;
        ASSERT_EQ(key.Create(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(7, u"volume"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetStringValue(QStringLiteral("Images/"), u"SnapShotPath"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(1, u"AutoRender"), ERROR_SUCCESS);
        ASSERT_EQ(key.DeleteValue(u"AutoRender"), ERROR_SUCCESS);
        EXPECT_EQ(key.DeleteValue(u"AutoRender"), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(fileBytes(), QByteArray()) << "nothing written while the key is open";

        // The key reads its own pending values; other keys see the file.
        quint32 value = 0;
        EXPECT_EQ(key.QueryDWORDValue(value, u"volume"), ERROR_SUCCESS);
        EXPECT_EQ(value, 7u);
        EXPECT_EQ(key.QueryDWORDValue(value, u"AutoRender"), ERROR_FILE_NOT_FOUND);
        CERegKey other;
        ASSERT_EQ(other.Open(RegHive::CurrentUser, kKey, KEY_READ), ERROR_SUCCESS);
        EXPECT_EQ(other.QueryDWORDValue(value, u"volume"), ERROR_FILE_NOT_FOUND);

        ASSERT_EQ(key.Flush(), ERROR_SUCCESS);
        EXPECT_EQ(other.QueryDWORDValue(value, u"volume"), ERROR_SUCCESS);
        ASSERT_EQ(key.SetDWORDValue(8, u"volume"), ERROR_SUCCESS);
    } // the key goes out of scope: nothing pending is lost
    EXPECT_EQ(storedValue(userFile(), QStringLiteral("volume")).toInt(), 8);
    EXPECT_EQ(storedValue(userFile(), QStringLiteral("SnapShotPath")).toString(), QStringLiteral("Images/"));
    EXPECT_FALSE(storedValue(userFile(), QStringLiteral("AutoRender")).isValid());
}

TEST_F(RegKeyTest, StoreLostBeforeTheKeyClosesIsReportedByClose)
{
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetDWORDValue(7, u"volume"), ERROR_SUCCESS);
    // The store's folder becomes a plain file: nothing can be written there.
    const QString folder = QFileInfo(userFile()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    test::writeFile(QFileInfo(folder).absolutePath(), QFileInfo(folder).fileName(), "x");

    EXPECT_EQ(key.Close(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_FALSE(QSettings(userFile(), QSettings::IniFormat).contains(QStringLiteral("volume")))
        << "a write that failed is not seen by reads";
}

TEST_F(RegKeyTest, UnwritableMachineWideScopeGivesAccessDenied)
{
    CERegKey machine;
    ASSERT_EQ(machine.Create(RegHive::LocalMachine, kKey), ERROR_SUCCESS);
    ASSERT_EQ(machine.SetDWORDValue(1, u"n"), ERROR_SUCCESS);

    makeMachineWideUnwritable();
    // The open key's writes now fail loudly instead of vanishing.
    EXPECT_EQ(machine.SetDWORDValue(2, u"n"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(machine.SetStringValue(QStringLiteral("t"), u"t"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(machine.DeleteValue(u"n"), ERROR_ACCESS_DENIED);
    quint32 value = 0;
    EXPECT_EQ(machine.QueryDWORDValue(value, u"n"), ERROR_FILE_NOT_FOUND) << "a refused write is not seen by reads";

    CERegKey key;
    EXPECT_EQ(key.Create(RegHive::LocalMachine, kKey), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key.Open(RegHive::LocalMachine, kKey, KEY_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Create(RegHive::CurrentUser, kKey), ERROR_SUCCESS) << "the per-user scope still works";
}

TEST_F(RegKeyTest, ReadOnlyMachineWideKeyOpensForReadingOnly)
{
    CERegKey machine;
    ASSERT_EQ(machine.Create(RegHive::LocalMachine, kKey), ERROR_SUCCESS);
    ASSERT_EQ(machine.SetDWORDValue(5, u"volume"), ERROR_SUCCESS);
    QFile::setPermissions(machineFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile probe(machineFile());
    if (probe.open(QIODevice::ReadWrite))
        GTEST_SKIP() << "this user may write read-only files (root)";

    EXPECT_EQ(machine.SetDWORDValue(6, u"volume"), ERROR_ACCESS_DENIED);
    CERegKey key;
    EXPECT_EQ(key.Open(RegHive::LocalMachine, kKey, KEY_READ | KEY_WRITE), ERROR_ACCESS_DENIED);
    ASSERT_EQ(key.Open(RegHive::LocalMachine, kKey, KEY_READ), ERROR_SUCCESS);
    quint32 value = 0;
    EXPECT_EQ(key.QueryDWORDValue(value, u"volume"), ERROR_SUCCESS);
    EXPECT_EQ(value, 5u) << "the refused write left no trace";
}

} // namespace
