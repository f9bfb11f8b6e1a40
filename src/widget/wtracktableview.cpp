/*
 * Connects a TrackModel to a table view and turns user input into signals and model calls.
 * loadTrackModel() installs a model with its header, delegates and sorting, and later actions
 * reach it through getTrackModel() and check its capability bits. Selection and scrolling go
 * through noteUserAction(), and slotGuiTick50ms() announces the result once the user pauses. Drag
 * events pass to handlers that take the source separately; handleDrop() either reorders rows or
 * adds files. Row numbers do not survive a sort, so the selection is carried across it as track
 * ids.
 */
#include "widget/wtracktableview.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalMapper>
#include <algorithm>
#include <set>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "library/dlgtagfetcher.h"
#include "library/dlgtrackinfo.h"
#include "library/trackcollection.h"
#include "library/trackmodel.h"
#include "mixer/playermanager.h"
#include "track/trackref.h"
#include "util/logger.h"
#include "util/time.h"
#include "widget/draganddrophelper.h"
#include "widget/wtracktableviewheader.h"

namespace {

const tarvo::Logger kLogger("WTrackTableView");

const ConfigKey kTrackLoadAction(QStringLiteral("[Library]"), QStringLiteral("TrackLoadAction"));
const ConfigKey kAllowTrackLoadToPlayingDeck(
        QStringLiteral("[Controls]"), QStringLiteral("AllowTrackLoadToPlayingDeck"));

const QString kLibrarySourceIdentifier = QStringLiteral("library");

// The selection is announced once it has been quiet for longer than this.
constexpr tarvo::Duration kSelectionQuietTime = tarvo::Duration::fromMillis(100);

} // namespace

bool WTrackTableView::loadToPlayingDeckAllowed() const {
    // Absent or not a number reads as 0.
    return m_pConfig && m_pConfig->getValueString(kAllowTrackLoadToPlayingDeck).toInt() != 0;
}

WTrackTableView::WTrackTableView(QWidget* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection,
        bool sorting)
        : WLibraryTableView(pParent,
                  pConfig,
                  ConfigKey(QStringLiteral("[Library]"), QStringLiteral("VScrollBarPos"))),
          m_pConfig(pConfig),
          m_pTrackCollection(pTrackCollection),
          m_pPlaylistMapper(new QSignalMapper(this)),
          m_pCrateMapper(new QSignalMapper(this)),
          m_pDeckMapper(new QSignalMapper(this)),
          m_pSamplerMapper(new QSignalMapper(this)),
          m_pBpmMapper(new QSignalMapper(this)),
          m_sorting(sorting),
          m_iCoverSourceColumn(-1),
          m_iCoverTypeColumn(-1),
          m_iCoverLocationColumn(-1),
          m_iCoverHashColumn(-1),
          m_iTrackLocationColumn(-1),
          m_lastUserAction(),
          m_selectionChangedSinceLastGuiTick(true),
          m_loadCachedOnly(false),
          m_bPlaylistMenuLoaded(false),
          m_bCrateMenuLoaded(false) {
    // A lambda is needed because a member pointer does not carry the default of the play argument,
    // and the signal supplies only the group. Loads from these menus therefore never request
    // playback.
    connect(m_pDeckMapper,
            &QSignalMapper::mappedString,
            this,
            [this](const QString& group) { loadSelectionToGroup(group); });
    connect(m_pSamplerMapper,
            &QSignalMapper::mappedString,
            this,
            [this](const QString& group) { loadSelectionToGroup(group); });
    connect(m_pBpmMapper, &QSignalMapper::mappedInt, this, &WTrackTableView::slotScaleBpm);

    m_pNumSamplers = new ControlProxy(
            QStringLiteral("[Master]"), QStringLiteral("num_samplers"), this);
    m_pNumDecks = new ControlProxy(QStringLiteral("[Master]"), QStringLiteral("num_decks"), this);
    m_pNumPreviewDecks = new ControlProxy(
            QStringLiteral("[Master]"), QStringLiteral("num_preview_decks"), this);

    createActions();

    connect(this, &QAbstractItemView::doubleClicked, this, &WTrackTableView::slotMouseDoubleClicked);
    connect(m_pPlaylistMapper,
            &QSignalMapper::mappedInt,
            this,
            &WTrackTableView::addSelectionToPlaylist);
    connect(m_pCrateMapper,
            &QSignalMapper::mappedWidget,
            this,
            &WTrackTableView::updateSelectionCrates);

    m_pGuiTick50ms = new ControlProxy(QStringLiteral("[Master]"), QStringLiteral("guiTick50ms"), this);
    m_pGuiTick50ms->connectValueChanged(this, &WTrackTableView::slotGuiTick50ms);
    connect(this,
            &WLibraryTableView::scrollValueChanged,
            this,
            &WTrackTableView::slotScrollValueChanged);

    // The window context lets the key bring the focus back to the table from other widgets of the
    // same window.
    auto* pSetFocusShortcut = new QShortcut(
            QKeySequence(tr("ESC", "Focus")), this, nullptr, nullptr, Qt::WindowShortcut);
    connect(pSetFocusShortcut, &QShortcut::activated, this, [this]() { setFocus(); });
}

