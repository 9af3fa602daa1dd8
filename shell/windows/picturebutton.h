#pragma once

#include <QPushButton>
#include <QStyle>

namespace cb {

// A push button with a small picture beside its caption, placed at its designed geometry.
QPushButton* makePictureButton(QWidget* parent, const QString& objectName, const QString& caption,
                               QStyle::StandardPixmap picture, const QRect& geometry, const QFont& font,
                               const QString& textColor, bool handCursor);

} // namespace cb
