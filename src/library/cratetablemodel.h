#pragma once

#include "library/basesqltablemodel.h"
#include "library/crate/crateid.h"

// The tracks of one crate that are not hidden from the library, through a
// temporary view "crate_<id>". A locked crate keeps its tracks.
class CrateTableModel : public BaseSqlTableModel {
    Q_OBJECT
  public:
    CrateTableModel(QObject* pParent, TrackCollection* pTrackCollection);
    ~CrateTableModel() override;

    void selectCrate(CrateId crateId);
    CrateId selectedCrate() const {
        return m_selectedCrate;
    }

    bool isColumnInternal(int column) override;
    // The crate has no order: the index is not used.
    int addTracks(const QModelIndex& index, const QList<QString>& locations) override;
    void removeTracks(const QModelIndexList& indices) override;
    int getCapabilities() const override;

  private:
    CrateId m_selectedCrate;
};