WTrackTableView::~WTrackTableView() {
    auto* pHeader = qobject_cast<WTrackTableViewHeader*>(horizontalHeader());
    if (pHeader) {
        pHeader->saveHeaderState();
    }
    // Actions, menus and mappers are children of the view; the dialogs
    // have no parent.
    delete m_pTrackInfo;
    delete m_pTagFetcher;
}

void WTrackTableView::setCreateEmptyCrate(CreateEmptyCrate createEmptyCrate) {
    m_createEmptyCrate = std::move(createEmptyCrate);
}

// Null when no model is set or when the model is not a TrackModel, so callers have to check.
TrackModel* WTrackTableView::getTrackModel() const {
    return dynamic_cast<TrackModel*>(model());
}

// True only if all requested bits are set: asking for two capabilities fails when the model has
// just one. It is also false without a track model, so after a true result getTrackModel() can be
// dereferenced.
bool WTrackTableView::modelHasCapabilities(int capabilities) const {
    const TrackModel* pTrackModel = getTrackModel();
    return pTrackModel && (pTrackModel->getCapabilities() & capabilities) == capabilities;
}

void WTrackTableView::activateView() {
}

bool WTrackTableView::isViewFocused() const {
    return hasFocus();
}

void WTrackTableView::saveCurrentModelScrollPosition() {
    saveModelScrollPosition(getTrackModel());
}

void WTrackTableView::restoreCurrentModelScrollPosition() {
    restoreModelScrollPosition(getTrackModel());
}

