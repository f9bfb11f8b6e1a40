#include "library/baseexternallibraryfeature.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "library/baseexternaltrackmodel.h"
#include "library/dao/playlistdao.h"
#include "library/trackcollection.h"

BaseExternalLibraryFeature::BaseExternalLibraryFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection)
        : LibraryFeature(pParent, std::move(pConfig)),
          m_pTrackCollection(pTrackCollection),
          m_pAddToAutoDJAction(new QAction(tr("Add to Auto DJ Queue (bottom)"), this)),
          m_pAddToAutoDJTopAction(new QAction(tr("Add to Auto DJ Queue (top)"), this)),
          m_pImportAsTarvoPlaylistAction(new QAction(tr("Import Playlist"), this)) {
    connect(m_pAddToAutoDJAction,
            &QAction::triggered,
            this,
            &BaseExternalLibraryFeature::slotAddToAutoDJ);
    connect(m_pAddToAutoDJTopAction,
            &QAction::triggered,
            this,
            &BaseExternalLibraryFeature::slotAddToAutoDJTop);
    connect(m_pImportAsTarvoPlaylistAction,
            &QAction::triggered,
            this,
            &BaseExternalLibraryFeature::slotImportAsTarvoPlaylist);
}

BaseExternalLibraryFeature::~BaseExternalLibraryFeature() = default;

void BaseExternalLibraryFeature::onRightClick(const QPoint& globalPos) {
    Q_UNUSED(globalPos);
}

void BaseExternalLibraryFeature::onRightClickChild(
        const QPoint& globalPos, const QModelIndex& index) {
    m_lastRightClickedIndex = index;
    QMenu menu;
    menu.addAction(m_pAddToAutoDJAction);
    menu.addAction(m_pAddToAutoDJTopAction);
    menu.addSeparator();
    menu.addAction(m_pImportAsTarvoPlaylistAction);
    menu.exec(globalPos);
}

QList<TrackId> BaseExternalLibraryFeature::resolvePlaylistTracks(
        const BaseExternalTrackModel& model, int playlistId) {
    QList<QString> locations;
    for (const QString& location : model.playlistLocations(playlistId)) {
        if (QFileInfo(location).isFile()) {
            locations.append(location);
        }
    }
    if (locations.isEmpty()) {
        return {};
    }
    return m_pTrackCollection->resolveTrackIdsFromLocations(locations);
}

void BaseExternalLibraryFeature::slotAddToAutoDJ() {
    addToAutoDJ(false);
}

void BaseExternalLibraryFeature::slotAddToAutoDJTop() {
    addToAutoDJ(true);
}

void BaseExternalLibraryFeature::addToAutoDJ(bool onTop) {
    QList<TrackId> trackIds;
    QString playlistName;
    collectRightClickedTracks(&trackIds, &playlistName);
    if (trackIds.isEmpty()) {
        return;
    }
    m_pTrackCollection->getPlaylistDAO().addTracksToAutoDjQueue(trackIds, onTop);
}

void BaseExternalLibraryFeature::slotImportAsTarvoPlaylist() {
    QList<TrackId> trackIds;
    QString playlistName;
    collectRightClickedTracks(&trackIds, &playlistName);
    if (trackIds.isEmpty()) {
        return;
    }
    PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();
    const int playlistId = playlistDao.createUniquePlaylist(&playlistName);
    if (playlistId == -1) {
        QMessageBox::warning(nullptr,
                tr("Playlist Creation Failed"),
                tr("An unknown error occurred while creating playlist: ") + playlistName);
        return;
    }
    playlistDao.appendTracksToPlaylist(trackIds, playlistId);
}
