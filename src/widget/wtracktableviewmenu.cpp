// The context menu of the track table and the operations behind its
// entries: loading, queueing, playlists, crates, removal, the file browser
// and the metadata actions.

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QSignalMapper>
#include <QWidgetAction>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "library/dlgtagfetcher.h"
#include "library/dlgtrackinfo.h"
#include "library/coverartcache.h"
#include "library/crate/cratesummary.h"
#include "library/trackcollection.h"
#include "library/trackmodel.h"
#include "mixer/playermanager.h"
#include "sources/soundsourceproxy.h"
#include "track/beats.h"
#include "track/cue.h"
#include "track/playcounter.h"
#include "track/replaygain.h"
#include "track/track.h"
#include "util/logger.h"
#include "widget/wcoverartmenu.h"
#include "widget/wtracktableview.h"

namespace {

const tarvo::Logger kLogger("WTrackTableView");

// Dynamic property that ties a crate's check box to its id: slotPopulateCrateMenu writes it and
// updateSelectionCrates reads it back.
const char kCrateIdProperty[] = "crateId";

// The folder to show for a track: the nearest existing folder above the
// file, never the file itself (the desktop would open or run it). Empty
// for a location that is not absolute.
QString folderOfTrack(const QString& location) {
    // A relative path would be resolved against the working directory of the process and could
    // show an unrelated folder.
    if (location.isEmpty() || !QDir::isAbsolutePath(location)) {
        return QString();
    }
    // Climbs one level per pass until a folder exists: for /music/a/b/x.mp3 with a and b gone,
    // /music/a/b and /music/a fail and /music is returned. QFileInfo gives the root as its own
    // parent, so parent == folder ends the loop when not even the root exists.
    QString folder = QDir::cleanPath(QFileInfo(location).absolutePath());
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) {
            return QString();
        }
        folder = parent;
    }
    return folder;
}

// The index `offset` rows further down (up when negative), same column;
// invalid beyond the model's rows.
QModelIndex otherRow(const QModelIndex& index, int offset) {
    return index.sibling(index.row() + offset, index.column());
}

} // namespace

