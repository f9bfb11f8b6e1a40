#include "library/itunes/itunesfeature.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrentRun>

#include "library/baseexternaltrackmodel.h"
#include "library/basetrackcache.h"
#include "library/dao/settingsdao.h"
#include "library/itunes/itunesimporter.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"
#include "library/dao/scopedtransaction.h"
#include "util/logger.h"
#include "util/sandbox.h"

namespace {

const tarvo::Logger kLogger("ITunesFeature");

const QString kItdbPathKey = QStringLiteral("tarvo.itunesfeature.itdbpath");

const QStringList kColumns = {QStringLiteral("id"),
        QStringLiteral("artist"),
        QStringLiteral("title"),
        QStringLiteral("album"),
        QStringLiteral("album_artist"),
        QStringLiteral("year"),
        QStringLiteral("genre"),
        QStringLiteral("grouping"),
        QStringLiteral("tracknumber"),
        QStringLiteral("location"),
        QStringLiteral("comment"),
        QStringLiteral("duration"),
        QStringLiteral("bitrate"),
        QStringLiteral("bpm"),
        QStringLiteral("rating")};

const QStringList kSearchColumns = {QStringLiteral("artist"),
        QStringLiteral("album"),
        QStringLiteral("album_artist"),
        QStringLiteral("location"),
        QStringLiteral("grouping"),
        QStringLiteral("comment"),
        QStringLiteral("title"),
        QStringLiteral("genre")};

bool isExistingFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

ITunesFeature::ITunesFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection)
        : BaseExternalLibraryFeature(pParent,
                  std::move(pConfig),
                  pTrackCollection,
                  tr("iTunes"),
                  QStringLiteral(":/images/library/ic_library_itunes.svg")),
          m_pDbConnectionPool(std::move(pDbConnectionPool)),
          m_database(pTrackCollection->database()),
          m_trackSource(std::make_shared<BaseTrackCache>(pTrackCollection,
                  QStringLiteral("itunes_library"),
                  QStringLiteral("id"),
                  kColumns,
                  kSearchColumns,
                  false)),
          m_pTrackModel(new BaseExternalTrackModel(this,
                  pTrackCollection,
                  "tarvo.db.model.itunes",
                  QStringLiteral("itunes_library"),
                  QStringLiteral("itunes_playlist_tracks"),
                  m_trackSource)) {
    m_pTrackModel->setPlaylist(-1);
    connect(&m_futureWatcher,
            &QFutureWatcher<TreeItem*>::finished,
            this,
            &ITunesFeature::onTrackCollectionLoaded);
}

ITunesFeature::~ITunesFeature() {
    m_futureWatcher.disconnect(this);
    m_cancelImport = true;
    m_future.waitForFinished();
    if (m_resultPending && m_future.isFinished() && m_future.resultCount() > 0) {
        delete m_future.result();
    }
}

QString ITunesFeature::getiTunesMusicPath() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation) +
            QStringLiteral("/iTunes/iTunes Music Library.xml");
    kLogger.debug() << "ITunesLibrary=[" << path << "]";
    return path;
}

void ITunesFeature::activate() {
    activate(false);
}

