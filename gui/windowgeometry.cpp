#include "windowgeometry.h"

#include <QEvent>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

namespace cb {

namespace {
// Gives the window system a blank caption whenever the window is shown with an empty title: an
// empty title would be replaced by the program's name.
class BlankCaption : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && window->windowTitle().isEmpty() && window->windowHandle())
            window->windowHandle()->setTitle(QStringLiteral(" "));
        return false;
    }
};
} // namespace

void setEmptyCaption(QWidget* window)
{
    window->setWindowTitle(QString());
    window->installEventFilter(new BlankCaption(window));
}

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
