#pragma once

#include <QLocale>

namespace cb {

// Loads Qt's own translations (standard buttons, print and file dialogs, the page view's menus)
// so that the toolkit's dialogs speak the programs' languages: the desktop's own where it is
// Russian or Kazakh and Qt has it, Russian otherwise (Qt has no Kazakh translation, and the
// programs' texts are Kazakh and Russian, so an English or C desktop gets Russian too). The
// programs' own texts are fixed and are not translated. Returns whether Qt's base translation was
// found.
bool installQtTranslations(const QLocale& desktop = QLocale::system());

// What every window program does right after its application object is made: the C library's
// numbers in the C form (see keepCNumericLocale()) and Qt's translations.
void setUpWindowProgram();

} // namespace cb
