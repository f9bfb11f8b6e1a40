#pragma once

#include "library/basesqltablemodel.h"

// The library's tracks whose files are missing (and that are not hidden),
// which may be purged.
class MissingTableModel : public BaseSqlTableModel {
    Q_OBJECT
  public:
    MissingTableModel(QObject* pParent, TrackCollection* pTrackCollection);
    ~MissingTableModel() override;

    void setTableModel();

    bool isColumnInternal(int column) override;
    void purgeTracks(const QModelIndexList& indices) override;
    int getCapabilities() const override;
};