// Builds the menus and the actions that outlive a single popup; populateContextMenu later arranges
// them. m_pDeckMapper and m_pBpmMapper must exist before this runs, because mappings are set on
// both here. A second call would append the scale actions to m_bpmScaleActions again and show them
// twice.
void WTrackTableView::createActions() {
    m_pMenu = new QMenu(this);
    m_pLoadToMenu = new QMenu(tr("Load to"), this);
    m_pDeckMenu = new QMenu(tr("Deck"), this);
    m_pSamplerMenu = new QMenu(tr("Sampler"), this);
    m_pPlaylistMenu = new QMenu(tr("Add to Playlist"), this);
    // Filled on aboutToShow, so the playlists are read when the submenu opens and not on each
    // right click.
    connect(m_pPlaylistMenu, &QMenu::aboutToShow, this, &WTrackTableView::slotPopulatePlaylistMenu);
    m_pCrateMenu = new QMenu(tr("Crates"), this);
    connect(m_pCrateMenu, &QMenu::aboutToShow, this, &WTrackTableView::slotPopulateCrateMenu);
    m_pMetadataMenu = new QMenu(QStringLiteral("Metadata"), this);
    m_pBPMMenu = new QMenu(tr("Change BPM"), this);
    m_pClearMetadataMenu = new QMenu(tr("Reset"), this);
    m_pCoverMenu = new WCoverArtMenu(this);
    m_pCoverMenu->setTitle(tr("Cover Art"));
    connect(m_pCoverMenu,
            &WCoverArtMenu::coverInfoSelected,
            this,
            &WTrackTableView::slotCoverInfoSelected);
    connect(m_pCoverMenu,
            &WCoverArtMenu::reloadCoverArt,
            this,
            &WTrackTableView::slotReloadCoverArt);

    // Covers slots without arguments; actions that have to carry a group or a number go through a
    // QSignalMapper instead.
    const auto makeAction = [this](const QString& text, void (WTrackTableView::*slot)()) {
        auto* pAction = new QAction(text, this);
        connect(pAction, &QAction::triggered, this, slot);
        return pAction;
    };

    // Three entries share slotRemove; they differ in their text and in the capability that brings
    // them into the menu.
    m_pRemoveAct = makeAction(tr("Remove"), &WTrackTableView::slotRemove);
    m_pRemovePlaylistAct = makeAction(tr("Remove from Playlist"), &WTrackTableView::slotRemove);
    m_pRemoveCrateAct = makeAction(tr("Remove from Crate"), &WTrackTableView::slotRemove);
    m_pHideAct = makeAction(tr("Hide from Library"), &WTrackTableView::slotHide);
    m_pUnhideAct = makeAction(tr("Unhide from Library"), &WTrackTableView::slotUnhide);
    m_pPurgeAct = makeAction(tr("Purge from Library"), &WTrackTableView::slotPurge);
    m_pPropertiesAct = makeAction(tr("Properties"), &WTrackTableView::slotShowTrackInfo);
    m_pFileBrowserAct =
            makeAction(tr("Open in File Browser"), &WTrackTableView::slotOpenInFileBrowser);
    m_pAutoDJBottomAct = makeAction(
            tr("Add to Auto DJ Queue (Bottom)"), &WTrackTableView::slotSendToAutoDJBottom);
    m_pAutoDJTopAct =
            makeAction(tr("Add to Auto DJ Queue (Top)"), &WTrackTableView::slotSendToAutoDJTop);
    m_pAutoDJReplaceAct = makeAction(
            tr("Add to Auto DJ Queue (Replace)"), &WTrackTableView::slotSendToAutoDJReplace);
    m_pImportMetadataFromFileAct = makeAction(
            tr("Import From File Tags"), &WTrackTableView::slotImportTrackMetadataFromFileTags);
    m_pImportMetadataFromMusicBrainzAct =
            makeAction(tr("Import From MusicBrainz"), &WTrackTableView::slotShowDlgTagFetcher);
    m_pExportMetadataAct = makeAction(
            tr("Export To File Tags"), &WTrackTableView::slotExportTrackMetadataIntoFileTags);

    m_pAddToPreviewDeck = new QAction(tr("Preview Deck"), this);
    // The group name travels with the action as the mapped text. The index is zero-based, so 0 is
    // the first preview deck.
    m_pDeckMapper->setMapping(m_pAddToPreviewDeck, PlayerManager::previewDeckGroupName(0));
    connect(m_pAddToPreviewDeck,
            &QAction::triggered,
            m_pDeckMapper,
            qOverload<>(&QSignalMapper::map));

    m_pClearBeatsAction = makeAction(tr("BPM and Beatgrid"), &WTrackTableView::slotClearBeats);
    m_pClearPlayCountAction = makeAction(tr("Play Count"), &WTrackTableView::slotClearPlayCount);
    m_pClearHotCuesAction = makeAction(tr("Hotcues"), &WTrackTableView::slotClearHotCues);
    m_pClearReplayGainAction =
            makeAction(tr("ReplayGain"), &WTrackTableView::slotClearReplayGain);
    m_pClearWaveformAction = makeAction(tr("Waveform"), &WTrackTableView::slotClearWaveform);
    m_pClearAllMetadataAction = makeAction(tr("All"), &WTrackTableView::slotClearAllMetadata);

    m_pBpmLockAction = makeAction(tr("Lock BPM"), &WTrackTableView::slotLockBpm);
    m_pBpmUnlockAction = makeAction(tr("Unlock BPM"), &WTrackTableView::slotUnlockBpm);

    const QList<QPair<QString, int>> scalings = {
            {tr("Double BPM"), Beats::ScaleDouble},
            {tr("Halve BPM"), Beats::ScaleHalve},
            {tr("2/3 BPM"), Beats::ScaleTwoThirds},
            {tr("3/4 BPM"), Beats::ScaleThreeFourths},
            {tr("4/3 BPM"), Beats::ScaleFourThirds},
            {tr("3/2 BPM"), Beats::ScaleThreeHalves},
    };
    for (const auto& scaling : scalings) {
        auto* pAction = new QAction(scaling.first, this);
        // The enum value rides through the mapper as an int and slotScaleBpm casts it back.
        m_pBpmMapper->setMapping(pAction, scaling.second);
        connect(pAction, &QAction::triggered, m_pBpmMapper, qOverload<>(&QSignalMapper::map));
        m_bpmScaleActions.append(pAction);
    }
}

void WTrackTableView::contextMenuEvent(QContextMenuEvent* pEvent) {
    populateContextMenu();
    m_pMenu->popup(pEvent->globalPos());
}

