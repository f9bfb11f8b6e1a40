/*
 * Turns values set on the "[Library]" controls and on the players' load controls into actions on
 * the library's widgets. A change reaches a slot, which sends a key press to the focused widget,
 * calls the active library view or works on the sidebar; the font size goes through Library
 * instead. A load request takes one more step: the group's controller emits loadToGroup, and
 * LibraryControl passes it to the active view. The controls exist before widgets are bound and can
 * outlive them, so the slots check for a widget on use.
 */
#include "library/librarycontrol.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "control/controlencoder.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "library/library.h"
#include "mixer/playermanager.h"
#include "widget/libraryview.h"
#include "widget/wlibrary.h"
#include "widget/wlibrarysidebar.h"

namespace {

const QString kLibraryGroup = QStringLiteral("[Library]");

// Counts the whole steps in a knob's value and drops the sign, which the callers read for the
// direction: -2.7 gives 2 and 0.5 gives 0. NaN and infinity give 0, as their conversion to int is
// undefined.
int stepCount(double v) {
    return std::isfinite(v) ? static_cast<int>(std::fabs(std::trunc(v))) : 0;
}

// The players' own limits bound the counts; a value that is no number
// counts as none.
int playerCount(double v) {
    // The cap is applied before the cast, so a huge value cannot overflow the int: 4.0 gives 4,
    // 5000.0 gives 1024 and -1.0 gives 0.
    return std::isfinite(v) && v > 0 ? static_cast<int>(std::min(v, 1024.0)) : 0;
}

} // namespace

LoadToGroupController::LoadToGroupController(LibraryControl* pParent, const QString& group)
        : QObject(pParent),
          m_group(group),
          m_pLoadControl(std::make_unique<ControlPushButton>(
                  ConfigKey(group, QStringLiteral("LoadSelectedTrack")))),
          m_pLoadAndPlayControl(std::make_unique<ControlPushButton>(
                  ConfigKey(group, QStringLiteral("LoadSelectedTrackAndPlay")))) {
    connect(m_pLoadControl.get(),
            &ControlObject::valueChanged,
            this,
            &LoadToGroupController::slotLoadToGroup);
    connect(m_pLoadAndPlayControl.get(),
            &ControlObject::valueChanged,
            this,
            &LoadToGroupController::slotLoadToGroupAndPlay);
    // The load request leaves as a signal that carries the group name, so one slot of the parent
    // serves the controllers of all groups.
    connect(this,
            &LoadToGroupController::loadToGroup,
            pParent,
            &LibraryControl::slotLoadSelectedTrackToGroup);
}

// Frees the controls in the reverse order of their creation, while this object is still whole.
LoadToGroupController::~LoadToGroupController() {
    m_pLoadAndPlayControl.reset();
    m_pLoadControl.reset();
}

// Only a positive value loads; a change back to 0 must not load a second time.
void LoadToGroupController::slotLoadToGroup(double v) {
    if (v > 0) {
        emit loadToGroup(m_group, false);
    }
}

void LoadToGroupController::slotLoadToGroupAndPlay(double v) {
    if (v > 0) {
        emit loadToGroup(m_group, true);
    }
}