void WTrackTableView::loadTrackModel(QAbstractItemModel* pModel) {
    kLogger.debug() << "WTrackTableView::loadTrackModel()" << pModel;

    TrackModel* pTrackModel = dynamic_cast<TrackModel*>(pModel);
    if (!pModel || !pTrackModel) {
        return;
    }
    // The same model again keeps its header, delegates and scroll position; it is only sorted anew
    // by the current indicator.
    if (pModel == model()) {
        doSortByColumn(horizontalHeader()->sortIndicatorSection());
        return;
    }

    // The outgoing model's position has to be saved here, while the view still shows that model.
    saveModelScrollPosition(getTrackModel());

    m_iCoverSourceColumn = pTrackModel->fieldIndex(QStringLiteral("coverart_source"));
    m_iCoverTypeColumn = pTrackModel->fieldIndex(QStringLiteral("coverart_type"));
    m_iCoverLocationColumn = pTrackModel->fieldIndex(QStringLiteral("coverart_location"));
    m_iCoverHashColumn = pTrackModel->fieldIndex(QStringLiteral("coverart_hash"));
    m_iTrackLocationColumn = pTrackModel->fieldIndex(QStringLiteral("location"));

    // The table stays hidden while headers and model are exchanged, so the steps in between are
    // not shown.
    setVisible(false);
    auto* pOldHeader = qobject_cast<WTrackTableViewHeader*>(horizontalHeader());
    if (pOldHeader) {
        pOldHeader->saveHeaderState();
    }

    // The new header gets the model after the view has it and restores
    // its saved layout then.
    auto* pHeader = new WTrackTableViewHeader(Qt::Horizontal, this);
    // QTableView::setModel() hands the model to the header in place at that moment. The temporary
    // header takes that role, and pHeader sees the model only when it is installed afterwards.
    auto* pTempHeader = new QHeaderView(Qt::Horizontal, this);
    // Sorting runs through doSortByColumn(), which keeps the selection. The view's built-in
    // sorting would react to the same header indicator and sort as well.
    setSortingEnabled(false);
    setHorizontalHeader(pTempHeader);
    setModel(pModel);
    // Each call deletes the header it replaces.
    setHorizontalHeader(pHeader);

    pHeader->setSectionsMovable(true);
    pHeader->setSectionsClickable(true);
    pHeader->setHighlightSections(true);
    pHeader->setSortIndicatorShown(m_sorting);
    pHeader->setDefaultAlignment(Qt::AlignLeft);

    const bool persisted = pHeader->hasPersistedHeaderState();
    for (int i = 0; i < pModel->columnCount(); ++i) {
        QAbstractItemDelegate* pOldDelegate = itemDelegateForColumn(i);
        // The view does not own its delegates, so the previous one is deleted here, after its
        // replacement is in place.
        setItemDelegateForColumn(i, pTrackModel->delegateForColumn(i, this));
        delete pOldDelegate;
        // Internal columns are hidden regardless of any saved layout. Columns hidden by default
        // are hidden only when no layout was saved, so a user who has shown one keeps it.
        if (pTrackModel->isColumnInternal(i)) {
            setColumnHidden(i, true);
        } else if (pTrackModel->isColumnHiddenByDefault(i) && !persisted) {
            setColumnHidden(i, true);
        }
    }

    if (m_sorting) {
        int section = pHeader->sortIndicatorSection();
        // Section 0 counts as unset, like a negative one. With a default of -1 and column 0
        // internal, the loop steps to 0 and then settles on 1 if that column is not internal.
        if (section <= 0) {
            // The model's default, stepped past internal columns.
            section = pTrackModel->defaultSortColumn();
            while (section < 0 ||
                    (section < pModel->columnCount() && pTrackModel->isColumnInternal(section))) {
                ++section;
            }
            pHeader->setSortIndicator(section, pTrackModel->defaultSortOrder());
        }
        // Connected after setting the indicator, so that the model sorts once.
        connect(pHeader,
                &QHeaderView::sortIndicatorChanged,
                this,
                [this](int headerSection, Qt::SortOrder) { doSortByColumn(headerSection); });
        doSortByColumn(section);
    }

    setDragEnabled(true);
    // Rows can be dragged out of every model; drops are accepted only if the model takes them.
    if (modelHasCapabilities(TrackModel::CapReceiveDrops)) {
        setDragDropMode(QAbstractItemView::DragDrop);
        setDropIndicatorShown(true);
        setAcceptDrops(true);
    } else {
        setDragDropMode(QAbstractItemView::DragOnly);
        setAcceptDrops(false);
    }

    setVisible(true);
    restoreModelScrollPosition(pTrackModel);
}

