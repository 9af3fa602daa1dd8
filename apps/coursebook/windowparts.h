#pragma once

#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QRect>
#include <QStyle>

class QFont;
class QWidget;

namespace cb {

// The skinned panel (sPanel1) that fills a shell window; the window's controls lie on it.
QFrame* addFillingPanel(QWidget* window);

// One picture button of a shell window: a push button with a small picture beside its caption.
struct PictureButton
{
    const char* objectName;
    QString caption;
    QStyle::StandardPixmap picture;
    QRect geometry;
    bool handCursor;
};

// Makes the buttons on the panel, in the order given, all in one font and text colour (an empty
// colour keeps the skin's).
QList<QPushButton*> makePictureButtons(QWidget* panel, const QList<PictureButton>& buttons, const QFont& font,
                                       const QString& textColor = {});

} // namespace cb
