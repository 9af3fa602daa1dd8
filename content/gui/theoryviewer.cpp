/*
 * The theory viewer window: a section tree, a search box whose results take the tree's place while
 * it holds text, menus for the course parts and bookmarks, and a page view. A TheoryController
 * does the browsing and sends page paths to the page view through pageRequested. Selecting in the
 * tree moves the model's query row, then asks the controller for that section's page; each
 * finished load moves the tree to the shown page and records the last page and section in the
 * reader's places. m_markingTree keeps that second path from asking for a page again. Search text
 * waits for a 200 ms pause before searchRequested goes out.
 */
#include "theoryviewer.h"

#include "anchors.h"
#include "datamodule.h"
#include "edition.h"
#include "errorbox.h"
#include "messages.h"
#include "pageview.h"
#include "sectiontreemodel.h"
#include "sectiontreeview.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cb {

namespace {
// Geometry and button positions are fixed; the edition only decides whether the splitter and the
// buttons exist.
ViewerWindow::Design theoryDesign(const Edition& edition)
{
    ViewerWindow::Design d;
    d.objectName = QStringLiteral("TForm1");
    d.caption = QStringLiteral("Теориялык болім");
    d.geometry = QRect(192, 114, 895, 500);
    d.listPanelWidth = 239;
    d.bottomRightWidth = 240;
    d.menu = {QStringLiteral("Файл"),   QStringLiteral("Предварительный просмотр"),
              QStringLiteral("Печать"), QStringLiteral("Выход"),
              QStringLiteral("Правка"), QStringLiteral("Назад"),
              QStringLiteral("Вперед"), QStringLiteral("Обновить"),
              QStringLiteral("Поиск")};
    d.splitter = edition.theoryViewer.hasSplitterAndButtons;
    d.buttons = edition.theoryViewer.hasSplitterAndButtons;
    d.backButton = QPoint(29, 8);
    d.forwardButton = QPoint(143, 7);
    return d;
}
} // namespace

// The controller gets the same model the tree shows, and null tables when there is no data module.
TheoryViewer::TheoryViewer(const Anchors& anchors, const Edition& edition, DataModule* dataModule,
                           QWidget* parent)
    : ViewerWindow(theoryDesign(edition), parent)
    , m_pageFolder(anchors.programPageFolder())
    , m_data(dataModule)
    , m_model(new SectionTreeModel(this))
    , m_controller(new TheoryController(anchors, dataModule ? dataModule->lectures() : nullptr,
                                        dataModule ? dataModule->labs() : nullptr, m_model, this))
    , m_tree(new SectionTreeView(listPanel()))
    , m_searchBox(new QLineEdit(listPanel()))
    , m_listStack(new QStackedWidget(listPanel()))
{
    // Bound to the lectures from the start; the tree is built when the query opens.
    m_model->setDataset(dataModule ? dataModule->lectures() : nullptr);
    m_tree->setModel(m_model);

    // The search box above the tree; the results take the tree's place while it holds text.
    auto* column = new QWidget(listPanel());
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setPlaceholderText(QStringLiteral("Поиск по учебнику"));
    m_searchBox->setClearButtonEnabled(true);
    // The filter lets eventFilter catch Escape in the box and pass keys on to the search results.
    m_searchBox->installEventFilter(this);
    // The tree is the stack's first page and shows by default; results are added later through
    // setSearchResults.
    m_listStack->addWidget(m_tree);
    layout->addWidget(m_searchBox);
    layout->addWidget(m_listStack, 1);
    setListWidget(column);
    setTabOrder(m_searchBox, m_tree);
    m_tree->setFocus(); // the window opens with the focus in the tree, as before the box was there

    // Each keystroke restarts the single-shot timer, so a search goes out only after typing
    // pauses.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(200);
    connect(m_searchBox, &QLineEdit::textChanged, this, &TheoryViewer::onSearchTextChanged);
    // The text is read again when the timer fires; text of spaces only never sends a search.
    connect(&m_searchDelay, &QTimer::timeout, this, [this] {
        if (!m_searchBox->text().trimmed().isEmpty())
            emit searchRequested(m_searchBox->text());
    });

    // The course search item is added only when a menu named N5 exists.
    if (auto* edit = findChild<QMenu*>(QStringLiteral("N5"))) {
        QAction* find = edit->addAction(QStringLiteral("Поиск по учебнику"));
        find->setObjectName(QStringLiteral("searchCourse"));
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
        connect(find, &QAction::triggered, this, &TheoryViewer::focusSearchBox);
    }

    // The parts of the course, each with its key: Ctrl+1 to Ctrl+5.
    QMenu* parts = menuBar()->addMenu(msg::text(msg::Id::TheoryPartsMenu));
    parts->setObjectName(QStringLiteral("PartsMenu"));
    const struct
    {
        const char* name;
        msg::Id text;
        PageKind kind;
    } partItems[] = {{"partLectures", msg::Id::TheoryPartLectures, PageKind::Lectures},
                     {"partLabs", msg::Id::TheoryPartLabs, PageKind::LaboratoryWorks},
                     {"partGlossary", msg::Id::TheoryPartGlossary, PageKind::Glossary},
                     {"partExamQuestions", msg::Id::TheoryPartExamQuestions, PageKind::ExamQuestions},
                     {"partBibliography", msg::Id::TheoryPartBibliography, PageKind::Bibliography}};
    // digit counts up from 1, so the five parts get Ctrl+1 to Ctrl+5 in table order; kind is
    // copied into each lambda.
    int digit = 1;
    for (const auto& item : partItems) {
        QAction* action = parts->addAction(msg::text(item.text));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit++)));
        const PageKind kind = item.kind;
        connect(action, &QAction::triggered, this, [this, kind] { openPart(kind); });
    }

    // The bookmarks menu is rebuilt on each aboutToShow, so its enabled states match the page
    // shown then. It is also built once here, so its actions exist before it is first opened.
    m_bookmarksMenu = menuBar()->addMenu(msg::text(msg::Id::BookmarksMenu));
    m_bookmarksMenu->setObjectName(QStringLiteral("BookmarksMenu"));
    connect(m_bookmarksMenu, &QMenu::aboutToShow, this, &TheoryViewer::fillBookmarksMenu);
    fillBookmarksMenu();

    // The folders are set before the window is shown, while the page view's engine has not yet
    // started.
    pageView()->setAnchors(anchors);
    connect(pageView(), &PageView::loadFinished, this, &TheoryViewer::onPageLoaded);
    connect(m_controller, &TheoryController::pageRequested, pageView(), &PageView::navigate);
    connect(m_controller, &TheoryController::panelCaptionChanged, listPanel(), &Panel::setCaption);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TheoryViewer::onTreeSelectionChanged);
    connect(m_tree, &SectionTreeView::mouseMoved, this, &TheoryViewer::updateTreeToolTip);
}

