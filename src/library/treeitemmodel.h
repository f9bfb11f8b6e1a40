#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <memory>

class TreeItem;

// The item model of a feature's child tree. Every index it gives out
// carries its TreeItem as internal pointer. GUI thread.
class TreeItemModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    static constexpr int kDataRole = Qt::UserRole;
    static constexpr int kBoldRole = Qt::UserRole + 1;

    explicit TreeItemModel(QObject* pParent = nullptr);
    ~TreeItemModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int position, int count, const QModelIndex& parent = QModelIndex()) override;

    // The node of a valid index, else the root (null before a root is set).
    TreeItem* itemFromIndex(const QModelIndex& index) const;
    // Appends the nodes under parent (the root for an invalid index),
    // taking them out of rows. Callers pass the parent's child count.
    void insertTreeItemRows(QList<TreeItem*>& rows, int position,
            const QModelIndex& parent = QModelIndex());
    // Takes ownership; the old tree is destroyed.
    TreeItem* setRootItem(TreeItem* pRoot);
    // The index of a node of this model's tree; invalid for the root.
    QModelIndex indexOfItem(TreeItem* pItem, int column = 0) const;
    TreeItem* getRootItem() const {
        return m_pRoot.get();
    }

    void repaintItem(const QModelIndex& index);
    void repaintAll();

  private:
    std::unique_ptr<TreeItem> m_pRoot;
};
