#pragma once

#include "library/librarytablemodel.h"

// The library table of the analysis view: all tracks, or those added in
// the last seven days.
class AnalysisLibraryTableModel : public LibraryTableModel {
    Q_OBJECT
  public:
    AnalysisLibraryTableModel(QObject* pParent, TrackCollection* pTrackCollection);
    ~AnalysisLibraryTableModel() override;

  public slots:
    void showRecentSongs();
    void showAllSongs();
};
