#pragma once

#include "library/basesqltablemodel.h"

// The whole track library: every track that is neither hidden nor
// missing. Selects again when tracks are added to the library.
class LibraryTableModel : public BaseSqlTableModel {
    Q_OBJECT
  public:
    LibraryTableModel(QObject* pParent,
            TrackCollection* pTrackCollection,
            const char* settingsNamespace = "tarvo.db.model.library");
    ~LibraryTableModel() override;

    void setTableModel();

    bool isColumnInternal(int column) override;
    int addTracks(const QModelIndex& index, const QList<QString>& locations) override;
    int getCapabilities() const override;
};
