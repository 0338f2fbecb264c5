#pragma once
// Points the machine-wide and per-user settings scopes at fresh temporary
// folders, so no test ever reads or writes the settings of this machine or
// its user. Every test that reaches QSettings through CERegKey or the
// settings store derives its fixture from SettingsTest.

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace wendax::test {

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
    {
        pointScopesAt(m_root.filePath(QStringLiteral("machine")), m_root.filePath(QStringLiteral("user")));
    }
    ~SettingsTest() override
    {
        // Whatever runs after this test must not reach the real settings
        // either: nothing can be read or written below a device file.
        const QString nowhere = QStringLiteral("/dev/null/wendax-settings");
        pointScopesAt(nowhere, nowhere);
    }

    static void pointScopesAt(const QString& machine, const QString& user)
    {
        // NativeFormat is the ini format on Linux; Ini is set too for code
        // that asks for it by name.
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::SystemScope, machine);
            QSettings::setPath(format, QSettings::UserScope, user);
        }
    }

    // The store file of the program's key in one scope.
    QString machineFile() const { return m_root.filePath(QStringLiteral("machine/ZELMORINC/Wendax.conf")); }
    QString userFile() const { return m_root.filePath(QStringLiteral("user/ZELMORINC/Wendax.conf")); }

    // Makes the machine-wide scope unwritable as it is for a user without
    // administrator rights: its folder lies below a plain file, so not even
    // root can create it.
    void makeMachineWideUnwritable()
    {
        const QString blocker = writeFile(m_root.path(), QStringLiteral("blocker"), "x");
        pointScopesAt(blocker + QStringLiteral("/machine"), m_root.filePath(QStringLiteral("user")));
    }

    QTemporaryDir m_root;
};

} // namespace wendax::test
