#include "library/sidebarmodel.h"

#include "library/libraryfeature.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"

namespace {

TreeItemModel* treeModelOf(LibraryFeature* pFeature) {
    return pFeature ? qobject_cast<TreeItemModel*>(pFeature->getChildModel()) : nullptr;
}

} // namespace

SidebarModel::SidebarModel(QObject* pParent)
        : QAbstractItemModel(pParent) {
    m_pressedUntilClickedTimer.setSingleShot(true);
    connect(&m_pressedUntilClickedTimer,
            &QTimer::timeout,
            this,
            &SidebarModel::slotPressedUntilClickedTimeout);
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::addLibraryFeature(LibraryFeature* pFeature) {
    m_features.append(pFeature);
    connect(pFeature, &LibraryFeature::featureIsLoading, this, &SidebarModel::slotFeatureIsLoading);
    connect(pFeature,
            &LibraryFeature::featureLoadingFinished,
            this,
            &SidebarModel::slotFeatureLoadingFinished);
    connect(pFeature, &LibraryFeature::featureSelect, this, &SidebarModel::slotFeatureSelect);
    QAbstractItemModel* pModel = pFeature->getChildModel();
    if (!pModel) {
        return;
    }
    connect(pModel, &QAbstractItemModel::dataChanged, this, &SidebarModel::slotDataChanged);
    connect(pModel,
            &QAbstractItemModel::rowsAboutToBeInserted,
            this,
            &SidebarModel::slotRowsAboutToBeInserted);
    connect(pModel,
            &QAbstractItemModel::rowsAboutToBeRemoved,
            this,
            &SidebarModel::slotRowsAboutToBeRemoved);
    connect(pModel, &QAbstractItemModel::rowsInserted, this, &SidebarModel::slotRowsInserted);
    connect(pModel, &QAbstractItemModel::rowsRemoved, this, &SidebarModel::slotRowsRemoved);
    connect(pModel,
            &QAbstractItemModel::modelAboutToBeReset,
            this,
            &SidebarModel::slotModelAboutToBeReset);
    connect(pModel, &QAbstractItemModel::modelReset, this, &SidebarModel::slotModelReset);
}

void SidebarModel::activateDefaultSelection() {
    if (m_defaultSelectedIndex < 0 || m_defaultSelectedIndex >= m_features.size()) {
        return;
    }
    emit selectIndex(index(m_defaultSelectedIndex, 0));
    m_features.at(m_defaultSelectedIndex)->activate();
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount(parent)) {
        return QModelIndex();
    }
    if (!parent.isValid()) {
        return row < m_features.size() ? createIndex(row, column, const_cast<SidebarModel*>(this))
                                       : QModelIndex();
    }
    TreeItem* pParentItem = nullptr;
    if (isFeatureRow(parent)) {
        TreeItemModel* pModel = treeModelOf(featureOfRow(parent));
        pParentItem = pModel ? pModel->getRootItem() : nullptr;
    } else {
        pParentItem = static_cast<TreeItem*>(parent.internalPointer());
    }
    TreeItem* pChild = pParentItem ? pParentItem->child(row) : nullptr;
    return pChild ? createIndex(row, column, pChild) : QModelIndex();
}

QModelIndex SidebarModel::parent(const QModelIndex& index) const {
    if (!index.isValid() || isFeatureRow(index)) {
        return QModelIndex();
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    TreeItem* pParent = pItem ? pItem->parent() : nullptr;
    if (!pParent) {
        return QModelIndex();
    }
    if (!pParent->parent()) {
        // A child of a feature model's root: its parent is the feature row.
        return featureIndex(pItem->feature());
    }
    return createIndex(pParent->rowInParent(), 0, pParent);
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return m_features.size();
    }
    if (parent.column() > 0) {
        return 0;
    }
    if (isFeatureRow(parent)) {
        TreeItemModel* pModel = treeModelOf(featureOfRow(parent));
        return pModel ? pModel->rowCount() : 0;
    }
    auto* pItem = static_cast<TreeItem*>(parent.internalPointer());
    return pItem ? pItem->childCount() : 0;
}

int SidebarModel::columnCount(const QModelIndex& parent) const {
    Q_UNUSED(parent);
    return 1;
}

