/*
 * The application font is set before the skin file is opened, so a missing or unreadable skin
 * still leaves the designed font; the style sheet is read as UTF-8 text.
 */
#include "skin.h"

#include "windowgeometry.h"

#include <QApplication>
#include <QFile>
#include <QFont>

namespace cb {

namespace {
void installDesignFonts()
{
    QApplication::setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
}
} // namespace

bool applySkin(const QString& skinFile)
{
    installDesignFonts();
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace cb
