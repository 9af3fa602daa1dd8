#include "windowgeometry.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace cb {

void setFixedWindow(QWidget* window, int left, int top, int width, int height)
{
    window->setFixedSize(width, height);
    window->move(left, top);
}

void setDesignedWindow(QWidget* window, int left, int top, int width, int height)
{
    window->resize(width, height);
    window->move(left, top);
}

namespace {
// The families the windows were designed with, each followed by the nearest families that a
// Linux desktop has, metric-compatible ones first, so that captions keep their designed width.
QStringList familiesFor(const QString& family)
{
    static const QStringList serif = {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    static const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    static const QStringList serifFamilies = {QStringLiteral("Times New Roman"), QStringLiteral("Georgia"),
                                              QStringLiteral("Palatino Linotype")};
    static const QStringList sansFamilies = {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                                             QStringLiteral("Tahoma")};
    if (serifFamilies.contains(family))
        return QStringList{family} + serif;
    if (sansFamilies.contains(family))
        return QStringList{family} + sans;
    return {family};
}
} // namespace

QFont pixelFont(const QString& family, int pixelSize, bool bold, bool italic)
{
    QFont font(family);
    font.setFamilies(familiesFor(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace cb
