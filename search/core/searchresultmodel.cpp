/*
 * Presents a list of search hits as a flat Qt list model, one row per hit. setHits swaps the whole
 * list inside a model reset, data maps each role to one field of the hit, and roleNames names the
 * extra roles so views can ask for them by name.
 */
#include "searchresultmodel.h"

namespace cb::search {

SearchResultModel::SearchResultModel(QObject* parent)
    : QAbstractListModel(parent)
{}

void SearchResultModel::setHits(const QList<SearchHit>& hits)
{
    beginResetModel();
    m_hits = hits;
    endResetModel();
}

int SearchResultModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children, which keeps the model a flat list.
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid or out-of-range indexes before at() is called.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SearchHit& h = m_hits.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return h.title;
    case Qt::ToolTipRole:
        // Example: title "Loops" and section "Basics" give "Loops — Basics".
        return h.section.isEmpty() ? h.title : h.title + QStringLiteral(" — ") + h.section;
    case SectionRole:
        return h.section;
    case SnippetRole:
        return h.snippet;
    case PathRole:
        return h.path;
    case KindRole:
        return int(h.kind);
    case SpellingsRole:
        return h.spellings;
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultModel::roleNames() const
{
    // Starts from the base names so the standard roles keep theirs.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(SectionRole, "section");
    names.insert(SnippetRole, "snippet");
    names.insert(PathRole, "path");
    names.insert(KindRole, "kind");
    names.insert(SpellingsRole, "spellings");
    return names;
}

} // namespace cb::search
