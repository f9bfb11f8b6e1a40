/*
 * Tests how a chain's super knob moves an effect's metaknob, and how the metaknob moves a linked
 * parameter, with soft takeover deciding whether a value is accepted. The fixture loads a
 * one-parameter effect into the first slot of a new rack and reaches the parameter and its link
 * settings through control proxies. The tests then send knob values to the slots and read the
 * result back. Time comes from a test clock that moves only when a test sets it, so takeover
 * timing does not depend on the machine's speed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScopedPointer>

#include "control/controlproxy.h"
#include "effects/effect.h"
#include "effects/effectchain.h"
#include "effects/effectchainslot.h"
#include "effects/effectparameterslot.h"
#include "effects/effectrack.h"
#include "effects/effectslot.h"
#include "effects/effectsmanager.h"
#include "test/baseeffecttest.h"
#include "util/time.h"

namespace {

// The soft-takeover window plus 2 ms: a value this late counts as a jump.
const tarvo::Duration kAfterTimeout = tarvo::Duration::fromMillis(52);
// Equals 0.0234375 on a knob that runs from 0 to 1.
const double kThreshold = 3.0 / 128.0;

} // namespace

// A test starts with the clock at 0, the metaknob default at 0.0 and the parameter at its default
// of 1.0. The slot is not enabled here; tests that need soft takeover call slotEnabled first.
class MetaLinkTest : public BaseEffectTest {
  protected:
    MetaLinkTest()
            : m_master(m_factory.getOrCreateHandle("[Master]"), "[Master]"),
              m_headphone(m_factory.getOrCreateHandle("[Headphone]"), "[Headphone]") {
        // The clock is put in test mode and set to zero before any effect object exists, so that
        // the objects see test time from the start.
        tarvo::Time::setTestMode(true);
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromNanos(0));
        m_pEffectsManager->registerInputChannel(m_master);
        m_pEffectsManager->registerInputChannel(m_headphone);
        registerTestBackend();

        EffectChainPointer pChain(new EffectChain(
                m_pEffectsManager.data(), "org.tarvo.test.chain1", EffectChainPointer()));
        int iRackNumber = 0;
        int iChainNumber = 0;
        int iEffectNumber = 0;

        StandardEffectRackPointer pRack = m_pEffectsManager->addStandardEffectRack();
        m_pChainSlot = pRack->getEffectChainSlot(iChainNumber);
        m_pChainSlot->loadEffectChainToSlot(pChain);
        m_pEffectSlot = m_pChainSlot->getEffectSlot(iEffectNumber);

        // The name is built from the same chain and effect numbers that picked the slots above.
        // The rack number 0 relies on this rack being the first standard one.
        QString group =
                StandardEffectRack::effectSlotGroupName(iRackNumber, iChainNumber, iEffectNumber);

        EffectManifestPointer pManifest(new EffectManifest());
        pManifest->setId("org.tarvo.test.effect");
        pManifest->setName("Test Effect");
        pManifest->setMetaknobDefault(0.0);

        EffectManifestParameterPointer low = pManifest->addParameter();
        low->setId("low");
        low->setName(QCoreApplication::translate("MetaLinkTest", "Low"));
        low->setDescription(QCoreApplication::translate("MetaLinkTest", "Gain for Low Filter"));
        low->setControlHint(EffectManifestParameter::ControlHint::KNOB_LINEAR);
        low->setSemanticHint(EffectManifestParameter::SemanticHint::UNKNOWN);
        low->setUnitsHint(EffectManifestParameter::UnitsHint::UNKNOWN);
        // The neutral point lies off centre on purpose: the middle of the metaknob maps to 0.25
        // instead of 0.5, so a test can tell this mapping from a plain copy of the knob value.
        low->setNeutralPointOnScale(0.25);
        low->setDefault(1.0);
        low->setMinimum(0);
        low->setMaximum(1.0);

        // An effect is instantiated by its id, so the manifest has to be registered first.
        registerTestEffect(pManifest, false);

        EffectPointer pEffect = m_pEffectsManager->instantiateEffect(pManifest->id());
        m_pEffectSlot->loadEffect(pEffect, false);

        QString itemPrefix = EffectParameterSlot::parameterItemPrefix(0);
        // The proxies find their controls by group and item name, so they are made after the slot
        // exists and the effect is loaded.
        m_pControlValue.reset(new ControlProxy(group, itemPrefix));
        m_pControlLinkType.reset(new ControlProxy(group, itemPrefix + QString("_link_type")));
        m_pControlLinkInverse.reset(new ControlProxy(group, itemPrefix + QString("_link_inverse")));
    }

    ~MetaLinkTest() override {
        // Runs before the members and the base fixture are destroyed. The proxies go first, then
        // the references to the slots whose controls they address.
        m_pControlLinkInverse.reset();
        m_pControlLinkType.reset();
        m_pControlValue.reset();
        m_pChainSlot.clear();
        m_pEffectSlot.clear();
    }

    // Has to stay declared above the two handles: members are initialized in the order of
    // declaration, and both handles are made by this factory.
    ChannelHandleFactory m_factory;
    ChannelHandleAndGroup m_master;
    ChannelHandleAndGroup m_headphone;

    EffectChainSlotPointer m_pChainSlot;
    EffectSlotPointer m_pEffectSlot;

    QScopedPointer<ControlProxy> m_pControlValue;
    QScopedPointer<ControlProxy> m_pControlLinkType;
    QScopedPointer<ControlProxy> m_pControlLinkInverse;
};

// Without a link type being set, the metaknob must not move the parameter, which stays at its
// default of 1.0.
TEST_F(MetaLinkTest, LinkDefault) {
    m_pEffectSlot->syncSofttakeover();
    EXPECT_EQ(1.0, m_pControlValue->get());

    m_pEffectSlot->slotEffectMetaParameter(1.0, false);
    EXPECT_EQ(1.0, m_pControlValue->get());
    m_pEffectSlot->slotEffectMetaParameter(0.5, false);
    EXPECT_EQ(1.0, m_pControlValue->get());
    m_pEffectSlot->slotEffectMetaParameter(0.3, false);
    EXPECT_EQ(1.0, m_pControlValue->get());
}

TEST_F(MetaLinkTest, LinkLinked) {
    m_pEffectSlot->syncSofttakeover();
    m_pControlLinkType->set(static_cast<double>(EffectManifestParameter::LinkType::LINKED));
    m_pEffectSlot->slotEffectMetaParameter(1.0, false);
    EXPECT_EQ(1.0, m_pControlValue->get());
    m_pEffectSlot->slotEffectMetaParameter(0.5, false);
    // The middle of the metaknob lands on the neutral point, 0.25.
    EXPECT_EQ(0.25, m_pControlValue->get());
}

TEST_F(MetaLinkTest, LinkLinkedInverse) {
    m_pEffectSlot->syncSofttakeover();
    m_pControlLinkType->set(static_cast<double>(EffectManifestParameter::LinkType::LINKED));
    // The knob is mirrored before the neutral point is applied: 0.0 acts as 1.0 and gives 1.0,
    // while 0.5 stays 0.5 and still gives 0.25.
    m_pControlLinkInverse->set(1.0);
    m_pEffectSlot->slotEffectMetaParameter(0.0, false);
    EXPECT_EQ(1.0, m_pControlValue->get());
    m_pEffectSlot->slotEffectMetaParameter(0.5, false);
    EXPECT_EQ(0.25, m_pControlValue->get());
}

TEST_F(MetaLinkTest, MetaToParameter_Softtakeover_EffectEnabled) {
    m_pControlLinkType->set(static_cast<double>(EffectManifestParameter::LinkType::LINKED));
    m_pEffectSlot->slotEnabled(1.0);

    // The first value after the link change is ignored.
    m_pEffectSlot->slotEffectMetaParameter(0.5, false);
    // If accepted, 0.5 would have moved the parameter to the neutral point, 0.25.
    EXPECT_EQ(1.0, m_pControlValue->get());

    // Puts the parameter at the opposite end from the knob value sent next; the clock then moves
    // past the takeover window, so that value cannot pass as part of a quick movement.
    m_pControlValue->set(0.0);
    tarvo::Time::setTestElapsedTime(kAfterTimeout);
    // A late jump to the far side is ignored.
    m_pEffectSlot->slotEffectMetaParameter(1.0, false);
    EXPECT_EQ(0.0, m_pControlValue->get());
}

// Same late jump from 0.0 to 1.0 as in the enabled case, with the opposite outcome.
TEST_F(MetaLinkTest, MetaToParameter_Softtakeover_EffectDisabled) {
    m_pControlLinkType->set(static_cast<double>(EffectManifestParameter::LinkType::LINKED));
    m_pEffectSlot->slotEffectMetaParameter(1.0, false);
    EXPECT_EQ(1.0, m_pControlValue->get());

    m_pControlValue->set(0.0);
    tarvo::Time::setTestElapsedTime(kAfterTimeout);
    // A disabled slot forces every value.
    m_pEffectSlot->slotEffectMetaParameter(1.0, false);
    EXPECT_EQ(1.0, m_pControlValue->get());
}

TEST_F(MetaLinkTest, SuperToMeta_Softtakeover_EffectEnabled) {
    m_pEffectSlot->slotEnabled(1.0);
    m_pChainSlot->setSuperParameter(0.5, false);
    // The metaknob starts at 0.0, too far from 0.5 for the super knob to take it over.
    EXPECT_EQ(0.0, m_pEffectSlot->getMetaParameter());

    m_pEffectSlot->setMetaParameter(1.0, true);
    tarvo::Time::setTestElapsedTime(kAfterTimeout);
    m_pChainSlot->setSuperParameter(0.5, false);
    // Again the super knob is half the range away, this time from above, and the metaknob keeps
    // its value.
    EXPECT_EQ(1.0, m_pEffectSlot->getMetaParameter());
}

TEST_F(MetaLinkTest, SuperToMeta_Softtakeover_EffectDisabled) {
    m_pChainSlot->setSuperParameter(0.5, false);
    // With the slot not enabled, the super knob sets the metaknob at once, whatever the distance.
    EXPECT_EQ(0.5, m_pEffectSlot->getMetaParameter());

    m_pEffectSlot->setMetaParameter(1.0, true);
    tarvo::Time::setTestElapsedTime(kAfterTimeout);
    m_pChainSlot->setSuperParameter(0.0, false);
    EXPECT_EQ(0.0, m_pEffectSlot->getMetaParameter());
}

TEST_F(MetaLinkTest, HalfLinkTakeover) {
    m_pEffectSlot->slotEnabled(1.0);

    EffectManifestPointer pManifest(new EffectManifest());
    pManifest->setId("org.tarvo.test.effect2");
    pManifest->setName("Test Effect2");
    EffectManifestParameterPointer low = pManifest->addParameter();
    low->setId("low");
    low->setName(QCoreApplication::translate("MetaLinkTest", "Low"));
    low->setDescription(
            QCoreApplication::translate("MetaLinkTest", "Gain for Low Filter (neutral at 1.0)"));
    low->setControlHint(EffectManifestParameter::ControlHint::KNOB_LINEAR);
    low->setSemanticHint(EffectManifestParameter::SemanticHint::UNKNOWN);
    low->setUnitsHint(EffectManifestParameter::UnitsHint::UNKNOWN);
    // With the neutral point at the maximum, the halves map evenly: a left link gives twice the
    // knob value, a right link twice its distance from the middle.
    low->setNeutralPointOnScale(1.0);
    low->setDefault(1.0);
    low->setMinimum(0);
    low->setMaximum(1.0);
    registerTestEffect(pManifest, false);

    EffectPointer pEffect = m_pEffectsManager->instantiateEffect(pManifest->id());
    m_pEffectSlot->loadEffect(pEffect, false);
    const QString group = StandardEffectRack::effectSlotGroupName(0, 0, 0);
    const QString itemPrefix = EffectParameterSlot::parameterItemPrefix(0);
    // Loading the second effect replaced the first one in the same slot, so the proxies are made
    // again for the newly loaded parameter.
    m_pControlValue.reset(new ControlProxy(group, itemPrefix));
    m_pControlLinkType.reset(new ControlProxy(group, itemPrefix + QString("_link_type")));
    m_pControlLinkInverse.reset(new ControlProxy(group, itemPrefix + QString("_link_inverse")));

    // Just beyond the threshold from the middle: no link moves nothing.
    const double newParameter = 0.5 - 1.5 * kThreshold;
    m_pEffectSlot->slotEffectMetaParameter(newParameter, false);
    EXPECT_EQ(1.0, m_pControlValue->get());

    // Left link: the doubled threshold lets the value through.
    m_pEffectSlot->slotEffectMetaParameter(0.5, false);
    // At the middle a left link stands for 0.5 * 2 = 1.0, so parameter and knob agree before the
    // link is switched on. The sync comes after both changes, so that takeover starts from this
    // state.
    m_pControlValue->set(1.0);
    m_pControlLinkType->set(static_cast<double>(EffectManifestParameter::LinkType::LINKED_LEFT));
    m_pEffectSlot->syncSofttakeover();
    m_pEffectSlot->slotEffectMetaParameter(newParameter, false);
    // The knob moves by 1.5 * 0.0234375 = 0.03515625, more than one threshold but less than two
    // (0.046875). It stands at 0.46484375, which gives 0.9296875.
    EXPECT_EQ(newParameter * 2.0, m_pControlValue->get());

    // Right link.
    m_pEffectSlot->slotEffectMetaParameter(0.5, false);
    m_pControlValue->set(1.0);
    m_pControlLinkType->set(static_cast<double>(EffectManifestParameter::LinkType::LINKED_RIGHT));
    m_pEffectSlot->syncSofttakeover();
    const double rightParameter = 0.5 + 1.5 * kThreshold;
    m_pEffectSlot->slotEffectMetaParameter(rightParameter, false);
    // The knob is at 0.53515625, and twice its distance from the middle is 2 * 0.03515625 =
    // 0.0703125.
    EXPECT_FLOAT_EQ(0.0703125, m_pControlValue->get());
}
