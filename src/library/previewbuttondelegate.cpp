/*
 * Puts a play button for the first preview deck into one column of a table view. A single hidden
 * button is painted into the cells like a stamp, while the cell under the pointer gets a real
 * button as a persistent editor. cellEntered() moves that editor and records its cell, from which
 * buttonClicked() finds the track to load, replay or stop. Changes of the deck's play control
 * arrive in previewDeckPlayChanged(), which repaints the view and corrects the open editor's check
 * state.
 */
#include "library/previewbuttondelegate.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QTableView>

#include "control/controlproxy.h"
#include "library/trackmodel.h"
#include "mixer/playerinfo.h"
#include "mixer/playermanager.h"
#include "track/track.h"

// Goes straight to the style instead of waiting for a paint event, which a hidden widget doesn't
// receive. initStyleOption() is protected in QPushButton, hence a method of the subclass.
void LibraryPreviewButton::paint(QPainter* pPainter) {
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButton, &option, pPainter, this);
}

// The proxies read m_group while they are constructed, so it has to stay declared before them.
// Without a table view no painting button is made, and the later methods check for that.
PreviewButtonDelegate::PreviewButtonDelegate(QTableView* pTableView, int column)
        : TableItemDelegate(pTableView),
          m_group(PlayerManager::previewDeckGroupName(0)),
          m_pPreviewDeckPlay(new ControlProxy(m_group, QStringLiteral("play"), this)),
          m_pCueGotoAndPlay(new ControlProxy(m_group, QStringLiteral("cue_gotoandplay"), this)),
          m_pButton(nullptr),
          m_isOneCellInEditMode(false),
          m_column(column) {
    m_pPreviewDeckPlay->connectValueChanged(this, &PreviewButtonDelegate::previewDeckPlayChanged);
    if (!pTableView) {
        return;
    }
    // The view's signal is found by name: the library's views live above
    // the library.
    connect(this,
            SIGNAL(loadTrackToPlayer(TrackPointer, QString, bool)),
            pTableView,
            SIGNAL(loadTrackToPlayer(TrackPointer, QString, bool)));
    m_pButton = new LibraryPreviewButton(pTableView);
    m_pButton->setCheckable(true);
    m_pButton->setChecked(false);
    m_pButton->hide();
    // Qt emits entered() only while the view has mouse tracking on; without it no cell would get
    // its editor.
    connect(pTableView, &QTableView::entered, this, &PreviewButtonDelegate::cellEntered);
}

PreviewButtonDelegate::~PreviewButtonDelegate() = default;

bool PreviewButtonDelegate::previewDeckPlays() const {
    return m_pPreviewDeckPlay->get() > 0.0;
}

QWidget* PreviewButtonDelegate::createEditor(QWidget* pParent,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    Q_UNUSED(option);
    auto* pButton = new LibraryPreviewButton(pParent);
    pButton->setCheckable(true);
    // The model tells which row's track is in the preview deck.
    pButton->setChecked(index.data().toBool() && previewDeckPlays());
    connect(pButton, &QPushButton::clicked, this, &PreviewButtonDelegate::buttonClicked);
    // Lets previewDeckPlayChanged() reach the editor without keeping a pointer to it; Qt drops the
    // connection when the editor is destroyed.
    connect(this, &PreviewButtonDelegate::buttonSetChecked, pButton, &QPushButton::setChecked);
    return pButton;
}

void PreviewButtonDelegate::setEditorData(QWidget* pEditor, const QModelIndex& index) const {
    Q_UNUSED(pEditor);
    Q_UNUSED(index);
}

// Left empty so that closing the editor writes nothing into the model.
void PreviewButtonDelegate::setModelData(
        QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& index) const {
    Q_UNUSED(pEditor);
    Q_UNUSED(pModel);
    Q_UNUSED(index);
}

void PreviewButtonDelegate::paintItem(QPainter* pPainter,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    // The open editor shows the edited cell.
    if (index == m_currentEditedCellIndex || !m_pButton) {
        return;
    }
    // One button serves all painted cells, so its size and check state have to be set anew for
    // each of them.
    if (m_pButton->size() != option.rect.size()) {
        m_pButton->resize(option.rect.size());
    }
    m_pButton->setChecked(index.data().toBool() && previewDeckPlays());
    // The button draws from its own origin, so the painter is moved to the cell first. The
    // translation stays on the painter.
    pPainter->translate(option.rect.topLeft());
    m_pButton->paint(pPainter);
}

QSize PreviewButtonDelegate::sizeHint(
        const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Q_UNUSED(option);
    Q_UNUSED(index);
    if (!m_pButton) {
        return QSize(-1, -1);
    }
    return m_pButton->sizeHint();
}

void PreviewButtonDelegate::updateEditorGeometry(QWidget* pEditor,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    Q_UNUSED(index);
    pEditor->setGeometry(option.rect);
}

void PreviewButtonDelegate::cellEntered(QModelIndex index) {
    if (!m_pTableView) {
        return;
    }
    if (index.column() == m_column) {
        // The old editor has to be closed while m_currentEditedCellIndex still names its cell. The
        // index is persistent, so it follows the cell when rows are inserted or removed above it.
        if (m_isOneCellInEditMode) {
            m_pTableView->closePersistentEditor(m_currentEditedCellIndex);
        }
        m_pTableView->openPersistentEditor(index);
        m_currentEditedCellIndex = index;
        m_isOneCellInEditMode = true;
    } else if (m_isOneCellInEditMode) {
        m_isOneCellInEditMode = false;
        m_pTableView->closePersistentEditor(m_currentEditedCellIndex);
        m_currentEditedCellIndex = QModelIndex();
    }
}

void PreviewButtonDelegate::buttonClicked() {
    if (!m_pTableView) {
        return;
    }
    TrackModel* pTrackModel = dynamic_cast<TrackModel*>(m_pTableView->model());
    if (!pTrackModel) {
        return;
    }
    const TrackPointer pOldTrack = PlayerInfo::instance().getTrackInfo(m_group);
    const bool playing = previewDeckPlays();
    const TrackPointer pTrack = pTrackModel->getTrack(m_currentEditedCellIndex);
    // With track A in the deck, a click on the row of B loads and plays B. A click on the row of A
    // replays it from the cue point if the deck is stopped, and stops it if it plays. A row
    // without a track also stops the deck.
    if (pTrack && pTrack != pOldTrack) {
        emit loadTrackToPlayer(pTrack, m_group, true);
    } else if (pTrack && !playing) {
        // Again from the cue point.
        m_pCueGotoAndPlay->set(1.0);
    } else {
        m_pPreviewDeckPlay->set(0.0);
    }
}

void PreviewButtonDelegate::previewDeckPlayChanged(double v) {
    // Painted buttons depend on the play state too, so the view is repainted even when no editor
    // is open.
    if (m_pTableView) {
        m_pTableView->viewport()->update();
    }
    if (!m_isOneCellInEditMode || !m_pTableView) {
        return;
    }
    TrackModel* pTrackModel = dynamic_cast<TrackModel*>(m_pTableView->model());
    if (!pTrackModel) {
        return;
    }
    const TrackPointer pOldTrack = PlayerInfo::instance().getTrackInfo(m_group);
    const TrackPointer pTrack = pTrackModel->getTrack(m_currentEditedCellIndex);
    // The editor's check state follows the deck only if its row holds the loaded track.
    if (pTrack && pTrack == pOldTrack) {
        emit buttonSetChecked(v > 0);
    }
}
