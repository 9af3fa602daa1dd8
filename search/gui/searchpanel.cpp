/*
 * Ties the search box to the background search. search hands non-blank text to SearchService,
 * whose resultsReady reaches showResults. showResults fills SearchResultModel, which the list view
 * draws with SearchResultDelegate. updateStatus picks the status line from the indexing state, the
 * last error and the row count. Clicks, activation, double-clicks and handleKey's Enter all reach
 * choose, which emits pageChosen.
 */
#include "searchpanel.h"

#include "anchors.h"
#include "coursepages.h"
#include "database.h"
#include "edition.h"
#include "messages.h"
#include "searchresultdelegate.h"
#include "searchresultmodel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

namespace cb::search {

SearchPanel::SearchPanel(const Anchors& anchors, const Edition& edition, db::Dataset* lectures,
                         QWidget* parent)
    : SearchPanel(
          PageFolders(anchors),
          [anchors, &edition, lectures = QPointer<db::Dataset>(lectures)] {
              return coursePages(anchors, edition, lectures.data());
          },
          anchors.searchIndex(), cachedIndexFile(anchors), parent)
{}

SearchPanel::SearchPanel(const PageFolders& folders, SearchService::PageLister pages,
                         const QString& indexFile, const QString& fallbackFile, QWidget* parent)
    : QWidget(parent)
    , m_service(new SearchService(indexFile, fallbackFile, folders, std::move(pages), this))
    , m_model(new SearchResultModel(this))
    , m_status(new QLabel(this))
    , m_view(new QListView(this))
{
    setUp();
}

void SearchPanel::setUp()
{
    setObjectName(QStringLiteral("searchPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_status->setObjectName(QStringLiteral("searchStatus"));
    m_status->setWordWrap(true);
    m_status->setContentsMargins(4, 2, 4, 2);
    m_status->hide();
    m_view->setObjectName(QStringLiteral("searchResults"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new SearchResultDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setUniformItemSizes(false);
    m_view->setWordWrap(true);
    layout->addWidget(m_status);
    layout->addWidget(m_view, 1);
    // Focus given to the panel goes to the list, so its keys move the current row.
    setFocusProxy(m_view);

    // Click, activation and double-click can all arrive for one gesture; choose drops the repeats.
    connect(m_view, &QListView::clicked, this, &SearchPanel::choose);
    connect(m_view, &QListView::activated, this, &SearchPanel::choose);
    connect(m_view, &QListView::doubleClicked, this, &SearchPanel::choose);
    connect(m_service, &SearchService::indexingStarted, this, &SearchPanel::updateStatus);
    connect(m_service, &SearchService::indexingFinished, this, &SearchPanel::updateStatus);
    connect(m_service, &SearchService::resultsReady, this, &SearchPanel::showResults);
}

void SearchPanel::search(const QString& typed)
{
    // Stored before anything else, so results that arrive late for earlier text are dropped by
    // showResults.
    m_typed = typed;
    // Blank text never reaches the service, so it starts no indexing and leaves no search waiting.
    if (typed.trimmed().isEmpty()) {
        m_shown.clear();
        m_error.clear();
        m_model->clear();
        updateStatus();
        return;
    }
    m_service->search(typed);
    updateStatus();
}

void SearchPanel::showResults(const QString& typed, const QList<SearchHit>& hits, const QString& error)
{
    if (typed != m_typed)
        return; // the text changed meanwhile; its own results follow
    m_shown = typed;
    m_error = error;
    m_model->setHits(hits);
    // The first row becomes current, so Enter in the search box opens the best result.
    if (!hits.isEmpty())
        m_view->setCurrentIndex(m_model->index(0, 0));
    m_view->scrollToTop();
    updateStatus();
    emit resultsShown();
}

QString SearchPanel::statusText() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

void SearchPanel::updateStatus()
{
    QString text;
    // The order decides which message shows: indexing (only while there is text), then an error,
    // then nothing found, then the count. With no text and no results the line is hidden.
    if (m_service->indexing() && !m_typed.trimmed().isEmpty())
        text = msg::text(msg::Id::SearchIndexing);
    else if (!m_error.isEmpty())
        text = msg::text(msg::Id::SearchUnavailable).arg(m_error);
    else if (!m_shown.isEmpty() && m_model->rowCount() == 0)
        text = msg::text(msg::Id::SearchNothingFound);
    else if (!m_shown.isEmpty())
        text = msg::text(msg::Id::SearchFound).arg(m_model->rowCount());
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

bool SearchPanel::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // With an empty list, Enter is still consumed so the box does nothing with it, while the
        // arrow and page keys are left to the box.
        if (m_model->rowCount() == 0)
            return enter; // nothing to choose or move to
        if (enter) {
            choose(m_view->currentIndex().isValid() ? m_view->currentIndex() : m_model->index(0, 0));
            return true;
        }
        // The view gets a plain key press, so it moves its current row as it would for a real key.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view, &press);
        return true;
    }
    default:
        return false;
    }
}

void SearchPanel::choose(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // A double-click is also a click: the same result twice at once opens its page once.
    if (index == m_lastChosen && m_sinceChosen.isValid() && m_sinceChosen.elapsed() < 500)
        return;
    m_lastChosen = index;
    m_sinceChosen.start();
    m_view->setCurrentIndex(index);
    emit pageChosen(index.data(SearchResultModel::PathRole).toString(),
                    index.data(SearchResultModel::SpellingsRole).toStringList());
}

} // namespace cb::search
