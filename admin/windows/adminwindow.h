#pragma once

#include <QDialog>

namespace cb {
class Anchors;
struct Edition;

// TForm8: the administrator window.
class AdminWindow : public QDialog
{
    Q_OBJECT
public:
    AdminWindow(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);
};

} // namespace cb
