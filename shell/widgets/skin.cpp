/*
 * Sets a style sheet file, read as UTF-8, on the whole application; an unopenable file returns
 * false and changes nothing.
 */
#include "skin.h"

#include <QApplication>
#include <QFile>

namespace cb {

bool applySkin(const QString& skinFile)
{
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace cb
