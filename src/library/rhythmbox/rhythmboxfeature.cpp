/*
 * Offers the user's Rhythmbox library as an imported library in the sidebar. The constructor
 * settles the paths of the database and playlist files, and activate() either shows tracks already
 * imported or hands an import job to startImport(). onTrackCollectionLoaded() then takes the job's
 * result and ends the loading state.
 */
#include "library/rhythmbox/rhythmboxfeature.h"

#include <QDir>
#include <QFileInfo>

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

// For "/music/rhythmdb.xml" this gives "/music/playlists.xml".
QString playlistsFileBeside(const QString& databaseFile) {
    return QFileInfo(databaseFile).dir().filePath(QStringLiteral("playlists.xml"));
}

} // namespace

// Explicit paths win over the search in the home folder. The fallback for m_playlistsFile reads
// m_databaseFile, which therefore has to be declared before it.
RhythmboxFeature::RhythmboxFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection,
        const QString& databaseFile,
        const QString& playlistsFile)
        : ImportedLibraryFeature(pParent,
                  std::move(pConfig),
                  std::move(pDbConnectionPool),
                  pTrackCollection,
                  tr("Rhythmbox"),
                  QStringLiteral(":/images/library/ic_library_rhythmbox.svg"),
                  QStringLiteral("rhythmbox"),
                  "tarvo.db.model.rhythmbox"),
          m_databaseFile(databaseFile.isEmpty() ? getRhythmboxDatabase() : databaseFile),
          m_playlistsFile(playlistsFile.isEmpty() ? playlistsFileBeside(m_databaseFile)
                                                  : playlistsFile) {
}

RhythmboxFeature::~RhythmboxFeature() = default;

QString RhythmboxFeature::getRhythmboxDatabase() {
    // The first folder with a regular database file wins, so the order of the list matters when
    // both exist.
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

void RhythmboxFeature::activate() {
    if (showImportedTracks()) {
        return;
    }
    // The file may be gone since construction, or none was found then.
    if (!QFileInfo(m_databaseFile).isFile()) {
        kLogger.warning() << "No Rhythmbox library found:" << m_databaseFile;
        return;
    }
    // The job captures copies of the paths and so doesn't read these members while it runs.
    const QString databaseFile = m_databaseFile;
    const QString playlistsFile = m_playlistsFile;
    startImport(
            [this, databaseFile, playlistsFile](
                    const QSqlDatabase& database, const std::atomic<bool>& cancel) {
                // Built inside the job because it works on the database connection handed to the
                // job. It gets the address of the cancel flag, so it can see a cancellation made
                // during the import.
                RhythmboxImporter importer(database, databaseFile, playlistsFile, this, &cancel);
                return importer.importLibrary();
            },
            tr("(loading) Rhythmbox"));
}

void RhythmboxFeature::onTrackCollectionLoaded() {
    if (!takeImportResult()) {
        kLogger.warning() << "Rhythmbox Playlists loaded: false";
    }
    // Runs after a failed import as well, so that the loading state ends either way.
    finishLoading(tr("Rhythmbox"));
}

int RhythmboxFeature::playlistIdOf(const QModelIndex& index) const {
    const TreeItem* pItem = index.isValid() ? m_pChildModel->itemFromIndex(index) : nullptr;
    // While an import runs, no item is resolved to a playlist.
    if (!pItem || isImporting()) {
        return -1;
    }
    bool ok = false;
    const int playlistId = pItem->getData().toInt(&ok);
    // toInt() returns 0 on failure, so the flag is needed to tell an item without a number from a
    // playlist with id 0.
    return ok ? playlistId : -1;
}