LibraryControl::LibraryControl(Library* pLibrary)
        : QObject(pLibrary),
          m_pLibrary(pLibrary) {
    // Each control pairs an item name with a slot. Button slots act on positive values only, while
    // knob slots take the sign as the direction.
    addButton("MoveUp", &LibraryControl::slotMoveUp);
    addButton("MoveDown", &LibraryControl::slotMoveDown);
    addKnob("MoveVertical", &LibraryControl::slotMoveVertical);
    addButton("ScrollUp", &LibraryControl::slotScrollUp);
    addButton("ScrollDown", &LibraryControl::slotScrollDown);
    addKnob("ScrollVertical", &LibraryControl::slotScrollVertical);
    addButton("MoveLeft", &LibraryControl::slotMoveLeft);
    addButton("MoveRight", &LibraryControl::slotMoveRight);
    addKnob("MoveHorizontal", &LibraryControl::slotMoveHorizontal);
    addButton("MoveFocusForward", &LibraryControl::slotMoveFocusForward);
    addButton("MoveFocusBackward", &LibraryControl::slotMoveFocusBackward);
    addKnob("MoveFocus", &LibraryControl::slotMoveFocus);
    addButton("GoToItem", &LibraryControl::slotGoToItem);

    addButton("SelectNextTrack", &LibraryControl::slotSelectNextTrack);
    addButton("SelectPrevTrack", &LibraryControl::slotSelectPrevTrack);
    addKnob("SelectTrackKnob", &LibraryControl::slotSelectTrack);
    addKnob("SelectPlaylist", &LibraryControl::slotSelectSidebarItem);
    addButton("SelectNextPlaylist", &LibraryControl::slotSelectNextSidebarItem);
    addButton("SelectPrevPlaylist", &LibraryControl::slotSelectPrevSidebarItem);
    addButton("ToggleSelectedSidebarItem", &LibraryControl::slotToggleSelectedSidebarItem);
    addButton("LoadSelectedIntoFirstStopped", &LibraryControl::slotLoadSelectedIntoFirstStopped);
    addButton("AutoDjAddTop", &LibraryControl::slotAutoDjAddTop);
    addButton("AutoDjAddBottom", &LibraryControl::slotAutoDjAddBottom);

    addKnob("font_size_knob", &LibraryControl::slotFontSize);
    addButton("font_size_increment", &LibraryControl::slotIncrementFontSize);
    addButton("font_size_decrement", &LibraryControl::slotDecrementFontSize);

    m_pNumDecks = std::make_unique<ControlProxy>(QStringLiteral("[Master]"),
            QStringLiteral("num_decks"), this);
    m_pNumDecks->connectValueChanged(this, &LibraryControl::slotNumDecksChanged);
    m_pNumSamplers = std::make_unique<ControlProxy>(QStringLiteral("[Master]"),
            QStringLiteral("num_samplers"), this);
    m_pNumSamplers->connectValueChanged(this, &LibraryControl::slotNumSamplersChanged);
    m_pNumPreviewDecks = std::make_unique<ControlProxy>(QStringLiteral("[Master]"),
            QStringLiteral("num_preview_decks"), this);
    m_pNumPreviewDecks->connectValueChanged(this, &LibraryControl::slotNumPreviewDecksChanged);
    // The connections above report later changes only, so counts that were set before this object
    // existed are read here. A group that was already handled is skipped, so an overlap does no
    // harm.
    slotNumDecksChanged(m_pNumDecks->get());
    slotNumSamplersChanged(m_pNumSamplers->get());
    slotNumPreviewDecksChanged(m_pNumPreviewDecks->get());
}

// The controllers are also QObject children of this object. Deleting one takes it off the child
// list, so the base destructor does not free it again.
LibraryControl::~LibraryControl() {
    qDeleteAll(m_loadToGroupControllers);
    m_loadToGroupControllers.clear();
}

// The control is connected first and then moved into m_controls, which keeps it alive as long as
// this object; the move leaves its address, and so the connection, unchanged. The template is
// defined in this source file, so it can be used only here.
template<typename Slot>
void LibraryControl::addButton(const char* item, Slot slot) {
    auto pControl = std::make_unique<ControlPushButton>(
            ConfigKey(kLibraryGroup, QString::fromLatin1(item)));
    connect(pControl.get(), &ControlObject::valueChanged, this, slot);
    m_controls.push_back(std::move(pControl));
}

template<typename Slot>
void LibraryControl::addKnob(const char* item, Slot slot) {
    // Steps repeat: the same value twice is two moves.
    auto pControl = std::make_unique<ControlEncoder>(
            ConfigKey(kLibraryGroup, QString::fromLatin1(item)), false);
    connect(pControl.get(), &ControlObject::valueChanged, this, slot);
    m_controls.push_back(std::move(pControl));
}

