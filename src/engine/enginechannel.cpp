/*
 * Gives mixer channels their shared controls and routing state. The constructor creates the push
 * buttons under the channel's group and, given an effects manager, registers the channel as an
 * input for effects. Setters and queries go straight to those controls and keep no copy, so a
 * change made through a control is seen by the next query. The left, right and center buttons all
 * write the one orientation control, which getOrientation turns back into the enum.
 */
#include "engine/enginechannel.h"

#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "effects/effectsmanager.h"
#include "engine/effects/engineeffectsmanager.h"

// getGroup() is called here while members are still being built. That works because m_handleGroup
// is declared first in the class, and because a virtual call inside a constructor runs this
// class's version, not an override.
EngineChannel::EngineChannel(const ChannelHandleAndGroup& handleGroup,
        Orientation defaultOrientation,
        EffectsManager* pEffectsManager)
        : m_handleGroup(handleGroup),
          m_pEffectsManager(pEffectsManager),
          m_vuMeter(getGroup()),
          m_pSampleRate(new ControlProxy("[Master]", "samplerate")),
          m_sampleBuffer(nullptr),
          m_pEngineEffectsManager(
                  pEffectsManager ? pEffectsManager->getEngineEffectsManager() : nullptr),
          m_masterHandle(
                  pEffectsManager ? pEffectsManager->getMasterChannelHandle() : ChannelHandle()) {
    m_pPFL = new ControlPushButton(ConfigKey(getGroup(), "pfl"));
    m_pPFL->setButtonMode(ControlPushButton::TOGGLE);
    m_pMaster = new ControlPushButton(ConfigKey(getGroup(), "master"));
    m_pMaster->setButtonMode(ControlPushButton::TOGGLE);
    m_pOrientation = new ControlPushButton(ConfigKey(getGroup(), "orientation"));
    m_pOrientation->setButtonMode(ControlPushButton::TOGGLE);
    // Three states cover the values 0, 1 and 2 of LEFT, CENTER and RIGHT.
    m_pOrientation->setStates(3);
    m_pOrientation->set(defaultOrientation);
    m_pOrientationLeft = new ControlPushButton(ConfigKey(getGroup(), "orientation_left"));
    // The direct connection runs the slot on the thread that changed the button, without waiting
    // for an event loop.
    connect(m_pOrientationLeft,
            &ControlObject::valueChanged,
            this,
            &EngineChannel::slotOrientationLeft,
            Qt::DirectConnection);
    m_pOrientationRight = new ControlPushButton(ConfigKey(getGroup(), "orientation_right"));
    connect(m_pOrientationRight,
            &ControlObject::valueChanged,
            this,
            &EngineChannel::slotOrientationRight,
            Qt::DirectConnection);
    m_pOrientationCenter = new ControlPushButton(ConfigKey(getGroup(), "orientation_center"));
    connect(m_pOrientationCenter,
            &ControlObject::valueChanged,
            this,
            &EngineChannel::slotOrientationCenter,
            Qt::DirectConnection);
    m_pTalkover = new ControlPushButton(ConfigKey(getGroup(), "talkover"));
    m_pTalkover->setButtonMode(ControlPushButton::POWERWINDOW);
    if (m_pEffectsManager) {
        m_pEffectsManager->registerInputChannel(m_handleGroup);
    }
}

void EngineChannel::processPreFaderEffects(CSAMPLE* pInOut, int iBufferSize) const {
    if (!m_pEngineEffectsManager) {
        return;
    }
    const double sampleRate = m_pSampleRate->get();
    // A negative or NaN rate must not reach the cast, where converting it to unsigned is
    // undefined, so it is passed as 0; 44100.0 becomes 44100.
    m_pEngineEffectsManager->processPreFaderInPlace(m_handleGroup.handle(), m_masterHandle,
            pInOut, static_cast<unsigned int>(iBufferSize),
            sampleRate > 0 ? static_cast<unsigned int>(sampleRate) : 0u);
}

EngineChannel::~EngineChannel() {
    delete m_pMaster;
    delete m_pPFL;
    delete m_pOrientation;
    delete m_pOrientationLeft;
    delete m_pOrientationRight;
    delete m_pOrientationCenter;
    delete m_pSampleRate;
    delete m_pTalkover;
}

void EngineChannel::setPfl(bool enabled) {
    m_pPFL->set(enabled ? 1.0 : 0.0);
}

bool EngineChannel::isPflEnabled() const {
    return m_pPFL->toBool();
}

void EngineChannel::setMaster(bool enabled) {
    m_pMaster->set(enabled ? 1.0 : 0.0);
}

bool EngineChannel::isMasterEnabled() const {
    return m_pMaster->toBool();
}

bool EngineChannel::isTalkoverEnabled() const {
    return m_pTalkover->toBool();
}

// Null means the channel has no playback engine, so callers must check; EngineDeck overrides this.
EngineBuffer* EngineChannel::getEngineBuffer() {
    return nullptr;
}

const QString& EngineChannel::getGroup() const {
    return m_handleGroup.name();
}

EngineChannel::Orientation EngineChannel::getOrientation() const {
    // Anything but exactly 0, 1 or 2 (fractions, NaN) counts as centre.
    const double dOrientation = m_pOrientation->get();
    if (dOrientation == LEFT) {
        return LEFT;
    }
    if (dOrientation == RIGHT) {
        return RIGHT;
    }
    return CENTER;
}

// Only a press counts. If left is held, right is pressed and left is then released, the release
// arrives as 0 and the orientation stays RIGHT.
void EngineChannel::slotOrientationLeft(double v) {
    if (v > 0) {
        m_pOrientation->set(LEFT);
    }
}

void EngineChannel::slotOrientationRight(double v) {
    if (v > 0) {
        m_pOrientation->set(RIGHT);
    }
}

void EngineChannel::slotOrientationCenter(double v) {
    if (v > 0) {
        m_pOrientation->set(CENTER);
    }
}
