#include "ui/frame/app_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>
#include <memory>

namespace wendax {

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "wendax.translations", QtWarningMsg)

constexpr char kCatalogFolder[] = ":/i18n";

// The translators in use; replaced as a whole by the next InstallTranslations.
struct SInstalled {
    QTranslator program;
    QTranslator qt;
};
std::unique_ptr<SInstalled>& installed()
{
    static std::unique_ptr<SInstalled> current;
    return current;
}

} // namespace

QLocale InterfaceLocale(const QString& languageSetting)
{
    const QString name = languageSetting.trimmed();
    if (!name.isEmpty()) {
        const QLocale chosen(name);
        // An unknown name gives the C locale: the desktop's language then holds.
        if (chosen.language() != QLocale::C)
            return chosen;
        qCWarning(lcTranslations).noquote() << "unknown Language setting, the desktop's language applies:" << name;
    }
    return QLocale::system();
}

QStringList CatalogLanguages() { return {QStringLiteral("de"), QStringLiteral("zh_CN")}; }

STranslationsLoaded InstallTranslations(const QLocale& locale, bool setDefaultLocale)
{
    auto* app = QCoreApplication::instance();
    if (const auto& old = installed(); old && app) {
        QCoreApplication::removeTranslator(&old->program);
        QCoreApplication::removeTranslator(&old->qt);
    }
    installed().reset();
    if (setDefaultLocale)
        QLocale::setDefault(locale);
    STranslationsLoaded loaded;
    // English is the source language: no catalog, and none of Qt's either, so
    // an English desktop never sees another language's leftovers.
    if (locale.language() == QLocale::English || locale.language() == QLocale::C || !app)
        return loaded;
    installed() = std::make_unique<SInstalled>();
    SInstalled* next = installed().get();
    if (next->program.load(locale, QStringLiteral("wendax"), QStringLiteral("_"), QString::fromLatin1(kCatalogFolder))) {
        QCoreApplication::installTranslator(&next->program);
        loaded.program = next->program.filePath();
    } else {
        qCDebug(lcTranslations).noquote() << "no catalog for" << locale.name() << "- the interface stays English";
        return loaded;
    }
    if (next->qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&next->qt);
        loaded.qt = true;
    }
    return loaded;
}

} // namespace wendax