// Replaces the bound sidebar; null just unbinds the old one.
void LibraryControl::bindSidebarWidget(WLibrarySidebar* pSidebarWidget) {
    if (m_pSidebarWidget) {
        // Without this, the later destruction of the old sidebar would clear the pointer to the
        // new one, and binding the same widget twice would connect it twice.
        disconnect(m_pSidebarWidget, nullptr, this, nullptr);
    }
    m_pSidebarWidget = pSidebarWidget;
    if (pSidebarWidget) {
        connect(pSidebarWidget,
                &QObject::destroyed,
                this,
                &LibraryControl::sidebarWidgetDeleted);
    }
}

void LibraryControl::bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) {
    Q_UNUSED(pKeyboard);
    if (m_pLibraryWidget) {
        // As with the sidebar, a replaced pane must no longer be able to clear the pointer when it
        // is destroyed.
        disconnect(m_pLibraryWidget, nullptr, this, nullptr);
    }
    m_pLibraryWidget = pLibraryWidget;
    if (pLibraryWidget) {
        connect(pLibraryWidget,
                &QObject::destroyed,
                this,
                &LibraryControl::libraryWidgetDeleted);
    }
}

void LibraryControl::libraryWidgetDeleted() {
    m_pLibraryWidget = nullptr;
}

void LibraryControl::sidebarWidgetDeleted() {
    m_pSidebarWidget = nullptr;
}

// Looked up on each use, because the active page can change between two control changes. The
// result may be null, so callers test it and drop the request.
LibraryView* LibraryControl::activeView() const {
    return m_pLibraryWidget ? m_pLibraryWidget->getActiveView() : nullptr;
}

void LibraryControl::emitKeyEvent(int key, Qt::KeyboardModifiers modifiers, int count) {
    QWidget* pFocus = QApplication::focusWidget();
    if (!pFocus) {
        // With no focus widget, a key press has no receiver. The focus is first moved into the
        // library, and the request is dropped if that gives no receiver either.
        setLibraryFocus();
        pFocus = QApplication::focusWidget();
        if (!pFocus) {
            return;
        }
    }
    // Must be read before the first send, because delivering a key press changes what
    // keyboardModifiers() returns.
    const Qt::KeyboardModifiers heldModifiers = QApplication::keyboardModifiers();
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), false, count);
    // Each send is a new, non-spontaneous delivery.
    for (int i = 0; i < count; ++i) {
        QApplication::sendEvent(pFocus, &event);
    }
    // With no key held, a Shift+Tab step differs from the held modifiers and needs the restoring
    // event; a plain arrow key does not. A count of 0 sent nothing, so there is nothing to undo.
    if (count > 0 && modifiers != heldModifiers) {
        // The application takes a delivered key press's modifiers as held
        // until the next press: put back the real ones with a key that no
        // widget acts on, or the next click would be a Shift-click.
        QWidget* pReceiver = QApplication::focusWidget() ? QApplication::focusWidget() : pFocus;
        // The presses may have moved the focus, so this goes to the widget that has it now, and to
        // the first receiver only if none has.
        QKeyEvent restore(QEvent::KeyPress, Qt::Key_unknown, heldModifiers, QString(), false, 1);
        QApplication::sendEvent(pReceiver, &restore);
    }
}

// Reaches the library by way of the sidebar: it takes the focus, then a Tab sent to it moves the
// focus on to the next widget in the tab order, unless the sidebar handles the key itself. Does
// nothing without a sidebar.
void LibraryControl::setLibraryFocus() {
    if (!m_pSidebarWidget) {
        return;
    }
    m_pSidebarWidget->setFocus(Qt::OtherFocusReason);
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QString(), false, 1);
    QApplication::sendEvent(m_pSidebarWidget, &event);
}

void LibraryControl::slotMoveUp(double v) {
    if (v > 0) {
        emitKeyEvent(Qt::Key_Up, Qt::NoModifier, 1);
    }
}

void LibraryControl::slotMoveDown(double v) {
    if (v > 0) {
        emitKeyEvent(Qt::Key_Down, Qt::NoModifier, 1);
    }
}

