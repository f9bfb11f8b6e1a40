/*
 * Declares the library's control objects and the slots behind them. LibraryControl owns the
 * "[Library]" controls and watches the player counts; for each player group it creates a
 * LoadToGroupController, whose signal comes back to slotLoadSelectedTrackToGroup. The widgets are
 * bound from outside and are not owned.
 */
#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class ControlObject;
class ControlProxy;
class ControlPushButton;
class KeyboardEventFilter;
class Library;
class LibraryControl;
class LibraryView;
class WLibrary;
class WLibrarySidebar;

// The two load controls of one player: "LoadSelectedTrack" and
// "LoadSelectedTrackAndPlay" load the library's selection there.
class LoadToGroupController : public QObject {
    Q_OBJECT
  public:
    LoadToGroupController(LibraryControl* pParent, const QString& group);
    ~LoadToGroupController() override;

  signals:
    // The bool tells whether the track should also start playing.
    void loadToGroup(QString group, bool);

  public slots:
    void slotLoadToGroup(double v);
    void slotLoadToGroupAndPlay(double v);

  private:
    const QString m_group;
    std::unique_ptr<ControlPushButton> m_pLoadControl;
    std::unique_ptr<ControlPushButton> m_pLoadAndPlayControl;
};

// The "[Library]" navigation controls: key presses for the focused library
// widget, calls on the shown library page and the sidebar, and the track
// table's font size. GUI thread.
class LibraryControl : public QObject {
    Q_OBJECT
  public:
    explicit LibraryControl(Library* pLibrary);
    ~LibraryControl() override;

    void bindSidebarWidget(WLibrarySidebar* pSidebarWidget);
    void bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard);

  public slots:
    // Public because LoadToGroupController, a separate class, connects its signal to it.
    void slotLoadSelectedTrackToGroup(QString group, bool play);

  private slots:
    void libraryWidgetDeleted();
    void sidebarWidgetDeleted();

    void slotMoveUp(double v);
    void slotMoveDown(double v);
    void slotMoveVertical(double v);
    void slotScrollUp(double v);
    void slotScrollDown(double v);
    void slotScrollVertical(double v);
    void slotMoveLeft(double v);
    void slotMoveRight(double v);
    void slotMoveHorizontal(double v);
    void slotMoveFocusForward(double v);
    void slotMoveFocusBackward(double v);
    void slotMoveFocus(double v);
    void slotGoToItem(double v);

    void slotSelectNextTrack(double v);
    void slotSelectPrevTrack(double v);
    void slotSelectTrack(double v);
    void slotSelectSidebarItem(double v);
    void slotSelectNextSidebarItem(double v);
    void slotSelectPrevSidebarItem(double v);
    void slotToggleSelectedSidebarItem(double v);
    void slotLoadSelectedIntoFirstStopped(double v);
    void slotAutoDjAddTop(double v);
    void slotAutoDjAddBottom(double v);

    // Does nothing when the group already has a controller.
    void maybeCreateGroupController(const QString& group);
    void slotNumDecksChanged(double v);
    void slotNumSamplersChanged(double v);
    void slotNumPreviewDecksChanged(double v);

    void slotFontSize(double v);
    void slotIncrementFontSize(double v);
    void slotDecrementFontSize(double v);

  private:
    // Both templates are defined in the source file, so only code there can use them.
    template<typename Slot>
    void addButton(const char* item, Slot slot);
    template<typename Slot>
    void addKnob(const char* item, Slot slot);

    // Null when no pane is bound or the pane has no active view.
    LibraryView* activeView() const;
    // A synchronous key press for the focus widget, repeated count times.
    void emitKeyEvent(int key, Qt::KeyboardModifiers modifiers, int count);
    // Needs a bound sidebar, since the focus travels through it.
    void setLibraryFocus();

    Library* const m_pLibrary;
    // QPointer turns null when its widget is destroyed, so a skin may delete its widgets at any
    // time.
    QPointer<WLibrary> m_pLibraryWidget;
    QPointer<WLibrarySidebar> m_pSidebarWidget;
    // Keyed by group name. The controllers are raw pointers that the destructor deletes.
    QMap<QString, LoadToGroupController*> m_loadToGroupControllers;
    // Owns buttons and knobs alike through their common base; nothing is removed before
    // destruction.
    std::vector<std::unique_ptr<ControlObject>> m_controls;
    std::unique_ptr<ControlProxy> m_pNumDecks;
    std::unique_ptr<ControlProxy> m_pNumSamplers;
    std::unique_ptr<ControlProxy> m_pNumPreviewDecks;
};
