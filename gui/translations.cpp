/*
 * Installs Qt's qtbase and qtwebengine catalogs. The desktop's own language is tried first, only
 * when it is Russian or Kazakh, and Russian after that.
 */
#include "translations.h"

#include "programstart.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace cb {

namespace {

bool install(const QLocale& locale, const char* catalog)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The translator is made a child of the application before loading; if loading fails it is
    // deleted, not installed.
    if (translator->load(locale, QString::fromLatin1(catalog), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    delete translator;
    return false;
}

} // namespace

bool installQtTranslations(const QLocale& desktop)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const bool own = desktop.language() == QLocale::Russian || desktop.language() == QLocale::Kazakh;
    bool base = false;
    for (const char* catalog : {"qtbase", "qtwebengine"}) {
        // A Kazakh desktop without a Kazakh catalog fails the first attempt and gets Russian; a
        // missing qtwebengine catalog never changes the returned result.
        const bool found = (own && install(desktop, catalog)) || install(russian, catalog);
        base = base || (found && qstrcmp(catalog, "qtbase") == 0);
    }
    return base;
}

void setUpWindowProgram()
{
    keepCNumericLocale();
    installQtTranslations();
}

} // namespace cb
