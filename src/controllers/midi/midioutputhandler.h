#pragma once

#include <QObject>

#include "controllers/midimessage.h"

class ControlProxy;
class MidiController;

// Watches one control and sends the mapping's on byte while the value is
// inside [min, max], else the off byte, each only when it differs from the
// byte sent last. Lives on the controller thread; changes from other
// threads arrive queued.
class MidiOutputHandler : public QObject {
    Q_OBJECT
  public:
    MidiOutputHandler(MidiController* pController, const MidiOutputMapping& mapping);
    ~MidiOutputHandler() override;

    // Whether the mapping's control exists.
    bool validate() const;
    // Sends the state of the control's current value.
    void update();

    int lastSentValue() const {
        return m_lastSentValue;
    }

  public slots:
    // The value is read again from the control, so that a late queued
    // notice sends the newest state.
    void controlChanged(double value);

  private:
    MidiController* m_pController; // not owned
    const MidiOutputMapping m_mapping;
    ControlProxy* m_pControlProxy; // child
    int m_lastSentValue;
};
