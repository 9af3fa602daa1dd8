/*
 * Shows a self-referencing table as a Qt tree whose nodes are made on demand. rebuild() clears all
 * state, looks up the columns and calls buildIndex(), which reads every row's key and parent once
 * into flat vectors, a key-to-first-row hash and a (parent, row) array sorted for binary search.
 * It then makes nodes only for rows with parent 0. The Qt overrides reach childrenOf(), which
 * makes a node's children on first use from one run of that array. Node ids are positions in
 * m_nodes, used as the internal ids of model indexes, and they last until the next rebuild, which
 * runs inside a model reset.
 */
#include "sectiontreemodel.h"

#include "database.h"

#include <algorithm>
#include <cmath>

namespace cb {

using db::wholeNumber;

SectionTreeModel::SectionTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{}

SectionTreeModel::~SectionTreeModel() = default;

void SectionTreeModel::setDataset(db::Dataset* dataset)
{
    // Binding the same query again returns here, so the tree keeps its nodes and expansions.
    if (dataset == m_dataset)
        return;
    // Connections to the previous query are dropped, so its openings and closings no longer reset
    // this tree.
    if (m_dataset) {
        disconnect(m_openedConnection);
        disconnect(m_closedConnection);
        disconnect(m_destroyedConnection);
    }
    m_dataset = dataset;
    if (dataset) {
        m_openedConnection = connect(dataset, &db::Dataset::opened, this, &SectionTreeModel::rebuild);
        m_closedConnection = connect(dataset, &db::Dataset::closed, this, &SectionTreeModel::rebuild);
        m_destroyedConnection = connect(dataset, &QObject::destroyed, this, &SectionTreeModel::rebuild);
    }
    // Runs for a null query too, which leaves an empty tree.
    rebuild();
}

void SectionTreeModel::setKeyFieldName(const QString& name)
{
    if (name == m_keyField)
        return;
    m_keyField = name;
    rebuild();
}

void SectionTreeModel::setParentFieldName(const QString& name)
{
    if (name == m_parentField)
        return;
    m_parentField = name;
    rebuild();
}

void SectionTreeModel::setListFieldName(const QString& name)
{
    if (name == m_listField)
        return;
    m_listField = name;
    rebuild();
}

void SectionTreeModel::setHasChildrenFieldName(const QString& name)
{
    // No rebuild: hasChildren() looks this field up on every call, so the new name takes effect at
    // once.
    m_hasChildrenField = name;
}

void SectionTreeModel::rebuild()
{
    // The reset must begin before the nodes go, because views still hold indexes whose internal
    // ids name them.
    beginResetModel();
    m_nodes.clear();
    m_topLevel.clear();
    m_byParent.clear();
    m_keys.clear();
    m_hasKey.clear();
    m_parents.clear();
    m_hasParent.clear();
    m_rowOfKey.clear();
    // A closed or missing query leaves every column at -1, so buildIndex() does nothing and the
    // tree stays empty.
    m_keyColumn = m_parentColumn = m_listColumn = -1;
    if (m_dataset && m_dataset->isOpen()) {
        m_keyColumn = m_dataset->fieldIndex(m_keyField);
        m_parentColumn = m_dataset->fieldIndex(m_parentField);
        m_listColumn = m_dataset->fieldIndex(m_listField);
        buildIndex();
        const auto [begin, end] = rowsWithParent(0);
        m_topLevel.reserve(int(end - begin));
        m_nodes.reserve(size_t(end - begin));
        // Only top-level nodes are made here; each one's position is its index in m_topLevel.
        for (auto entry = begin; entry != end; ++entry) {
            m_topLevel.append(int(m_nodes.size()));
            m_nodes.push_back(Node{entry->row, -1, int(m_topLevel.size() - 1), false, {}});
        }
    }
    ++m_buildCount;
    endResetModel();
}

void SectionTreeModel::buildIndex()
{
    // Without a key or parent column the index stays empty: no top level, and indexOfRow() rejects
    // every row.
    if (m_keyColumn < 0 || m_parentColumn < 0)
        return;
    const int rows = m_dataset->rowCount();
    m_keys.resize(rows);
    m_hasKey.resize(rows);
    m_parents.resize(rows);
    m_hasParent.resize(rows);
    m_byParent.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        qint64 key = 0;
        m_hasKey[row] = wholeNumber(m_dataset->value(row, m_keyColumn), &key);
        m_keys[row] = key;
        // With duplicate keys the first row keeps the hash entry. Both rows still list the same
        // children, because children are found by key value.
        if (m_hasKey[row] && !m_rowOfKey.contains(key))
            m_rowOfKey.insert(key, row);
        qint64 parent = 0;
        m_hasParent[row] = wholeNumber(m_dataset->value(row, m_parentColumn), &parent);
        m_parents[row] = parent;
        if (m_hasParent[row])
            m_byParent.push_back(ParentEntry{parent, row});
    }
    // Sorting by parent, then row, keeps each parent's children in table order, in one contiguous
    // run.
    std::sort(m_byParent.begin(), m_byParent.end());
}

