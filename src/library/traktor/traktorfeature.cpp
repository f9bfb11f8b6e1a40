#include "library/traktor/traktorfeature.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include "library/baseexternaltrackmodel.h"
#include "library/basetrackcache.h"
#include "library/externallibraryimport.h"
#include "library/trackcollection.h"
#include "library/traktor/traktorimporter.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("TraktorFeature");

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

} // namespace

TraktorFeature::TraktorFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection,
        const QString& nmlFile)
        : BaseExternalLibraryFeature(pParent, std::move(pConfig), pTrackCollection),
          m_nmlFile(nmlFile.isEmpty() ? getTraktorMusicDatabase() : nmlFile),
          m_trackSource(std::make_shared<BaseTrackCache>(pTrackCollection,
                  QStringLiteral("traktor_library"),
                  QStringLiteral("id"),
                  kColumns,
                  kSearchColumns,
                  false)),
          m_pTrackModel(new BaseExternalTrackModel(this,
                  pTrackCollection,
                  "tarvo.db.model.traktor",
                  QStringLiteral("traktor_library"),
                  QStringLiteral("traktor_playlist_tracks"),
                  m_trackSource)),
          m_pChildModel(new TreeItemModel(this)),
          m_pImport(new ExternalLibraryImport(std::move(pDbConnectionPool), this)),
          m_title(tr("Traktor")),
          m_icon(QStringLiteral(":/images/library/ic_library_traktor.svg")) {
    m_pTrackModel->setPlaylist(-1);
    m_pChildModel->setRootItem(new TreeItem(this, QString(), QVariant()));
    connect(m_pImport,
            &ExternalLibraryImport::finished,
            this,
            &TraktorFeature::onTrackCollectionLoaded);
}

TraktorFeature::~TraktorFeature() = default;

QString TraktorFeature::getTraktorMusicDatabase() {
    const QDir instruments(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
            QStringLiteral("/Native Instruments"));
    // "Traktor 2.9.0" sorts after "Traktor 2.10.0" by text, not by version.
    QStringList versions = instruments.entryList(
            {QStringLiteral("Traktor*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
        const QStringList partsA = a.section(QLatin1Char(' '), 1).split(QLatin1Char('.'));
        const QStringList partsB = b.section(QLatin1Char(' '), 1).split(QLatin1Char('.'));
        for (int i = 0; i < std::max(partsA.size(), partsB.size()); ++i) {
            const int numberA = i < partsA.size() ? partsA.at(i).toInt() : 0;
            const int numberB = i < partsB.size() ? partsB.at(i).toInt() : 0;
            if (numberA != numberB) {
                return numberA < numberB;
            }
        }
        return a < b;
    });
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString path = instruments.filePath(*it + QStringLiteral("/collection.nml"));
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return QString();
}

bool TraktorFeature::isSupported() {
    return !getTraktorMusicDatabase().isEmpty();
}

QVariant TraktorFeature::title() {
    return m_title;
}

QIcon TraktorFeature::getIcon() {
    return m_icon;
}

QAbstractItemModel* TraktorFeature::getChildModel() {
    return m_pChildModel;
}

bool TraktorFeature::isImporting() const {
    return m_pImport->isRunning();
}

void TraktorFeature::activate() {
    if (m_isActivated) {
        emit showTrackModel(m_pTrackModel);
        emit enableCoverArtDisplay(false);
        return;
    }
    if (!QFileInfo(m_nmlFile).isFile()) {
        kLogger.warning() << "No Traktor collection found:" << m_nmlFile;
        return;
    }
    const QString nmlFile = m_nmlFile;
    const bool started = m_pImport->start(
            [this, nmlFile](const QSqlDatabase& database, const std::atomic<bool>& cancel) {
                TraktorImporter importer(database, nmlFile, this, &cancel);
                return importer.importLibrary();
            });
    if (!started) {
        return;
    }
    m_isActivated = true;
    m_title = tr("(loading) Traktor");
    emit featureIsLoading(this, true);
}

void TraktorFeature::onTrackCollectionLoaded() {
    TreeItem* pRoot = m_pImport->takeResult();
    if (pRoot) {
        m_pChildModel->setRootItem(pRoot);
        m_trackSource->buildIndex();
        m_pTrackModel->setPlaylist(-1);
        emit showTrackModel(m_pTrackModel);
        kLogger.info() << "Traktor library loaded successfully";
    } else {
        QMessageBox::warning(nullptr,
                tr("Error Loading Traktor Library"),
                tr("There was an error loading your Traktor library. Some of your Traktor "
                   "tracks or playlists may not have loaded."));
    }
    m_title = tr("Traktor");
    emit featureLoadingFinished(this);
    activate();
}

void TraktorFeature::refreshLibraryModels() {
    if (isImporting()) {
        return;
    }
    m_trackSource->buildIndex();
    m_pTrackModel->select();
}

int TraktorFeature::playlistIdOf(const QModelIndex& index) const {
    const TreeItem* pItem = index.isValid() ? m_pChildModel->itemFromIndex(index) : nullptr;
    if (!pItem || pItem->getData().isNull() || isImporting()) {
        // A folder.
        return -1;
    }
    QSqlQuery query(m_pTrackCollection->database());
    query.prepare(QStringLiteral("SELECT id FROM traktor_playlists WHERE name = :name"));
    query.bindValue(QStringLiteral(":name"), pItem->getData().toString());
    if (!query.exec()) {
        kLogger.warning() << "FAILED QUERY [" << query.lastQuery() << "]" << query.lastError();
        return -1;
    }
    return query.next() ? query.value(0).toInt() : -1;
}

void TraktorFeature::activateChild(const QModelIndex& index) {
    const int playlistId = playlistIdOf(index);
    if (playlistId < 0) {
        return;
    }
    m_pTrackModel->setPlaylist(playlistId);
    emit showTrackModel(m_pTrackModel);
    emit enableCoverArtDisplay(false);
}

void TraktorFeature::collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) {
    const QModelIndex& index = lastRightClickedIndex();
    const int playlistId = playlistIdOf(index);
    if (playlistId < 0) {
        return;
    }
    *playlistName = m_pChildModel->itemFromIndex(index)->getLabel();
    *trackIds = resolvePlaylistTracks(*m_pTrackModel, playlistId);
}
