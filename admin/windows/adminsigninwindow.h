#pragma once

#include <QDialog>

namespace cb {
class Anchors;
struct Edition;

// TForm7: the administrator sign-in window.
class AdminSignInWindow : public QDialog
{
    Q_OBJECT
public:
    AdminSignInWindow(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);

signals:
    // The administrator signed in: the administrator window is to be shown (modeless).
    void signedIn();
};

} // namespace cb
