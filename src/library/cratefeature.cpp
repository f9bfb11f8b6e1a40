/*
 * Shows the crates as a sidebar tree and carries out the menu actions on them. The slots change
 * crates through the TrackCollection; its signals come back here and either rebuild the whole tree
 * or relabel single items. m_lastRightClickedIndex tells the menu slots which crate is meant and
 * points into the tree, so it has to be replaced after every rebuild. m_crateTableModel holds the
 * crate on display, into which playlists are imported and from which exports are made.
 * m_pSelectedTrack decides which crates are drawn bold.
 */
#include "library/cratefeature.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <algorithm>
#include <memory>
#include <vector>

#include "library/crate/crate.h"
#include "library/crate/cratesummary.h"
#include "library/cratefeaturehelper.h"
#include "library/export/trackexportwizard.h"
#include "library/library.h"
#include "library/parsercsv.h"
#include "library/parserm3u.h"
#include "library/parserpls.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "track/track.h"
#include "util/duration.h"
#include "util/logger.h"
#include "util/existingfolder.h"

namespace {

const tarvo::Logger kLogger("CrateFeature");

// Written by the import slots and by the export, which starts its file dialog there.
const ConfigKey kLastCrateDirectoryKey(
        QStringLiteral("[Library]"), QStringLiteral("LastImportExportCrateDirectory"));
const ConfigKey kUseRelativePathKey(
        QStringLiteral("[Library]"), QStringLiteral("UseRelativePathOnExport"));

// How a crate reads in a log line.
QString describe(const Crate& crate) {
    return QStringLiteral("%1 '%2'").arg(crate.getId().toString(), crate.getName());
}

// The parser for the file's ending; null for an ending no parser reads.
std::unique_ptr<Parser> parserForFile(const QString& fileName) {
    // Compares in lower case, so "Set.M3U" is recognised as well.
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".m3u")) || lower.endsWith(QLatin1String(".m3u8"))) {
        return std::make_unique<ParserM3u>();
    }
    if (lower.endsWith(QLatin1String(".pls"))) {
        return std::make_unique<ParserPls>();
    }
    if (lower.endsWith(QLatin1String(".csv"))) {
        return std::make_unique<ParserCsv>();
    }
    return nullptr;
}

} // namespace

