#pragma once

#include <QMainWindow>

namespace cb {
class Anchors;
struct Edition;

// TForm9: the independent-work viewer.
class IndependentWorkViewer : public QMainWindow
{
    Q_OBJECT
public:
    IndependentWorkViewer(const Anchors& anchors, const Edition& edition, QWidget* parent = nullptr);
};

} // namespace cb
