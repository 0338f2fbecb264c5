// The interface's languages: the catalogs are complete and current, each is
// loaded for its locale, the settings dialog speaks the desktop's language,
// and the Language setting overrides it.
#include "ui/dialogs/setting_dlg.h"
#include "ui/frame/app_translations.h"

#include "core/reg_key.h"
#include "core/settings_sandbox.h"
#include "core/settings_store.h"
#include "core/telemetry/gpx_writer.h"
#include "core/track_page.h"
#include "ui/frame/catalogs.h"
#include "ui/panes/pane_fixtures.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace wendax;

namespace {

using test::catalogPath;
using test::describe;
using test::readCatalog;
using test::SMessage;

// The %1, %2, ... a text takes.
std::set<QString> placeholders(const QString& text)
{
    // Matches %1 as well as the localized form %L1, and keeps them apart, so a translation that
    // swaps one for the other is reported. As the result is a set, "%2 of %1" equals "%1 of %2",
    // and repeats do not count.
    static const QRegularExpression marker(QStringLiteral("%L?\\d+"));
    std::set<QString> found;
    for (const QRegularExpressionMatch& m : marker.globalMatch(text))
        found.insert(m.captured());
    return found;
}

const char* const kRefreshHint = "refresh the catalogs with `cmake --build build --target update_translations`, "
                                 "then translate the entries marked unfinished";

} // namespace

// Every entry of every catalog is finished (none unfinished, vanished or
// obsolete), with the placeholders of its source; a missing translation is
// named so that it can be found.
TEST(Catalogs, EveryEntryIsTranslatedWithItsPlaceholders)
{
    for (const QString& language : CatalogLanguages()) {
        SCOPED_TRACE(language.toStdString());
        const std::vector<SMessage> messages = readCatalog(catalogPath(language));
        EXPECT_GT(messages.size(), 50u);
        for (const SMessage& m : messages) {
            // A vanished or obsolete entry is left out of the program by lrelease.
            EXPECT_TRUE(m.type.isEmpty() && !m.translation.isEmpty())
                << "wendax_" << language.toStdString() << ".ts: " << (m.type.isEmpty() ? "empty" : m.type.toStdString())
                << " entry, " << describe(m);
            if (!m.translation.isEmpty()) {
                EXPECT_EQ(placeholders(m.translation), placeholders(m.source))
                    << "wendax_" << language.toStdString() << ".ts: placeholders differ, " << describe(m);
            }
        }
    }
}

// The catalogs hold the texts of the sources, each under the context the code
// looks it up with, and nothing else: lupdate run on copies of them adds no
// text and drops none. lupdate knows a context where the code names it (the
// tr() of a class with Q_OBJECT or Q_DECLARE_TR_FUNCTIONS, Context::tr(),
// QCoreApplication::translate); for a tr() that it cannot place, such as a
// free helper of that name or the tr() a class inherits, it files the text
// under the class or namespace around the call, where the code never looks,
// and warns. Each of its warnings is a failure here.
TEST(Catalogs, HoldTheTextsOfTheSourcesUnderTheirContexts)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QStringList copies;
    for (const QString& language : CatalogLanguages()) {
        copies << work.filePath(QStringLiteral("wendax_%1.ts").arg(language));
        ASSERT_TRUE(QFile::copy(catalogPath(language), copies.last()));
    }
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(WENDAX_TEST_SOURCE_DIR));
    lupdate.start(QStringLiteral(WENDAX_TEST_LUPDATE),
                  QStringList{QStringLiteral("src/core"), QStringLiteral("src/engine"), QStringLiteral("src/ui"), QStringLiteral("-I"),
                              QStringLiteral("src"), QStringLiteral("-extensions"), QStringLiteral("cpp,h"), QStringLiteral("-locations"),
                              QStringLiteral("none"), QStringLiteral("-no-obsolete"), QStringLiteral("-silent"), QStringLiteral("-ts")}
                      + copies);
    ASSERT_TRUE(lupdate.waitForFinished(120000)) << "lupdate did not finish";
    const QString errors = QString::fromLocal8Bit(lupdate.readAllStandardError());
    ASSERT_EQ(lupdate.exitCode(), 0) << errors.toStdString();
    static const QRegularExpression warning(QStringLiteral("^(.+?:\\d+): (.*)$"), QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& w : warning.globalMatch(errors))
        ADD_FAILURE() << "lupdate cannot tell under which context the code looks up the text at " << w.captured(1).toStdString()
                      << " (" << w.captured(2).toStdString() << "): give the class a tr() of its own (Q_OBJECT, "
                      << "Q_DECLARE_TR_FUNCTIONS) or name the context (Context::tr, QCoreApplication::translate)";

    for (int i = 0; i < copies.size(); ++i) {
        const QString language = CatalogLanguages().at(i);
        SCOPED_TRACE(language.toStdString());
        const std::string name = "wendax_" + language.toStdString() + ".ts";
        std::map<std::pair<QString, QString>, SMessage> committed, refreshed;
        for (const SMessage& m : readCatalog(catalogPath(language)))
            committed[{m.context, m.source}] = m;
        for (const SMessage& m : readCatalog(copies.at(i)))
            refreshed[{m.context, m.source}] = m;
        for (const auto& [key, m] : refreshed)
            EXPECT_TRUE(committed.count(key)) << name << " lacks a text of the sources, " << describe(m) << ": " << kRefreshHint;
        for (const auto& [key, m] : committed)
            EXPECT_TRUE(refreshed.count(key))
                << name << " holds a text that the code does not look up under that context, " << describe(m)
                << (m.type.isEmpty() ? std::string() : " (" + m.type.toStdString() + ")") << ": " << kRefreshHint;
    }
}