// Rebuilds the menu from the model's capabilities and the current selection, so it has to run
// before each popup. The actions made in createActions have the view as parent, so clear()
// detaches them without deleting them and they can be added again.
void WTrackTableView::populateContextMenu() {
    const int selectedCount = selectedRowIndices().size();
    m_pMenu->clear();

    if (modelHasCapabilities(TrackModel::CapAddToAutoDJ)) {
        m_pMenu->addAction(m_pAutoDJBottomAct);
        m_pMenu->addAction(m_pAutoDJTopAct);
        m_pMenu->addAction(m_pAutoDJReplaceAct);
        m_pMenu->addSeparator();
    }

    fillLoadToMenu(selectedCount);
    m_pMenu->addMenu(m_pLoadToMenu);
    m_pMenu->addSeparator();

    if (modelHasCapabilities(TrackModel::CapAddToPlaylist)) {
        m_pMenu->addMenu(m_pPlaylistMenu);
        // Marks the submenu's content as stale. slotPopulatePlaylistMenu refills it at the next
        // opening, and opening it again within the same popup does not read the playlists anew.
        m_bPlaylistMenuLoaded = false;
    }
    if (modelHasCapabilities(TrackModel::CapAddToCrate)) {
        m_pMenu->addMenu(m_pCrateMenu);
        // The check marks in this submenu depend on the selection, so the crates must be read
        // again after each context menu request.
        m_bCrateMenuLoaded = false;
    }

    // A locked model still lists the entries it supports, but greyed out. The enabled state is set
    // on each pass because the same action may have been disabled for the model shown before.
    const bool locked = modelHasCapabilities(TrackModel::CapLocked);
    const auto addUnlessLocked = [this, locked](int capability, QAction* pAction) {
        if (modelHasCapabilities(capability)) {
            pAction->setEnabled(!locked);
            m_pMenu->addAction(pAction);
        }
    };
    addUnlessLocked(TrackModel::CapRemove, m_pRemoveAct);
    addUnlessLocked(TrackModel::CapRemovePlaylist, m_pRemovePlaylistAct);
    addUnlessLocked(TrackModel::CapRemoveCrate, m_pRemoveCrateAct);
    m_pMenu->addSeparator();

    if (modelHasCapabilities(TrackModel::CapEditMetadata)) {
        fillMetadataMenus(selectedCount);
        m_pMenu->addMenu(m_pMetadataMenu);
        m_pMenu->addMenu(m_pClearMetadataMenu);
        m_pMenu->addMenu(m_pBPMMenu);
    }
    m_pMenu->addSeparator();

    addUnlessLocked(TrackModel::CapHide, m_pHideAct);
    addUnlessLocked(TrackModel::CapUnhide, m_pUnhideAct);
    addUnlessLocked(TrackModel::CapPurge, m_pPurgeAct);
    m_pMenu->addAction(m_pFileBrowserAct);

    if (modelHasCapabilities(TrackModel::CapEditMetadata)) {
        m_pMenu->addSeparator();
        // The dialog shows one track at a time, so the entry needs exactly one selected row.
        m_pPropertiesAct->setEnabled(selectedCount == 1);
        m_pMenu->addAction(m_pPropertiesAct);
    }
}

// Offers the targets the model's capabilities permit, with as many players as the controls report
// at this moment; a deck or sampler added at run time appears at the next popup.
void WTrackTableView::fillLoadToMenu(int selectedCount) {
    m_pLoadToMenu->clear();

    if (modelHasCapabilities(TrackModel::CapLoadToDeck)) {
        // Refilling deletes the previous entries, which belong to the menu.
        m_pDeckMenu->clear();
        const int decks = static_cast<int>(m_pNumDecks->get());
        for (int i = 1; i <= decks; ++i) {
            // Labels count from 1 and group indices from 0, so Deck 1 maps to deckGroupName(0).
            const QString group = PlayerManager::deckGroupName(i - 1);
            const bool playing = ControlObject::get(ConfigKey(group, QStringLiteral("play"))) > 0.0;
            auto* pAction = new QAction(tr("Deck %1").arg(i), m_pDeckMenu);
            // With one track selected, a stopped deck is enabled and a playing one follows
            // loadToPlayingDeckAllowed(). With no track or with two, the decks are disabled
            // whether they play or not.
            pAction->setEnabled(selectedCount == 1 && (!playing || loadToPlayingDeckAllowed()));
            m_pDeckMapper->setMapping(pAction, group);
            connect(pAction, &QAction::triggered, m_pDeckMapper, qOverload<>(&QSignalMapper::map));
            m_pDeckMenu->addAction(pAction);
        }
        m_pLoadToMenu->addMenu(m_pDeckMenu);
    }

    const int samplers = static_cast<int>(m_pNumSamplers->get());
    if (modelHasCapabilities(TrackModel::CapLoadToSampler) && samplers > 0) {
        m_pSamplerMenu->clear();
        for (int i = 1; i <= samplers; ++i) {
            const QString group = PlayerManager::samplerGroupName(i - 1);
            const bool playing = ControlObject::get(ConfigKey(group, QStringLiteral("play"))) > 0.0;
            auto* pAction = new QAction(tr("Sampler %1").arg(i), m_pSamplerMenu);
            // Unlike a deck, a playing sampler is refused whatever loadToPlayingDeckAllowed()
            // returns.
            pAction->setEnabled(selectedCount == 1 && !playing);
            m_pSamplerMapper->setMapping(pAction, group);
            connect(pAction,
                    &QAction::triggered,
                    m_pSamplerMapper,
                    qOverload<>(&QSignalMapper::map));
            m_pSamplerMenu->addAction(pAction);
        }
        m_pLoadToMenu->addMenu(m_pSamplerMenu);
    }

    if (modelHasCapabilities(TrackModel::CapLoadToPreviewDeck) && m_pNumPreviewDecks->get() > 0.0) {
        m_pLoadToMenu->addAction(m_pAddToPreviewDeck);
    }
}

