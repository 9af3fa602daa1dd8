#pragma once

#include <QString>

class QWidget;

namespace cb {

// The one way a window reports a failure: a message box with the error's own text.
// The caller then ends its step; the window keeps its state.
void showError(QWidget* parent, const QString& text);

// A notice of the program's own: a fixed text and one OK button.
void showNotice(QWidget* parent, const QString& text);

// The program's one kind of question: Yes and No; anything but Yes counts as No.
bool askYesNo(QWidget* parent, const QString& text);

} // namespace cb
