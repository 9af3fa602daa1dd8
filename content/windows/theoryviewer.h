#pragma once

#include <QMainWindow>

namespace cb {
class Anchors;
class DataModule;
struct Edition;

// TForm1: the theory viewer.
class TheoryViewer : public QMainWindow
{
    Q_OBJECT
public:
    TheoryViewer(const Anchors& anchors, const Edition& edition, DataModule* dataModule,
                 QWidget* parent = nullptr);
    ~TheoryViewer() override;

    // The main menu window's copy of FileCaption (it opens the query, step 6).
    void mainMenuFileCaption(quint8 selector);
    // The viewer's own copy (no step 6).
    void FileCaption(quint8 selector);
};

} // namespace cb