void WTrackTableView::fillMetadataMenus(int selectedCount) {
    m_pMetadataMenu->clear();
    m_pMetadataMenu->addAction(m_pImportMetadataFromFileAct);
    // slotShowDlgTagFetcher takes the first selected row, so a larger selection would silently
    // shrink to one track.
    m_pImportMetadataFromMusicBrainzAct->setEnabled(selectedCount == 1);
    m_pMetadataMenu->addAction(m_pImportMetadataFromMusicBrainzAct);
    m_pMetadataMenu->addAction(m_pExportMetadataAct);
    const QModelIndexList indices = selectedRowIndices();
    if (!indices.isEmpty()) {
        // The last selected row's cover; the choice goes to every selected
        // track.
        m_pCoverMenu->setCoverInfo(coverInfoOfRow(indices.last()));
        m_pMetadataMenu->addMenu(m_pCoverMenu);
    }

    // One locked track is enough to disable the beat reset and the scaling for the whole
    // selection. With 2 of 5 tracks locked, Lock is greyed out and Unlock is enabled; once they
    // are unlocked, the next popup offers Lock for all 5.
    const bool anyBpmLocked = isAnySelectedBpmLocked();

    m_pClearMetadataMenu->clear();
    m_pClearBeatsAction->setEnabled(!anyBpmLocked);
    m_pClearMetadataMenu->addAction(m_pClearBeatsAction);
    if (modelHasCapabilities(TrackModel::CapResetPlayed)) {
        m_pClearMetadataMenu->addAction(m_pClearPlayCountAction);
    }
    m_pClearMetadataMenu->addAction(m_pClearHotCuesAction);
    m_pClearMetadataMenu->addAction(m_pClearReplayGainAction);
    m_pClearMetadataMenu->addAction(m_pClearWaveformAction);
    m_pClearMetadataMenu->addSeparator();
    // Stays enabled with locked tracks in the selection, since slotClearBeats leaves their beats
    // alone while the rest is reset.
    m_pClearMetadataMenu->addAction(m_pClearAllMetadataAction);

    m_pBPMMenu->clear();
    for (QAction* pAction : qAsConst(m_bpmScaleActions)) {
        pAction->setEnabled(!anyBpmLocked);
        m_pBPMMenu->addAction(pAction);
    }
    m_pBPMMenu->addSeparator();
    m_pBpmLockAction->setEnabled(!anyBpmLocked);
    m_pBpmUnlockAction->setEnabled(anyBpmLocked);
    m_pBPMMenu->addAction(m_pBpmLockAction);
    m_pBPMMenu->addAction(m_pBpmUnlockAction);
    m_pBPMMenu->addSeparator();
}

// Reads the lock from the table's bpm_lock column instead of fetching track objects, and stops at
// the first locked row. Without a track model, or with nothing selected, the answer is false.
bool WTrackTableView::isAnySelectedBpmLocked() const {
    const TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return false;
    }
    const int column = pTrackModel->fieldIndex(QStringLiteral("bpm_lock"));
    for (const QModelIndex& index : selectedRowIndices()) {
        if (index.sibling(index.row(), column).data().toBool()) {
            return true;
        }
    }
    return false;
}

void WTrackTableView::slotPopulatePlaylistMenu() {
    // This slot runs at each opening of the submenu; the flag lets the first one after a right
    // click fill it and later ones reuse the entries.
    if (m_bPlaylistMenuLoaded || !m_pTrackCollection) {
        return;
    }
    m_pPlaylistMenu->clear();
    const PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();
    // QMap iterates in key order, which sorts the entries by name.
    QMap<QString, int> playlists;
    const int count = static_cast<int>(playlistDao.playlistCount());
    for (int i = 0; i < count; ++i) {
        const int id = playlistDao.getPlaylistId(i);
        playlists.insert(playlistDao.getPlaylistName(id), id);
    }
    for (auto it = playlists.constBegin(); it != playlists.constEnd(); ++it) {
        const int id = it.value();
        if (playlistDao.isHidden(id)) {
            continue;
        }
        auto* pAction = new QAction(it.key(), m_pPlaylistMenu);
        // A locked playlist stays listed but cannot be chosen.
        pAction->setEnabled(!playlistDao.isPlaylistLocked(id));
        m_pPlaylistMenu->addAction(pAction);
        m_pPlaylistMapper->setMapping(pAction, id);
        connect(pAction, &QAction::triggered, m_pPlaylistMapper, qOverload<>(&QSignalMapper::map));
    }
    m_pPlaylistMenu->addSeparator();
    auto* pNewAction = new QAction(tr("Create New Playlist"), m_pPlaylistMenu);
    m_pPlaylistMenu->addAction(pNewAction);
    // -1 stands for a playlist that does not exist yet; addSelectionToPlaylist reacts to it by
    // asking for a name.
    m_pPlaylistMapper->setMapping(pNewAction, -1);
    connect(pNewAction, &QAction::triggered, m_pPlaylistMapper, qOverload<>(&QSignalMapper::map));
    m_bPlaylistMenuLoaded = true;
}

// Trimming happens here, so a name made of spaces reaches the caller as an empty one. *pOk is
// false after a cancel, and the caller has to look at it before using the text.
QString WTrackTableView::askForPlaylistName(bool* pOk) {
    return QInputDialog::getText(nullptr,
            tr("Create New Playlist"),
            tr("Enter name for new playlist:"),
            QLineEdit::Normal,
            tr("New Playlist"),
            pOk)
            .trimmed();
}

