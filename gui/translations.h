#pragma once

#include <QLocale>

namespace cb {

// Loads Qt's own translations (standard buttons, print and file dialogs, the page view's menus)
// for the locale, so the toolkit's dialogs speak the desktop's language. The program's own texts
// are fixed and are not translated. Returns whether Qt's base translation was found.
bool installQtTranslations(const QLocale& locale = QLocale::system());

} // namespace cb
