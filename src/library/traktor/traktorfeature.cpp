/*
 * Locates the newest Traktor collection, has it imported in the background and offers the result
 * as a track model. activate() shows tracks that are already imported or starts an import, whose
 * closure runs a TraktorImporter on the database connection it is given. onTrackCollectionLoaded()
 * then takes up the result and ends the loading state whether or not the import succeeded.
 * Refreshes and playlist lookups are turned away while an import runs.
 */
#include "library/traktor/traktorfeature.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "library/baseexternaltrackmodel.h"
#include "library/basetrackcache.h"
#include "library/trackcollection.h"
#include "library/traktor/traktorimporter.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("TraktorFeature");

} // namespace

TraktorFeature::TraktorFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection,
        const QString& nmlFile)
        : ImportedLibraryFeature(pParent,
                  std::move(pConfig),
                  std::move(pDbConnectionPool),
                  pTrackCollection,
                  tr("Traktor"),
                  QStringLiteral(":/images/library/ic_library_traktor.svg"),
                  QStringLiteral("traktor"),
                  "tarvo.db.model.traktor"),
          m_nmlFile(nmlFile.isEmpty() ? getTraktorMusicDatabase() : nmlFile) {
}

TraktorFeature::~TraktorFeature() = default;

QString TraktorFeature::getTraktorMusicDatabase() {
    const QDir instruments(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
            QStringLiteral("/Native Instruments"));
    // "Traktor 2.9.0" sorts after "Traktor 2.10.0" by text, not by version.
    QStringList versions = instruments.entryList(
            {QStringLiteral("Traktor*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    // Compares the dotted parts after the first space as numbers, a missing or non-numeric part
    // counting as 0. "Traktor 2.9.0" and "Traktor 2.10.0" differ at the second part, 9 < 10, so
    // 2.9.0 sorts first.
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
        // Names with equal numbers, such as "Traktor 2.1" and "Traktor 2.1.0", still need a
        // definite order, so the text decides.
        return a < b;
    });
    // Goes from the newest version down, so a newer folder without a collection file gives way to
    // the next older one.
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

void TraktorFeature::activate() {
    if (showImportedTracks()) {
        return;
    }
    if (!QFileInfo(m_nmlFile).isFile()) {
        kLogger.warning() << "No Traktor collection found:" << m_nmlFile;
        return;
    }
    const QString nmlFile = m_nmlFile;
    // The importer is created inside the closure so that it uses the connection handed in there.
    // It keeps only a pointer to the cancel flag, which therefore has to outlive importLibrary().
    startImport(
            [this, nmlFile](const QSqlDatabase& database, const std::atomic<bool>& cancel) {
                TraktorImporter importer(database, nmlFile, this, &cancel);
                return importer.importLibrary();
            },
            tr("(loading) Traktor"));
}

void TraktorFeature::onTrackCollectionLoaded() {
    if (takeImportResult()) {
        emit showTrackModel(m_pTrackModel);
        kLogger.info() << "Traktor library loaded successfully";
    } else {
        QMessageBox::warning(nullptr,
                tr("Error Loading Traktor Library"),
                tr("There was an error loading your Traktor library. Some of your Traktor "
                   "tracks or playlists may not have loaded."));
    }
    finishLoading(tr("Traktor"));
}

void TraktorFeature::refreshLibraryModels() {
    // The request is dropped, not put off, when an import is running.
    if (isImporting()) {
        return;
    }
    m_trackSource->buildIndex();
    m_pTrackModel->select();
}

int TraktorFeature::playlistIdOf(const QModelIndex& index) const {
    // An invalid index is stopped here because itemFromIndex() would answer it with the root item.
    // Null data marks a folder, which is why the importer never stores a null name for a playlist.
    const TreeItem* pItem = index.isValid() ? m_pChildModel->itemFromIndex(index) : nullptr;
    if (!pItem || pItem->getData().isNull() || isImporting()) {
        // A folder.
        return -1;
    }
    return importedPlaylistId(QStringLiteral("traktor_playlists"), pItem->getData().toString());
}