void WTrackTableView::warnPlaylistCreationFailed(const QString& text) {
    QMessageBox::warning(nullptr, tr("Playlist Creation Failed"), text);
}

void WTrackTableView::addSelectionToPlaylist(int playlistId) {
    // Taken before the name dialog opens, so the tracks added are those selected when the call
    // began.
    const QList<TrackId> trackIds = getSelectedTrackIds();
    if (trackIds.isEmpty()) {
        kLogger.warning() << "No tracks selected for playlist";
        return;
    }
    if (!m_pTrackCollection) {
        return;
    }
    PlaylistDAO& playlistDao = m_pTrackCollection->getPlaylistDAO();

    // Asks until a usable name is given. A name already in use or an empty one leaves playlistId
    // at -1 and asks again, while a cancel or a failed creation returns with nothing added. The id
    // of an existing playlist skips the loop.
    while (playlistId == -1) {
        bool ok = false;
        const QString name = askForPlaylistName(&ok);
        if (!ok) {
            return;
        }
        if (playlistDao.getPlaylistIdFromName(name) != -1) {
            warnPlaylistCreationFailed(tr("A playlist by that name already exists."));
        } else if (name.isEmpty()) {
            warnPlaylistCreationFailed(tr("A playlist cannot have a blank name."));
        } else {
            playlistId = playlistDao.createPlaylist(name, PlaylistDAO::PLHT_VISIBLE);
            if (playlistId == -1) {
                warnPlaylistCreationFailed(
                        tr("An unknown error occurred while creating playlist: ") + name);
                return;
            }
        }
    }

    // Comes after the loop, so a cancelled dialog does not change which tracks are hidden.
    m_pTrackCollection->unhideTracks(trackIds);
    playlistDao.appendTracksToPlaylist(trackIds, playlistId);
}

void WTrackTableView::slotPopulateCrateMenu() {
    if (m_bCrateMenuLoaded || !m_pTrackCollection) {
        return;
    }
    m_pCrateMenu->clear();
    const QList<TrackId> trackIds = getSelectedTrackIds();

    CrateSummarySelectResult crates =
            m_pTrackCollection->crates().selectCratesWithTrackCount(trackIds);
    CrateSummary crate;
    while (crates.populateNext(&crate)) {
        auto* pAction = new QWidgetAction(m_pCrateMenu);
        auto* pCheckBox = new QCheckBox(crate.getName(), m_pCrateMenu);
        pCheckBox->setProperty(kCrateIdProperty, QVariant::fromValue(crate.getId()));
        pCheckBox->setEnabled(!crate.isLocked());
        // Looks like an ordinary menu entry.
        pCheckBox->setStyleSheet(
                QStringLiteral("QCheckBox {color: %1;}\nQCheckBox:hover {background-color: %2;}")
                        .arg(pCheckBox->palette().text().color().name(),
                                pCheckBox->palette().highlight().color().name()));
        pAction->setEnabled(!crate.isLocked());
        // The action takes ownership of the check box. The menu deletes its own actions when it is
        // cleared, so the box goes with them.
        pAction->setDefaultWidget(pCheckBox);

        // With 5 tracks selected, a crate holding 0 of them is unchecked, one holding 5 is checked
        // and one holding 3 is partial. Zero has to be tested first: with nothing selected, a
        // count of 0 would also equal the selection size and show a check mark.
        if (crate.getTrackCount() == 0) {
            pCheckBox->setChecked(false);
        } else if (crate.getTrackCount() == static_cast<uint>(trackIds.size())) {
            pCheckBox->setChecked(true);
        } else {
            pCheckBox->setTristate(true);
            pCheckBox->setCheckState(Qt::PartiallyChecked);
        }

        m_pCrateMenu->addAction(pAction);
        // Both senders map to the check box, because its state and its crate id are what
        // updateSelectionCrates works from.
        m_pCrateMapper->setMapping(pAction, pCheckBox);
        m_pCrateMapper->setMapping(pCheckBox, pCheckBox);
        connect(pAction, &QAction::triggered, m_pCrateMapper, qOverload<>(&QSignalMapper::map));
        // Connected after the initial state is set: setChecked and setCheckState emit stateChanged
        // on a change and would otherwise alter crates while the menu is being filled.
        connect(pCheckBox, &QCheckBox::stateChanged, m_pCrateMapper, qOverload<>(&QSignalMapper::map));
    }
    m_pCrateMenu->addSeparator();
    auto* pNewAction = new QAction(tr("Create New Crate"), m_pCrateMenu);
    m_pCrateMenu->addAction(pNewAction);
    connect(pNewAction, &QAction::triggered, this, &WTrackTableView::addSelectionToNewCrate);
    m_bCrateMenuLoaded = true;
}

