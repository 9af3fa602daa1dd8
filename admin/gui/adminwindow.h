#pragma once

#include "anchors.h"

#include <QDialog>

class QLineEdit;

namespace cb {
struct Edition;

// TForm8: the administrator window: changes the administrator password and asks for the content
// editor, which the program starts (detached; nothing is reported when it cannot start).
class AdminWindow : public QDialog
{
    Q_OBJECT
public:
    AdminWindow(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);

    // Saves the new password when both boxes agree.
    void changePassword(); // Button3Click in the design
    // Checks that the password file can be read.
    void checkPasswordFile(); // FormActivate in the design

signals:
    // "Button2": the content editor is to be started (Button2Click in the design).
    void editorRequested();

private:
    Anchors m_anchors;
    QLineEdit* m_newPassword = nullptr; // Edit1
    QLineEdit* m_repeated = nullptr;    // Edit2
};

} // namespace cb
