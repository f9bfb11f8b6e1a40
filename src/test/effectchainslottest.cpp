/*
 * Verifies that an effect chain and the control objects of the slot holding it stay in step. The
 * tests create a rack, take its first chain slot, load a chain into it and then change values from
 * either side: through the chain, expecting the control to follow, or through the control,
 * expecting the chain to follow. Controls that only report state must withstand being written.
 */
#include <gtest/gtest.h>

#include "control/controlobject.h"
#include "effects/effectchain.h"
#include "effects/effectchainslot.h"
#include "effects/effectrack.h"
#include "effects/effectsmanager.h"
#include "test/baseeffecttest.h"

class EffectChainSlotTest : public BaseEffectTest {
  protected:
    EffectChainSlotTest()
            : m_master(m_factory.getOrCreateHandle("[Master]"), "[Master]"),
              m_headphone(m_factory.getOrCreateHandle("[Headphone]"), "[Headphone]") {
    }

    // Must be declared before the two handles below: members are initialized in declaration order,
    // and their initializers call this factory.
    ChannelHandleFactory m_factory;
    ChannelHandleAndGroup m_master;
    ChannelHandleAndGroup m_headphone;
};

TEST_F(EffectChainSlotTest, ChainSlotMirrorsLoadedChain) {
    EffectChainPointer pChain(new EffectChain(
            m_pEffectsManager.data(), "org.tarvo.test.chain1", EffectChainPointer()));
    int iRackNumber = 0;
    int iChainNumber = 0;

    StandardEffectRackPointer pRack = m_pEffectsManager->addStandardEffectRack();
    EffectChainSlotPointer pChainSlot = pRack->getEffectChainSlot(iChainNumber);
    pChainSlot->loadEffectChainToSlot(pChain);
    // The controls are found by a group name built from the rack and chain indexes, so both zeros
    // must match the rack added first and the slot taken from it.
    QString group = StandardEffectRack::effectUnitGroupName(iRackNumber, iChainNumber);

    pChain->setEnabled(true);
    EXPECT_LT(0.0, ControlObject::get(ConfigKey(group, "enabled")));

    pChain->setEnabled(false);
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(group, "enabled")));

    // The opposite direction: writing the control switches the chain on.
    ControlObject::set(ConfigKey(group, "enabled"), 1.0);
    EXPECT_TRUE(pChain->enabled());

    // Writing 0 does not unload anything; the control keeps reporting the loaded chain.
    ControlObject::set(ConfigKey(group, "loaded"), 0.0);
    EXPECT_LT(0.0, ControlObject::get(ConfigKey(group, "loaded")));

    // The chain has no effects, and writing a count to the control must not change that.
    ControlObject::set(ConfigKey(group, "num_effects"), 1.0);
    EXPECT_EQ(0, pChain->numEffects());

    pChain->setMix(1.0);
    EXPECT_DOUBLE_EQ(pChain->mix(), ControlObject::get(ConfigKey(group, "mix")));

    ControlObject::set(ConfigKey(group, "mix"), 0.5);
    EXPECT_DOUBLE_EQ(0.5, pChain->mix());

    // Starts from a mode other than 0, so that the later write of 0.0 through the control is a
    // real change.
    EffectChainMixMode mixMode = static_cast<EffectChainMixMode>(1);
    pChain->setMixMode(mixMode);
    EXPECT_DOUBLE_EQ(static_cast<double>(mixMode),
            ControlObject::get(ConfigKey(group, "mix_mode")));

    ControlObject::set(ConfigKey(group, "mix_mode"), 0.0);
    EXPECT_EQ(EffectChainMixMode::DrySlashWet, pChain->mixMode());

    EXPECT_FALSE(pChain->enabledForChannel(m_master));
    // The key embeds the channel's group name, so there is a separate switch per channel.
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(group, "group_[Master]_enable")));
    ControlObject::set(ConfigKey(group, "group_[Master]_enable"), 0.0);
    EXPECT_FALSE(pChain->enabledForChannel(m_master));
}

TEST_F(EffectChainSlotTest, ChainSlotMirrorsLoadedChain_StartsWithChainLoaded) {
    EffectChainPointer pChain(new EffectChain(
            m_pEffectsManager.data(), "org.tarvo.test.chain1", EffectChainPointer()));
    int iRackNumber = 0;
    int iChainNumber = 0;

    StandardEffectRackPointer pRack = m_pEffectsManager->addStandardEffectRack();
    EffectChainSlotPointer pChainSlot = pRack->getEffectChainSlot(iChainNumber);
    pChainSlot->loadEffectChainToSlot(pChain);

    QString group = StandardEffectRack::effectUnitGroupName(iRackNumber, iChainNumber);
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(group, "loaded")));
}

TEST_F(EffectChainSlotTest, ChainSlotMirrorsLoadedChain_Clear) {
    EffectChainPointer pChain(new EffectChain(
            m_pEffectsManager.data(), "org.tarvo.test.chain1", EffectChainPointer()));
    int iRackNumber = 0;
    int iChainNumber = 0;

    StandardEffectRackPointer pRack = m_pEffectsManager->addStandardEffectRack();
    EffectChainSlotPointer pChainSlot = pRack->getEffectChainSlot(iChainNumber);

    QString group = StandardEffectRack::effectUnitGroupName(iRackNumber, iChainNumber);
    // The group's controls can already be read before a chain is loaded, and report an empty slot.
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(group, "loaded")));
    pChainSlot->loadEffectChainToSlot(pChain);
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(group, "loaded")));
    // Writing 1 to this control triggers the unload, so "loaded" goes from 0 to 1 and back to 0.
    ControlObject::set(ConfigKey(group, "clear"), 1.0);
    EXPECT_DOUBLE_EQ(0.0, ControlObject::get(ConfigKey(group, "loaded")));
}