std::pair<const SectionTreeModel::ParentEntry*, const SectionTreeModel::ParentEntry*>
SectionTreeModel::rowsWithParent(qint64 parent) const
{
    const ParentEntry* first = m_byParent.data();
    const ParentEntry* last = first + m_byParent.size();
    // Row -1 sorts before every real row, so lower_bound lands on the first entry with this
    // parent. Example: for entries (0,2), (0,7), (5,1) and parent 5, lower is (5,1) and upper is
    // the end.
    const auto lower = std::lower_bound(first, last, ParentEntry{parent, -1});
    auto upper = lower;
    while (upper != last && upper->parent == parent)
        ++upper;
    return {lower, upper};
}

const QVector<int>& SectionTreeModel::childrenOf(int id) const
{
    // The top level is made by rebuild(), so it needs no loading.
    if (id < 0)
        return m_topLevel;
    loadChildren(id);
    // The reference lasts only until m_nodes grows again, because push_back may reallocate it.
    return m_nodes[size_t(id)].children;
}

void SectionTreeModel::loadChildren(int id) const
{
    if (m_nodes[size_t(id)].loaded)
        return;
    // The flag is set before the early returns, so a row without a key or without children is
    // searched only once.
    m_nodes[size_t(id)].loaded = true;
    const int row = m_nodes[size_t(id)].row;
    if (!m_hasKey.value(row))
        return;
    const auto [begin, end] = rowsWithParent(m_keys[row]);
    if (begin == end)
        return;

    // Keys on the way up from this node: a child with one of them would repeat its own subtree.
    QVector<qint64> ancestorKeys;
    // Walks parent ids up to the top level and collects this node's key as well. Example: rows
    // with key 1 (parent 0), key 2 (parent 1) and a second key-1 row with parent 2. Under the
    // key-2 node, that second row is skipped.
    for (int n = id; n >= 0; n = m_nodes[size_t(n)].parent) {
        const int r = m_nodes[size_t(n)].row;
        if (m_hasKey[r])
            ancestorKeys.append(m_keys[r]);
    }

    QVector<int> children;
    children.reserve(int(end - begin));
    for (auto entry = begin; entry != end; ++entry) {
        const int childRow = entry->row;
        if (m_hasKey[childRow] && ancestorKeys.contains(m_keys[childRow]))
            continue;
        const int childId = int(m_nodes.size());
        // The position counts only the kept children, so skipped rows leave no gap in the row
        // numbers.
        m_nodes.push_back(Node{childRow, id, int(children.size()), false, {}});
        children.append(childId);
    }
    // Assigned by index after all the push_backs, because a reference taken earlier could dangle.
    m_nodes[size_t(id)].children = std::move(children);
}

int SectionTreeModel::nodeId(const QModelIndex& index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

QModelIndex SectionTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.model() != this))
        return {};
    const QVector<int>& children = childrenOf(nodeId(parent));
    if (row >= children.size())
        return {};
    // The node id is the internal id; nodeId() reads it back.
    return createIndex(row, 0, quintptr(children.at(row)));
}

