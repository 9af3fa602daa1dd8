#pragma once

#include <QDialog>

namespace cb {
class Anchors;

// TForm11: the results statistics window.
class StatisticsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit StatisticsWindow(const Anchors& anchors, QWidget* parent = nullptr);
};

} // namespace cb
