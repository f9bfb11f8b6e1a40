#include "library/rhythmbox/rhythmboxfeature.h"

#include <QDir>
#include <QFileInfo>

#include "library/baseexternaltrackmodel.h"
#include "library/basetrackcache.h"
#include "library/externallibraryimport.h"
#include "library/externallibrarytables.h"
#include "library/rhythmbox/rhythmboximporter.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("RhythmboxFeature");

// Where Rhythmbox keeps its files, the current place first.
const QStringList kRhythmboxFolders = {QStringLiteral("/.local/share/rhythmbox/"),
        QStringLiteral("/.gnome2/rhythmbox/")};

QString playlistsFileBeside(const QString& databaseFile) {
    return QFileInfo(databaseFile).dir().filePath(QStringLiteral("playlists.xml"));
}

} // namespace

RhythmboxFeature::RhythmboxFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection,
        const QString& databaseFile,
        const QString& playlistsFile)
        : BaseExternalLibraryFeature(pParent,
                  std::move(pConfig),
                  pTrackCollection,
                  tr("Rhythmbox"),
                  QStringLiteral(":/images/library/ic_library_rhythmbox.svg")),
          m_databaseFile(databaseFile.isEmpty() ? getRhythmboxDatabase() : databaseFile),
          m_playlistsFile(playlistsFile.isEmpty() ? playlistsFileBeside(m_databaseFile)
                                                  : playlistsFile),
          m_trackSource(ExternalLibraryTables::makeTrackSource(
                  pTrackCollection, QStringLiteral("rhythmbox"))),
          m_pTrackModel(new BaseExternalTrackModel(this,
                  pTrackCollection,
                  "tarvo.db.model.rhythmbox",
                  QStringLiteral("rhythmbox_library"),
                  QStringLiteral("rhythmbox_playlist_tracks"),
                  m_trackSource)),
          m_pImport(new ExternalLibraryImport(std::move(pDbConnectionPool), this)) {
    m_pTrackModel->setPlaylist(-1);
    connect(m_pImport,
            &ExternalLibraryImport::finished,
            this,
            &RhythmboxFeature::onTrackCollectionLoaded);
}

RhythmboxFeature::~RhythmboxFeature() = default;

QString RhythmboxFeature::getRhythmboxDatabase() {
    for (const QString& folder : kRhythmboxFolders) {
        const QString path = QDir::homePath() + folder + QStringLiteral("rhythmdb.xml");
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return QString();
}

bool RhythmboxFeature::isSupported() {
    return !getRhythmboxDatabase().isEmpty();
}

bool RhythmboxFeature::isImporting() const {
    return m_pImport->isRunning();
}

void RhythmboxFeature::activate() {
    if (m_isActivated) {
        showTrackTable(m_pTrackModel);
        return;
    }
    if (!QFileInfo(m_databaseFile).isFile()) {
        kLogger.warning() << "No Rhythmbox library found:" << m_databaseFile;
        return;
    }
    const QString databaseFile = m_databaseFile;
    const QString playlistsFile = m_playlistsFile;
    const bool started = m_pImport->start([this, databaseFile, playlistsFile](
                                                  const QSqlDatabase& database,
                                                  const std::atomic<bool>& cancel) {
        RhythmboxImporter importer(database, databaseFile, playlistsFile, this, &cancel);
        return importer.importLibrary();
    });
    if (!started) {
        return;
    }
    m_isActivated = true;
    showLoading(tr("(loading) Rhythmbox"));
}

void RhythmboxFeature::onTrackCollectionLoaded() {
    if (!takeImportedTree(m_pImport->takeResult(), m_trackSource.get(), m_pTrackModel)) {
        kLogger.warning() << "Rhythmbox Playlists loaded: false";
    }
    finishLoading(tr("Rhythmbox"));
}

int RhythmboxFeature::playlistIdOf(const QModelIndex& index) const {
    const TreeItem* pItem = index.isValid() ? m_pChildModel->itemFromIndex(index) : nullptr;
    if (!pItem || isImporting()) {
        return -1;
    }
    bool ok = false;
    const int playlistId = pItem->getData().toInt(&ok);
    return ok ? playlistId : -1;
}

void RhythmboxFeature::activateChild(const QModelIndex& index) {
    showImportedPlaylist(m_pTrackModel, playlistIdOf(index));
}

void RhythmboxFeature::collectRightClickedTracks(
        QList<TrackId>* trackIds, QString* playlistName) {
    collectImportedPlaylist(
            *m_pTrackModel, playlistIdOf(lastRightClickedIndex()), trackIds, playlistName);
}
