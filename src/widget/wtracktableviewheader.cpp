/*
 * Gives the track table's column header a menu of checkable entries and keeps the column layout in
 * the track model's settings. setModel drives it: the old entries go, the model is attached, the
 * layout is restored, and then each non-internal column gets an entry, so the entries can reflect
 * the restored sections. A click travels from the QAction through m_signalMapper, which turns it
 * into a column number, to showOrHideColumn. setModel does not save the outgoing layout, so
 * saveHeaderState has to run while the old model is still attached.
 */
#include "widget/wtracktableviewheader.h"

#include <QAction>
#include <QContextMenuEvent>

#include "library/trackmodel.h"
#include "util/logger.h"
#include "widget/headerviewstate.h"

namespace {

const tarvo::Logger kLogger("WTrackTableViewHeader");

// The key of the stored layout; under another key, layouts saved earlier are not found and the
// defaults load.
const QString kHeaderStateSetting = QStringLiteral("header_state_pb");
constexpr int kMinimumSectionSize = 20;

} // namespace

WTrackTableViewHeader::WTrackTableViewHeader(Qt::Orientation orientation, QWidget* pParent)
        : QHeaderView(orientation, pParent),
          m_menu(tr("Show or hide columns."), this),
          m_signalMapper(this) {
    connect(&m_signalMapper,
            &QSignalMapper::mappedInt,
            this,
            &WTrackTableViewHeader::showOrHideColumn);
}

void WTrackTableViewHeader::contextMenuEvent(QContextMenuEvent* pEvent) {
    m_menu.popup(pEvent->globalPos());
}

void WTrackTableViewHeader::setModel(QAbstractItemModel* pModel) {
    TrackModel* pOldTrackModel = getTrackModel();
    // Setting the same track model again keeps the menu; a rebuild would also restore the stored
    // layout over the current one.
    if ((pOldTrackModel && pModel == model()) || (!pOldTrackModel && !pModel)) {
        QHeaderView::setModel(pModel);
        return;
    }

    // The entries are keyed by the old model's column numbers, so they go even when the new model
    // is null or no track model.
    clearActions();
    QHeaderView::setModel(pModel);

    TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return;
    }

    // Before the restore, so that stored widths down to the minimum hold.
    setSectionsMovable(true);
    setCascadingSectionResizes(false);
    setMinimumSectionSize(kMinimumSectionSize);

    restoreHeaderState();

    const bool persisted = hasPersistedHeaderState();
    const int columns = pModel->columnCount();
    for (int i = 0; i < columns; ++i) {
        if (pTrackModel->isColumnInternal(i)) {
            continue;
        }
        QAction* pAction = new QAction(
                pModel->headerData(i, orientation()).toString(), &m_menu);
        pAction->setCheckable(true);
        const bool visible = persisted
                ? !isSectionHidden(i)
                : !pTrackModel->isColumnHiddenByDefault(i) && !isSectionHidden(i);
        pAction->setChecked(visible);
        m_menu.addAction(pAction);
        m_columnActions.insert(i, pAction);
        // The mapped number is the logical column, which stays the same when the user moves the
        // section.
        m_signalMapper.setMapping(pAction, i);
        connect(pAction, &QAction::triggered, &m_signalMapper, qOverload<>(&QSignalMapper::map));

        // A hidden section reads 0 wide: it gets the width it will have
        // when it is shown again.
        if (sectionSize(i) < kMinimumSectionSize) {
            resizeSection(i, kMinimumSectionSize);
        }
    }

    if (hiddenCount() == columns) {
        for (int i = 0; i < count(); ++i) {
            showSection(i);
        }
    }
}

void WTrackTableViewHeader::clearActions() {
    for (QAction* pAction : qAsConst(m_columnActions)) {
        m_signalMapper.removeMappings(pAction);
        delete pAction;
    }
    m_columnActions.clear();
    m_menu.clear();
}

void WTrackTableViewHeader::showOrHideColumn(int column) {
    const auto it = m_columnActions.constFind(column);
    if (it == m_columnActions.constEnd()) {
        kLogger.debug() << "WTrackTableViewHeader got invalid column" << column;
        return;
    }
    QAction* pAction = it.value();
    // The entry has already toggled here, so hiddenCount() includes this column. With 3 entries of
    // which 2 are unchecked, unchecking the third gives 3 - 3 = 0 and its check mark returns.
    // setChecked does not emit triggered, so this slot is not entered again.
    if (pAction->isChecked()) {
        showSection(column);
    } else if (m_columnActions.size() - hiddenCount() <= 0) {
        // The last visible column stays.
        pAction->setChecked(true);
    } else {
        hideSection(column);
    }
}

int WTrackTableViewHeader::hiddenCount() {
    int count = 0;
    for (const QAction* pAction : qAsConst(m_columnActions)) {
        if (!pAction->isChecked()) {
            ++count;
        }
    }
    return count;
}

void WTrackTableViewHeader::saveHeaderState() {
    TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return;
    }
    const HeaderViewState viewState(*this);
    pTrackModel->setModelSetting(kHeaderStateSetting, viewState.saveState());
}

void WTrackTableViewHeader::restoreHeaderState() {
    TrackModel* pTrackModel = getTrackModel();
    if (!pTrackModel) {
        return;
    }
    // A model gives an empty text for a setting it does not hold.
    const QString serialized = pTrackModel->getModelSetting(kHeaderStateSetting);
    if (serialized.isEmpty()) {
        loadDefaultHeaderState();
        return;
    }
    const HeaderViewState viewState(serialized);
    if (!viewState.healthy() || !viewState.restoreState(this)) {
        loadDefaultHeaderState();
    }
}

void WTrackTableViewHeader::loadDefaultHeaderState() {
    QAbstractItemModel* pModel = model();
    if (!pModel) {
        return;
    }
    for (int i = 0; i < count(); ++i) {
        // A column without a width under this role converts to 0 and keeps its present size.
        const int width =
                pModel->headerData(i, orientation(), TrackModel::kHeaderWidthRole).toInt();
        if (width > 0) {
            resizeSection(i, width);
        }
    }
}

bool WTrackTableViewHeader::hasPersistedHeaderState() {
    TrackModel* pTrackModel = getTrackModel();
    return pTrackModel && !pTrackModel->getModelSetting(kHeaderStateSetting).isEmpty();
}

// Null both for no model and for a model that is not a TrackModel; the callers treat the two
// alike.
TrackModel* WTrackTableViewHeader::getTrackModel() {
    return dynamic_cast<TrackModel*>(model());
}
