#pragma once

#include "viewerwindow.h"

namespace cb {
class Anchors;
class DataModule;
class SectionTreeModel;
class SectionTreeView;
class TheoryController;
struct Edition;

// TForm1: the theory viewer. The section tree of the lectures (or laboratory works) on the right,
// the page of the selected section beside it.
class TheoryViewer : public ViewerWindow
{
    Q_OBJECT
public:
    TheoryViewer(const Anchors& anchors, const Edition& edition, DataModule* dataModule,
                 QWidget* parent = nullptr);
    ~TheoryViewer() override;

    // The main menu window's copy of FileCaption (it opens the query first).
    void mainMenuFileCaption(quint8 selector);
    // The viewer's own copy (it does not open the query).
    void FileCaption(quint8 selector);
    // Shows the page of the current row of the lectures (1) or laboratory works (2).
    void Webput(quint8 selector);

    // Tree events.
    void DTADOTree2Change();
    void DTADOTree2MouseMove();

    SectionTreeView* tree() const { return m_tree; }
    SectionTreeModel* treeModel() const { return m_model; }
    TheoryController* controller() const { return m_controller; }

private:
    void fileCaption(quint8 selector, bool openQuery);
    void onSelectionChanged();

    SectionTreeModel* m_model;
    TheoryController* m_controller;
    SectionTreeView* m_tree;
};

} // namespace cb