// A value of -3.0 sends three Up presses and 2.0 sends two Down presses. NaN picks Down, but its
// step count of 0 sends no press.
void LibraryControl::slotMoveVertical(double v) {
    emitKeyEvent(v < 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, stepCount(v));
}

void LibraryControl::slotScrollUp(double v) {
    if (v > 0) {
        emitKeyEvent(Qt::Key_PageUp, Qt::NoModifier, 1);
    }
}

void LibraryControl::slotScrollDown(double v) {
    if (v > 0) {
        emitKeyEvent(Qt::Key_PageDown, Qt::NoModifier, 1);
    }
}

// Works like MoveVertical, but by pages: 2.0 sends PageDown twice.
void LibraryControl::slotScrollVertical(double v) {
    emitKeyEvent(v < 0 ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::NoModifier, stepCount(v));
}

void LibraryControl::slotMoveLeft(double v) {
    if (v > 0) {
        emitKeyEvent(Qt::Key_Left, Qt::NoModifier, 1);
    }
}

void LibraryControl::slotMoveRight(double v) {
    if (v > 0) {
        emitKeyEvent(Qt::Key_Right, Qt::NoModifier, 1);
    }
}

void LibraryControl::slotMoveHorizontal(double v) {
    emitKeyEvent(v < 0 ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier, stepCount(v));
}

void LibraryControl::slotMoveFocusForward(double v) {
    if (v > 0) {
        emitKeyEvent(Qt::Key_Tab, Qt::NoModifier, 1);
    }
}

void LibraryControl::slotMoveFocusBackward(double v) {
    if (v > 0) {
        // QWidget treats Tab with Shift as a step back, the same as Key_Backtab. emitKeyEvent then
        // restores the modifiers that are really held.
        emitKeyEvent(Qt::Key_Tab, Qt::ShiftModifier, 1);
    }
}

void LibraryControl::slotMoveFocus(double v) {
    emitKeyEvent(Qt::Key_Tab, v < 0 ? Qt::ShiftModifier : Qt::NoModifier, stepCount(v));
}

// What happens depends on the focus. In the active view the selection is loaded; in the sidebar a
// leaf item passes the focus on to the library, and any other item is toggled. With the focus
// elsewhere nothing happens, and the sidebar case also needs a bound library pane.
void LibraryControl::slotGoToItem(double v) {
    if (!m_pLibraryWidget) {
        return;
    }
    LibraryView* pView = activeView();
    if (pView && pView->isViewFocused()) {
        if (v > 0) {
            pView->loadSelection();
        }
        // Returns for a value of 0 too, so a focused view never falls through to the sidebar case.
        return;
    }
    if (m_pSidebarWidget && m_pSidebarWidget->hasFocus()) {
        if (v > 0 && m_pSidebarWidget->isLeafItemSelected()) {
            setLibraryFocus();
        } else if (v > 0) {
            m_pSidebarWidget->toggleSelectedItem();
        }
    }
}

// Last step of a player's load request; without an active view it is dropped.
void LibraryControl::slotLoadSelectedTrackToGroup(QString group, bool play) {
    if (LibraryView* pView = activeView()) {
        pView->loadSelectionIntoGroup(group, play);
    }
}

void LibraryControl::slotSelectNextTrack(double v) {
    if (v > 0) {
        if (LibraryView* pView = activeView()) {
            pView->moveSelectionBy(1);
        }
    }
}

void LibraryControl::slotSelectPrevTrack(double v) {
    if (v > 0) {
        if (LibraryView* pView = activeView()) {
            pView->moveSelectionBy(-1);
        }
    }
}

// Calls the view directly, so unlike MoveVertical it does not depend on the keyboard focus. The
// sign stays in the truncated value: -2.9 moves the selection by -2.
void LibraryControl::slotSelectTrack(double v) {
    if (LibraryView* pView = activeView()) {
        if (std::isfinite(v)) {
            pView->moveSelectionBy(static_cast<int>(std::trunc(v)));
        }
    }
}

