#pragma once

#include <QMainWindow>

namespace cb {
class Anchors;
struct Edition;

// TForm10: the supplementary viewer.
class SupplementaryViewer : public QMainWindow
{
    Q_OBJECT
public:
    SupplementaryViewer(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);
};

} // namespace cb
