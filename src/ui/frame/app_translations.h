#pragma once
// The user interface's language: the program's catalog (built into the
// program's resources) and Qt's own (the standard buttons of message boxes
// and file dialogs), for the desktop's language or the Language setting.
// English is the language of the texts in the code; it needs no catalog.
// Files the program writes (pages, NMEA copies, GPX, logs, the tool's JSON)
// never pass through these catalogs.

#include <QLocale>
#include <QString>
#include <QStringList>

namespace wendax {

// The locale the interface speaks: the Language setting when it names a
// language (a locale name such as "de" or "zh_CN"), else the desktop's.
QLocale InterfaceLocale(const QString& languageSetting);

// The languages the program has catalogs for, as locale names ("de", "zh_CN").
QStringList CatalogLanguages();

// What InstallTranslations did.
struct STranslationsLoaded {
    QString program; // resource path of the program's catalog; empty for English
    bool qt = false; // Qt's own catalog for that language was found
};

// Installs the catalogs for `locale` into the application, in place of the
// ones installed before, and makes `locale` the default for QLocale() when
// the setting chose it. Call on the UI thread before any window exists.
STranslationsLoaded InstallTranslations(const QLocale& locale, bool setDefaultLocale = false);

} // namespace wendax