TheoryViewer::~TheoryViewer() = default;

void TheoryViewer::browse(PageKind kind, bool openQuery)
{
    QString error;
    if (!m_controller->browse(kind, openQuery, &error))
        showError(this, error);
}

void TheoryViewer::prepare(PageKind kind)
{
    browse(kind, true);
}
void TheoryViewer::browse(PageKind kind)
{
    browse(kind, false);
}

// Opens the part's query, then marks the tree at the dataset's current row without asking for a
// page. When the tree part has a kept section that differs from the current node, setting it runs
// onTreeSelectionChanged and asks for that section's page. The kept last page is then asked for
// only if its path differs from the last one requested. Example: kept key 42 and page l3.htm move
// the tree to key 42, then show l3.htm.
void TheoryViewer::openPart(PageKind kind)
{
    QString error;
    if (!m_controller->browse(kind, true, &error)) {
        showError(this, error);
        return;
    }
    if (isTreePart(kind) && m_model->dataset())
        markTreeRow(m_model->dataset()->currentRow());
    ReaderPlaces* kept = places();
    // Without reader places nothing is restored; the part simply opens at the dataset's current
    // row.
    if (!kept)
        return;
    qint64 key = 0;
    if (isTreePart(kind) && kept->section(partName(kind), &key)) {
        const QModelIndex node = m_model->indexOfKey(key);
        if (node.isValid() && node != m_tree->currentIndex()) {
            m_tree->setCurrentIndex(node); // shows its page as a click would
            m_tree->scrollTo(node);
        }
    }
    const QString page = kept->lastPage(partName(kind));
    if (!page.isEmpty() && pagePath(page) != pageView()->requestedPath())
        pageView()->navigate(pagePath(page));
}

// Only tables that are already open are closed and reopened. On the first failure the error is
// shown and the loop stops: the failed table stays closed and the tables after it are not touched.
void TheoryViewer::reloadContent()
{
    if (!m_data)
        return;
    for (db::Dataset* table : {m_data->lectures(), m_data->labs()}) {
        if (!table || !table->isOpen())
            continue;
        table->close();
        QString error;
        if (!table->open(&error)) {
            showError(this, error);
            return;
        }
    }
}

QString TheoryViewer::pagePath(const QString& name) const
{
    return m_pageFolder + QLatin1Char('/') + name;
}

// Inverse of pagePath. Example: folder /c/html with shown page /c/html/l3.htm gives l3.htm; a page
// from another folder gives "".
QString TheoryViewer::shownPageName() const
{
    const QString path = pageView()->shownPagePath();
    const QString folder = m_pageFolder + QLatin1Char('/');
    if (path.isEmpty() || !path.startsWith(folder))
        return QString();
    return path.mid(folder.size());
}

