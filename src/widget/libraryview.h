#pragma once

#include <QString>

// The interface of every page of the library pane, through which the
// search box, the library's navigation and the features reach whichever
// page is shown. GUI thread.
class LibraryView {
  public:
    virtual ~LibraryView() = default;

    // The view has just become the shown page.
    virtual void activateView() = 0;
    // The view holds keyboard focus.
    virtual bool isViewFocused() const = 0;

    virtual void applySearch(const QString& text) {
        Q_UNUSED(text);
    }
    // Loads the selected item as a double-click on it would.
    virtual void loadSelection() {
    }
    virtual void slotSendToAutoDJBottom() {
    }
    virtual void slotSendToAutoDJTop() {
    }
    virtual void slotSendToAutoDJReplace() {
    }
    // Loads the selection into the player of a control group.
    virtual void loadSelectionIntoGroup(QString group, bool play = false) {
        Q_UNUSED(group);
        Q_UNUSED(play);
    }
    // Moves the selected row by delta rows.
    virtual void moveSelectionBy(int delta) {
        Q_UNUSED(delta);
    }
};
