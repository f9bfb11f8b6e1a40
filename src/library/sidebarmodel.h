#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QTimer>
#include <QUrl>

#include "widget/sidebarfeaturemodel.h"

class LibraryFeature;
class TreeItem;

// The sidebar's tree: one top-level row per feature (its index carries
// this model as internal pointer), below each the rows of the feature's
// child model (carrying that model's TreeItem). Turns the sidebar's mouse
// events into feature calls and relays the child models' changes.
// GUI thread.
class SidebarModel : public QAbstractItemModel, public SidebarFeatureModel {
    Q_OBJECT
  public:
    static constexpr int kPressedUntilClickedTimeoutMillis = 300;

    explicit SidebarModel(QObject* pParent = nullptr);
    ~SidebarModel() override;

    void addLibraryFeature(LibraryFeature* pFeature);
    const QList<LibraryFeature*>& features() const {
        return m_features;
    }
    // The row activated once the skin is loaded; out of range (or
    // negative) selects nothing.
    void setDefaultSelection(int row) {
        m_defaultSelectedIndex = row;
    }
    void activateDefaultSelection();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

    bool dropAccept(const QModelIndex& index, const QList<QUrl>& urls, QObject* pSource) override;
    bool dragMoveAccept(const QModelIndex& index, const QUrl& url) override;
    bool hasTrackTable(const QModelIndex& index) const override;

  signals:
    void selectIndex(const QModelIndex& index);

  public slots:
    void pressed(const QModelIndex& index);
    void clicked(const QModelIndex& index);
    void doubleClicked(const QModelIndex& index);
    void rightClicked(const QPoint& globalPos, const QModelIndex& index);
    void slotFeatureSelect(LibraryFeature* pFeature, const QModelIndex& index = QModelIndex());

    void slotDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void slotRowsAboutToBeInserted(const QModelIndex& parent, int start, int end);
    void slotRowsAboutToBeRemoved(const QModelIndex& parent, int start, int end);
    void slotRowsInserted(const QModelIndex& parent, int start, int end);
    void slotRowsRemoved(const QModelIndex& parent, int start, int end);
    void slotModelAboutToBeReset();
    void slotModelReset();
    void slotFeatureIsLoading(LibraryFeature* pFeature, bool selectFeature);
    void slotFeatureLoadingFinished(LibraryFeature* pFeature);

  private slots:
    void slotPressedUntilClickedTimeout();

  private:
    bool isFeatureRow(const QModelIndex& index) const {
        return index.isValid() && index.internalPointer() == this;
    }
    LibraryFeature* featureOfRow(const QModelIndex& index) const;
    // The sidebar index of a sender's index (see the class comment).
    QModelIndex translateChildIndex(const QModelIndex& index) const;
    QModelIndex translateSourceIndex(const QModelIndex& index, const QObject* pSender) const;
    QModelIndex featureIndex(LibraryFeature* pFeature) const;
    // The child model's own index of a sidebar child row.
    QModelIndex childModelIndex(const QModelIndex& index) const;
    void stopPressedUntilClickedTimer();

    QList<LibraryFeature*> m_features;
    int m_defaultSelectedIndex = 0;
    QTimer m_pressedUntilClickedTimer;
    QModelIndex m_pressedIndex;
};
