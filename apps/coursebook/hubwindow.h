#pragma once

#include <QWidget>

namespace cb {

// TForm3: the hub window, reached by a registration step. Its buttons ask for the windows it
// leads to; "Шыгу" hides it.
class HubWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HubWindow(QWidget* parent = nullptr);

signals:
    void registrationRequested(); // BitBtn1
    void statisticsRequested();   // BitBtn2
    void adminSignInRequested();  // BitBtn3, "Кері"
    void mainMenuRequested();     // BitBtn5, "Жумысты бастау"
    void activated();             // FormActivate in the design

protected:
    bool event(QEvent* event) override;
};

} // namespace cb