void TheoryViewer::markTreeRow(int tableRow)
{
    const QModelIndex node = m_model->indexOfRow(tableRow);
    if (!node.isValid() || node == m_tree->currentIndex())
        return;
    // The flag is true only while setCurrentIndex runs, since it triggers onTreeSelectionChanged
    // at once; the query row still follows, but no page is asked for. An invalid row or the
    // current node changes nothing.
    m_markingTree = true;
    m_tree->setCurrentIndex(node);
    m_tree->scrollTo(node);
    m_markingTree = false;
}

void TheoryViewer::onPageLoaded(bool ok)
{
    // Failed loads, and pages outside the program page folder, record nothing.
    if (!ok)
        return;
    const QString name = shownPageName();
    if (name.isEmpty())
        return;
    const PageKind kind = m_controller->part();
    // Back, forward, a bookmark or a link: the tree follows the page shown. A found page leaves the
    // tree as it was, to come back untouched when the search ends.
    const bool found = !m_foundPage.isEmpty() && pageView()->shownPagePath() == m_foundPage;
    if (!found && isTreePart(kind) && name.endsWith(QStringLiteral(".htm"))) {
        // The name is looked up without its 4-character extension, so l3.htm is looked up as l3.
        const int row = m_controller->rowOfPage(kind, name.chopped(4));
        if (row >= 0 && row != m_model->tableRow(m_tree->currentIndex()))
            markTreeRow(row);
    }
    // The section key comes from the tree's current node, so after a found page it is still the
    // section the tree showed before the search.
    if (ReaderPlaces* kept = places()) {
        kept->setLastPage(partName(kind), name);
        const QVariant key = m_model->data(m_tree->currentIndex(), SectionTreeModel::KeyRole);
        if (isTreePart(kind) && key.isValid())
            kept->setSection(partName(kind), key.toLongLong());
    }
}

bool TheoryViewer::addBookmark()
{
    const QString name = shownPageName();
    if (!places() || name.isEmpty())
        return false;
    QString title;
    const PageKind kind = m_controller->part();
    // A bookmark's title is the section name when the page belongs to a row of the current tree
    // part. Otherwise completeBaseName is used, which drops only the last suffix: a.b.htm becomes
    // a.b.
    if (isTreePart(kind) && m_controller->rowOfPage(kind, name.chopped(4)) >= 0)
        title = m_controller->currentSectionName();
    if (title.isEmpty())
        title = QFileInfo(name).completeBaseName();
    return places()->addBookmark({partName(kind), name, title});
}

bool TheoryViewer::removeBookmark()
{
    const QString name = shownPageName();
    return places() && !name.isEmpty() && places()->removeBookmark(name);
}

void TheoryViewer::openBookmark(const Bookmark& bookmark)
{
    // The bookmark's part is found by name among PageKind values 1 to 5, and the controller
    // switches only when it differs. An unknown part leaves the controller as it is, while the
    // page is still shown; a failed switch shows no page.
    for (int value = 1; value <= 5; ++value) {
        const auto kind = static_cast<PageKind>(value);
        if (partName(kind) != bookmark.part)
            continue;
        if (kind != m_controller->part()) {
            QString error;
            if (!m_controller->browse(kind, true, &error)) {
                showError(this, error);
                return;
            }
        }
        break;
    }
    pageView()->navigate(pagePath(bookmark.page));
}

void TheoryViewer::fillBookmarksMenu()
{
    // Add is disabled while the shown page is already bookmarked. Remove is enabled when it is
    // bookmarked, or when no course page is shown, in which case removeBookmark returns false.
    m_bookmarksMenu->clear();
    const QString shown = shownPageName();
    const bool kept = places() && !shown.isEmpty() && places()->isBookmarked(shown);
    QAction* add = m_bookmarksMenu->addAction(msg::text(msg::Id::BookmarkAdd));
    add->setObjectName(QStringLiteral("addBookmark"));
    add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    add->setEnabled(!kept);
    connect(add, &QAction::triggered, this, &TheoryViewer::addBookmark);
    QAction* remove = m_bookmarksMenu->addAction(msg::text(msg::Id::BookmarkRemove));
    remove->setObjectName(QStringLiteral("removeBookmark"));
    remove->setEnabled(kept || shown.isEmpty());
    connect(remove, &QAction::triggered, this, &TheoryViewer::removeBookmark);
    m_bookmarksMenu->addSeparator();
    const QList<Bookmark> list = places() ? places()->bookmarks() : QList<Bookmark>();
    if (list.isEmpty()) {
        m_bookmarksMenu->addAction(msg::text(msg::Id::BookmarksNone))->setEnabled(false);
        return;
    }
    for (const Bookmark& bookmark : list) {
        QAction* open = m_bookmarksMenu->addAction(bookmark.title);
        open->setObjectName(QStringLiteral("bookmark"));
        // Each bookmark is captured by value, so an entry keeps opening its page until the next
        // rebuild.
        connect(open, &QAction::triggered, this, [this, bookmark] { openBookmark(bookmark); });
    }
}