// Builds the menu actions, which live as long as this object through their parent, then subscribes
// to the collection and fills the tree.
CrateFeature::CrateFeature(
        Library* pLibrary, UserSettingsPointer pConfig, TrackCollection* pTrackCollection)
        : LibraryFeature(pLibrary, std::move(pConfig)),
          m_cratesIcon(QStringLiteral(":/images/library/ic_library_crates.svg")),
          m_lockedCrateIcon(QStringLiteral(":/images/library/ic_library_locked.svg")),
          m_pTrackCollection(pTrackCollection),
          m_crateTableModel(this, pTrackCollection) {
    m_pCreateCrateAction = new QAction(tr("Create New Crate"), this);
    connect(m_pCreateCrateAction, &QAction::triggered, this, &CrateFeature::slotCreateCrate);
    m_pDeleteCrateAction = new QAction(tr("Remove"), this);
    connect(m_pDeleteCrateAction, &QAction::triggered, this, &CrateFeature::slotDeleteCrate);
    m_pRenameCrateAction = new QAction(tr("Rename"), this);
    connect(m_pRenameCrateAction, &QAction::triggered, this, &CrateFeature::slotRenameCrate);
    m_pLockCrateAction = new QAction(tr("Lock"), this);
    connect(m_pLockCrateAction, &QAction::triggered, this, &CrateFeature::slotToggleCrateLock);
    m_pDuplicateCrateAction = new QAction(tr("Duplicate"), this);
    connect(m_pDuplicateCrateAction,
            &QAction::triggered,
            this,
            &CrateFeature::slotDuplicateCrate);
    m_pAutoDjTrackSourceAction = new QAction(tr("Auto DJ Track Source"), this);
    m_pAutoDjTrackSourceAction->setCheckable(true);
    // toggled also fires when code calls setChecked(), unlike triggered, which is why
    // onRightClickChild() blocks the signals of this action.
    connect(m_pAutoDjTrackSourceAction,
            &QAction::toggled,
            this,
            &CrateFeature::slotAutoDjTrackSourceChanged);
    m_pAnalyzeCrateAction = new QAction(tr("Analyze entire Crate"), this);
    connect(m_pAnalyzeCrateAction, &QAction::triggered, this, &CrateFeature::slotAnalyzeCrate);
    m_pImportPlaylistAction = new QAction(tr("Import Crate"), this);
    connect(m_pImportPlaylistAction,
            &QAction::triggered,
            this,
            &CrateFeature::slotImportPlaylist);
    m_pCreateImportPlaylistAction = new QAction(tr("Import Crate"), this);
    connect(m_pCreateImportPlaylistAction,
            &QAction::triggered,
            this,
            &CrateFeature::slotCreateImportCrate);
    m_pExportPlaylistAction = new QAction(tr("Export Crate"), this);
    connect(m_pExportPlaylistAction,
            &QAction::triggered,
            this,
            &CrateFeature::slotExportPlaylist);
    m_pExportTrackFilesAction = new QAction(tr("Export Track Files"), this);
    connect(m_pExportTrackFilesAction,
            &QAction::triggered,
            this,
            &CrateFeature::slotExportTrackFiles);

    // Insert, update and delete share one slot, because a new name can move a crate in the sorted
    // list and a rebuild covers all three cases.
    connect(m_pTrackCollection,
            &TrackCollection::crateInserted,
            this,
            &CrateFeature::slotCrateTableChanged);
    connect(m_pTrackCollection,
            &TrackCollection::crateUpdated,
            this,
            &CrateFeature::slotCrateTableChanged);
    connect(m_pTrackCollection,
            &TrackCollection::crateDeleted,
            this,
            &CrateFeature::slotCrateTableChanged);
    // Which tracks came or went does not matter here: the label is computed from a summary that is
    // read anew.
    connect(m_pTrackCollection,
            &TrackCollection::crateTracksChanged,
            this,
            [this](CrateId crateId, QList<TrackId>, QList<TrackId>) {
                slotCrateContentChanged(crateId);
            });
    connect(m_pTrackCollection,
            &TrackCollection::crateSummaryChanged,
            this,
            &CrateFeature::slotUpdateCrateLabels);
    if (pLibrary) {
        connect(pLibrary, &Library::trackSelected, this, &CrateFeature::slotTrackSelected);
    }

    // The root has to exist before rebuildChildModel(), which does nothing without one.
    m_childModel.setRootItem(new TreeItem(this, QString(), QVariant()));
    rebuildChildModel();
}

CrateFeature::~CrateFeature() = default;

QVariant CrateFeature::title() {
    return tr("Crates");
}

QIcon CrateFeature::getIcon() {
    return m_cratesIcon;
}

// The internal pointer is a raw TreeItem pointer, so the index must stem from the current tree; an
// index kept across a rebuild would point to a removed item.
CrateId CrateFeature::crateIdOfIndex(const QModelIndex& index) const {
    if (!index.isValid()) {
        return CrateId();
    }
    const auto* pItem = static_cast<const TreeItem*>(index.internalPointer());
    return pItem ? CrateId(pItem->getData()) : CrateId();
}

// Searches the root's direct children one by one. An index found this way holds only until the
// next rebuild.
QModelIndex CrateFeature::indexFromCrateId(CrateId crateId) const {
    if (!crateId.isValid()) {
        return QModelIndex();
    }
    const TreeItem* pRoot = m_childModel.getRootItem();
    for (int row = 0; pRoot && row < pRoot->childCount(); ++row) {
        TreeItem* pItem = pRoot->child(row);
        if (!pItem->hasChildren() && CrateId(pItem->getData()) == crateId) {
            return m_childModel.indexOfItem(pItem);
        }
    }
    kLogger.debug() << "Tree item for crate not found:" << crateId;
    return QModelIndex();
}

