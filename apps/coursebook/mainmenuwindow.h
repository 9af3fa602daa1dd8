#pragma once

#include "theorycontroller.h"

#include <QWidget>

class QPushButton;

namespace cb {
struct Edition;

// TForm4: the main menu window. Its buttons ask for the three viewers and the test program; it
// tells when it becomes active and when it closes, so that the other shell windows can be hidden
// and shown again around it.
class MainMenuWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainMenuWindow(const Edition& edition, QWidget* parent = nullptr);

signals:
    void theoryRequested(); // BitBtn1
    // A part of the theory section, from the list beside BitBtn1 (TheoryParts).
    void theoryPartRequested(cb::PageKind part);
    void independentWorkRequested(); // BitBtn2
    void testRequested();            // BitBtn3
    void supplementaryRequested();   // BitBtn5
    void activated();                // FormActivate in the design
    void closed();                   // FormClose in the design

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* m_parts = nullptr;
};

} // namespace cb