TEST(Translations, EachCatalogIsLoadedForItsLocale)
{
    const struct {
        const char* locale;
        const char* catalog; // empty: English, the language of the sources
        const char16_t* settings;
        const char16_t* cancel; // a button text from Qt's own catalog
    } cases[] = {
        {"de_DE", ":/i18n/wendax_de.qm", u"Einstellungen", u"Abbrechen"},
        {"de_AT", ":/i18n/wendax_de.qm", u"Einstellungen", u"Abbrechen"},
        {"zh_CN", ":/i18n/wendax_zh_CN.qm", u"设置", u"取消"},
        {"en_US", "", u"Settings", u"Cancel"},
        {"C", "", u"Settings", u"Cancel"},
        {"fr_FR", "", u"Settings", u"Cancel"}, // no catalog: English
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Each round has to undo the one before. After zh_CN, the en_US case expects English
        // again, which fails if the earlier translators stay installed.
        const STranslationsLoaded loaded = InstallTranslations(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(loaded.program, QString::fromLatin1(c.catalog));
        // Qt's own catalog is expected exactly where the program has one; the expression tests
        // whether the catalog name has a first character. For fr_FR both stay out, so the dialog
        // does not mix French buttons with English labels.
        EXPECT_EQ(loaded.qt, *c.catalog != 0);
        // The context is the class name with its namespace, as the catalog has it. With no
        // matching entry, translate returns the source text, which is what the English cases rely
        // on.
        EXPECT_EQ(QCoreApplication::translate("wendax::CSettingDlg", "Settings"), QString::fromUtf16(c.settings));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf16(c.cancel));
    }
    // Installed translators belong to the application, not to this test, so later tests would see
    // the last language if it were not reset.
    InstallTranslations(QLocale::c());
}

using LanguageSetting = test::SettingsTest;

TEST_F(LanguageSetting, OverridesTheDesktop)
{
    EXPECT_EQ(InterfaceLocale(QString()), QLocale::system());
    EXPECT_EQ(InterfaceLocale(QStringLiteral("de")).language(), QLocale::German);
    // Blanks around the name are ignored, and the territory is kept along with the language.
    EXPECT_EQ(InterfaceLocale(QStringLiteral(" zh_CN ")).territory(), QLocale::China);
    // QLocale itself turns a name it does not know into the C locale, which would mean English;
    // the desktop's locale is expected instead.
    EXPECT_EQ(InterfaceLocale(QStringLiteral("no such language")), QLocale::system()) << "an unknown name is ignored";

    // Read before the value is written: a missing setting gives an empty string, which
    // InterfaceLocale takes as the desktop's language.
    EXPECT_EQ(ReadLanguage(), QString());
    CERegKey key;
    ASSERT_EQ(key.Create(RegHive::CurrentUser, kSettingsKey), ERROR_SUCCESS);
    key.SetStringValue(QStringLiteral("zh_CN"), u"Language");
    key.Close();
    EXPECT_EQ(ReadLanguage(), QStringLiteral("zh_CN"));
}