// Gives for instance "House (12)" followed by the duration. The single arg() call keeps a crate
// name containing "%2" from being expanded.
QString CrateFeature::crateLabel(const CrateSummary& crateSummary) {
    return QStringLiteral("%1 (%2) %3")
            .arg(crateSummary.getName(),
                    QString::number(crateSummary.getTrackCount()),
                    tarvo::Duration::formatSeconds(crateSummary.getTrackDuration(),
                            tarvo::Duration::Precision::SECONDS));
}

// Starts with invalid data so that refreshCrateTreeItem() stores the crate id in the new item.
TreeItem* CrateFeature::makeCrateTreeItem(const CrateSummary& crateSummary) {
    auto* pItem = new TreeItem(this, QString(), QVariant());
    refreshCrateTreeItem(pItem, crateSummary);
    return pItem;
}

void CrateFeature::refreshCrateTreeItem(TreeItem* pTreeItem, const CrateSummary& crateSummary) {
    if (!pTreeItem) {
        return;
    }
    // The id is set once and then stays, so a refresh cannot turn an item into another crate.
    if (!pTreeItem->getData().isValid()) {
        pTreeItem->setData(crateSummary.getId().toVariant());
    }
    pTreeItem->setLabel(crateLabel(crateSummary));
    // The empty icon removes a lock left from an earlier refresh.
    pTreeItem->setIcon(crateSummary.isLocked() ? m_lockedCrateIcon : QIcon());
}

void CrateFeature::activate() {
    emit enableCoverArtDisplay(true);
}

// Remembers the index too, so the menu slots also work on a crate that was opened without a right
// click. The crate is selected in the model before the model is shown.
void CrateFeature::activateChild(const QModelIndex& index) {
    const CrateId crateId = crateIdOfIndex(index);
    if (!crateId.isValid()) {
        return;
    }
    m_lastRightClickedIndex = index;
    m_crateTableModel.selectCrate(crateId);
    emit showTrackModel(&m_crateTableModel);
    emit enableCoverArtDisplay(true);
}

// Needs the crate's item in the tree; for a new crate that means the rebuild after crateInserted
// has run. Returns false and changes nothing when no item is found.
bool CrateFeature::activateCrate(CrateId crateId) {
    kLogger.debug() << "CrateFeature::activateCrate()" << crateId;
    const QModelIndex index = indexFromCrateId(crateId);
    if (!index.isValid()) {
        return false;
    }
    m_lastRightClickedIndex = index;
    m_crateTableModel.selectCrate(crateId);
    emit showTrackModel(&m_crateTableModel);
    emit enableCoverArtDisplay(true);
    emit featureSelect(this, index);
    activateChild(index);
    return true;
}

// Reads the crate from the database at the time of the action, so the slots see its current name
// and flags, not those shown in the tree. A false result leaves *pCrate as it was.
bool CrateFeature::readLastRightClickedCrate(Crate* pCrate) const {
    const CrateId crateId = crateIdOfIndex(m_lastRightClickedIndex);
    if (!crateId.isValid()) {
        kLogger.warning() << "Failed to determine id of selected crate";
        return false;
    }
    if (!m_pTrackCollection->crates().readCrateById(crateId, pCrate)) {
        kLogger.warning() << "Failed to read selected crate with id" << crateId;
        return false;
    }
    return true;
}

// Clears the index because this menu belongs to the feature as a whole and not to one crate.
void CrateFeature::onRightClick(const QPoint& globalPos) {
    m_lastRightClickedIndex = QModelIndex();
    QMenu menu;
    menu.addAction(m_pCreateCrateAction);
    menu.addSeparator();
    menu.addAction(m_pCreateImportPlaylistAction);
    menu.exec(globalPos);
}

