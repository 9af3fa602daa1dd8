#pragma once

#include <QWidget>

namespace cb {
struct Edition;

// TForm5: the about window. In the early edition it has an "Ок" button that closes it.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWindow(const Edition& edition, QWidget* parent = nullptr);
};

} // namespace cb
