#pragma once

#include <QWidget>

namespace cb {
struct Edition;
struct ShellWindows;

// TForm4: the main menu window. While it is active the title, hub and registration windows are
// hidden; closing it shows the title and hub windows again.
class MainMenuWindow : public QWidget
{
    Q_OBJECT
public:
    MainMenuWindow(const Edition& edition, const ShellWindows& windows, QWidget* parent = nullptr);

    void BitBtn1Click(); // theory viewer: FileCaption(1), caption, modal
    void BitBtn2Click(); // independent-work viewer, modal
    void BitBtn3Click(); // start the test program
    void BitBtn5Click(); // supplementary viewer, modal
    void FormActivate();
    void FormClose();

    // The main menu window's copy of FileCaption, acting on the theory viewer.
    void FileCaption(quint8 selector);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const ShellWindows& m_windows;
};

} // namespace cb
