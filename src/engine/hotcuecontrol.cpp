/*
 * Relays the hot cue's buttons as signals that carry this object, and keeps "enabled" and the
 * owner's changed mask in step with "position". The position changes either through setCue,
 * resetCue and showPosition, or from outside through the control, which ends in
 * slotHotcuePositionChanged. The connections are direct, so the slots run on the thread that
 * changed the control.
 */
#include "engine/hotcuecontrol.h"

#include "control/controlobject.h"
#include "control/controlpushbutton.h"

HotcueControl::HotcueControl(const QString& group, int hotcueNumber)
        : m_group(group),
          m_hotcueNumber(hotcueNumber),
          m_hotcuePosition(new ControlObject(keyOf("position"), true, false, false, 0.0)),
          m_hotcueEnabled(new ControlObject(keyOf("enabled"), true, false, false, 0.0)),
          m_hotcueSet(makeButton("set", &HotcueControl::slotHotcueSet)),
          m_hotcueGoto(makeButton("goto", &HotcueControl::slotHotcueGoto)),
          m_hotcueGotoAndPlay(makeButton("gotoandplay", &HotcueControl::slotHotcueGotoAndPlay)),
          m_hotcueGotoAndStop(makeButton("gotoandstop", &HotcueControl::slotHotcueGotoAndStop)),
          m_hotcueActivate(makeButton("activate", &HotcueControl::slotHotcueActivate)),
          m_hotcueActivatePreview(
                  makeButton("activate_preview", &HotcueControl::slotHotcueActivatePreview)),
          m_hotcueClear(makeButton("clear", &HotcueControl::slotHotcueClear)),
          m_bPreviewing(false),
          m_previewingPosition(-1.0) {
    // Set before the connection below, so the initial value emits no hotcuePositionChanged.
    m_hotcuePosition->set(-1.0);
    connect(m_hotcuePosition,
            &ControlObject::valueChanged,
            this,
            &HotcueControl::slotHotcuePositionChanged,
            Qt::DirectConnection);
}

HotcueControl::~HotcueControl() {
    delete m_hotcuePosition;
    delete m_hotcueEnabled;
    delete m_hotcueSet;
    delete m_hotcueGoto;
    delete m_hotcueGotoAndPlay;
    delete m_hotcueGotoAndStop;
    delete m_hotcueActivate;
    delete m_hotcueActivatePreview;
    delete m_hotcueClear;
}

// Number 0 with "position" gives "hotcue_1_position". The constructor's initialisers call this, so
// m_group and m_hotcueNumber must stay declared ahead of the controls.
ConfigKey HotcueControl::keyOf(const char* suffix) const {
    return ConfigKey(m_group,
            QStringLiteral("hotcue_%1_%2").arg(m_hotcueNumber + 1).arg(QLatin1String(suffix)));
}

ControlPushButton* HotcueControl::makeButton(
        const char* suffix, void (HotcueControl::*slot)(double)) {
    auto* pButton = new ControlPushButton(keyOf(suffix));
    connect(pButton, &ControlObject::valueChanged, this, slot, Qt::DirectConnection);
    return pButton;
}

// pCue must not be null, as its position is read first.
void HotcueControl::setCue(const CuePointer& pCue) {
    showPosition(pCue->getPosition());
    m_pCue = pCue;
}

void HotcueControl::resetCue() {
    m_pCue.reset();
    showPosition(-1.0);
}

void HotcueControl::showPosition(double position) {
    m_hotcuePosition->set(position);
    // Exactly -1.0 means no position; 0.0, the start of the track, counts as enabled.
    m_hotcueEnabled->set(position == -1.0 ? 0.0 : 1.0);
    notePositionChanged();
}

void HotcueControl::notePositionChanged() {
    if (m_pPositionChanged) {
        // Hot cue number 3 sets the value 8; numbers must stay below 64. The release order lets a
        // reader that acquires the mask and sees the bit also see the position stored before it.
        m_pPositionChanged->fetch_or(std::uint64_t{1} << m_hotcueNumber, std::memory_order_release);
    }
}

double HotcueControl::getPosition() const {
    return m_hotcuePosition->get();
}

// Like the other button slots, this passes on any value, 0 included, so the receiver has to tell a
// press from a release.
void HotcueControl::slotHotcueSet(double value) {
    emit hotcueSet(this, value);
}

void HotcueControl::slotHotcueGoto(double value) {
    emit hotcueGoto(this, value);
}

void HotcueControl::slotHotcueGotoAndPlay(double value) {
    emit hotcueGotoAndPlay(this, value);
}

void HotcueControl::slotHotcueGotoAndStop(double value) {
    emit hotcueGotoAndStop(this, value);
}

void HotcueControl::slotHotcueActivate(double value) {
    emit hotcueActivate(this, value);
}

void HotcueControl::slotHotcueActivatePreview(double value) {
    emit hotcueActivatePreview(this, value);
}

void HotcueControl::slotHotcueClear(double value) {
    emit hotcueClear(this, value);
}

void HotcueControl::slotHotcuePositionChanged(double newPosition) {
    // The bit and "enabled" are updated before the signal, so a directly connected receiver finds
    // them current.
    notePositionChanged();
    m_hotcueEnabled->set(newPosition == -1.0 ? 0.0 : 1.0);
    emit hotcuePositionChanged(this, newPosition);
}
