#pragma once

#include <QScopedPointer>
#include <vector>

#include "control/controlobject.h"
#include "effects/effectrack.h"
#include "effects/effectsmanager.h"
#include "engine/effects/engineeffectsmanager.h"
#include "test/tarvotest.h"
#include "test/unit/effectstesthelpers.h"

namespace effectstest {

inline const QString kUnit = StandardEffectRack::effectUnitGroupName(0, 0);
inline const QString kSlot = StandardEffectRack::effectSlotGroupName(0, 0, 0);
inline const ConfigKey kDeckSwitch(kUnit, "group_[Channel1]_enable");

// A GUI-side effects manager whose engine side the test thread runs by
// hand, with deck 1 as input and the master as output: unit 1 of rack 1
// processes deck 1 by default.
class EffectsManagerPipeTest : public TarvoTest {
  protected:
    EffectsManagerPipeTest()
            : m_deck(m_factory.getOrCreateHandle("[Channel1]"), "[Channel1]"),
              m_master(m_factory.getOrCreateHandle("[Master]"), "[Master]"),
              m_pManager(new EffectsManager(nullptr, config(), &m_factory)) {
        m_pBackend = new InvertingBackend();
        m_pManager->addEffectsBackend(m_pBackend);
        m_pManager->registerInputChannel(m_deck);
        m_pManager->registerOutputChannel(m_master);
        m_pRack = m_pManager->addStandardEffectRack();
    }

    ~EffectsManagerPipeTest() override {
        m_pRack.clear();
        m_pManager.reset();
    }

    EngineEffectsManager* engine() const {
        return m_pManager->getEngineEffectsManager();
    }

    // The inverting effect in unit 1, slot 1, enabled; the unit's chain is
    // in the engine and mixed fully wet, its switch for deck 1 is off and
    // the engine has taken all of it.
    void loadInvertingEffect() {
        ControlObject::set(kDeckSwitch, 0.0);
        m_pRack->loadEffectToSlot(0, 0, InvertingBackend::kId);
        ControlObject::set(ConfigKey(kSlot, "enabled"), 1.0);
        ControlObject::set(ConfigKey(kUnit, "mix"), 1.0);
        callback(2);
        m_pManager->processEffectsResponses();
    }

    // One engine callback of a constant input on deck 1 into the master.
    std::vector<CSAMPLE> callback(int samples, CSAMPLE input = 1.0f) {
        engine()->onCallbackStart();
        std::vector<CSAMPLE> buffer(samples, input);
        engine()->processPostFaderInPlace(m_deck.handle(), m_master.handle(), buffer.data(),
                samples, 44100, GroupFeatureState());
        return buffer;
    }

    InvertingProcessor* processor() const {
        return m_pBackend->instantiator()->m_pLast;
    }

    ChannelHandleFactory m_factory;
    ChannelHandleAndGroup m_deck;
    ChannelHandleAndGroup m_master;
    QScopedPointer<EffectsManager> m_pManager;
    InvertingBackend* m_pBackend;
    StandardEffectRackPointer m_pRack;
};

} // namespace effectstest
