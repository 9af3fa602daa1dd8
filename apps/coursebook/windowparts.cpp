/*
 * Helpers for building shell windows: a styled panel laid into a window with no margins, and a
 * batch of icon push buttons that share one font, one text colour and one Enter-key filter.
 */
#include "windowparts.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace cb {

namespace {
// Enter and Return press a focused picture button, as Space does.
class EnterPresses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Masking out KeypadModifier lets the keypad's Enter count, while Enter with Shift,
            // Ctrl or Alt is left to the button.
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                // The cast holds because this filter is installed only on the push buttons made
                // below.
                static_cast<QPushButton*>(watched)->animateClick();
                // Returning true consumes the key so the button does not handle it a second time.
                return true;
            }
        }
        return false;
    }
};
} // namespace

QFrame* addFillingPanel(QWidget* window)
{
    auto* panel = new QFrame(window);
    panel->setObjectName(QStringLiteral("sPanel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

QList<QPushButton*> makePictureButtons(QWidget* panel, const QList<PictureButton>& buttons, const QFont& font,
                                       const QString& textColor)
{
    QList<QPushButton*> made;
    // One filter serves every button of a call; parented to the panel, it is deleted with it.
    auto* enterPresses = new EnterPresses(panel);
    for (const PictureButton& part : buttons) {
        auto* button = new QPushButton(part.caption, panel);
        const QString name = QString::fromLatin1(part.objectName);
        button->setObjectName(name);
        button->setIcon(button->style()->standardIcon(part.picture));
        button->setIconSize(QSize(20, 20));
        button->setGeometry(part.geometry);
        button->setFont(font);
        if (!textColor.isEmpty())
            button->setStyleSheet(QStringLiteral("QPushButton#%1 { color: %2; }").arg(name, textColor));
        if (part.handCursor)
            button->setCursor(Qt::PointingHandCursor);
        button->installEventFilter(enterPresses);
        made << button;
    }
    return made;
}

} // namespace cb
