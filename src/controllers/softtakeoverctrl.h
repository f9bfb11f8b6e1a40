#pragma once

#include <QHash>
#include <QtGlobal>

class ControlObject;
class SoftTakeover;

// The soft-takeover states of one owner's controls, keyed by the control's
// address. Only potmeters (ControlPotmeter and its subclasses) get a state;
// every other control is never ignored. Keys are never dereferenced: the
// owner disables a control before deleting it, and a state left behind is
// only freed (but would pass to a new control at the same address). One
// thread at a time, that of the owner; ignore() allocates nothing.
class SoftTakeoverCtrl {
  public:
    SoftTakeoverCtrl() = default;
    ~SoftTakeoverCtrl();

    // Starts a fresh state for a potmeter; keeps an existing one. Nothing
    // for null or for other controls.
    void enable(ControlObject* control);
    // Forgets the control's state, if any.
    void disable(ControlObject* control);
    // False without a state (soft takeover off), else the state's answer.
    bool ignore(ControlObject* control, double newParameter);
    // Drops the control's next value, if it has a state.
    void ignoreNext(ControlObject* control);

  private:
    Q_DISABLE_COPY(SoftTakeoverCtrl)

    QHash<ControlObject*, SoftTakeover*> m_softTakeovers; // values owned
};