void CrateFeature::onRightClickChild(const QPoint& globalPos, const QModelIndex& index) {
    // Set first, because the slots started from the menu find their crate through it.
    m_lastRightClickedIndex = index;
    Crate crate;
    // No menu opens for an index without a readable crate.
    if (!m_pTrackCollection->crates().readCrateById(crateIdOfIndex(index), &crate)) {
        return;
    }
    m_pDeleteCrateAction->setEnabled(!crate.isLocked());
    m_pLockCrateAction->setText(crate.isLocked() ? tr("Unlock") : tr("Lock"));
    // Setting the state before the menu opens must not write it back.
    {
        const QSignalBlocker blocker(m_pAutoDjTrackSourceAction);
        m_pAutoDjTrackSourceAction->setChecked(crate.isAutoDjSource());
    }

    QMenu menu;
    menu.addAction(m_pCreateCrateAction);
    menu.addSeparator();
    menu.addAction(m_pRenameCrateAction);
    menu.addAction(m_pDuplicateCrateAction);
    menu.addAction(m_pDeleteCrateAction);
    menu.addAction(m_pLockCrateAction);
    menu.addSeparator();
    menu.addAction(m_pAutoDjTrackSourceAction);
    menu.addSeparator();
    menu.addAction(m_pAnalyzeCrateAction);
    menu.addSeparator();
    menu.addAction(m_pImportPlaylistAction);
    menu.addAction(m_pExportPlaylistAction);
    menu.addAction(m_pExportTrackFilesAction);
    menu.exec(globalPos);
}

void CrateFeature::slotCreateCrate() {
    const CrateId crateId = CrateFeatureHelper(m_pTrackCollection, m_pConfig).createEmptyCrate();
    // An invalid id means that no crate was created, so the view stays as it is.
    if (crateId.isValid()) {
        activateCrate(crateId);
    }
}

void CrateFeature::slotDeleteCrate() {
    Crate crate;
    if (readLastRightClickedCrate(&crate)) {
        // Repeats the check behind the disabled menu entry against the stored state.
        if (crate.isLocked()) {
            kLogger.warning() << "Refusing to delete locked crate" << describe(crate);
            return;
        }
        if (m_pTrackCollection->deleteCrate(crate.getId())) {
            kLogger.debug() << "Deleted crate" << describe(crate);
            return;
        }
    }
    kLogger.warning() << "Failed to delete selected crate";
}

// Asks until the name is free, or until the dialog is cancelled or the trimmed input is empty. A
// name of blanks only therefore ends the renaming without a message.
void CrateFeature::slotRenameCrate() {
    Crate crate;
    if (!readLastRightClickedCrate(&crate)) {
        kLogger.debug() << "Failed to rename selected crate";
        return;
    }
    const QString oldName = crate.getName();
    while (true) {
        bool ok = false;
        const QString newName = QInputDialog::getText(nullptr,
                tr("Rename Crate"),
                tr("Enter new name for crate:"),
                QLineEdit::Normal,
                oldName,
                &ok)
                                        .trimmed();
        if (!ok || newName.isEmpty()) {
            return;
        }
        // The crate's own name counts as taken too.
        if (m_pTrackCollection->crates().readCrateByName(newName)) {
            QMessageBox::warning(nullptr,
                    tr("Renaming Crate Failed"),
                    tr("A crate by that name already exists."));
            continue;
        }
        // Only the name differs from what was read, so updateCrate() writes both flags back
        // unchanged.
        crate.setName(newName);
        if (!m_pTrackCollection->updateCrate(crate)) {
            kLogger.debug() << "Failed to rename crate" << describe(crate);
        }
        return;
    }
}

// The helper returns the id of the copy, which is then opened; an invalid id leaves the view
// alone.
void CrateFeature::slotDuplicateCrate() {
    Crate crate;
    if (!readLastRightClickedCrate(&crate)) {
        kLogger.debug() << "Failed to duplicate selected crate";
        return;
    }
    const CrateId newId = CrateFeatureHelper(m_pTrackCollection, m_pConfig).duplicateCrate(crate);
    if (newId.isValid()) {
        activateCrate(newId);
    }
}

void CrateFeature::slotToggleCrateLock() {
    Crate crate;
    if (!readLastRightClickedCrate(&crate)) {
        kLogger.debug() << "Failed to toggle lock of selected crate";
        return;
    }
    // Inverts the flag just read from the database and does not rely on the text of the menu
    // entry.
    crate.setLocked(!crate.isLocked());
    if (!m_pTrackCollection->updateCrate(crate)) {
        kLogger.debug() << "Failed to toggle lock of crate" << describe(crate);
    }
}