// Moves one row per change whatever the size of the value: 1.0 and 5.0 both send a single Down.
// The keys go to the sidebar itself, so it need not have the focus.
void LibraryControl::slotSelectSidebarItem(double v) {
    if (!m_pSidebarWidget || v == 0) {
        return;
    }
    const int key = v > 0 ? Qt::Key_Down : Qt::Key_Up;
    // The queue owns and frees posted events.
    QApplication::postEvent(m_pSidebarWidget,
            new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), true, 1));
    // Posted events of equal priority arrive in the order of posting, so the release follows its
    // press.
    QApplication::postEvent(m_pSidebarWidget,
            new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true, 1));
}

void LibraryControl::slotSelectNextSidebarItem(double v) {
    if (v > 0) {
        slotSelectSidebarItem(1.0);
    }
}

void LibraryControl::slotSelectPrevSidebarItem(double v) {
    if (v > 0) {
        slotSelectSidebarItem(-1.0);
    }
}

void LibraryControl::slotToggleSelectedSidebarItem(double v) {
    if (v > 0 && m_pSidebarWidget) {
        m_pSidebarWidget->toggleSelectedItem();
    }
}

void LibraryControl::slotLoadSelectedIntoFirstStopped(double v) {
    if (v > 0) {
        if (LibraryView* pView = activeView()) {
            // No player is chosen here: this is the same call that GoToItem makes, and the view
            // decides where the selection goes.
            pView->loadSelection();
        }
    }
}

void LibraryControl::slotAutoDjAddTop(double v) {
    if (v > 0) {
        if (LibraryView* pView = activeView()) {
            pView->slotSendToAutoDJTop();
        }
    }
}

void LibraryControl::slotAutoDjAddBottom(double v) {
    if (v > 0) {
        if (LibraryView* pView = activeView()) {
            pView->slotSendToAutoDJBottom();
        }
    }
}

// Keeps one controller per group, as a second one would create its two controls again under the
// same keys.
void LibraryControl::maybeCreateGroupController(const QString& group) {
    if (m_loadToGroupControllers.contains(group)) {
        return;
    }
    m_loadToGroupControllers.insert(group, new LoadToGroupController(this, group));
}

// Adds controllers and never removes any. When the count goes from 2 to 4, indexes 0 and 1 are
// skipped and 2 and 3 are created; going back to 2 leaves all four.
void LibraryControl::slotNumDecksChanged(double v) {
    const int count = playerCount(v);
    for (int i = 0; i < count; ++i) {
        maybeCreateGroupController(PlayerManager::deckGroupName(i));
    }
}

void LibraryControl::slotNumSamplersChanged(double v) {
    const int count = playerCount(v);
    for (int i = 0; i < count; ++i) {
        maybeCreateGroupController(PlayerManager::samplerGroupName(i));
    }
}

void LibraryControl::slotNumPreviewDecksChanged(double v) {
    const int count = playerCount(v);
    for (int i = 0; i < count; ++i) {
        maybeCreateGroupController(PlayerManager::previewDeckGroupName(i));
    }
}

// Adds the value to the size in points: 10 with -1 gives 9. The change is made on a copy of the
// font, which then goes to Library::setFont.
void LibraryControl::slotFontSize(double v) {
    if (v == 0 || !std::isfinite(v)) {
        return;
    }
    QFont font = m_pLibrary->getTrackTableFont();
    const double pointSize = font.pointSizeF() + v;
    // Qt accepts only point sizes above 0, so a step that would reach 0 leaves the font as it is.
    if (pointSize <= 0) {
        return;
    }
    font.setPointSizeF(pointSize);
    m_pLibrary->setFont(font);
}

void LibraryControl::slotIncrementFontSize(double v) {
    if (v > 0) {
        slotFontSize(1);
    }
}

void LibraryControl::slotDecrementFontSize(double v) {
    if (v > 0) {
        slotFontSize(-1);
    }
}
