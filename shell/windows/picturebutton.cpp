#include "picturebutton.h"

namespace cb {

// Creates a QPushButton child of parent with a 20-pixel standard-style icon, a fixed geometry and
// a font. An empty textColor keeps the inherited colour; otherwise a style sheet scoped by object
// name sets the colour for this button alone.
QPushButton* makePictureButton(QWidget* parent, const QString& objectName, const QString& caption,
                               QStyle::StandardPixmap picture, const QRect& geometry, const QFont& font,
                               const QString& textColor, bool handCursor)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setIcon(button->style()->standardIcon(picture));
    button->setIconSize(QSize(20, 20));
    button->setGeometry(geometry);
    button->setFont(font);
    if (!textColor.isEmpty())
        button->setStyleSheet(QStringLiteral("QPushButton#%1 { color: %2; }").arg(objectName, textColor));
    if (handCursor)
        button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace cb
