/*
 * Turns presses of a forward and a backward button into one beatJump signal whose sign gives the
 * direction.
 */
#include "engine/beatjumpcontrol.h"

#include "control/controlpushbutton.h"

BeatJumpControl::BeatJumpControl(const QString& group, double size)
        : m_dBeatJumpSize(size),
          m_pJumpForward(std::make_unique<ControlPushButton>(
                  ConfigKey(group, QString("beatjump_%1_forward").arg(QString::number(size))))),
          m_pJumpBackward(std::make_unique<ControlPushButton>(
                  ConfigKey(group, QString("beatjump_%1_backward").arg(QString::number(size))))) {
    // Direct connections run the slots at once, in the thread that changed the button.
    connect(m_pJumpForward.get(), &ControlObject::valueChanged,
            this, &BeatJumpControl::slotJumpForward, Qt::DirectConnection);
    connect(m_pJumpBackward.get(), &ControlObject::valueChanged,
            this, &BeatJumpControl::slotJumpBackward, Qt::DirectConnection);
}

// Defined here because std::unique_ptr needs the complete ControlPushButton to delete it.
BeatJumpControl::~BeatJumpControl() = default;

void BeatJumpControl::slotJumpForward(double pressed) {
    // A value of 0, as on release, emits nothing, so a press jumps just once.
    if (pressed > 0) {
        emit beatJump(m_dBeatJumpSize);
    }
}

void BeatJumpControl::slotJumpBackward(double pressed) {
    if (pressed > 0) {
        emit beatJump(-m_dBeatJumpSize);
    }
}
