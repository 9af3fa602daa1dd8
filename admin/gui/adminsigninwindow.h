#pragma once

#include "anchors.h"
#include "passwordfile.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace cb {
struct Edition;

// TForm7: the administrator sign-in window. It reloads the password file each time it becomes
// active; "Ok" signs the administrator in when name and password match. With no password file
// yet in the installation root, the administrator first sets a password; with none in any other
// current folder, nobody signs in.
class AdminSignInWindow : public QDialog
{
    Q_OBJECT
public:
    AdminSignInWindow(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);

    // The sign-in decision ("Ok").
    void signIn(); // Button1Click in the design
    // Reloads the stored password.
    void reloadPassword(); // FormActivate in the design

    // How long "Ok" stays disabled after a refused sign-in.
    static constexpr int kRetryDelayMs = 1000;

signals:
    // The administrator signed in: the administrator window is to be shown (modeless).
    void signedIn();

private:
    void refuse();
    void acceptSignIn();
    bool setUpPassword();
    bool setUpAllowed() const;

    Anchors m_anchors;
    QLineEdit* m_name = nullptr;     // Edit1
    QLineEdit* m_password = nullptr; // Edit2
    QPushButton* m_ok = nullptr;     // Button1
    StoredPassword m_stored;         // the password as last loaded
    bool m_fileMissing = false;
};

} // namespace cb
