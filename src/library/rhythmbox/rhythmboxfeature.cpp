#include "library/rhythmbox/rhythmboxfeature.h"

#include <QDir>
#include <QFileInfo>

#include "library/baseexternaltrackmodel.h"
#include "library/basetrackcache.h"
#include "library/externallibraryimport.h"
#include "library/rhythmbox/rhythmboximporter.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("RhythmboxFeature");

const QStringList kColumns = {QStringLiteral("id"),
        QStringLiteral("artist"),
        QStringLiteral("title"),
        QStringLiteral("album"),
        QStringLiteral("year"),
        QStringLiteral("genre"),
        QStringLiteral("tracknumber"),
        QStringLiteral("location"),
        QStringLiteral("comment"),
        QStringLiteral("duration"),
        QStringLiteral("bitrate"),
        QStringLiteral("bpm"),
        QStringLiteral("key"),
        QStringLiteral("rating")};

const QStringList kSearchColumns = {QStringLiteral("artist"),
        QStringLiteral("album"),
        QStringLiteral("location"),
        QStringLiteral("comment"),
        QStringLiteral("title"),
        QStringLiteral("genre")};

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
        : BaseExternalLibraryFeature(pParent, std::move(pConfig), pTrackCollection),
          m_databaseFile(databaseFile.isEmpty() ? getRhythmboxDatabase() : databaseFile),
          m_playlistsFile(playlistsFile.isEmpty() ? playlistsFileBeside(m_databaseFile)
                                                  : playlistsFile),
          m_trackSource(std::make_shared<BaseTrackCache>(pTrackCollection,
                  QStringLiteral("rhythmbox_library"),
                  QStringLiteral("id"),
                  kColumns,
                  kSearchColumns,
                  false)),
          m_pTrackModel(new BaseExternalTrackModel(this,
                  pTrackCollection,
                  "tarvo.db.model.rhythmbox",
                  QStringLiteral("rhythmbox_library"),
                  QStringLiteral("rhythmbox_playlist_tracks"),
                  m_trackSource)),
          m_pChildModel(new TreeItemModel(this)),
          m_pImport(new ExternalLibraryImport(std::move(pDbConnectionPool), this)),
          m_title(tr("Rhythmbox")),
          m_icon(QStringLiteral(":/images/library/ic_library_rhythmbox.svg")) {
    m_pTrackModel->setPlaylist(-1);
    m_pChildModel->setRootItem(new TreeItem(this, QString(), QVariant()));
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

QVariant RhythmboxFeature::title() {
    return m_title;
}

QIcon RhythmboxFeature::getIcon() {
    return m_icon;
}

QAbstractItemModel* RhythmboxFeature::getChildModel() {
    return m_pChildModel;
}

bool RhythmboxFeature::isImporting() const {
    return m_pImport->isRunning();
}

void RhythmboxFeature::activate() {
    if (m_isActivated) {
        emit showTrackModel(m_pTrackModel);
        emit enableCoverArtDisplay(false);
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
    m_title = tr("(loading) Rhythmbox");
    emit featureIsLoading(this, true);
}

void RhythmboxFeature::onTrackCollectionLoaded() {
    TreeItem* pRoot = m_pImport->takeResult();
    if (pRoot) {
        m_pChildModel->setRootItem(pRoot);
        m_trackSource->buildIndex();
        m_pTrackModel->setPlaylist(-1);
    } else {
        kLogger.warning() << "Rhythmbox Playlists loaded: false";
    }
    m_title = tr("Rhythmbox");
    emit featureLoadingFinished(this);
    activate();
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
    const int playlistId = playlistIdOf(index);
    if (playlistId < 0) {
        return;
    }
    m_pTrackModel->setPlaylist(playlistId);
    emit showTrackModel(m_pTrackModel);
    emit enableCoverArtDisplay(false);
}

void RhythmboxFeature::collectRightClickedTracks(
        QList<TrackId>* trackIds, QString* playlistName) {
    const QModelIndex& index = lastRightClickedIndex();
    const int playlistId = playlistIdOf(index);
    if (playlistId < 0) {
        return;
    }
    *playlistName = m_pChildModel->itemFromIndex(index)->getLabel();
    *trackIds = resolvePlaylistTracks(*m_pTrackModel, playlistId);
}