// Takes an invalid id as a request for a new crate, which m_createEmptyCrate supplies. A missing
// callback or an invalid result ends the call before any track is touched. m_pTrackCollection is
// used without a null check, so callers test it first, as updateSelectionCrates and
// addSelectionToNewCrate do.
void WTrackTableView::addTracksToCrate(CrateId crateId, const QList<TrackId>& trackIds) {
    if (!crateId.isValid()) {
        if (!m_createEmptyCrate) {
            kLogger.warning() << "No crate can be created here";
            return;
        }
        crateId = m_createEmptyCrate();
        if (!crateId.isValid()) {
            return;
        }
    }
    m_pTrackCollection->unhideTracks(trackIds);
    m_pTrackCollection->addCrateTracks(crateId, trackIds);
}

// Brings the selected tracks in line with the box after it changed: checked adds them to the
// crate, unchecked removes them. A tristate QCheckBox goes from partial to checked on a click, so
// for a crate holding 3 of 5 selected tracks the first click adds the missing ones and the next
// click removes all 5.
void WTrackTableView::updateSelectionCrates(QWidget* pWidget) {
    auto* pCheckBox = qobject_cast<QCheckBox*>(pWidget);
    if (!pCheckBox) {
        kLogger.warning() << "crateId is not of CrateId type";
        return;
    }
    const QVariant property = pCheckBox->property(kCrateIdProperty);
    const CrateId crateId = property.canConvert<CrateId>() ? property.value<CrateId>() : CrateId();

    const QList<TrackId> trackIds = getSelectedTrackIds();
    if (trackIds.isEmpty()) {
        kLogger.warning() << "No tracks selected for crate";
        return;
    }
    if (!m_pTrackCollection) {
        return;
    }

    // A partial state cannot come back.
    pCheckBox->setTristate(false);
    if (pCheckBox->isChecked()) {
        addTracksToCrate(crateId, trackIds);
    } else if (crateId.isValid()) {
        m_pTrackCollection->removeCrateTracks(crateId, trackIds);
    }
}

void WTrackTableView::addSelectionToNewCrate() {
    const QList<TrackId> trackIds = getSelectedTrackIds();
    if (trackIds.isEmpty()) {
        kLogger.warning() << "No tracks selected for crate";
        return;
    }
    if (!m_pTrackCollection) {
        return;
    }
    // A default CrateId is invalid, which makes addTracksToCrate create the crate first.
    addTracksToCrate(CrateId(), trackIds);
}

// Serves the plain, the playlist and the crate entry alike; what removal means is left to the
// model's removeTracks.
void WTrackTableView::slotRemove() {
    const QModelIndexList indices = selectedRowIndices();
    TrackModel* pTrackModel = getTrackModel();
    if (!indices.isEmpty() && pTrackModel) {
        pTrackModel->removeTracks(indices);
    }
}

void WTrackTableView::slotHide() {
    const QModelIndexList indices = selectedRowIndices();
    TrackModel* pTrackModel = getTrackModel();
    if (!indices.isEmpty() && pTrackModel) {
        pTrackModel->hideTracks(indices);
    }
}

void WTrackTableView::slotUnhide() {
    const QModelIndexList indices = selectedRowIndices();
    TrackModel* pTrackModel = getTrackModel();
    if (!indices.isEmpty() && pTrackModel) {
        pTrackModel->unhideTracks(indices);
    }
}

void WTrackTableView::slotPurge() {
    const QModelIndexList indices = selectedRowIndices();
    TrackModel* pTrackModel = getTrackModel();
    if (!indices.isEmpty() && pTrackModel) {
        pTrackModel->purgeTracks(indices);
    }
}

void WTrackTableView::openFolder(const QUrl& folderUrl) {
    QDesktopServices::openUrl(folderUrl);
}

void WTrackTableView::slotOpenInFileBrowser() {
    const TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return;
    }
    // Remembers the folders opened in this call, so ten selected tracks from one folder open it
    // once. The set is local, and choosing the entry again opens the folder again.
    QSet<QString> opened;
    for (const QModelIndex& index : selectedRowIndices()) {
        if (!index.isValid()) {
            continue;
        }
        const QString folder = folderOfTrack(pTrackModel->getTrackLocation(index));
        if (folder.isEmpty()) {
            kLogger.warning() << "No folder to open for" << pTrackModel->getTrackLocation(index);
            continue;
        }
        if (!opened.contains(folder)) {
            opened.insert(folder);
            // fromLocalFile keeps characters such as # and % as part of the path; read as plain
            // URL text they would cut or change it.
            openFolder(QUrl::fromLocalFile(folder));
        }
    }
}

void WTrackTableView::slotImportTrackMetadataFromFileTags() {
    // The menu already leaves this entry out without the capability; the check repeats that at the
    // moment the tracks are changed, whoever calls the slot.
    if (!modelHasCapabilities(TrackModel::CapEditMetadata)) {
        return;
    }
    for (const TrackPointer& pTrack : selectedTracks()) {
        SoundSourceProxy(pTrack).updateTrackFromSource(
                SoundSourceProxy::ImportTrackMetadataMode::Again);
    }
}