void TheoryViewer::showCurrentSectionPage(PageKind table)
{
    QString error;
    if (!m_controller->showCurrentSectionPage(table, &error))
        showError(this, error);
}

void TheoryViewer::onTreeSelectionChanged()
{
    // The query moves to the selected section's row first; then the change handler runs.
    const QModelIndexList selected = m_tree->selectionModel()->selectedIndexes();
    // The model's query moves to the chosen section before onSectionChanged asks the controller
    // for its page.
    if (!selected.isEmpty())
        m_model->selectNode(selected.first());
    if (!m_markingTree) // marking the page shown asks for no page
        onSectionChanged();
}

void TheoryViewer::onSectionChanged()
{
    QString error;
    if (!m_controller->showSelectedSectionPage(&error))
        showError(this, error);
}

void TheoryViewer::setSearchResults(QWidget* results, std::function<bool(int)> keyHandler)
{
    // The old results widget leaves the stack but is not deleted here; passing nullptr removes the
    // results altogether.
    if (m_results) {
        m_listStack->removeWidget(m_results);
        m_results->removeEventFilter(this);
    }
    m_results = results;
    m_resultKeys = std::move(keyHandler);
    if (m_results) {
        m_listStack->addWidget(m_results);
        // Escape in the results ends the search as it does in the box.
        m_results->installEventFilter(this);
        // Filtering the focus proxy too lets Escape end the search when the keyboard focus is
        // inside the results.
        if (QWidget* proxy = m_results->focusProxy())
            proxy->installEventFilter(this);
    }
    // Re-run with the box's present text, so results show at once, and the search restarts when
    // the box already holds text.
    onSearchTextChanged(m_searchBox->text());
}

bool TheoryViewer::searchResultsShown() const
{
    return m_results && m_listStack->currentWidget() == m_results;
}

void TheoryViewer::focusSearchBox()
{
    m_searchBox->setFocus(Qt::ShortcutFocusReason);
    m_searchBox->selectAll();
}

void TheoryViewer::endSearch()
{
    // Clearing the box fires textChanged, which brings the tree back and sends an empty search
    // before the focus moves to the tree.
    m_searchBox->clear();
    m_tree->setFocus(Qt::OtherFocusReason);
}

void TheoryViewer::onSearchTextChanged(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        // The tree comes back at once, untouched: selection, expansion and scrolling as they were.
        m_searchDelay.stop();
        // The focus returns to the tree only when it was inside the results, so focus in the box
        // stays where it is.
        const bool hadFocus = m_results && m_results->isAncestorOf(QApplication::focusWidget());
        m_listStack->setCurrentWidget(m_tree);
        if (hadFocus)
            m_tree->setFocus(Qt::OtherFocusReason);
        emit searchRequested(QString());
        return;
    }
    if (m_results)
        m_listStack->setCurrentWidget(m_results);
    m_searchDelay.start();
}

bool TheoryViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // inResults is true for any watched object other than the box while results are set.
        // Escape there always ends the search, but Escape in the box ends it only when the box
        // holds text.
        const bool inResults = m_results && watched != m_searchBox;
        if (key->key() == Qt::Key_Escape && (watched == m_searchBox || inResults) &&
            (!m_searchBox->text().isEmpty() || inResults)) {
            endSearch();
            return true;
        }
        // While the results are shown, keys pressed in the box without modifiers (keypad aside) go
        // to the results' handler first; a true return consumes the key.
        if (watched == m_searchBox && m_resultKeys && searchResultsShown() &&
            !(key->modifiers() & ~Qt::KeypadModifier) && m_resultKeys(key->key()))
            return true;
    }
    return ViewerWindow::eventFilter(watched, event);
}

void TheoryViewer::showFoundPage(const QString& path, const QStringList& words)
{
    // m_foundPage stays until the next found page replaces it, so reaching the same path again by
    // back or forward also leaves the tree alone. Only the first word is marked, once the page has
    // loaded.
    m_foundPage = path;
    pageView()->navigate(path);
    if (!words.isEmpty())
        pageView()->findWhenLoaded(words.first());
}

void TheoryViewer::updateTreeToolTip()
{
    // The tooltip is the current section's name, not the node under the pointer; while no browsing
    // mode is set, the earlier text stays.
    if (m_controller->mode().value() == BrowsingMode::None)
        return;
    m_tree->setToolTip(m_controller->currentSectionName());
}

} // namespace cb
