#pragma once

#include <QWidget>

namespace cb {
struct Edition;

// TForm5: the about window. In the early edition it has an "Ок" button that closes it. Escape
// closes it as the close box does.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWindow(const Edition& edition, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace cb