void WTrackTableView::slotExportTrackMetadataIntoFileTags() {
    if (!modelHasCapabilities(TrackModel::CapEditMetadata)) {
        return;
    }
    tarvo::DlgTrackMetadataExport::showExportMetadataNoticeOnce();
    for (const TrackPointer& pTrack : selectedTracks()) {
        pTrack->markForMetadataExport();
    }
}

void WTrackTableView::slotCoverInfoSelected(const CoverInfoRelative& coverInfo) {
    for (const TrackPointer& pTrack : selectedTracks()) {
        pTrack->setCoverInfo(coverInfo);
    }
}

void WTrackTableView::slotReloadCoverArt() {
    const QList<TrackPointer> tracks = selectedTracks();
    if (tracks.isEmpty()) {
        return;
    }
    // Without a cache instance the request is dropped.
    if (CoverArtCache* pCache = CoverArtCache::instance()) {
        pCache->requestGuessCovers(tracks);
    }
}

// Builds the cover info from the row's cells, so no track object is needed to fill the menu. A
// column number below 0 stands for a column that is not there: its value is an invalid QVariant,
// which converts to 0 or to an empty string, so each field still gets a defined value.
CoverInfo WTrackTableView::coverInfoOfRow(const QModelIndex& index) const {
    const auto value = [&index](int column) {
        return column < 0 ? QVariant() : index.sibling(index.row(), column).data();
    };
    CoverInfo info;
    info.source = static_cast<CoverInfoRelative::Source>(value(m_iCoverSourceColumn).toInt());
    info.type = static_cast<CoverInfoRelative::Type>(value(m_iCoverTypeColumn).toInt());
    info.hash = static_cast<quint16>(value(m_iCoverHashColumn).toUInt());
    info.trackLocation = value(m_iTrackLocationColumn).toString();
    info.coverLocation = value(m_iCoverLocationColumn).toString();
    return info;
}

void WTrackTableView::slotClearBeats() {
    for (const TrackPointer& pTrack : selectedTracks()) {
        // fillMetadataMenus disables the beat reset when a locked track is selected, but
        // slotClearAllMetadata also comes through here with mixed selections, so locked tracks
        // have to be skipped one by one.
        if (!pTrack->isBpmLocked()) {
            pTrack->setBeats(BeatsPointer());
        }
    }
}

void WTrackTableView::slotClearPlayCount() {
    for (const TrackPointer& pTrack : selectedTracks()) {
        pTrack->setPlayCounter(PlayCounter());
    }
}

void WTrackTableView::removeCuesOfType(int type) {
    for (const TrackPointer& pTrack : selectedTracks()) {
        pTrack->removeCuesOfType(type);
    }
}

// createActions gives this slot no entry of its own; slotClearAllMetadata uses it as one of its
// steps.
void WTrackTableView::slotClearMainCue() {
    removeCuesOfType(Cue::kTypeMainCue);
}

void WTrackTableView::slotClearHotCues() {
    removeCuesOfType(Cue::kTypeCue);
}

void WTrackTableView::slotClearLoop() {
    removeCuesOfType(Cue::kTypeLoop);
}

void WTrackTableView::slotClearReplayGain() {
    for (const TrackPointer& pTrack : selectedTracks()) {
        pTrack->setReplayGain(tarvo::ReplayGain());
    }
}

// Waveform data sits in two places: the stored analyses and the two pointers held by the track.
// Resetting just the pointers would leave the stored data behind. Without a track collection the
// pointers are still reset.
void WTrackTableView::clearWaveforms(const QList<TrackPointer>& tracks) {
    for (const TrackPointer& pTrack : tracks) {
        if (m_pTrackCollection) {
            m_pTrackCollection->getAnalysisDAO().deleteAnalysesForTrack(pTrack->getId());
        }
        pTrack->setWaveform(ConstWaveformPointer());
        pTrack->setWaveformSummary(ConstWaveformPointer());
    }
}

void WTrackTableView::slotClearWaveform() {
    clearWaveforms(selectedTracks());
}

// Chains the single resets. Each step fetches the selection itself, so the selection must not
// change in between. Cues take three calls because removeCuesOfType handles one type at a time.
// Beats of tracks with a locked BPM survive, as slotClearBeats passes over them.
void WTrackTableView::slotClearAllMetadata() {
    // The play count stays.
    slotClearBeats();
    slotClearMainCue();
    slotClearHotCues();
    slotClearLoop();
    slotClearReplayGain();
    clearWaveforms(selectedTracks());
}

// The int must be the value of a Beats::BpmScale member, since it is cast back without a range
// check. Tracks with a locked BPM and tracks without beats are passed over, so a mixed selection
// is scaled in part.
void WTrackTableView::slotScaleBpm(int scale) {
    for (const TrackPointer& pTrack : selectedTracks()) {
        if (pTrack->isBpmLocked()) {
            continue;
        }
        BeatsPointer pBeats = pTrack->getBeats();
        if (pBeats) {
            pBeats->scale(static_cast<Beats::BpmScale>(scale));
        }
    }
}

