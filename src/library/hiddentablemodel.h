#pragma once

#include "library/basesqltablemodel.h"

// The tracks hidden from the library, which may be unhidden or purged.
class HiddenTableModel : public BaseSqlTableModel {
    Q_OBJECT
  public:
    HiddenTableModel(QObject* pParent, TrackCollection* pTrackCollection);
    ~HiddenTableModel() override;

    void setTableModel();

    bool isColumnInternal(int column) override;
    void unhideTracks(const QModelIndexList& indices) override;
    void purgeTracks(const QModelIndexList& indices) override;
    int getCapabilities() const override;
};
