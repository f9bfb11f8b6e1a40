/*
 * Connects the Auto DJ processor to the library, the sidebar and the crates. The processor's
 * requests for random tracks arrive here and end as tracks appended to the Auto DJ playlist.
 * Source crates are kept twice, as rows under one sidebar item and as a list, and both must change
 * together because a row number indexes the list. Edits from the context menu go to the track
 * collection, whose change signals then update the rows.
 */
#include "library/autodj/autodjfeature.h"

#include <QAction>
#include <QMenu>

#include "controllers/keyboard/keyboardeventfilter.h"
#include "library/autodj/autodjprocessor.h"
#include "library/autodj/dlgautodj.h"
#include "library/crate/cratesummary.h"
#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "track/track.h"
#include "util/logger.h"
#include "widget/wlibrary.h"

namespace {

const tarvo::Logger kLogger("AutoDJFeature");

// Not translated, unlike the sidebar title: the playlist is looked up by this name and has to be
// found again after a change of language.
const QString kAutoDJPlaylistName = QStringLiteral("Auto DJ");
// Random picks tried before a request for a random track gives up.
constexpr int kMaxRandomAttempts = 6;

// A negative id stands for no playlist; slotAddRandomTrack() checks for it before it appends.
int findOrCreateAutoDJPlaylist(PlaylistDAO& playlistDao) {
    int playlistId = playlistDao.getPlaylistIdFromName(kAutoDJPlaylistName);
    if (playlistId < 0) {
        playlistId = playlistDao.createPlaylist(kAutoDJPlaylistName, PlaylistDAO::PLHT_AUTODJ);
    }
    return playlistId;
}

} // namespace

const QString AutoDJFeature::kViewName = QStringLiteral("Auto DJ");

// The playlist id is declared ahead of the processor and the crates DAO, which both take it, so it
// is set when they are constructed. pConfig is copied because several members need it.
AutoDJFeature::AutoDJFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        PlayerManagerInterface* pPlayerManager,
        TrackCollection* pTrackCollection)
        : LibraryFeature(pParent, pConfig),
          m_pTrackCollection(pTrackCollection),
          m_iAutoDJPlaylistId(findOrCreateAutoDJPlaylist(pTrackCollection->getPlaylistDAO())),
          m_pAutoDJProcessor(new AutoDJProcessor(
                  this, pConfig, pPlayerManager, m_iAutoDJPlaylistId, pTrackCollection)),
          m_autoDjCratesDao(m_iAutoDJPlaylistId,
                  pTrackCollection,
                  pTrackCollection->database(),
                  pConfig),
          m_pRemoveCrateFromAutoDjAction(
                  new QAction(tr("Remove Crate as Track Source"), this)),
          m_icon(QStringLiteral(":/images/library/ic_library_autodj.svg")) {
    connect(m_pAutoDJProcessor,
            &AutoDJProcessor::loadTrackToPlayer,
            this,
            [this](TrackPointer pTrack, QString group, bool play) {
                emit loadTrackToPlayer(pTrack, group, play);
            });
    // Sender and receiver share a thread, so the slot runs inside the emit. The processor relies
    // on this: it reads the head of the queue straight after asking for tracks.
    connect(m_pAutoDJProcessor,
            &AutoDJProcessor::randomTrackRequested,
            this,
            &AutoDJFeature::slotRandomQueue);
    // Sending to the top of the queue keeps a head that a deck holds.
    AutoDJProcessor* pProcessor = m_pAutoDJProcessor;
    m_pTrackCollection->getPlaylistDAO().setAutoDJNextTrackLoaded(
            [pProcessor] { return pProcessor->nextTrackLoaded(); });

    // The "Crates" item must stay the first child of the root, since cratesIndex() finds it at row
    // 0.
    auto* pRoot = new TreeItem(this, QString(), QVariant());
    TreeItem* pCratesItem = pRoot->appendChild(tr("Crates"), QVariant());
    CrateSummarySelectResult crates = m_pTrackCollection->crates().selectCrateSummaries();
    CrateSummary crate;
    while (crates.populateNext(&crate)) {
        if (crate.isAutoDjSource()) {
            pCratesItem->appendChild(crate.getName(), crate.getId().toVariant());
            m_crateList.append(crate);
        }
    }
    m_childModel.setRootItem(pRoot);

    // One slot serves insert, update and delete, because it reads the crate's present state
    // instead of trusting the kind of signal.
    connect(m_pTrackCollection,
            &TrackCollection::crateInserted,
            this,
            &AutoDJFeature::slotCrateChanged);
    connect(m_pTrackCollection,
            &TrackCollection::crateUpdated,
            this,
            &AutoDJFeature::slotCrateChanged);
    connect(m_pTrackCollection,
            &TrackCollection::crateDeleted,
            this,
            &AutoDJFeature::slotCrateChanged);
    connect(m_pRemoveCrateFromAutoDjAction,
            &QAction::triggered,
            this,
            &AutoDJFeature::slotRemoveCrateFromAutoDj);
}

