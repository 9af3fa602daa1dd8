#pragma once

#include <QWidget>

namespace cb {
struct Edition;

// TForm2: the title window, the program's main window. Its buttons ask for the registration and
// about windows; closing it ends the program.
class TitleWindow : public QWidget
{
    Q_OBJECT
public:
    TitleWindow(const Edition& edition, QWidget* parent = nullptr);

signals:
    void registrationRequested(); // "Тіркелу" (BitBtn1)
    void aboutRequested();        // BitBtn3
    void closed();                // the window was closed, by BitBtn4 or its close box

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace cb
