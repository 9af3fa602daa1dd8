#pragma once

#include "coursepages.h"
#include "searchservice.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QWidget>

class QLabel;
class QListView;

namespace cb::search {

class SearchResultModel;

// The result list of the whole-course search: what a window shows in place of its tree while
// its search box holds text. A status line ("индексирование…", "Ничего не найдено", the count of
// pages found) above the list (searchResults); the index is brought up to date and searched in the
// background.
// Choosing a result (Enter, click or double-click) reports its page and the typed words as the
// page spells them.
class SearchPanel : public QWidget
{
    Q_OBJECT
public:
    // The textbook's pages (coursePages, read at the first search: the lectures of lectures, the
    // laboratory works, the fixed pages and the edition's fixed lists) and the pages they link to,
    // in the installation's index file or its copy in the user's cache folder.
    SearchPanel(const Anchors& anchors, const Edition& edition, db::Dataset* lectures,
                QWidget* parent = nullptr);
    // Any pages and index files; the pages reachable from those listed inside folders are indexed.
    SearchPanel(const PageFolders& folders, SearchService::PageLister pages, const QString& indexFile,
                const QString& fallbackFile, QWidget* parent = nullptr);

    // Shows the pages holding every word of typed, once found; empty text clears the list.
    void search(const QString& typed);

    QListView* resultsView() const { return m_view; }
    SearchResultModel* model() const { return m_model; }
    SearchService* service() const { return m_service; }
    QString statusText() const;
    // The typed text whose results are shown ("" while none are).
    QString shownQuery() const { return m_shown; }

    // Moves the list's current row by the key (up, down, page up, page down) or chooses the
    // current result (Enter); the window's search box hands these keys on. False for other keys.
    bool handleKey(int key);

signals:
    void pageChosen(const QString& path, const QStringList& words);
    // The results of a search are on show (also when there are none).
    void resultsShown();

private:
    void setUp();
    void showResults(const QString& typed, const QList<SearchHit>& hits, const QString& error);
    void updateStatus();
    void choose(const QModelIndex& index);

    SearchService* m_service;
    SearchResultModel* m_model;
    QLabel* m_status;
    QListView* m_view;
    QString m_typed; // asked for last
    QString m_shown; // on show
    QString m_error;
    QPersistentModelIndex m_lastChosen;
    QElapsedTimer m_sinceChosen;
};

} // namespace cb::search
