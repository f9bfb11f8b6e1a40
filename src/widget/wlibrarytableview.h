#pragma once

#include <QFont>
#include <QHash>
#include <QTableView>

#include "preferences/configkey.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/libraryview.h"

class TrackModel;

// The base of the table-shaped library pages: fixed look and selection
// behaviour, the signals by which a page asks for tracks to be loaded, and
// remembered vertical scroll positions, one saved by key and one per track
// model (a model's address only; it is never dereferenced). GUI thread.
class WLibraryTableView : public QTableView, public virtual LibraryView {
    Q_OBJECT
  public:
    WLibraryTableView(QWidget* pParent, UserSettingsPointer pConfig, ConfigKey scrollPositionKey);

    void moveSelectionBy(int delta) override;

    void saveScrollPosition();
    void restoreScrollPosition();
    void saveModelScrollPosition(TrackModel* pModel);
    // A model seen for the first time starts at the top.
    void restoreModelScrollPosition(TrackModel* pModel);

  signals:
    void loadTrack(TrackPointer pTrack);
    void loadTrackToPlayer(TrackPointer pTrack, QString group, bool play = false);
    void trackSelected(TrackPointer pTrack);
    void onlyCachedCoverArt(bool onlyCached);
    void scrollValueChanged(int value);

  public slots:
    void setTrackTableFont(QFont font);
    void setTrackTableRowHeight(int rowHeight);
    void setSelectedClick(bool enable);

  private:
    const UserSettingsPointer m_pConfig;
    const ConfigKey m_scrollPositionKey;
    int m_savedScrollPosition;
    QHash<TrackModel*, int> m_modelScrollPositions;
};