void ITunesFeature::activate(bool forceReload) {
    if (m_isActivated && !forceReload) {
        showTrackTable(m_pTrackModel);
        return;
    }
    if (m_future.isRunning()) {
        // The tables belong to the running import until it ends.
        return;
    }
    {
        ScopedTransaction transaction(m_database);
        clearTable(QStringLiteral("itunes_playlist_tracks"));
        clearTable(QStringLiteral("itunes_library"));
        clearTable(QStringLiteral("itunes_playlists"));
        transaction.commit();
    }
    m_trackSource->buildIndex();
    m_pTrackModel->setPlaylist(-1);
    emit showTrackModel(m_pTrackModel);

    SettingsDAO settings(m_database);
    QString dbfile = settings.getValue(kItdbPathKey);
    const bool storedPathUsable = isExistingFile(dbfile);
    if (!storedPathUsable) {
        dbfile = getiTunesMusicPath();
    }
    if (!isExistingFile(dbfile)) {
        QFileDialog dialog(nullptr, tr("Select your iTunes library"), QDir::homePath(),
                QStringLiteral("*.xml"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setModal(true);
        dbfile = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                ? dialog.selectedFiles().first()
                : QString();
        if (!isExistingFile(dbfile)) {
            return;
        }
        const QFileInfo dbFileInfo(dbfile);
        Sandbox::createSecurityToken(dbFileInfo.absoluteFilePath(), dbFileInfo.isDir());
        settings.setValue(kItdbPathKey, dbfile);
    } else {
        Sandbox::askForAccess(QFileInfo(dbfile).canonicalFilePath());
    }
    m_dbfile = dbfile;

    m_isActivated = true;
    m_cancelImport = false;
    m_resultPending = true;
    QThreadPool::globalInstance()->setMaxThreadCount(4);
    m_future = QtConcurrent::run(this, &ITunesFeature::importLibrary);
    m_futureWatcher.setFuture(m_future);
    showLoading(tr("(loading) iTunes"));
    emit enableCoverArtDisplay(false);
}

TreeItem* ITunesFeature::importLibrary() {
    QThread::currentThread()->setPriority(QThread::LowPriority);
    // The import's own connection: the GUI thread's stays out of its
    // transaction.
    const DbConnectionPooler pooler(m_pDbConnectionPool);
    const QSqlDatabase database = DbConnectionPooled(m_pDbConnectionPool);
    if (!database.isOpen()) {
        kLogger.warning() << "No database connection for the iTunes import";
        return nullptr;
    }
    ITunesImporter importer(database, m_dbfile, this, &m_cancelImport);
    return importer.importLibrary();
}

void ITunesFeature::onTrackCollectionLoaded() {
    TreeItem* pRoot = m_future.resultCount() > 0 ? m_future.result() : nullptr;
    m_resultPending = false;
    if (takeImportedTree(pRoot, m_trackSource.get(), m_pTrackModel)) {
        emit showTrackModel(m_pTrackModel);
        kLogger.info() << "Itunes library loaded: success";
    } else {
        QMessageBox::warning(nullptr,
                tr("Error Loading iTunes Library"),
                tr("There was an error loading your iTunes library. Some of your iTunes "
                   "tracks or playlists may not have loaded."));
    }
    finishLoading(tr("iTunes"));
}

void ITunesFeature::activateChild(const QModelIndex& index) {
    // The tables belong to a running import until it ends.
    if (!isImporting()) {
        showImportedPlaylist(m_pTrackModel, playlistIdOf(index));
    }
}

void ITunesFeature::onRightClick(const QPoint& globalPos) {
    QMenu menu;
    QAction* pReimport = menu.addAction(tr("Import Library Again"));
    if (menu.exec(globalPos) == pReimport) {
        activate(true);
    }
}

int ITunesFeature::playlistIdOf(const QModelIndex& index) const {
    const TreeItem* pItem = m_pChildModel->itemFromIndex(index);
    if (!index.isValid() || !pItem) {
        return -1;
    }
    return importedPlaylistId(QStringLiteral("itunes_playlists"), pItem->getLabel());
}

void ITunesFeature::collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) {
    if (!isImporting()) {
        collectImportedPlaylist(
                *m_pTrackModel, playlistIdOf(lastRightClickedIndex()), trackIds, playlistName);
    }
}

bool ITunesFeature::clearTable(const QString& table) {
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("delete from ") + table)) {
        kLogger.warning() << "Could not delete remove old entries from table " << table << " : "
                          << query.lastError();
        return false;
    }
    kLogger.debug() << "iTunes table entries of '" << table << "' have been cleared.";
    return true;
}
