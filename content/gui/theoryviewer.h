#pragma once

#include "theorycontroller.h"
#include "viewerwindow.h"

namespace cb {
class Anchors;
class DataModule;
class SectionTreeModel;
class SectionTreeView;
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

    // Prepares the viewer before the main menu shows it (the main menu's FileCaption in the
    // design): opens the table's query first when it is closed.
    void prepare(PageKind kind);
    // The viewer's own copy (FileCaption in the design): does not open the query.
    void browse(PageKind kind);
    // Shows the page of the current row of the lectures or laboratory works (Webput in the design).
    void showCurrentSectionPage(PageKind table);

    // The tree's selection changed: shows the selected section's page (DTADOTree2Change).
    void onSectionChanged();
    // The mouse moved over the tree: its tooltip names the selected section (DTADOTree2MouseMove).
    void updateTreeToolTip();

    SectionTreeView* tree() const { return m_tree; }

private:
    void browse(PageKind kind, bool openQuery);
    void onTreeSelectionChanged();

    SectionTreeModel* m_model;
    TheoryController* m_controller;
    SectionTreeView* m_tree;
};

} // namespace cb
