#pragma once

#include "readerplaces.h"
#include "theorycontroller.h"
#include "viewerwindow.h"

#include <QTimer>

#include <functional>

class QLineEdit;
class QMenu;
class QStackedWidget;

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

    // Opens a part of the course (the main menu and the viewer's Разделы menu): browses it, with
    // its table's query opened when closed, then goes back to the page the reader saw last in
    // that part, when the reader's places keep one, with the tree on its section.
    void openPart(PageKind kind);
    // Reads the content tables again, so that changes made meanwhile (by the editor) are shown.
    // Only the tables that are open are read.
    void reloadContent();
    PageKind part() const { return m_controller->part(); }
    // The page shown, as kept in the reader's places: its name inside the program's page folder
    // ("" when none is shown or it lies elsewhere).
    QString shownPageName() const;

    // Bookmarks of the account (kept in the reader's places): of the page shown, and opening one.
    bool addBookmark();
    bool removeBookmark();
    void openBookmark(const Bookmark& bookmark);

    // The tree's selection changed: shows the selected section's page (DTADOTree2Change).
    void onSectionChanged();
    // The mouse moved over the tree: its tooltip names the selected section (DTADOTree2MouseMove).
    void updateTreeToolTip();

    SectionTreeView* tree() const { return m_tree; }

    // The search box above the tree (searchBox). While it holds text, the widget given here takes
    // the tree's place; emptying the box, or Escape, brings the tree back as it was. The widget's
    // focus proxy gets the focus on Tab; the box hands Up, Down, Page Up, Page Down and Enter on
    // through keyHandler, which returns whether it used the key.
    void setSearchResults(QWidget* results, std::function<bool(int key)> keyHandler = {});
    QLineEdit* searchBox() const { return m_searchBox; }
    // Whether the search results stand in the tree's place.
    bool searchResultsShown() const;
    // "Поиск по учебнику": puts the keyboard focus in the search box, its text selected.
    void focusSearchBox();
    // Ends the search: empties the box, brings the tree back and gives it the focus.
    void endSearch();
    // Shows a found page in the page view, its matches of words (as the page spells them) marked
    // with the page view's find once it has loaded.
    void showFoundPage(const QString& path, const QStringList& words);

signals:
    // The box's text, once it has stayed unchanged for a moment; "" as soon as it is emptied.
    void searchRequested(const QString& typed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void browse(PageKind kind, bool openQuery);
    // Marks the table row's node in the tree and moves the query there, without asking for its page.
    void markTreeRow(int tableRow);
    void onPageLoaded(bool ok);
    void fillBookmarksMenu();
    QString pagePath(const QString& name) const;
    void onTreeSelectionChanged();
    void onSearchTextChanged(const QString& text);

    QString m_pageFolder; // the program's page folder
    DataModule* m_data;
    bool m_markingTree = false;
    QString m_foundPage; // the page the search showed last
    QMenu* m_bookmarksMenu = nullptr;
    SectionTreeModel* m_model;
    TheoryController* m_controller;
    SectionTreeView* m_tree;
    QLineEdit* m_searchBox;
    QStackedWidget* m_listStack;
    QWidget* m_results = nullptr;
    std::function<bool(int)> m_resultKeys;
    QTimer m_searchDelay;
};

} // namespace cb