AutoDJFeature::~AutoDJFeature() {
    // The callback holds a plain pointer to the processor, which goes with this object as its
    // child. The track collection must still be alive here.
    m_pTrackCollection->getPlaylistDAO().setAutoDJNextTrackLoaded(nullptr);
}

QVariant AutoDJFeature::title() {
    return tr("Auto DJ");
}

QIcon AutoDJFeature::getIcon() {
    return m_icon;
}

DlgAutoDJ* AutoDJFeature::autoDJView() const {
    return m_pAutoDJView;
}

void AutoDJFeature::bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) {
    auto* pView = new DlgAutoDJ(pLibraryWidget, m_pConfig, m_pAutoDJProcessor, m_pTrackCollection);
    if (pKeyboard) {
        pView->installEventFilter(pKeyboard);
    }
    connect(pView, &DlgAutoDJ::loadTrack, this, &AutoDJFeature::loadTrack);
    connect(pView,
            &DlgAutoDJ::loadTrackToPlayer,
            this,
            [this](TrackPointer pTrack, QString group, bool play) {
                emit loadTrackToPlayer(pTrack, group, play);
            });
    connect(pView, &DlgAutoDJ::trackSelected, this, &AutoDJFeature::trackSelected);
    connect(pView, &DlgAutoDJ::addRandomButton, this, [this](bool) { slotAddRandomTrack(); });
    pLibraryWidget->registerView(kViewName, pView);
    m_pAutoDJView = pView;
}

void AutoDJFeature::activate() {
    emit switchToView(kViewName);
    emit restoreSearch(QString());
    emit enableCoverArtDisplay(true);
}

// Returns -1 for a crate that is not a source.
int AutoDJFeature::rowOfCrate(CrateId crateId) const {
    for (int row = 0; row < m_crateList.size(); ++row) {
        if (m_crateList.at(row).getId() == crateId) {
            return row;
        }
    }
    return -1;
}

void AutoDJFeature::onRightClickChild(const QPoint& globalPos, const QModelIndex& index) {
    const TreeItem* pItem = m_childModel.itemFromIndex(index);
    if (!pItem) {
        return;
    }
    QMenu menu;
    if (index == cratesIndex()) {
        // The crates that are not sources yet.
        QMenu* pCrateMenu = menu.addMenu(tr("Add Crate as Track Source"));
        CrateSummarySelectResult crates = m_pTrackCollection->crates().selectCrateSummaries();
        CrateSummary crate;
        while (crates.populateNext(&crate)) {
            if (crate.isAutoDjSource()) {
                continue;
            }
            const int crateId = crate.getId().value();
            // Captures the id by value, as the crate variable is overwritten by the next pass of
            // the loop.
            pCrateMenu->addAction(crate.getName(),
                    this,
                    [this, crateId] { slotAddCrateToAutoDj(crateId); });
        }
        pCrateMenu->setEnabled(!pCrateMenu->isEmpty());
    } else {
        // The single shared action carries the id of the clicked crate in its data, where
        // slotRemoveCrateFromAutoDj() picks it up.
        m_pRemoveCrateFromAutoDjAction->setData(pItem->getData());
        menu.addAction(m_pRemoveCrateFromAutoDjAction);
    }
    menu.exec(globalPos);
}