void CrateFeature::slotAutoDjTrackSourceChanged() {
    Crate crate;
    if (!readLastRightClickedCrate(&crate)) {
        return;
    }
    const bool checked = m_pAutoDjTrackSourceAction->isChecked();
    // Writing only on a real change avoids a needless update and the tree rebuild that follows
    // crateUpdated.
    if (crate.isAutoDjSource() != checked) {
        crate.setAutoDjSource(checked);
        m_pTrackCollection->updateCrate(crate);
    }
}

void CrateFeature::slotAnalyzeCrate() {
    const CrateId crateId = crateIdOfIndex(m_lastRightClickedIndex);
    if (!crateId.isValid()) {
        return;
    }
    // Collects the tracks from the membership rows, so hidden ones are passed on too.
    QList<TrackId> trackIds;
    CrateTrackSelectResult tracks = m_pTrackCollection->crates().selectCrateTracksSorted(crateId);
    while (tracks.next()) {
        trackIds.append(tracks.trackId());
    }
    emit analyzeTracks(trackIds);
}

QString CrateFeature::choosePlaylistFile() {
    const QStringList files = choosePlaylistFiles(QFileDialog::ExistingFiles);
    return files.isEmpty() ? QString() : files.first();
}

void CrateFeature::slotImportPlaylist() {
    const QString file = choosePlaylistFile();
    if (file.isEmpty()) {
        return;
    }
    // Stored before parsing, so the folder is remembered even when no parser reads the file.
    m_pConfig->setValue(kLastCrateDirectoryKey, QFileInfo(file).absoluteDir().absolutePath());
    slotImportPlaylistFile(file);
    activateChild(m_lastRightClickedIndex);
}

// Adds to the crate selected in m_crateTableModel, which is why slotCreateImportCrate() selects
// each new crate before calling. A file without a matching parser adds nothing and gives no
// message.
void CrateFeature::slotImportPlaylistFile(const QString& playlist_file) {
    const std::unique_ptr<Parser> pParser = parserForFile(playlist_file);
    if (!pParser) {
        return;
    }
    const QList<QString> locations = pParser->parse(playlist_file);
    m_crateTableModel.addTracks(QModelIndex(), locations);
}

// Creates one crate per file and opens the last. If an insert fails, the loop ends and the crates
// made before it stay.
void CrateFeature::slotCreateImportCrate() {
    const QStringList files = choosePlaylistFiles(QFileDialog::ExistingFiles);
    if (files.isEmpty()) {
        return;
    }
    m_pConfig->setValue(
            kLastCrateDirectoryKey, QFileInfo(files.first()).absoluteDir().absolutePath());
    const CrateStorage& crates = m_pTrackCollection->crates();
    CrateId lastCrateId;
    for (const QString& file : files) {
        const QString fileName = QFileInfo(file).fileName();
        // Cuts at the first dot: "Deep.House.m3u" gives "Deep". Without a dot indexOf() is -1 and
        // left() returns the whole name.
        const QString baseName = fileName.left(fileName.indexOf(QLatin1Char('.')));
        QString name = baseName.trimmed();
        // With "Techno" and "Techno 1" taken, "Techno.m3u" becomes "Techno 2". An empty base name,
        // as in ".m3u", starts with "1".
        for (int i = 1; name.isEmpty() || crates.readCrateByName(name); ++i) {
            name = QStringLiteral("%1 %2").arg(baseName, QString::number(i)).trimmed();
        }
        Crate crate;
        crate.setName(name);
        CrateId crateId;
        if (!m_pTrackCollection->insertCrate(crate, &crateId)) {
            QMessageBox::warning(nullptr,
                    tr("Crate Creation Failed"),
                    tr("An unknown error occurred while creating crate: ") + name);
            return;
        }
        m_crateTableModel.selectCrate(crateId);
        slotImportPlaylistFile(file);
        lastCrateId = crateId;
    }
    activateCrate(lastCrateId);
}

// Gives the exports a separate model, loaded by select(). The caller has to own the result; both
// exports hold it in a unique_ptr, so it is gone when they return.
CrateTableModel* CrateFeature::createExportModel() {
    auto* pModel = new CrateTableModel(this, m_pTrackCollection);
    pModel->selectCrate(m_crateTableModel.selectedCrate());
    pModel->select();
    return pModel;
}

