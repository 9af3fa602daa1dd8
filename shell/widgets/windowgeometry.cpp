#include "windowgeometry.h"

#include <QFont>
#include <QString>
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

QFont pixelFont(const QString& family, int pixelSize, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace cb
