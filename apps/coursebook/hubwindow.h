#pragma once

#include <QWidget>

namespace cb {
struct ShellWindows;

// TForm3: the hub window, reached by a registration step.
class HubWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HubWindow(const ShellWindows& windows, QWidget* parent = nullptr);

    void BitBtn1Click(); // registration window visible
    void BitBtn2Click(); // statistics window, modeless
    void BitBtn3Click(); // administrator sign-in, modal
    void BitBtn4Click(); // hide the hub
    void BitBtn5Click(); // main menu, modal
    void FormActivate();

protected:
    bool event(QEvent* event) override;

private:
    const ShellWindows& m_windows;
};

} // namespace cb
