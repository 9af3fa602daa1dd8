#pragma once

#include "searchindex.h"

#include <QAbstractListModel>

namespace cb::search {

// The found pages as a list: the display text is the page's title; the other roles carry what a
// result shows and what choosing it needs.
class SearchResultModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        SectionRole = Qt::UserRole + 1, // the section or list the page belongs to
        SnippetRole,                    // HTML excerpt with the matched words in <b>
        PathRole,                       // the page file
        KindRole,                       // PageKind as int
        SpellingsRole,                  // QStringList: the typed words as the page spells them
    };

    explicit SearchResultModel(QObject* parent = nullptr);

    void setHits(const QList<SearchHit>& hits);
    void clear() { setHits({}); }
    const SearchHit& hit(int row) const { return m_hits.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<SearchHit> m_hits;
};

} // namespace cb::search
