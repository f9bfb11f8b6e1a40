/*
 * Follows the controls of one effect slot while an effect is loaded into it and switched on. The
 * effect comes from a manifest registered with the test backend and instantiated by the manager,
 * then goes into the first slot of a chain in a rack. The controls are read after each step, which
 * shows which action changes which value.
 */
#include <gtest/gtest.h>

#include "control/controlobject.h"
#include "effects/effect.h"
#include "effects/effectchain.h"
#include "effects/effectchainslot.h"
#include "effects/effectrack.h"
#include "effects/effectslot.h"
#include "effects/effectsmanager.h"
#include "test/baseeffecttest.h"

class EffectSlotTest : public BaseEffectTest {
  protected:
    EffectSlotTest()
            : m_master(m_factory.getOrCreateHandle("[Master]"), "[Master]"),
              m_headphone(m_factory.getOrCreateHandle("[Headphone]"), "[Headphone]") {
        // Done in the constructor so that the backend exists before the test body registers its
        // effect.
        registerTestBackend();
    }

    // Declared first because the handles below are initialized from it.
    ChannelHandleFactory m_factory;
    ChannelHandleAndGroup m_master;
    ChannelHandleAndGroup m_headphone;
};

TEST_F(EffectSlotTest, ControlsReflectSlotState) {
    EffectChainPointer pChain(new EffectChain(
            m_pEffectsManager.data(), "org.tarvo.test.chain1", EffectChainPointer()));
    int iRackNumber = 0;
    int iChainNumber = 0;
    int iEffectNumber = 0;

    StandardEffectRackPointer pRack = m_pEffectsManager->addStandardEffectRack();
    EffectChainSlotPointer pChainSlot = pRack->getEffectChainSlot(iChainNumber);
    pChainSlot->loadEffectChainToSlot(pChain);
    EffectSlotPointer pEffectSlot = pChainSlot->getEffectSlot(iEffectNumber);

    QString group =
            StandardEffectRack::effectSlotGroupName(iRackNumber, iChainNumber, iEffectNumber);

    EffectManifestPointer pManifest(new EffectManifest());
    pManifest->setId("org.tarvo.test.effect");
    pManifest->setName("Test Effect");
    // This single parameter is the source of the 1.0 expected from "num_parameters" later on.
    pManifest->addParameter();
    registerTestEffect(pManifest, false);

    EffectPointer pEffect = m_pEffectsManager->instantiateEffect(pManifest->id());

    // Instantiating the effect does not touch the slot, so both controls still read 0.
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(group, "enabled")));
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(group, "num_parameters")));

    pEffectSlot->loadEffect(pEffect, false);
    // Loading with false as second argument publishes the parameter count but leaves the slot
    // disabled.
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(group, "enabled")));
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(group, "num_parameters")));

    pEffect->setEnabled(true);
    EXPECT_TRUE(pEffect->enabled());
    // Enabling the effect object itself is passed on to the slot's control.
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(group, "enabled")));
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(group, "num_parameters")));

    ControlObject::set(ConfigKey(group, "loaded"), 0.0);
    EXPECT_LE(0.0, ControlObject::get(ConfigKey(group, "loaded")));

    // The count follows the loaded effect, so a written 2.0 is ignored and 1.0 remains.
    ControlObject::set(ConfigKey(group, "num_parameters"), 2.0);
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(group, "num_parameters")));
}
