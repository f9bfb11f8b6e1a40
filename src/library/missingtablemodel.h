#pragma once

#include "library/purgeabletablemodel.h"

// The library's tracks whose files are missing (and that are not hidden),
// which may be purged.
class MissingTableModel : public PurgeableTableModel {
    Q_OBJECT
  public:
    MissingTableModel(QObject* pParent, TrackCollection* pTrackCollection);
    ~MissingTableModel() override;

    int getCapabilities() const override;
};
