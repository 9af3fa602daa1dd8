#pragma once

#include <QDialog>

namespace cb {
class Anchors;
struct Edition;

// TAddUser: the registration window.
class RegistrationWindow : public QDialog
{
    Q_OBJECT
public:
    RegistrationWindow(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);

    // The course box's text (the hidden results window writes "0" into it at start-up).
    void setCourseText(const QString& text);
    QString courseText() const;

signals:
    // A registration step succeeded: the hub window is to be shown. Emitted before this window
    // hides itself.
    void registered();
};

} // namespace cb
