#pragma once

#include "library/purgeabletablemodel.h"

// The tracks hidden from the library, which may be unhidden or purged.
class HiddenTableModel : public PurgeableTableModel {
    Q_OBJECT
  public:
    HiddenTableModel(QObject* pParent, TrackCollection* pTrackCollection);
    ~HiddenTableModel() override;

    void unhideTracks(const QModelIndexList& indices) override;
    int getCapabilities() const override;
};
