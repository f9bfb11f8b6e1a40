/*
 * Offers several buttons for one loop size and turns them into signals that ask for a loop or a
 * roll to start or stop. The slots never change the active state themselves. Whoever receives the
 * signals answers with activate() or deactivate(), which update the flag and the two controls that
 * show it. slotToggle() then uses that flag to choose its next request.
 */
#include "engine/beatloopingcontrol.h"

#include "control/controlobject.h"
#include "control/controlpushbutton.h"

namespace {

// A size of 0.5 with "beatloop_%1_toggle" gives "beatloop_0.5_toggle".
ConfigKey sizeKey(const QString& group, const char* pattern, double size) {
    return ConfigKey(group, QString(pattern).arg(QString::number(size)));
}

} // namespace

BeatLoopingControl::BeatLoopingControl(const QString& group, double size)
        : m_dBeatLoopSize(size),
          m_bActive(false),
          m_pLegacy(std::make_unique<ControlPushButton>(sizeKey(group, "beatloop_%1", size))),
          m_pActivate(std::make_unique<ControlPushButton>(
                  sizeKey(group, "beatloop_%1_activate", size))),
          m_pToggle(std::make_unique<ControlPushButton>(sizeKey(group, "beatloop_%1_toggle", size))),
          m_pActivateRoll(std::make_unique<ControlPushButton>(
                  sizeKey(group, "beatlooproll_%1_activate", size))),
          m_pEnabled(std::make_unique<ControlObject>(
                  sizeKey(group, "beatloop_%1_enabled", size))) {
    // This control doubles as button and indicator: slotLegacy() takes its value as on or off, and
    // activate() and deactivate() write it back.
    m_pLegacy->setButtonMode(ControlPushButton::TOGGLE);
    connect(m_pLegacy.get(), &ControlObject::valueChanged,
            this, &BeatLoopingControl::slotLegacy, Qt::DirectConnection);
    connect(m_pActivate.get(), &ControlObject::valueChanged,
            this, &BeatLoopingControl::slotActivate, Qt::DirectConnection);
    connect(m_pToggle.get(), &ControlObject::valueChanged,
            this, &BeatLoopingControl::slotToggle, Qt::DirectConnection);
    connect(m_pActivateRoll.get(), &ControlObject::valueChanged,
            this, &BeatLoopingControl::slotActivateRoll, Qt::DirectConnection);
}

BeatLoopingControl::~BeatLoopingControl() = default;

void BeatLoopingControl::activate() {
    m_bActive = true;
    m_pEnabled->set(1.0);
    m_pLegacy->set(1.0);
}

void BeatLoopingControl::deactivate() {
    m_bActive = false;
    m_pEnabled->set(0.0);
    m_pLegacy->set(0.0);
}

void BeatLoopingControl::slotLegacy(double value) {
    if (value > 0) {
        emit activateBeatLoop(this);
    } else {
        emit deactivateBeatLoop(this);
    }
}

void BeatLoopingControl::slotActivate(double value) {
    // Only a nonzero value counts, so letting go of this button leaves the loop running, unlike
    // the roll button.
    if (value != 0) {
        emit activateBeatLoop(this);
    }
}

void BeatLoopingControl::slotActivateRoll(double value) {
    if (value > 0) {
        // A roll lasts as long as the button is held: the press starts it and the return to 0 ends
        // it.
        emit activateBeatLoopRoll(this);
    } else {
        emit deactivateBeatLoopRoll(this);
    }
}

void BeatLoopingControl::slotToggle(double value) {
    // The release must be dropped, or it would undo the press once the flag has changed.
    if (value == 0) {
        return;
    }
    if (m_bActive) {
        emit deactivateBeatLoop(this);
    } else {
        emit activateBeatLoop(this);
    }
}
