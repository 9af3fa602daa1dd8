#pragma once

#include "anchors.h"

#include <QDialog>

class QLineEdit;

namespace cb {
struct Edition;

// TForm8: the administrator window: changes the administrator password and starts the content
// editor.
class AdminWindow : public QDialog
{
    Q_OBJECT
public:
    AdminWindow(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);

    // Starts the content editor, detached; nothing is reported when it cannot start.
    void startEditor(); // Button2Click in the design
    // Saves the new password when both boxes agree.
    void changePassword(); // Button3Click in the design
    // Checks that the password file can be read.
    void checkPasswordFile(); // FormActivate in the design

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Anchors m_anchors;
    QLineEdit* m_newPassword = nullptr; // Edit1
    QLineEdit* m_repeated = nullptr;    // Edit2
    bool m_loadErrorShown = false;
    bool m_inActivate = false;
};

} // namespace cb
