/*
 * Turns presses of two deck buttons into loopMove signals that carry a signed size in beats; the
 * size is also part of the button names, so 0.5 gives loop_move_0.5_forward.
 */
#include "engine/loopmovecontrol.h"

#include "control/controlpushbutton.h"

LoopMoveControl::LoopMoveControl(const QString& group, double size)
        : m_dLoopMoveSize(size),
          m_pMoveForward(std::make_unique<ControlPushButton>(
                  ConfigKey(group, QString("loop_move_%1_forward").arg(QString::number(size))))),
          m_pMoveBackward(std::make_unique<ControlPushButton>(
                  ConfigKey(group, QString("loop_move_%1_backward").arg(QString::number(size))))) {
    // With direct connections the slot, and the signal it emits, start on the thread that sets the
    // button.
    connect(m_pMoveForward.get(), &ControlObject::valueChanged,
            this, &LoopMoveControl::slotMoveForward, Qt::DirectConnection);
    connect(m_pMoveBackward.get(), &ControlObject::valueChanged,
            this, &LoopMoveControl::slotMoveBackward, Qt::DirectConnection);
}

LoopMoveControl::~LoopMoveControl() = default;

void LoopMoveControl::slotMoveForward(double value) {
    // A release arrives as 0 and must not move the loop again.
    if (value > 0) {
        emit loopMove(m_dLoopMoveSize);
    }
}

void LoopMoveControl::slotMoveBackward(double value) {
    if (value > 0) {
        emit loopMove(-m_dLoopMoveSize);
    }
}
