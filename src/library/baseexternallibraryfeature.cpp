/*
 * Carries the sidebar behaviour shared by features that show another player's library. A
 * right-click on a child stores its index and opens a menu; the chosen action asks the subclass,
 * through collectRightClickedTracks(), for track ids and a name, then queues them or makes a
 * playlist of them. For subclasses that import, showLoading(), takeImportedTree() and
 * finishLoading() cover the steps from start to end.
 */
#include "library/baseexternallibraryfeature.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>

#include "library/baseexternaltrackmodel.h"
#include "library/basetrackcache.h"
#include "library/dao/playlistdao.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BaseExternalLibraryFeature");

} // namespace

BaseExternalLibraryFeature::BaseExternalLibraryFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection,
        const QString& title,
        const QString& iconPath)
        : LibraryFeature(pParent, std::move(pConfig)),
          m_pTrackCollection(pTrackCollection),
          m_pChildModel(new TreeItemModel(this)),
          m_title(title),
          m_icon(iconPath),
          m_pAddToAutoDJAction(new QAction(tr("Add to Auto DJ Queue (bottom)"), this)),
          m_pAddToAutoDJTopAction(new QAction(tr("Add to Auto DJ Queue (top)"), this)),
          m_pImportAsTarvoPlaylistAction(new QAction(tr("Import Playlist"), this)) {
    // An empty root gives the sidebar a usable model before any playlists are known.
    m_pChildModel->setRootItem(new TreeItem(this, QString(), QVariant()));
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

QVariant BaseExternalLibraryFeature::title() {
    // Not constant: showLoading() and finishLoading() change it.
    return m_title;
}

QIcon BaseExternalLibraryFeature::getIcon() {
    return m_icon;
}

QAbstractItemModel* BaseExternalLibraryFeature::getChildModel() {
    return m_pChildModel;
}

void BaseExternalLibraryFeature::onRightClick(const QPoint& globalPos) {
    Q_UNUSED(globalPos);
}

void BaseExternalLibraryFeature::onRightClickChild(
        const QPoint& globalPos, const QModelIndex& index) {
    // Stored before the menu opens, because exec() returns only after the chosen action's slot has
    // run, and that slot reads the index.
    m_lastRightClickedIndex = index;
    QMenu menu;
    menu.addAction(m_pAddToAutoDJAction);
    menu.addAction(m_pAddToAutoDJTopAction);
    menu.addSeparator();
    menu.addAction(m_pImportAsTarvoPlaylistAction);
    menu.exec(globalPos);
}

// Drops what is not an existing file and keeps the order of the rest. Of a present file, a deleted
// one and a web stream, only the first is passed on to be resolved.
QList<TrackId> BaseExternalLibraryFeature::resolveTrackIds(const QStringList& locations) {
    QList<QString> existing;
    for (const QString& location : locations) {
        if (QFileInfo(location).isFile()) {
            existing.append(location);
        }
    }
    if (existing.isEmpty()) {
        return {};
    }
    return m_pTrackCollection->resolveTrackIdsFromLocations(existing);
}

void BaseExternalLibraryFeature::collectImportedPlaylist(const BaseExternalTrackModel& model,
        int playlistId,
        QList<TrackId>* trackIds,
        QString* playlistName) {
    // Both outputs stay untouched, so the calling action sees an empty list and stops.
    if (playlistId < 0) {
        return;
    }
    *playlistName = m_pChildModel->itemFromIndex(m_lastRightClickedIndex)->getLabel();
    *trackIds = resolveTrackIds(model.playlistLocations(playlistId));
}

int BaseExternalLibraryFeature::importedPlaylistId(
        const QString& playlistsTable, const QString& name) const {
    QSqlQuery query(m_pTrackCollection->database());
    // SQL cannot bind a table name, so it is put into the text and must come from the code. The
    // playlist name is bound, so quotes in it do no harm to the statement.
    query.prepare(QStringLiteral("SELECT id FROM %1 WHERE name = :name").arg(playlistsTable));
    query.bindValue(QStringLiteral(":name"), name);
    if (!query.exec()) {
        kLogger.warning() << "FAILED QUERY [" << query.lastQuery() << "]" << query.lastError();
        return -1;
    }
    // Takes the first match if several playlists share the name. A result of -1 can also mean that
    // the query failed.
    return query.next() ? query.value(0).toInt() : -1;
}

void BaseExternalLibraryFeature::showTrackTable(QAbstractItemModel* pModel) {
    emit showTrackModel(pModel);
    emit enableCoverArtDisplay(false);
}

void BaseExternalLibraryFeature::showImportedPlaylist(
        BaseExternalTrackModel* pModel, int playlistId) {
    if (playlistId < 0) {
        return;
    }
    pModel->setPlaylist(playlistId);
    showTrackTable(pModel);
}

void BaseExternalLibraryFeature::showLoading(const QString& loadingTitle) {
    // Changed before the signal, so that whoever reacts by asking for title() gets the loading
    // text.
    m_title = loadingTitle;
    emit featureIsLoading(this, true);
}

bool BaseExternalLibraryFeature::takeImportedTree(
        TreeItem* pRoot, BaseTrackCache* pTrackSource, BaseExternalTrackModel* pModel) {
    // Without a tree the previous children, index and model contents all stay as they were.
    if (!pRoot) {
        return false;
    }
    m_pChildModel->setRootItem(pRoot);
    // The index is built before the model is set, so the model finds the imported tracks in its
    // source.
    pTrackSource->buildIndex();
    pModel->setPlaylist(-1);
    return true;
}

void BaseExternalLibraryFeature::finishLoading(const QString& title) {
    m_title = title;
    emit featureLoadingFinished(this);
    // Calls the subclass's activate(). That method must remember that the import is done, since
    // starting one on every call would lead back here without end.
    activate();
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
    // Runs the subclass's lookup, which may add files to the own library even before anything is
    // queued.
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
    // Checked before the playlist is created, so a child with no usable files does not leave an
    // empty playlist behind.
    if (trackIds.isEmpty()) {
        return;
    }
    PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();
    const int playlistId = playlistDao.createUniquePlaylist(&playlistName);
    // No playlist exists to append to, so the user is told and the collected ids are dropped.
    if (playlistId == -1) {
        QMessageBox::warning(nullptr,
                tr("Playlist Creation Failed"),
                tr("An unknown error occurred while creating playlist: ") + playlistName);
        return;
    }
    playlistDao.appendTracksToPlaylist(trackIds, playlistId);
}
