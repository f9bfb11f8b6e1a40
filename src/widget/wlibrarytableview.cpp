/*
 * Sets up the look and selection rules shared by the table pages and keeps their vertical scroll
 * positions. The constructor reads one position from the settings, and saveScrollPosition and
 * restoreScrollPosition then work on that member in memory. The model variants use a hash keyed by
 * the model's address instead.
 */
#include "widget/wlibrarytableview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <cmath>

#include "preferences/configobject.h"
#include "widget/scaledfonts.h"

WLibraryTableView::WLibraryTableView(
        QWidget* pParent, UserSettingsPointer pConfig, ConfigKey scrollPositionKey)
        : QTableView(pParent),
          m_pConfig(pConfig),
          m_scrollPositionKey(scrollPositionKey),
          m_savedScrollPosition(0) {
    if (m_pConfig) {
        // Not a number reads 0.
        m_savedScrollPosition = m_pConfig->getValueString(m_scrollPositionKey).toInt();
    }

    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);

    setWordWrap(false);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(true);

    setMouseTracking(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAlternatingRowColors(true);

    // Passes each value change of the scroll bar on as this class's own signal, including changes
    // made by the restore methods.
    connect(verticalScrollBar(),
            &QScrollBar::valueChanged,
            this,
            &WLibraryTableView::scrollValueChanged);

    setTabKeyNavigation(false);
}

void WLibraryTableView::moveSelectionBy(int delta) {
    QAbstractItemModel* pModel = model();
    if (!pModel) {
        return;
    }
    while (delta != 0) {
        // selectRow also moves the current index, so the row is read anew at each step. With no
        // current row it is -1, and a step down selects row 0. Steps past an end change nothing:
        // from row 3 of 5 rows, a delta of 3 selects row 4 and uses up the other two steps.
        const int row = currentIndex().row();
        if (delta > 0) {
            if (row + 1 < pModel->rowCount()) {
                selectRow(row + 1);
            }
            --delta;
        } else {
            if (row - 1 >= 0) {
                selectRow(row - 1);
            }
            ++delta;
        }
    }
}

void WLibraryTableView::saveScrollPosition() {
    m_savedScrollPosition = verticalScrollBar()->value();
}

void WLibraryTableView::restoreScrollPosition() {
    // A scroll bar clamps values to its range. Without bringing that range up to date first, a
    // position beyond an outdated maximum would be cut short.
    updateGeometries();
    verticalScrollBar()->setValue(m_savedScrollPosition);
}

void WLibraryTableView::saveModelScrollPosition(TrackModel* pModel) {
    m_modelScrollPositions.insert(pModel, verticalScrollBar()->value());
}

void WLibraryTableView::restoreModelScrollPosition(TrackModel* pModel) {
    updateGeometries();
    const auto it = m_modelScrollPositions.constFind(pModel);
    if (it != m_modelScrollPositions.constEnd()) {
        verticalScrollBar()->setValue(it.value());
    } else {
        m_modelScrollPositions.insert(pModel, 0);
        verticalScrollBar()->setValue(0);
    }
}

void WLibraryTableView::setTrackTableFont(QFont font) {
    setFont(font);
    setTrackTableRowHeight(verticalHeader()->defaultSectionSize());
}

void WLibraryTableView::setTrackTableRowHeight(int rowHeight) {
    const int fontHeight = QFontMetrics(font()).height();
    const int scaledHeight =
            static_cast<int>(std::lround(rowHeight * ScaledFonts::factorOf(this)));
    // The font height is the lower limit: 20 at a factor of 1.5 gives 30, but a font 34 high makes
    // the rows 34.
    verticalHeader()->setDefaultSectionSize(std::max(scaledHeight, fontHeight));
}

void WLibraryTableView::setSelectedClick(bool enable) {
    if (enable) {
        setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    } else {
        // The edit key still opens the editor; a click on a selected cell no longer does.
        setEditTriggers(QAbstractItemView::EditKeyPressed);
    }
}
