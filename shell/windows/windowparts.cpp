#include "windowparts.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace cb {

// Helpers for building windows: one puts a panel over the whole window through a layout without
// margins, the other builds a batch of picture buttons from specs in one pass, using a shared font
// and text colour.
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

// Buttons are returned in the same order as the specs, so callers can pick them by position. Each
// spec's object name is read as Latin-1.
QList<QPushButton*> makePictureButtons(QWidget* panel, const QList<PictureButton>& buttons, const QFont& font,
                                       const QString& textColor)
{
    QList<QPushButton*> made;
    for (const PictureButton& spec : buttons) {
        auto* button = new QPushButton(spec.caption, panel);
        const QString name = QString::fromLatin1(spec.objectName);
        button->setObjectName(name);
        button->setIcon(button->style()->standardIcon(spec.picture));
        button->setIconSize(QSize(20, 20));
        button->setGeometry(spec.geometry);
        button->setFont(font);
        // The selector uses the object name, so the colour reaches only this button.
        if (!textColor.isEmpty())
            button->setStyleSheet(QStringLiteral("QPushButton#%1 { color: %2; }").arg(name, textColor));
        if (spec.handCursor)
            button->setCursor(Qt::PointingHandCursor);
        made << button;
    }
    return made;
}

} // namespace cb
