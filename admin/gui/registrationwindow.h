#pragma once

#include "anchors.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cb {
struct Edition;

// TAddUser: the registration window. It records the student in the users file and writes the
// candidate identity that the test program reads.
class RegistrationWindow : public QDialog
{
    Q_OBJECT
public:
    RegistrationWindow(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);

    // The course box's text (the hidden results window writes "0" into it at start-up).
    void setCourseText(const QString& text);
    QString courseText() const;

    // The registration step ("OK").
    void registerStudent(); // Button1Click in the design
    // "Отмена": hides the window; nothing is written.
    void cancelRegistration(); // Button2Click in the design

signals:
    // A registration step succeeded: the hub window is to be shown. Emitted before this window
    // hides itself.
    void registered();

private:
    void clearBoxes(); // FormCreate in the design
    void showAdjusted(QLineEdit* box, const QStringList& replaced, const QString& refused,
                      const QString& result);
    void boxChanged(QLineEdit* box, const QString& text);

    Anchors m_anchors;
    QLineEdit* m_firstName = nullptr; // Edit1
    QLineEdit* m_surname = nullptr;   // Edit3
    QLineEdit* m_specialty = nullptr; // Edit2
    QLineEdit* m_course = nullptr;    // MaskEdit3
    // What the last change replaced or refused; it stays until the next change of any box.
    QLabel* m_hint = nullptr;
    QLineEdit* m_hintBox = nullptr; // the box and text of the change the hint is about, until
    QString m_hintResult;           // that change has arrived
};

} // namespace cb