void WTrackTableView::lockBpm(bool lock) {
    for (const TrackPointer& pTrack : selectedTracks()) {
        pTrack->setBpmLocked(lock);
    }
}

void WTrackTableView::slotLockBpm() {
    lockBpm(true);
}

void WTrackTableView::slotUnlockBpm() {
    lockBpm(false);
}

void WTrackTableView::slotShowTrackInfo() {
    const QModelIndexList indices = selectedRowIndices();
    if (!indices.isEmpty()) {
        showTrackInfo(indices.first());
    }
}

// Opens the properties dialog on a row, or moves the open one to it. The signals are connected
// just when the dialog is created; connecting them again on reuse would make one press of next
// step two rows.
void WTrackTableView::showTrackInfo(const QModelIndex& index) {
    const TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return;
    }
    if (!m_pTrackInfo) {
        m_pTrackInfo = new DlgTrackInfo(nullptr);
        connect(m_pTrackInfo, &DlgTrackInfo::next, this, &WTrackTableView::slotNextTrackInfo);
        connect(m_pTrackInfo,
                &DlgTrackInfo::previous,
                this,
                &WTrackTableView::slotPrevTrackInfo);
        connect(m_pTrackInfo,
                &DlgTrackInfo::showTagFetcher,
                this,
                &WTrackTableView::slotShowTrackInTagFetcher);
        connect(m_pTrackInfo,
                &QDialog::finished,
                this,
                &WTrackTableView::slotTrackInfoClosed);
    }
    m_pTrackInfo->loadTrack(pTrackModel->getTrack(index));
    // The row from which next and previous count, so it has to follow the track on display.
    m_selectedTrackIndex = index;
    m_pTrackInfo->show();
}

void WTrackTableView::slotShowDlgTagFetcher() {
    const QModelIndexList indices = selectedRowIndices();
    if (!indices.isEmpty()) {
        showDlgTagFetcher(indices.first());
    }
}

void WTrackTableView::showDlgTagFetcher(const QModelIndex& index) {
    const TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return;
    }
    // Stored before the dialog is shown, because slotShowTrackInTagFetcher receives a track and no
    // row.
    m_selectedTrackIndex = index;
    slotShowTrackInTagFetcher(pTrackModel->getTrack(index));
}

// Also reached from the properties dialog through showTagFetcher. Stepping then starts from the
// row that showTrackInfo stored, which is the track that dialog displays.
void WTrackTableView::slotShowTrackInTagFetcher(TrackPointer pTrack) {
    if (!m_pTagFetcher) {
        m_pTagFetcher = new DlgTagFetcher(nullptr, m_pConfig);
        connect(m_pTagFetcher, &DlgTagFetcher::next, this, &WTrackTableView::slotNextDlgTagFetcher);
        connect(m_pTagFetcher,
                &DlgTagFetcher::previous,
                this,
                &WTrackTableView::slotPrevDlgTagFetcher);
        connect(m_pTagFetcher,
                &QDialog::finished,
                this,
                &WTrackTableView::slotTagFetcherClosed);
    }
    m_pTagFetcher->loadTrack(pTrack);
    m_pTagFetcher->show();
}

void WTrackTableView::slotNextTrackInfo() {
    stepDialogs(1);
}

void WTrackTableView::slotPrevTrackInfo() {
    stepDialogs(-1);
}

void WTrackTableView::slotNextDlgTagFetcher() {
    stepDialogs(1);
}

void WTrackTableView::slotPrevDlgTagFetcher() {
    stepDialogs(-1);
}

// Moves the stored row by offset and reloads the dialogs that are open. From row 4 an offset of 1
// gives row 5; from row 0 an offset of -1 gives row -1, an invalid index, and the dialogs stay
// where they are.
void WTrackTableView::stepDialogs(int offset) {
    const QModelIndex index = otherRow(m_selectedTrackIndex, offset);
    if (!index.isValid()) {
        return;
    }
    // Both open dialogs show the same row.
    if (m_pTrackInfo) {
        // showTrackInfo overwrites m_selectedTrackIndex. The target is therefore computed once
        // above and shared; computed again for the second dialog, it would land one row further.
        showTrackInfo(index);
    }
    if (m_pTagFetcher) {
        showDlgTagFetcher(index);
    }
}

// Called by the dialogs when they are finished; the next request makes a
// new one.
void WTrackTableView::slotTrackInfoClosed() {
    if (m_pTrackInfo) {
        // The dialog's own finished signal leads here, so deleting it at once would destroy the
        // sender while it is still emitting. The null pointer makes showTrackInfo build a fresh
        // dialog and keeps stepDialogs from bringing this one back.
        m_pTrackInfo->deleteLater();
        m_pTrackInfo = nullptr;
    }
}

void WTrackTableView::slotTagFetcherClosed() {
    if (m_pTagFetcher) {
        // Deferred because the fetcher is the sender here. An open properties dialog is not
        // affected and can go on stepping alone, since stepDialogs tests the two pointers
        // separately.
        m_pTagFetcher->deleteLater();
        m_pTagFetcher = nullptr;
    }
}
