/*
 * Keeps a tree of nodes in which a parent deletes its children and each child points back to its
 * parent.
 */
#include "library/treeitem.h"

#include <utility>

TreeItem::TreeItem(LibraryFeature* pFeature, QString label, QVariant data)
        : m_pFeature(pFeature),
          m_label(std::move(label)),
          m_data(std::move(data)) {
}

TreeItem::~TreeItem() {
    qDeleteAll(m_children);
}

TreeItem* TreeItem::appendChild(QString label, QVariant data) {
    auto* pChild = new TreeItem(m_pFeature, std::move(label), std::move(data));
    pChild->m_pParent = this;
    m_children.append(pChild);
    return pChild;
}

void TreeItem::insertChildren(QList<TreeItem*>& items, int position, int count) {
    // New nodes always go behind the existing children.
    Q_UNUSED(position);
    // Takes nodes out of the list as ownership moves, so what remains in it still belongs to the
    // caller.
    for (int i = 0; i < count && !items.isEmpty(); ++i) {
        TreeItem* pItem = items.takeFirst();
        pItem->m_pParent = this;
        m_children.append(pItem);
    }
}

void TreeItem::removeChildren(int position, int count) {
    // The next child slides into the freed place, so the position stays the same throughout.
    for (int i = 0; i < count && position >= 0 && position < m_children.size(); ++i) {
        delete m_children.takeAt(position);
    }
}

int TreeItem::rowInParent() const {
    if (!m_pParent) {
        return -1;
    }
    return m_pParent->m_children.indexOf(const_cast<TreeItem*>(this));
}