// Sorts by the given column in the header's current order and selects the same tracks again. It
// does nothing in a table created without sorting.
void WTrackTableView::doSortByColumn(int headerSection) {
    TrackModel* pTrackModel = getTrackModel();
    QAbstractItemModel* pModel = model();
    if (!pTrackModel || !pModel || !m_sorting) {
        return;
    }

    // Both are read before the sort: row numbers change with it, and the scrollTo() below may also
    // move the table sideways.
    const QList<TrackId> trackIds = getSelectedTrackIds();
    const int horizontalScroll = horizontalScrollBar()->value();

    pModel->sort(headerSection, horizontalHeader()->sortIndicatorOrder());

    QItemSelectionModel* pSelectionModel = selectionModel();
    {
        // The clearing is silent, so it does not reach selectionChanged() as a user action. The
        // blocker ends with this scope, and the selections below are signalled again.
        const QSignalBlocker blocker(pSelectionModel);
        pSelectionModel->clear();
    }

    // The set drops duplicates and orders the rows, so its first element is the topmost one to
    // scroll to. A track that occurs in several rows gets all of them selected, even if only one
    // was selected before.
    std::set<int> rows;
    for (const TrackId& trackId : trackIds) {
        for (const int row : pTrackModel->getTrackRows(trackId)) {
            rows.insert(row);
        }
    }
    for (const int row : rows) {
        pSelectionModel->select(pModel->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.empty()) {
        scrollTo(pModel->index(*rows.begin(), 0));
    }
    horizontalScrollBar()->setValue(horizontalScroll);
}

// One index per fully selected row, in the selection model's order. That need not be top to
// bottom, so code that depends on row order sorts first.
QModelIndexList WTrackTableView::selectedRowIndices() const {
    const QItemSelectionModel* pSelectionModel = selectionModel();
    return pSelectionModel ? pSelectionModel->selectedRows() : QModelIndexList();
}

QList<TrackPointer> WTrackTableView::selectedTracks() const {
    QList<TrackPointer> tracks;
    const TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return tracks;
    }
    for (const QModelIndex& index : selectedRowIndices()) {
        TrackPointer pTrack = pTrackModel->getTrack(index);
        if (pTrack) {
            tracks.append(pTrack);
        }
    }
    return tracks;
}

QList<TrackId> WTrackTableView::getSelectedTrackIds() const {
    QList<TrackId> trackIds;
    const QItemSelectionModel* pSelectionModel = selectionModel();
    const TrackModel* pTrackModel = getTrackModel();
    if (!pSelectionModel || !pTrackModel) {
        kLogger.warning() << "No selected tracks available";
        return trackIds;
    }
    for (const QModelIndex& index : pSelectionModel->selectedRows()) {
        const TrackId trackId = pTrackModel->getTrackId(index);
        // Rows without a valid id are left out, so the list can be shorter than the selection.
        if (trackId.isValid()) {
            trackIds.append(trackId);
        } else {
            kLogger.debug() << "Skipping row" << index << "with invalid track id";
        }
    }
    return trackIds;
}