bool SidebarModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return QVariant();
    }
    if (isFeatureRow(index)) {
        LibraryFeature* pFeature = featureOfRow(index);
        if (!pFeature) {
            return QVariant();
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return pFeature->title();
        case Qt::DecorationRole:
            return pFeature->getIcon();
        default:
            return QVariant();
        }
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    TreeItemModel* pModel = pItem ? treeModelOf(pItem->feature()) : nullptr;
    if (!pModel) {
        return QVariant();
    }
    return pModel->data(childModelIndex(index), role);
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

bool SidebarModel::dropAccept(const QModelIndex& index, const QList<QUrl>& urls, QObject* pSource) {
    if (!index.isValid()) {
        return false;
    }
    if (isFeatureRow(index)) {
        LibraryFeature* pFeature = featureOfRow(index);
        return pFeature && pFeature->dropAccept(urls, pSource);
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    return pItem && pItem->feature() && pItem->feature()->dropAcceptChild(index, urls, pSource);
}

bool SidebarModel::dragMoveAccept(const QModelIndex& index, const QUrl& url) {
    if (!index.isValid()) {
        return false;
    }
    if (isFeatureRow(index)) {
        LibraryFeature* pFeature = featureOfRow(index);
        return pFeature && pFeature->dragMoveAccept(url);
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    return pItem && pItem->feature() && pItem->feature()->dragMoveAcceptChild(index, url);
}

bool SidebarModel::hasTrackTable(const QModelIndex& index) const {
    if (!isFeatureRow(index)) {
        return false;
    }
    LibraryFeature* pFeature = featureOfRow(index);
    return pFeature && pFeature->hasTrackTable();
}

void SidebarModel::stopPressedUntilClickedTimer() {
    m_pressedUntilClickedTimer.stop();
    m_pressedIndex = QModelIndex();
}

void SidebarModel::pressed(const QModelIndex& index) {
    stopPressedUntilClickedTimer();
    if (!index.isValid()) {
        return;
    }
    m_pressedIndex = index;
    m_pressedUntilClickedTimer.start(kPressedUntilClickedTimeoutMillis);
}

void SidebarModel::slotPressedUntilClickedTimeout() {
    if (!m_pressedIndex.isValid()) {
        return;
    }
    const QModelIndex index = m_pressedIndex;
    stopPressedUntilClickedTimer();
    clicked(index);
}

void SidebarModel::clicked(const QModelIndex& index) {
    stopPressedUntilClickedTimer();
    if (!index.isValid()) {
        return;
    }
    if (isFeatureRow(index)) {
        if (LibraryFeature* pFeature = featureOfRow(index)) {
            pFeature->activate();
        }
        return;
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    if (pItem && pItem->feature()) {
        pItem->feature()->activateChild(index);
    }
}

void SidebarModel::doubleClicked(const QModelIndex& index) {
    stopPressedUntilClickedTimer();
    if (!index.isValid() || isFeatureRow(index)) {
        return;
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    if (pItem && pItem->feature()) {
        pItem->feature()->onLazyChildExpandation(index);
    }
}

void SidebarModel::rightClicked(const QPoint& globalPos, const QModelIndex& index) {
    stopPressedUntilClickedTimer();
    if (!index.isValid()) {
        return;
    }
    if (isFeatureRow(index)) {
        if (LibraryFeature* pFeature = featureOfRow(index)) {
            pFeature->activate();
            pFeature->onRightClick(globalPos);
        }
        return;
    }
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    if (pItem && pItem->feature()) {
        pItem->feature()->activateChild(index);
        pItem->feature()->onRightClickChild(globalPos, index);
    }
}

void SidebarModel::slotFeatureSelect(LibraryFeature* pFeature, const QModelIndex& index) {
    if (index.isValid()) {
        emit selectIndex(createIndex(index.row(), index.column(), index.internalPointer()));
        return;
    }
    emit selectIndex(featureIndex(pFeature));
}

LibraryFeature* SidebarModel::featureOfRow(const QModelIndex& index) const {
    const int row = index.row();
    return row >= 0 && row < m_features.size() ? m_features.at(row) : nullptr;
}

QModelIndex SidebarModel::featureIndex(LibraryFeature* pFeature) const {
    const int row = m_features.indexOf(pFeature);
    if (row < 0) {
        return QModelIndex();
    }
    return createIndex(row, 0, const_cast<SidebarModel*>(this));
}

QModelIndex SidebarModel::childModelIndex(const QModelIndex& index) const {
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    TreeItemModel* pModel = pItem ? treeModelOf(pItem->feature()) : nullptr;
    return pModel ? pModel->indexOfItem(pItem, index.column()) : QModelIndex();
}

QModelIndex SidebarModel::translateSourceIndex(
        const QModelIndex& index, const QObject* pSender) const {
    const auto* pModel = qobject_cast<const QAbstractItemModel*>(pSender);
    if (!pModel) {
        return QModelIndex();
    }
    if (index.isValid()) {
        return createIndex(index.row(), index.column(), index.internalPointer());
    }
    // The child model's root: the row of its feature (the last one wins
    // when features share a model).
    for (int row = m_features.size() - 1; row >= 0; --row) {
        if (m_features.at(row)->getChildModel() == pModel) {
            return createIndex(row, 0, const_cast<SidebarModel*>(this));
        }
    }
    return QModelIndex();
}

QModelIndex SidebarModel::translateChildIndex(const QModelIndex& index) const {
    return translateSourceIndex(index, sender());
}

void SidebarModel::slotDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    emit dataChanged(translateChildIndex(topLeft), translateChildIndex(bottomRight));
}

void SidebarModel::slotRowsAboutToBeInserted(const QModelIndex& parent, int start, int end) {
    beginInsertRows(translateChildIndex(parent), start, end);
}

void SidebarModel::slotRowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    beginRemoveRows(translateChildIndex(parent), start, end);
}

void SidebarModel::slotRowsInserted(const QModelIndex& parent, int start, int end) {
    Q_UNUSED(parent);
    Q_UNUSED(start);
    Q_UNUSED(end);
    endInsertRows();
}

void SidebarModel::slotRowsRemoved(const QModelIndex& parent, int start, int end) {
    Q_UNUSED(parent);
    Q_UNUSED(start);
    Q_UNUSED(end);
    endRemoveRows();
}

void SidebarModel::slotModelAboutToBeReset() {
    beginResetModel();
}

void SidebarModel::slotModelReset() {
    endResetModel();
}

void SidebarModel::slotFeatureIsLoading(LibraryFeature* pFeature, bool selectFeature) {
    const QModelIndex index = featureIndex(pFeature);
    if (index.isValid()) {
        emit dataChanged(index, index);
    }
    if (selectFeature) {
        slotFeatureSelect(pFeature);
    }
}

void SidebarModel::slotFeatureLoadingFinished(LibraryFeature* pFeature) {
    const QModelIndex index = featureIndex(pFeature);
    if (index.isValid()) {
        emit dataChanged(index, index);
    }
    slotFeatureSelect(pFeature);
}
