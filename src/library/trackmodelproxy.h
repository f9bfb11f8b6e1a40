#pragma once

#include <QSortFilterProxyModel>
#include <QString>

#include "library/trackmodel.h"

// A filter and sort proxy over a track model that is a TrackModel itself,
// so that track tables can show it. When it handles searches, a search
// filters its rows by the text in any column and the wrapped model is
// not asked; otherwise searches go to the wrapped model. GUI thread.
class TrackModelProxy : public QSortFilterProxyModel, public TrackModel {
    Q_OBJECT
  public:
    explicit TrackModelProxy(QObject* pParent = nullptr, bool handleSearches = true);
    ~TrackModelProxy() override;

    // The model must also be a TrackModel; null unwraps.
    void setSourceModel(QAbstractItemModel* pSourceModel) override;
    TrackModel* wrappedModel() const {
        return m_pTrackModel;
    }

    TrackPointer getTrack(const QModelIndex& index) const override;
    QString getTrackLocation(const QModelIndex& index) const override;
    TrackId getTrackId(const QModelIndex& index) const override;
    const QList<int> getTrackRows(TrackId trackId) const override;
    void search(const QString& text, const QString& extraFilter = QString()) override;
    // The remembered search when the proxy handles searches, else the
    // wrapped model's; empty without a wrapped model.
    const QString currentSearch() const override;
    bool isColumnInternal(int column) override;
    bool isColumnHiddenByDefault(int column) override;
    void removeTracks(const QModelIndexList& indices) override;
    int addTracks(const QModelIndex& destination, const QList<QString>& locations) override;
    void moveTrack(const QModelIndex& source, const QModelIndex& destination) override;
    bool isLocked() override;
    QAbstractItemDelegate* delegateForColumn(int column, QObject* pParent) override;
    int getCapabilities() const override;
    QString getModelSetting(const QString& name) override;
    bool setModelSetting(const QString& name, const QVariant& value) override;
    int fieldIndex(const QString& fieldName) const override;
    void select() override;

  private:
    QModelIndexList mapListToSource(const QModelIndexList& indices) const;

    TrackModel* m_pTrackModel = nullptr;
    QString m_currentSearch;
    const bool m_bHandleSearches;
};