void WTrackTableView::setSelectedTracks(const QList<TrackId>& trackIds) {
    QItemSelectionModel* pSelectionModel = selectionModel();
    const TrackModel* pTrackModel = getTrackModel();
    if (!pSelectionModel || !pTrackModel) {
        kLogger.warning() << "No selected tracks available";
        return;
    }
    for (const TrackId& trackId : trackIds) {
        for (const int row : pTrackModel->getTrackRows(trackId)) {
            // Select without Clear adds to what is already selected.
            pSelectionModel->select(model()->index(row, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

void WTrackTableView::slotMouseDoubleClicked(const QModelIndex& index) {
    // 0 loads the track to a deck and is the default, also without a config; 1 and 2 append to or
    // prepend to the AutoDJ queue. Those two act on the whole selection and ignore the index.
    // Other values do nothing.
    const int action = m_pConfig ? m_pConfig->getValue<int>(kTrackLoadAction, 0) : 0;
    switch (action) {
    case 0:
        if (modelHasCapabilities(TrackModel::CapLoadToDeck)) {
            TrackPointer pTrack = getTrackModel()->getTrack(index);
            if (pTrack) {
                emit loadTrack(pTrack);
            }
        }
        break;
    case 1:
        if (modelHasCapabilities(TrackModel::CapAddToAutoDJ)) {
            sendToAutoDJ(PlaylistDAO::BOTTOM);
        }
        break;
    case 2:
        if (modelHasCapabilities(TrackModel::CapAddToAutoDJ)) {
            sendToAutoDJ(PlaylistDAO::TOP);
        }
        break;
    default:
        break;
    }
}

void WTrackTableView::loadSelection() {
    // Takes the first selected row through the double-click path, so the configured action applies
    // here too.
    const QModelIndexList indices = selectedRowIndices();
    if (!indices.isEmpty()) {
        slotMouseDoubleClicked(indices.first());
    }
}

void WTrackTableView::loadSelectionIntoGroup(QString group, bool play) {
    loadSelectionToGroup(group, play);
}

// Loads one track, that of the first selected row, even when more are selected. The signal is not
// sent when the target is playing and loading into playing decks is not allowed.
void WTrackTableView::loadSelectionToGroup(QString group, bool play) {
    const QModelIndexList indices = selectedRowIndices();
    if (indices.isEmpty()) {
        return;
    }
    // Only the first preview deck may be loaded while it plays.
    if (!loadToPlayingDeckAllowed() &&
            group != PlayerManager::previewDeckGroupName(0) &&
            ControlObject::get(ConfigKey(group, QStringLiteral("play"))) > 0.0) {
        return;
    }
    const TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return;
    }
    TrackPointer pTrack = pTrackModel->getTrack(indices.first());
    if (pTrack) {
        emit loadTrackToPlayer(pTrack, group, play);
    }
}

void WTrackTableView::sendToAutoDJ(PlaylistDAO::AutoDJSendLoc loc) {
    // The slots below call this directly, so the capability is checked here as well as in the
    // double-click handler.
    if (!modelHasCapabilities(TrackModel::CapAddToAutoDJ) || !m_pTrackCollection) {
        return;
    }
    const QList<TrackId> trackIds = getSelectedTrackIds();
    if (trackIds.isEmpty()) {
        kLogger.warning() << "No tracks selected for AutoDJ";
        return;
    }
    // Hidden tracks are made visible before they are queued.
    m_pTrackCollection->unhideTracks(trackIds);
    m_pTrackCollection->getPlaylistDAO().sendToAutoDJ(trackIds, loc);
}

void WTrackTableView::slotSendToAutoDJBottom() {
    sendToAutoDJ(PlaylistDAO::BOTTOM);
}

void WTrackTableView::slotSendToAutoDJTop() {
    sendToAutoDJ(PlaylistDAO::TOP);
}

void WTrackTableView::slotSendToAutoDJReplace() {
    sendToAutoDJ(PlaylistDAO::REPLACE);
}

void WTrackTableView::applySearch(const QString& text) {
    TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return;
    }
    // The scroll position belongs to the unfiltered list. Going from "" to "ab" saves it, "ab" to
    // "abc" leaves it alone, and "abc" to "" restores it.
    const QString previous = pTrackModel->currentSearch();
    if (previous.isEmpty()) {
        saveScrollPosition();
    }
    pTrackModel->search(text, QString());
    if (!previous.isEmpty() && text.isEmpty()) {
        restoreScrollPosition();
    }
}

void WTrackTableView::keyPressEvent(QKeyEvent* pEvent) {
    // Loading by Return is the library's keyboard handling.
    if (pEvent->key() == Qt::Key_Return) {
        return;
    }
    WLibraryTableView::keyPressEvent(pEvent);
}

void WTrackTableView::selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) {
    // This flag separates a changed selection from mere scrolling: both restart the quiet period,
    // but only a selection change leads to trackSelected().
    m_selectionChangedSinceLastGuiTick = true;
    noteUserAction();
    WLibraryTableView::selectionChanged(selected, deselected);
}

void WTrackTableView::slotScrollValueChanged(int) {
    noteUserAction();
}

void WTrackTableView::noteUserAction() {
    // The signal goes out once at the start of a burst of activity, while the time stamp is
    // renewed on every action. m_loadCachedOnly also marks that a burst is still waiting for the
    // tick to end it.
    if (!m_loadCachedOnly) {
        emit onlyCachedCoverArt(true);
        m_loadCachedOnly = true;
    }
    m_lastUserAction = tarvo::Time::elapsed();
}

// Ends a burst of activity once the pause is strictly longer than the quiet time. With ticks 50,
// 100 and 150 ms after the last action, the first two return and the third announces. While no
// burst is open the tick returns at once.
void WTrackTableView::slotGuiTick50ms(double) {
    if (!m_loadCachedOnly || tarvo::Time::elapsed() - m_lastUserAction <= kSelectionQuietTime) {
        return;
    }
    if (m_selectionChangedSinceLastGuiTick) {
        const QModelIndexList indices = selectedRowIndices();
        const TrackModel* pTrackModel = getTrackModel();
        // Exactly one row announces its track, while none or several announce a null track. If the
        // single row yields no track, nothing is announced and receivers keep the previous one.
        if (indices.size() == 1) {
            if (indices.first().isValid() && pTrackModel) {
                TrackPointer pTrack = pTrackModel->getTrack(indices.first());
                if (pTrack) {
                    emit trackSelected(pTrack);
                }
            }
        } else {
            emit trackSelected(TrackPointer());
        }
        m_selectionChangedSinceLastGuiTick = false;
    }
    // Full cover loading resumes after every pause, including one that followed scrolling alone.
    emit onlyCachedCoverArt(false);
    m_loadCachedOnly = false;
}

QDrag* WTrackTableView::createSelectionDrag() {
    const TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return nullptr;
    }
    QList<QUrl> urls;
    for (const QModelIndex& index : selectedRowIndices()) {
        if (index.isValid()) {
            urls.append(QUrl::fromLocalFile(pTrackModel->getTrackLocation(index)));
        }
    }
    // The identifier is the one handleDragEnter() passes when it examines files from other
    // sources.
    return DragAndDropHelper::createUrlDrag(urls, this, kLibrarySourceIdentifier);
}

void WTrackTableView::mouseMoveEvent(QMouseEvent* pEvent) {
    // The comparison is with the exact set of buttons: left and right held together go to the base
    // class, like a move with no button.
    if (pEvent->buttons() != Qt::LeftButton) {
        WLibraryTableView::mouseMoveEvent(pEvent);
        return;
    }
    // The drag starts at once, and a left-button move never extends the
    // selection.
    QDrag* pDrag = createSelectionDrag();
    if (pDrag) {
        // exec() returns only when the drag has ended, so a drop back onto this table runs
        // handleDrop() inside this call.
        pDrag->exec(Qt::CopyAction);
    }
}

void WTrackTableView::dragEnterEvent(QDragEnterEvent* pEvent) {
    handleDragEnter(pEvent, pEvent->source());
}

void WTrackTableView::dragMoveEvent(QDragMoveEvent* pEvent) {
    handleDragMove(pEvent, pEvent->source());
}

void WTrackTableView::dropEvent(QDropEvent* pEvent) {
    handleDrop(pEvent, pEvent->source());
}

void WTrackTableView::handleDragEnter(QDragEnterEvent* pEvent, const QObject* pSource) {
    if (!pEvent->mimeData()->hasUrls()) {
        pEvent->ignore();
        return;
    }
    // A drag from this table is a reorder and needs that capability. A drag from elsewhere needs
    // at least one file that the helper accepts.
    const bool accepted = pSource == this
            ? modelHasCapabilities(TrackModel::CapReorder)
            : !DragAndDropHelper::dropEventFiles(
                       *pEvent->mimeData(), kLibrarySourceIdentifier, true, true)
                        .isEmpty();
    if (!accepted) {
        pEvent->ignore();
        return;
    }
    // The table paints the drop indicator while dragging.
    setState(DraggingState);
    pEvent->acceptProposedAction();
}

void WTrackTableView::handleDragMove(QDragMoveEvent* pEvent, const QObject* pSource) {
    // Auto-scroll and the drop indicator.
    WLibraryTableView::dragMoveEvent(pEvent);
    // The verdict comes after the base class call because that call may itself accept or ignore
    // the event.
    if (pEvent->mimeData()->hasUrls() &&
            (pSource != this || modelHasCapabilities(TrackModel::CapReorder))) {
        pEvent->acceptProposedAction();
    } else {
        pEvent->ignore();
    }
}

void WTrackTableView::handleDrop(QDropEvent* pEvent, const QObject* pSource) {
    TrackModel* pTrackModel = getTrackModel();
    QAbstractItemModel* pModel = model();
    if (!pTrackModel || !pModel) {
        return;
    }
    // The drag is over, whatever becomes of the drop: leave the dragging
    // state that the move events entered.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!pEvent->mimeData()->hasUrls() || pTrackModel->isLocked()) {
        pEvent->ignore();
        return;
    }

    // Moving or adding rows can shift the view, so the position is put back at the end.
    const int verticalScroll = verticalScrollBar()->value();

    // A drop on the lower half of a row goes below it.
    const QPoint pos = pEvent->pos();
    const int rowUnderDrop = rowAt(pos.y());
    // Adding half a row height rounds to the nearest row boundary. With rows 20 pixels high, y 25
    // becomes 35 and stays in row 1, while y 32 becomes 42 and gives row 2. Below the last row the
    // index is invalid, which stands for the end of the table.
    const QModelIndex destIndex =
            indexAt(QPoint(pos.x(), pos.y() + rowHeight(rowUnderDrop) / 2));

    if (pSource == this && modelHasCapabilities(TrackModel::CapReorder)) {
        QList<int> rows;
        // Sorted, because the choice of direction below depends on the first and last selected
        // row.
        for (const QModelIndex& index : selectedRowIndices()) {
            rows.append(index.row());
        }
        std::sort(rows.begin(), rows.end());
        const int firstRow = rows.isEmpty() ? 0 : rows.first();
        const int lastRow = rows.isEmpty() ? 0 : rows.last();
        const int destRow = destIndex.isValid() ? destIndex.row() : pModel->rowCount();

        int blockStart;
        if (destRow < lastRow) {
            // Above the end of the selection: move from the bottom up.
            std::reverse(rows.begin(), rows.end());
            // Rows 5 and 6 dropped on row 2 end up as rows 2 and 3, so the block starts at the
            // destination.
            blockStart = destRow;
        } else if (destRow <= firstRow) {
            // One row dropped onto the upper half of itself.
            return;
        } else {
            // Rows 1 and 2 dropped on row 5 leave two gaps above it and end up as rows 3 and 4: 5
            // - 2 = 3.
            blockStart = destRow - rows.size();
        }

        const int movedCount = rows.size();
        while (!rows.isEmpty()) {
            const int row = rows.takeFirst();
            pTrackModel->moveTrack(pModel->index(row, 0), destIndex);
            // The rows between the moved row and the destination shift.
            for (int& pending : rows) {
                if (row < pending && pending < destRow) {
                    --pending;
                } else if (destRow < pending && pending < row) {
                    ++pending;
                }
            }
        }

        // The moved rows are selected at their new place, as one contiguous block.
        QItemSelectionModel* pSelectionModel = selectionModel();
        pSelectionModel->clearSelection();
        for (int row = blockStart; row < blockStart + movedCount; ++row) {
            pSelectionModel->select(pModel->index(row, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    } else {
        clearSelection();
        const QList<QFileInfo> files =
                DragAndDropHelper::filesFromUrls(pEvent->mimeData()->urls(), false, true);
        QList<QString> locations;
        locations.reserve(files.size());
        for (const QFileInfo& file : files) {
            locations.append(TrackRef::location(file));
        }

        // Read before addTracks(), while rowCount() is still the old end of the table. With 10
        // rows, a drop past the end and 3 tracks added, rows 10 to 12 are selected below.
        int startRow = destIndex.row();
        if (startRow == -1) {
            startRow = pModel->rowCount();
        }
        const int added = pTrackModel->addTracks(destIndex, locations);
        // Only a model that supports reordering gets the new rows selected, since the selection
        // assumes they lie together from startRow on.
        if (modelHasCapabilities(TrackModel::CapReorder)) {
            QItemSelectionModel* pSelectionModel = selectionModel();
            for (int row = startRow; row < startRow + added; ++row) {
                pSelectionModel->select(pModel->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    pEvent->acceptProposedAction();
    // Brings the scroll bar's range up to date with the new row count first; setValue() would
    // otherwise be clamped to the old range.
    updateGeometries();
    verticalScrollBar()->setValue(verticalScroll);
}
