#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

class LibraryFeature;

// A node of a feature's child tree in the sidebar. A node owns its
// children; the feature is not owned.
class TreeItem {
  public:
    TreeItem(LibraryFeature* pFeature, QString label, QVariant data);
    ~TreeItem();
    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;

    // Creates, appends and returns a child of this node's feature.
    TreeItem* appendChild(QString label, QVariant data);
    // Moves count nodes from the front of items behind the existing
    // children, taking ownership of them.
    void insertChildren(QList<TreeItem*>& items, int position, int count);
    // Removes and deletes count children from position on.
    void removeChildren(int position, int count);

    // The position among the parent's children; -1 without a parent.
    int rowInParent() const;

    LibraryFeature* feature() const {
        return m_pFeature;
    }
    TreeItem* parent() const {
        return m_pParent;
    }
    const QList<TreeItem*>& children() const {
        return m_children;
    }
    TreeItem* child(int row) const {
        return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
    }
    int childCount() const {
        return m_children.size();
    }
    bool hasChildren() const {
        return !m_children.isEmpty();
    }

    const QString& getLabel() const {
        return m_label;
    }
    void setLabel(const QString& label) {
        m_label = label;
    }
    const QVariant& getData() const {
        return m_data;
    }
    void setData(const QVariant& data) {
        m_data = data;
    }
    const QIcon& getIcon() const {
        return m_icon;
    }
    void setIcon(const QIcon& icon) {
        m_icon = icon;
    }
    bool isBold() const {
        return m_bold;
    }
    void setBold(bool bold) {
        m_bold = bold;
    }

  private:
    LibraryFeature* const m_pFeature;
    TreeItem* m_pParent = nullptr;
    QList<TreeItem*> m_children;
    QString m_label;
    QVariant m_data;
    QIcon m_icon;
    bool m_bold = false;
};