// The files the player writes are formats, not the user's language: with a
// catalog installed and its locale the default, the map pages and the GPX
// file are the same bytes as without.
TEST(Translations, FilesThePlayerWritesStayTheSame)
{
    CGPSInfo fixes;
    for (int i = 0; i < 3; ++i)
        test::addSecond(fixes, true, 48.1173 + i * 0.00012, 11.5167 + i * 0.00015, 22.4 + i * 0.35, 84.4, 125, -500, 1000);
    const STrackPoints track{{48111730.5, 48111850.25}, {11516700.75, 11516850.5}, 2, {}};
    STrackPageConfig open;
    open.provider = QStringLiteral("osm");
    const auto files = [&] {
        return std::vector<QByteArray>{TrackPageText(track, 1000), TrackPageText(track, 250, open),
                                       GpxDocument({&fixes}, QStringLiteral("drive"))};
    };
    InstallTranslations(QLocale::c(), true);
    const std::vector<QByteArray> english = files();
    ASSERT_TRUE(english[2].contains("48.11"));
    for (const char* name : {"de_DE", "zh_CN"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(InstallTranslations(QLocale(QString::fromLatin1(name)), true).program.isEmpty());
        EXPECT_EQ(files(), english);
    }
    InstallTranslations(QLocale::c());
    QLocale::setDefault(QLocale::system());
}

// ------------------------------------------------ the desktop's language

namespace {

// The settings dialog's captions, top to bottom, as a user reads them.
QStringList settingsCaptions()
{
    CSettingDlg::SHost host;
    host.sourcePath = [] { return QDir::tempPath(); };
    CSettingDlg dlg(host);
    QStringList captions{dlg.windowTitle()};
    QList<QWidget*> controls;
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        // Labels with an object name are left out, and so is the switch button below; the expected
        // lists have no place for them.
        if (qobject_cast<QLabel*>(w) && w->objectName().isEmpty())
            controls << w;
        else if (qobject_cast<QPushButton*>(w) && w != dlg.switchButton())
            controls << w;
    }
    std::sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) {
        // Pairs compare by y first and by x within a row: a control at y 10, x 200 comes before
        // one at y 40, x 5. The order follows the layout, not the order in which the dialog
        // creates its controls.
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QWidget* w : controls)
        captions << (qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text() : static_cast<QPushButton*>(w)->text());
    // Combo boxes are not among the collected controls, so their entries are appended in a fixed
    // order, whatever their position.
    captions << dlg.languageBox()->itemText(0) << dlg.speedUnitBox()->itemText(0) << dlg.speedUnitBox()->itemText(1);
    return captions;
}

} // namespace

// Run in a child process started by the next test, with the desktop's
// language in LANG: it loads the catalogs as the player does at start-up.
TEST(DesktopLanguageChild, PrintsTheSettingsCaptions)
{
    // The variable holds the path of the output file and doubles as the switch: in an ordinary run
    // it is unset and the test is skipped.
    if (qEnvironmentVariableIsEmpty("WENDAX_PRINT_CAPTIONS"))
        GTEST_SKIP() << "run by DesktopLanguage.SettingsDialogSpeaksIt";
    InstallTranslations(InterfaceLocale(QString()));
    QFile out(qEnvironmentVariable("WENDAX_PRINT_CAPTIONS"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The captions go to a file because the test framework writes its own report to standard
    // output. One caption per line works as long as no caption contains a line break.
    out.write(settingsCaptions().join(u'\n').toUtf8());
    // A picture of the dialog in that language, to look at.
    if (const QString dir = qEnvironmentVariable("WENDAX_SCREENSHOT_DIR"); !dir.isEmpty()) {
        CSettingDlg::SHost host;
        host.sourcePath = [] { return QStringLiteral("/media/card/REC"); };
        CSettingDlg dlg(host);
        dlg.show();
        dlg.grab().save(QDir(dir).filePath(QStringLiteral("settings-%1.png").arg(QLocale::system().name())));
    }
}

TEST(DesktopLanguage, SettingsDialogSpeaksIt)
{
    const struct {
        const char* lang;
        QStringList captions;
    } cases[] = {
        {"de_DE.UTF-8",
         {u"Einstellungen"_qs, u"Standbildordner"_qs, u"Videodekodierung"_qs, u"Sprache"_qs, u"Aktuell:"_qs,
          u"Zurücksetzen"_qs, u"Einheit"_qs, u"Zurücksetzen"_qs, u"Ereignisse..."_qs, u"OK"_qs, u"Abbrechen"_qs, u"System"_qs,
          u"km/h"_qs, u"mph"_qs}},
        {"zh_CN.UTF-8",
         {u"设置"_qs, u"截图路径"_qs, u"视频解码方式"_qs, u"界面语言"_qs, u"当前："_qs, u"恢复默认设置"_qs,
          u"速度单位"_qs, u"恢复默认设置"_qs, u"事件..."_qs, u"确认"_qs, u"取消"_qs, u"跟随系统"_qs, u"km/h"_qs, u"mph"_qs}},
        {"C",
         {u"Settings"_qs, u"Snapshot folder"_qs, u"Video decoding"_qs, u"Language"_qs, u"Current:"_qs,
          u"Restore defaults"_qs, u"Speed unit"_qs, u"Restore defaults"_qs, u"Events..."_qs, u"OK"_qs, u"Cancel"_qs,
          u"System"_qs, u"km/h"_qs, u"mph"_qs}},
    };
    QTemporaryDir work;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        const QString printed = work.filePath(QString::fromLatin1(c.lang));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        env.insert(QStringLiteral("WENDAX_PRINT_CAPTIONS"), printed);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=DesktopLanguageChild.PrintsTheSettingsCaptions")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        QFile file(printed);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n'), c.captions);
    }
}