void CrateFeature::slotExportPlaylist() {
    const CrateId crateId = m_crateTableModel.selectedCrate();
    Crate crate;
    if (m_pTrackCollection->crates().readCrateById(crateId, &crate)) {
        kLogger.debug() << "Exporting crate" << describe(crate);
    } else {
        kLogger.debug() << "Failed to export crate" << crateId;
    }

    // Falls back to the user's music folder while no folder is stored.
    const QString startDirectory = m_pConfig->getValue<QString>(kLastCrateDirectoryKey,
            QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    QString fileName = QFileDialog::getSaveFileName(nullptr,
            tr("Export Crate"),
            tarvo::existingFolderFor(startDirectory) + QLatin1Char('/') + crate.getName(),
            tr("M3U Playlist (*.m3u);;M3U8 Playlist (*.m3u8);;"
               "PLS Playlist (*.pls);;Text CSV (*.csv);;Readable Text (*.txt)"));
    if (fileName.isEmpty()) {
        return;
    }
    m_pConfig->setValue(kLastCrateDirectoryKey, QFileInfo(fileName).absoluteDir().absolutePath());
    const bool useRelativePath = m_pConfig->getValue<bool>(kUseRelativePathKey, false);

    const std::unique_ptr<CrateTableModel> pExportModel(createExportModel());
    const QString lower = fileName.toLower();
    // The CSV and text writers take the model itself; the playlist formats below need only a list
    // of file locations.
    if (lower.endsWith(QLatin1String(".csv"))) {
        ParserCsv::writeCSVFile(fileName, pExportModel.get(), useRelativePath);
        return;
    }
    if (lower.endsWith(QLatin1String(".txt"))) {
        ParserCsv::writeReadableTextFile(fileName, pExportModel.get(), false);
        return;
    }
    QList<QString> locations;
    for (int row = 0; row < pExportModel->rowCount(); ++row) {
        locations.append(pExportModel->getTrackLocation(pExportModel->index(row, 0)));
    }
    if (lower.endsWith(QLatin1String(".pls"))) {
        ParserPls::writePLSFile(fileName, locations, useRelativePath);
    } else if (lower.endsWith(QLatin1String(".m3u8"))) {
        ParserM3u::writeM3U8File(fileName, locations, useRelativePath);
    } else {
        // Every ending not handled above gets here: "Friday" becomes "Friday.m3u" and "Friday.wav"
        // becomes "Friday.wav.m3u".
        if (!lower.endsWith(QLatin1String(".m3u"))) {
            kLogger.debug() << "Crate export: No valid file extension specified. Appending .m3u "
                               "and exporting to M3U.";
            fileName.append(QStringLiteral(".m3u"));
        }
        ParserM3u::writeM3UFile(fileName, locations, useRelativePath);
    }
}

void CrateFeature::slotExportTrackFiles() {
    const std::unique_ptr<CrateTableModel> pExportModel(createExportModel());
    QList<TrackPointer> tracks;
    for (int row = 0; row < pExportModel->rowCount(); ++row) {
        // Rows for which the model gives no track are left out.
        if (const TrackPointer pTrack = pExportModel->getTrack(pExportModel->index(row, 0))) {
            tracks.append(pTrack);
        }
    }
    TrackExportWizard wizard(nullptr, m_pConfig, tracks);
    wizard.exportTracks();
}

// Replaces all items with the crates in the database and returns the index of selectedCrateId, or
// an invalid one if that crate is gone. Indexes and item pointers taken earlier are unusable
// afterwards.
QModelIndex CrateFeature::rebuildChildModel(CrateId selectedCrateId) {
    kLogger.debug() << "CrateFeature::rebuildChildModel()" << selectedCrateId;
    TreeItem* pRoot = m_childModel.getRootItem();
    if (!pRoot) {
        return QModelIndex();
    }
    m_childModel.removeRows(0, pRoot->childCount());

    QList<TreeItem*> items;
    int selectedRow = -1;
    CrateSummarySelectResult summaries = m_pTrackCollection->crates().selectCrateSummaries();
    CrateSummary summary;
    while (summaries.populateNext(&summary)) {
        if (selectedRow < 0 && summary.getId() == selectedCrateId) {
            // The size before appending is the row the item will get: 2 for the third crate.
            selectedRow = items.size();
        }
        items.append(makeCrateTreeItem(summary));
    }
    m_childModel.insertTreeItemRows(items, 0);
    // The new items know nothing of the selected track, so the bold marks are set again.
    updateChildModelBold();
    return selectedRow >= 0 ? m_childModel.index(selectedRow, 0) : QModelIndex();
}

// The remembered id has to be compared before the rebuild, because the index points into items the
// rebuild removes. If the changed crate was the remembered one, it is opened again at its new row;
// after a deletion the rebuild finds no row and nothing is opened.
void CrateFeature::slotCrateTableChanged(CrateId crateId) {
    if (m_lastRightClickedIndex.isValid() &&
            crateIdOfIndex(m_lastRightClickedIndex) == crateId) {
        m_lastRightClickedIndex = rebuildChildModel(crateId);
        if (m_lastRightClickedIndex.isValid()) {
            activateCrate(crateId);
        }
    } else {
        rebuildChildModel();
        // The old index now refers to a removed item.
        m_lastRightClickedIndex = QModelIndex();
    }
}

void CrateFeature::slotCrateContentChanged(CrateId crateId) {
    slotUpdateCrateLabels(QSet<CrateId>{crateId});
}

void CrateFeature::slotUpdateCrateLabels(const QSet<CrateId>& updatedCrateIds) {
    refreshCrateItems(updatedCrateIds);
}

// Updates labels in place, so rows and indexes stay valid, unlike in a rebuild. Crates without an
// item or summary are skipped.
void CrateFeature::refreshCrateItems(const QSet<CrateId>& crateIds) {
    for (const CrateId& crateId : crateIds) {
        const QModelIndex index = indexFromCrateId(crateId);
        if (!index.isValid()) {
            continue;
        }
        CrateSummary summary;
        if (!m_pTrackCollection->crates().readCrateSummaryById(crateId, &summary)) {
            continue;
        }
        refreshCrateTreeItem(m_childModel.itemFromIndex(index), summary);
        m_childModel.repaintItem(index);
    }
    // Membership may have changed, so the bold marks are worked out again; without a selected
    // track no crate is bold.
    if (m_pSelectedTrack) {
        updateChildModelBold();
    }
}

void CrateFeature::htmlLinkClicked(const QUrl& link) {
    if (link.path() == QLatin1String("create")) {
        slotCreateCrate();
    } else {
        kLogger.debug() << "Unknown crate link clicked" << link;
    }
}

void CrateFeature::slotTrackSelected(TrackPointer pTrack) {
    m_pSelectedTrack = std::move(pTrack);
    updateChildModelBold();
}

// A null track clears the bold marks.
void CrateFeature::slotResetSelectedTrack() {
    slotTrackSelected(TrackPointer());
}

// Marks the crates that contain the selected track. If it is in crates 2, 5 and 9, the item with
// id 5 is found by binary search and drawn bold. With no track, or one without a valid id, all
// items lose the mark.
void CrateFeature::updateChildModelBold() {
    TreeItem* pRoot = m_childModel.getRootItem();
    if (!pRoot) {
        return;
    }
    std::vector<CrateId> sortedTrackCrates;
    const TrackId trackId = m_pSelectedTrack ? m_pSelectedTrack->getId() : TrackId();
    if (m_pSelectedTrack) {
        // The ids must arrive sorted by crate id, or the binary search would miss entries.
        CrateTrackSelectResult crates =
                m_pTrackCollection->crates().selectTrackCratesSorted(trackId);
        while (crates.next()) {
            sortedTrackCrates.push_back(crates.crateId());
        }
    }
    for (int row = 0; row < pRoot->childCount(); ++row) {
        TreeItem* pItem = pRoot->child(row);
        const bool bold = trackId.isValid() &&
                std::binary_search(sortedTrackCrates.begin(),
                        sortedTrackCrates.end(),
                        CrateId(pItem->getData()));
        pItem->setBold(bold);
    }
    m_childModel.repaintAll();
}
