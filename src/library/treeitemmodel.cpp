/*
 * Presents a tree of TreeItem nodes to Qt's views as a single column. Indexes carry the node's
 * pointer, and itemFromIndex() turns an invalid index into the root, so top-level and nested rows
 * take the same path. Changes to the tree's structure are made between the matching begin and end
 * calls, which keeps attached views in step.
 */
#include "library/treeitemmodel.h"

#include <QFont>

#include "library/treeitem.h"
#include "util/plaintooltip.h"

TreeItemModel::TreeItemModel(QObject* pParent)
        : QAbstractItemModel(pParent) {
}

// Defined here, where TreeItem is a complete type, because the unique_ptr member has to delete the
// root.
TreeItemModel::~TreeItemModel() = default;

QModelIndex TreeItemModel::index(int row, int column, const QModelIndex& parent) const {
    // Checks row and column against rowCount() and columnCount() for this parent.
    if (!hasIndex(row, column, parent)) {
        return QModelIndex();
    }
    TreeItem* pParent = itemFromIndex(parent);
    TreeItem* pChild = pParent ? pParent->child(row) : nullptr;
    return pChild ? createIndex(row, column, pChild) : QModelIndex();
}

QModelIndex TreeItemModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) {
        return QModelIndex();
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    TreeItem* pParent = pItem ? pItem->parent() : nullptr;
    // Children of the root are the top-level rows, whose parent in Qt's terms is the invalid
    // index.
    if (!pParent || pParent == m_pRoot.get()) {
        return QModelIndex();
    }
    return createIndex(pParent->rowInParent(), 0, pParent);
}

int TreeItemModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only the first column has children.
    if (parent.column() > 0) {
        return 0;
    }
    TreeItem* pItem = itemFromIndex(parent);
    return pItem ? pItem->childCount() : 0;
}

int TreeItemModel::columnCount(const QModelIndex& parent) const {
    Q_UNUSED(parent);
    return 1;
}

QVariant TreeItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    if (!pItem) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return pItem->getLabel();
    case Qt::ToolTipRole:
        // Playlist, crate, folder and imported names come from outside.
        return tarvo::plainToolTip(pItem->getLabel());
    case Qt::DecorationRole:
        return pItem->getIcon();
    case kDataRole:
        return pItem->getData();
    case kBoldRole:
        return pItem->isBold();
    case Qt::FontRole:
        if (pItem->isBold()) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

bool TreeItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) {
        return false;
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    if (!pItem) {
        return false;
    }
    // The default argument, Qt::EditRole, has no case here and is refused; a label is changed
    // through Qt::DisplayRole.
    switch (role) {
    case Qt::DisplayRole:
        pItem->setLabel(value.toString());
        break;
    case kDataRole:
        pItem->setData(value);
        break;
    case kBoldRole:
        pItem->setBold(value.toBool());
        break;
    default:
        return false;
    }
    // Sent without a list of roles, which means that any role may have changed; setting bold also
    // alters the font.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TreeItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TreeItemModel::removeRows(int position, int count, const QModelIndex& parent) {
    TreeItem* pParent = itemFromIndex(parent);
    if (!pParent || count <= 0 || position < 0 || position + count > pParent->childCount()) {
        return false;
    }
    // The last row is inclusive: position 2 and count 3 announce rows 2 to 4. Views must hear of
    // it before the nodes are deleted, as their indexes still point to them.
    beginRemoveRows(parent, position, position + count - 1);
    pParent->removeChildren(position, count);
    endRemoveRows();
    return true;
}

TreeItem* TreeItemModel::itemFromIndex(const QModelIndex& index) const {
    if (index.isValid() && index.internalPointer()) {
        return static_cast<TreeItem*>(index.internalPointer());
    }
    return m_pRoot.get();
}

void TreeItemModel::insertTreeItemRows(
        QList<TreeItem*>& rows, int position, const QModelIndex& parent) {
    if (rows.isEmpty()) {
        return;
    }
    TreeItem* pParent = itemFromIndex(parent);
    if (!pParent) {
        return;
    }
    // Taken beforehand, because insertChildren() empties the list.
    const int count = rows.size();
    // insertChildren() ignores the position and appends, so the announced rows are the real ones
    // only when position equals the parent's child count.
    beginInsertRows(parent, position, position + count - 1);
    pParent->insertChildren(rows, position, count);
    endInsertRows();
}

TreeItem* TreeItemModel::setRootItem(TreeItem* pRoot) {
    beginResetModel();
    // Destroys the old nodes, so indexes obtained earlier must not be used after this.
    m_pRoot.reset(pRoot);
    endResetModel();
    return pRoot;
}

QModelIndex TreeItemModel::indexOfItem(TreeItem* pItem, int column) const {
    if (!pItem || pItem == m_pRoot.get() || !pItem->parent()) {
        return QModelIndex();
    }
    return createIndex(pItem->rowInParent(), column, pItem);
}

void TreeItemModel::repaintItem(const QModelIndex& index) {
    emit dataChanged(index, index);
}

void TreeItemModel::repaintAll() {
    const int rows = rowCount();
    // Without rows, the last index below would be asked for row -1 and be invalid.
    if (rows == 0) {
        return;
    }
    emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}