// Changes the flag in the collection and leaves the sidebar to slotCrateChanged().
void AutoDJFeature::slotAddCrateToAutoDj(int iCrateId) {
    m_pTrackCollection->updateAutoDjCrate(CrateId(iCrateId), true);
}

void AutoDJFeature::slotRemoveCrateFromAutoDj() {
    const CrateId crateId(m_pRemoveCrateFromAutoDjAction->data());
    m_pTrackCollection->updateAutoDjCrate(crateId, false);
}

// Brings the sidebar in line with the stored crate. A source that is listed gets its name
// refreshed and one that is not gets a new last row. A crate that can no longer be read, or is no
// longer a source, loses its row if it had one.
void AutoDJFeature::slotCrateChanged(CrateId crateId) {
    Crate crate;
    const int row = rowOfCrate(crateId);
    if (m_pTrackCollection->crates().readCrateById(crateId, &crate) && crate.isAutoDjSource()) {
        if (row >= 0) {
            m_childModel.setData(
                    m_childModel.index(row, 0, cratesIndex()), crate.getName(), Qt::DisplayRole);
            m_crateList[row] = crate;
            return;
        }
        QList<TreeItem*> rows;
        rows.append(new TreeItem(this, crate.getName(), crate.getId().toVariant()));
        // The list size is the new row number, so the row goes in before the list grows.
        m_childModel.insertTreeItemRows(rows, m_crateList.size(), cratesIndex());
        m_crateList.append(crate);
        return;
    }
    if (row >= 0) {
        m_childModel.removeRows(row, 1, cratesIndex());
        m_crateList.removeAt(row);
    }
}

void AutoDJFeature::slotAddRandomTrack() {
    if (m_iAutoDJPlaylistId >= 0) {
        TrackPointer pRandomTrack;
        for (int attempt = 0; attempt < kMaxRandomAttempts && !pRandomTrack; ++attempt) {
            // Without any source crate the whole library is the pool.
            const TrackId randomId = m_crateList.isEmpty()
                    ? m_autoDjCratesDao.getRandomTrackIdFromLibrary(m_iAutoDJPlaylistId)
                    : m_autoDjCratesDao.getRandomTrackId();
            if (!randomId.isValid()) {
                // An invalid pick uses up one of the attempts, so an empty pool cannot keep the
                // loop going.
                continue;
            }
            pRandomTrack = m_pTrackCollection->getTrackDAO().getTrack(randomId);
            if (!pRandomTrack) {
                kLogger.warning() << "Track does not exist:" << randomId;
            } else if (!pRandomTrack->exists()) {
                kLogger.warning() << "Track does not exist:" << pRandomTrack->getInfo()
                                  << pRandomTrack->getLocation();
                // Cleared so that the loop tries again and a track whose file is gone is not
                // appended.
                pRandomTrack.reset();
            }
        }
        if (pRandomTrack) {
            m_pTrackCollection->getPlaylistDAO().appendTrackToPlaylist(
                    pRandomTrack->getId(), m_iAutoDJPlaylistId);
            if (m_pAutoDJView) {
                m_pAutoDJView->activateView();
            }
            return;
        }
    }
    // Reached without a valid playlist as well as after all attempts have failed.
    kLogger.warning() << "Could not load random track.";
}

// Each pass may fail by itself, so fewer tracks than asked for may arrive. Zero or a negative
// number adds nothing.
void AutoDJFeature::slotRandomQueue(int numTracksToAdd) {
    for (int i = 0; i < numTracksToAdd; ++i) {
        slotAddRandomTrack();
    }
}
