#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace cb {
struct Edition;
struct ShellWindows;

// TForm2: the title window, the program's main window. Closing it ends the program.
class TitleWindow : public QWidget
{
    Q_OBJECT
public:
    TitleWindow(const Edition& edition, const ShellWindows& windows, QWidget* parent = nullptr);

    void BitBtn1Click(); // registration window, modeless
    void BitBtn3Click(); // about window, modal
    void BitBtn4Click(); // close: ends the program

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const ShellWindows& m_windows;
};

} // namespace cb
