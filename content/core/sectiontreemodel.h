#pragma once

#include "database.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QVector>

#include <vector>

namespace cb {

// A tree of sections over a self-referencing table: the top level holds the rows whose parent
// field is 0, the children of a node are the rows whose parent field equals the node's key
// (both compared as numbers). Captions come from the caption field, expand marks from the
// children-flag field.
//
// The rows are grouped by parent once, when the bound query opens; nodes are made when their
// parent is first expanded, so building and expanding never scan the table. Nothing here moves
// the query's current row, except selectNode(), which moves it to the node's row.
//
// Rows whose parent names no row are not shown. A row never appears below itself, so parent
// values that form a cycle cannot make the tree endless.
class SectionTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Roles { KeyRole = Qt::UserRole + 1, RowRole };

    explicit SectionTreeModel(QObject* parent = nullptr);
    ~SectionTreeModel() override;

    // Binding. Setting a different query or key, parent or caption field rebuilds the tree from the
    // top level; setting the present value again changes nothing. The children-flag field is stored
    // without a rebuild. A closed query gives an empty tree, built when the query opens.
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_dataset; }
    void setKeyFieldName(const QString& name);
    void setParentFieldName(const QString& name);
    void setListFieldName(const QString& name);
    void setHasChildrenFieldName(const QString& name);

    // Moves the bound query to the first row whose key equals the node's key. When no row has it,
    // the query stays where it is; that is not an error. Returns whether the query was moved.
    bool selectNode(const QModelIndex& index);

    // The node's table row (-1 for none) and key.
    int tableRow(const QModelIndex& index) const;
    // The node of a table row, its ancestors made as an expand would make them; invalid when the
    // row is not shown in the tree (its parents lead to no top-level row).
    QModelIndex indexOfRow(int tableRow) const;
    // The node of the first row with the key; invalid when none is shown.
    QModelIndex indexOfKey(qint64 key) const;
    // How many times the tree was rebuilt from the top level (for callers that care).
    int buildCount() const { return m_buildCount; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node
    {
        int row;      // table row
        int parent;   // node id of the parent, -1 at the top level
        int position; // place among its parent's children
        bool loaded = false;
        QVector<int> children; // node ids
    };

    void rebuild();
    void buildIndex();
    void loadChildren(int nodeId) const;
    const QVector<int>& childrenOf(int nodeId) const; // -1: top level
    int nodeId(const QModelIndex& index) const;

    QPointer<db::Dataset> m_dataset;
    QString m_keyField = QStringLiteral("Key");
    QString m_parentField = QStringLiteral("Parent");
    QString m_listField = QStringLiteral("Name");
    QString m_hasChildrenField = QStringLiteral("HasChildren");
    int m_keyColumn = -1;
    int m_parentColumn = -1;
    int m_listColumn = -1;

    // Built once per opening of the query: the rows ordered by parent value (then by table
    // order), so that the children of a key are one run found by binary search.
    struct ParentEntry
    {
        qint64 parent;
        int row;
        bool operator<(const ParentEntry& other) const
        {
            return parent < other.parent || (parent == other.parent && row < other.row);
        }
    };
    std::pair<const ParentEntry*, const ParentEntry*> rowsWithParent(qint64 parent) const;
    std::vector<ParentEntry> m_byParent;
    QVector<qint64> m_keys; // key of each row (valid where m_hasKey)
    QVector<bool> m_hasKey;
    QVector<qint64> m_parents; // parent value of each row (valid where m_hasParent)
    QVector<bool> m_hasParent;
    QHash<qint64, int> m_rowOfKey; // the first row with each key

    mutable std::vector<Node> m_nodes;
    mutable QVector<int> m_topLevel;
    int m_buildCount = 0;
    QMetaObject::Connection m_openedConnection;
    QMetaObject::Connection m_closedConnection;
    QMetaObject::Connection m_destroyedConnection;
};

} // namespace cb