QModelIndex SectionTreeModel::parent(const QModelIndex& child) const
{
    const int id = nodeId(child);
    if (id < 0)
        return {};
    const int parentId = m_nodes[size_t(id)].parent;
    if (parentId < 0)
        return {};
    // A parent's row is its position among its own siblings, stored when it was made.
    return createIndex(m_nodes[size_t(parentId)].position, 0, quintptr(parentId));
}

int SectionTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return childrenOf(nodeId(parent)).size();
}

int SectionTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool SectionTreeModel::hasChildren(const QModelIndex& parent) const
{
    const int id = nodeId(parent);
    if (id < 0)
        return !childrenOf(-1).isEmpty();
    if (parent.column() != 0)
        return false;
    const Node& node = m_nodes[size_t(id)];
    // Loaded children answer at once, without reading the flag.
    if (node.loaded && !node.children.isEmpty())
        return true;
    // The expand mark follows the row's children flag; a row that has subsections although its
    // flag says otherwise keeps the mark, so that no section becomes unreachable.
    if (m_dataset) {
        const int flagColumn = m_dataset->fieldIndex(m_hasChildrenField);
        // A set flag shows the mark without making the children, so nodes the user never opened
        // cost nothing.
        if (flagColumn >= 0 && m_dataset->value(node.row, flagColumn).toBool())
            return true;
    }
    // When the flag is clear or missing, the children are made to check for them.
    return !childrenOf(id).isEmpty();
}

QVariant SectionTreeModel::data(const QModelIndex& index, int role) const
{
    const int id = nodeId(index);
    if (id < 0 || !m_dataset)
        return {};
    const int row = m_nodes[size_t(id)].row;
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = m_dataset->value(row, m_listColumn);
        return v.isNull() ? QString() : v.toString();
    }
    case KeyRole:
        // value() gives false for a row outside m_hasKey, for example after a rebuild that found
        // no key column.
        return m_hasKey.value(row) ? QVariant(m_keys[row]) : QVariant();
    case RowRole:
        return row;
    default:
        return {};
    }
}

Qt::ItemFlags SectionTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int SectionTreeModel::tableRow(const QModelIndex& index) const
{
    const int id = nodeId(index);
    return id < 0 ? -1 : m_nodes[size_t(id)].row;
}

QModelIndex SectionTreeModel::indexOfRow(int tableRow) const
{
    if (tableRow < 0 || tableRow >= m_hasParent.size())
        return {};
    // The rows on the way up, each the first row with its parent's key, up to a top-level row.
    QVector<int> path{tableRow};
    // Climbs parent values until it reaches a row whose parent is 0. The size bound and the
    // contains test stop the climb on cycles.
    for (int row = tableRow; m_parents[row] != 0;) {
        if (!m_hasParent[row] || path.size() > m_hasParent.size())
            return {};
        // Always climbs through the first row with the parent key, the same row indexOfKey() would
        // use.
        const auto up = m_rowOfKey.constFind(m_parents[row]);
        if (up == m_rowOfKey.constEnd() || path.contains(*up))
            return {};
        row = *up;
        path.prepend(row);
    }
    // The top row must hold a real parent value, not just the 0 left when it has none.
    if (!m_hasParent[path.first()])
        return {};
    QModelIndex index;
    // Makes each ancestor's children as an expand would. It fails when a row was skipped as a
    // repeat of an ancestor's key.
    for (int row : path) {
        const QVector<int>& children = childrenOf(nodeId(index));
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&](int id) { return m_nodes[size_t(id)].row == row; });
        if (found == children.end())
            return {};
        index = createIndex(int(found - children.begin()), 0, quintptr(*found));
    }
    return index;
}

QModelIndex SectionTreeModel::indexOfKey(qint64 key) const
{
    const auto row = m_rowOfKey.constFind(key);
    return row == m_rowOfKey.constEnd() ? QModelIndex() : indexOfRow(*row);
}

bool SectionTreeModel::selectNode(const QModelIndex& index)
{
    const int row = tableRow(index);
    // Rows without a whole-number key cannot be located.
    if (row < 0 || !m_dataset || !m_dataset->isOpen() || !m_hasKey.value(row))
        return false;
    return m_dataset->locate(m_keyField, m_keys[row]);
}

} // namespace cb
