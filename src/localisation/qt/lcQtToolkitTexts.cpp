/*
 * Maps a language name from the translation data to a Qt locale, and swaps Qt's own translation
 * catalogue for that locale into the application. Installed() holds the one translator this code
 * has put in. Each SetToolkitLanguage call first takes that translator out and frees it, then
 * loads the next one. LinkToolkitLanguage routes the module's language-change callback here and
 * applies the active language once right away.
 */
#include "lcQtToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "NAVO_Language.h"

namespace {

QPointer<QTranslator>& Installed()
{
    // The guarded pointer turns null if the translator is destroyed elsewhere, for example with
    // the application object that parents it, so a later call never removes or deletes a freed
    // object.
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

QLocale LcToolkitLocale(const std::string& languageName)
{
    const QString name = QString::fromStdString(languageName).trimmed();
    if (name.isEmpty()) return QLocale::c();
    // Checks every enumerated language after AnyLanguage against its English and its native name.
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = static_cast<QLocale::Language>(l);
        const QLocale locale(language);
        if (locale.language() != language) continue; // Qt has no locale data for it
        if (name.compare(QLocale::languageToString(language), Qt::CaseInsensitive) == 0 ||
            name.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0)
            return locale;
    }
    // Falls back to reading the name as a locale code such as "de_DE". A code Qt doesn't know
    // comes back as the C locale, the single "no language" value.
    const QLocale code(name);
    return code.language() == QLocale::C ? QLocale::c() : code;
}

bool SetToolkitLanguage(const std::string& languageName)
{
    // The old catalogue goes first even if the new one then fails, so a language without a
    // catalogue leaves Qt's English, not the previous language.
    if (QTranslator* old = Installed().data()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    const QLocale locale = LcToolkitLocale(languageName);
    if (locale.language() == QLocale::C) return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Parented to the application, so a translator that is never replaced is freed with it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
        !translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Remembered only after a successful install.
    Installed() = translator;
    return true;
}

void LinkToolkitLanguage(TLangDataModule& module)
{
    // The lambda drops the success flag.
    module.OnLanguageChanged = [](const std::string& language) { SetToolkitLanguage(language); };
    SetToolkitLanguage(module.ActiveLanguageName());
}
