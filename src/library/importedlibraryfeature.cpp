#include "library/importedlibraryfeature.h"

#include "library/baseexternaltrackmodel.h"
#include "library/basetrackcache.h"
#include "library/externallibrarytables.h"

ImportedLibraryFeature::ImportedLibraryFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection,
        const QString& title,
        const QString& iconPath,
        const QString& tablePrefix,
        const char* settingsNamespace)
        : BaseExternalLibraryFeature(
                  pParent, std::move(pConfig), pTrackCollection, title, iconPath),
          m_trackSource(ExternalLibraryTables::makeTrackSource(pTrackCollection, tablePrefix)),
          m_pTrackModel(new BaseExternalTrackModel(this,
                  pTrackCollection,
                  settingsNamespace,
                  tablePrefix + QStringLiteral("_library"),
                  tablePrefix + QStringLiteral("_playlist_tracks"),
                  m_trackSource)),
          m_pImport(new ExternalLibraryImport(std::move(pDbConnectionPool), this)) {
    m_pTrackModel->setPlaylist(-1);
    connect(m_pImport,
            &ExternalLibraryImport::finished,
            this,
            &ImportedLibraryFeature::onTrackCollectionLoaded);
}

ImportedLibraryFeature::~ImportedLibraryFeature() = default;

bool ImportedLibraryFeature::isImporting() const {
    return m_pImport->isRunning();
}

bool ImportedLibraryFeature::showImportedTracks() {
    if (!m_isActivated) {
        return false;
    }
    showTrackTable(m_pTrackModel);
    return true;
}

void ImportedLibraryFeature::startImport(
        ExternalLibraryImport::Reader reader, const QString& loadingTitle) {
    if (!m_pImport->start(std::move(reader))) {
        return;
    }
    m_isActivated = true;
    showLoading(loadingTitle);
}

bool ImportedLibraryFeature::takeImportResult() {
    return takeImportedTree(m_pImport->takeResult(), m_trackSource.get(), m_pTrackModel);
}

void ImportedLibraryFeature::activateChild(const QModelIndex& index) {
    showImportedPlaylist(m_pTrackModel, playlistIdOf(index));
}

void ImportedLibraryFeature::collectRightClickedTracks(
        QList<TrackId>* trackIds, QString* playlistName) {
    collectImportedPlaylist(
            *m_pTrackModel, playlistIdOf(lastRightClickedIndex()), trackIds, playlistName);
}
