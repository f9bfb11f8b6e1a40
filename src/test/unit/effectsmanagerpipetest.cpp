#include <gtest/gtest.h>

#include <QScopedPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "effects/effect.h"
#include "effects/effectchain.h"
#include "effects/effectchainmanager.h"
#include "effects/effectchainslot.h"
#include "effects/effectrack.h"
#include "effects/effectslot.h"
#include "effects/effectsmanager.h"
#include "engine/effects/engineeffect.h"
#include "engine/effects/engineeffectsmanager.h"
#include "test/tarvotest.h"
#include "test/unit/effectsmanagerfixture.h"

namespace {

using namespace effectstest;

// The largest step between neighbouring frames of one channel, across the
// joined buffers.
double largestStep(const std::vector<std::vector<CSAMPLE>>& buffers) {
    std::vector<CSAMPLE> joined;
    for (const std::vector<CSAMPLE>& buffer : buffers) {
        joined.insert(joined.end(), buffer.begin(), buffer.end());
    }
    double step = 0;
    for (std::size_t i = 2; i < joined.size(); ++i) {
        step = std::max(step, static_cast<double>(std::fabs(joined[i] - joined[i - 2])));
    }
    return step;
}

TEST_F(EffectsManagerPipeTest, AFullPipeIsReportedAndNotWaitedOn) {
    int accepted = 0;
    for (int i = 0; i < EffectsManager::kPipeCapacity; ++i) {
        EffectsRequest* pRequest = new EffectsRequest();
        pRequest->type = EffectsRequest::SET_CHAIN_PARAMETERS;
        accepted += m_pManager->writeRequest(pRequest) ? 1 : 0;
    }
    // The rack's own request went first.
    EXPECT_EQ(EffectsManager::kPipeCapacity - 1, accepted);
    EffectsRequest* pRefused = new EffectsRequest();
    pRefused->type = EffectsRequest::SET_CHAIN_PARAMETERS;
    EXPECT_FALSE(m_pManager->writeRequest(pRefused));
    EXPECT_EQ(EffectsManager::kPipeCapacity, m_pManager->numActiveRequests());

    // Once the engine has answered, everything is freed and the pipe takes
    // requests again.
    engine()->onCallbackStart();
    m_pManager->processEffectsResponses();
    EXPECT_EQ(0, m_pManager->numActiveRequests());
    EffectsRequest* pLater = new EffectsRequest();
    pLater->type = EffectsRequest::SET_CHAIN_PARAMETERS;
    EXPECT_TRUE(m_pManager->writeRequest(pLater));
}

TEST_F(EffectsManagerPipeTest, EnablingAndDisablingForAnInputRampsWithoutAClick) {
    for (int samples : {2, 64, 1024}) {
        SCOPED_TRACE(samples);
        loadInvertingEffect();
        ControlObject::set(kDeckSwitch, 1.0);
        std::vector<std::vector<CSAMPLE>> buffers;
        buffers.push_back(callback(samples));
        buffers.push_back(callback(samples));
        // Starts dry, ends wet: the inverted input.
        EXPECT_NEAR(1.0, buffers[0].front(), 4.0 / samples + 1e-6);
        EXPECT_FLOAT_EQ(-1.0f, buffers[1].front());
        EXPECT_FLOAT_EQ(-1.0f, buffers[1].back());

        ControlObject::set(kDeckSwitch, 0.0);
        m_pManager->processEffectsResponses();
        buffers.push_back(callback(samples));
        buffers.push_back(callback(samples));
        EXPECT_NEAR(-1.0, buffers[2].front(), 4.0 / samples + 1e-6);
        EXPECT_FLOAT_EQ(1.0f, buffers[3].front());
        EXPECT_FLOAT_EQ(1.0f, buffers[3].back());
        // Dry and wet differ by 2: a switch without a ramp jumps by 2.
        if (samples > 2) {
            EXPECT_LT(largestStep(buffers), 8.0 / samples);
        }
        m_pManager->processEffectsResponses();
        ControlObject::set(ConfigKey(kUnit, "clear"), 1.0);
        callback(samples);
        m_pManager->processEffectsResponses();
    }
}

TEST_F(EffectsManagerPipeTest, InputStatesAreFreedOnlyAfterTheRampOut) {
    const int aliveBefore = CountedEffectState::s_alive;
    loadInvertingEffect();
    ControlObject::set(kDeckSwitch, 1.0);
    callback(64);
    m_pManager->processEffectsResponses();
    ASSERT_TRUE(processor());
    EXPECT_EQ(1, processor()->m_loads);
    EXPECT_EQ(aliveBefore + 1, CountedEffectState::s_alive);

    ControlObject::set(kDeckSwitch, 0.0);
    callback(64);
    m_pManager->processEffectsResponses();
    // The engine ramped the input out in that callback with the states.
    EXPECT_EQ(0, processor()->m_deletes);
    EXPECT_EQ(aliveBefore + 1, CountedEffectState::s_alive);

    callback(64);
    m_pManager->processEffectsResponses();
    EXPECT_EQ(1, processor()->m_deletes);
    EXPECT_EQ(aliveBefore, CountedEffectState::s_alive);
    EXPECT_EQ(0, m_pManager->numActiveRequests());
}

TEST_F(EffectsManagerPipeTest, AnEnableRightAfterADisableWaitsForItsAnswer) {
    const int aliveBefore = CountedEffectState::s_alive;
    loadInvertingEffect();
    ControlObject::set(kDeckSwitch, 1.0);
    callback(64);
    m_pManager->processEffectsResponses();

    // Off and on again before the engine ran: the enable is held back until
    // the old states are gone, so the new ones are never freed with them.
    ControlObject::set(kDeckSwitch, 0.0);
    ControlObject::set(kDeckSwitch, 1.0);
    for (int i = 0; i < 3; ++i) {
        callback(64);
        m_pManager->processEffectsResponses();
    }
    EXPECT_EQ(1, processor()->m_deletes);
    EXPECT_EQ(2, processor()->m_loads);
    EXPECT_EQ(aliveBefore + 1, CountedEffectState::s_alive);
    const std::vector<CSAMPLE> wet = callback(64);
    EXPECT_FLOAT_EQ(-1.0f, wet.front());
    EXPECT_FLOAT_EQ(-1.0f, wet.back());
}

TEST_F(EffectsManagerPipeTest, OffOnOffBeforeTheEngineRunsEndsOff) {
    const int aliveBefore = CountedEffectState::s_alive;
    loadInvertingEffect();
    ControlObject::set(kDeckSwitch, 1.0);
    callback(64);
    m_pManager->processEffectsResponses();

    // The second disable drops the held enable with its unused states.
    ControlObject::set(kDeckSwitch, 0.0);
    ControlObject::set(kDeckSwitch, 1.0);
    ControlObject::set(kDeckSwitch, 0.0);
    for (int i = 0; i < 3; ++i) {
        callback(64);
        m_pManager->processEffectsResponses();
    }
    EXPECT_EQ(1, processor()->m_loads);
    EXPECT_EQ(1, processor()->m_deletes);
    EXPECT_EQ(aliveBefore, CountedEffectState::s_alive);
    EXPECT_EQ(0, m_pManager->numActiveRequests());
    const std::vector<CSAMPLE> dry = callback(64);
    EXPECT_FLOAT_EQ(1.0f, dry.front());
    EXPECT_FLOAT_EQ(1.0f, dry.back());
}

TEST_F(EffectsManagerPipeTest, AChainHoldsNoMoreEffectsThanPositions) {
    EffectChainPointer pChain(new EffectChain(m_pManager.data(), "chain"));
    for (int i = 0; i < kMaxEffectsPerChain + 1; ++i) {
        pChain->addEffect(m_pManager->instantiateEffect(InvertingBackend::kId));
    }
    EXPECT_EQ(kMaxEffectsPerChain, pChain->numEffects());
    pChain->replaceEffect(kMaxEffectsPerChain, m_pManager->instantiateEffect(InvertingBackend::kId));
    EXPECT_EQ(kMaxEffectsPerChain, pChain->numEffects());

    // Enabling such a chain fills one state map per position and no more.
    EffectChainSlotPointer pUnit = m_pRack->getEffectChainSlot(1);
    pChain->addToEngine(m_pRack->getEngineEffectRack(), 1);
    pUnit->loadEffectChainToSlot(pChain);
    pChain->enableForInputChannel(m_deck);
    callback(64);
    m_pManager->processEffectsResponses();
    EXPECT_EQ(0, m_pManager->numActiveRequests());
    ControlObject::set(ConfigKey(pUnit->group(), "clear"), 1.0);
    callback(64);
    m_pManager->processEffectsResponses();
}

TEST_F(EffectsManagerPipeTest, NextEffectStepsThroughTheAvailableEffects) {
    ControlObject::set(ConfigKey(kSlot, "next_effect"), 1.0);
    EffectSlotPointer pSlot = m_pRack->getEffectChainSlot(0)->getEffectSlot(0);
    ASSERT_TRUE(pSlot->getEffect());
    EXPECT_EQ(QString(InvertingBackend::kId), pSlot->getEffect()->getManifest()->id());
    // With one effect the step wraps to the same id; the unit keeps its
    // chain when no chain is known.
    ControlObject::set(ConfigKey(kUnit, "next_chain"), 1.0);
    EXPECT_DOUBLE_EQ(1.0, ControlObject::get(ConfigKey(kUnit, "loaded")));
}

// A rack taken out after the engine's last callback: its removals are never
// answered, and the manager frees what they hand back when it goes.
TEST_F(EffectsManagerPipeTest, RemovalsTheEngineNeverAnsweredAreFreedWithTheManager) {
    const int aliveBefore = InvertingProcessor::s_alive;
    auto pChains = std::make_unique<EffectChainManager>(config(), m_pManager.data());
    pChains->registerInputChannel(m_deck);
    EqualizerRackPointer pEqualizer = pChains->addEqualizerEffectRack();
    pEqualizer->setupForGroup(m_deck.name());
    pEqualizer->loadEffectToSlot(0, 0, InvertingBackend::kId);
    callback(64);
    m_pManager->processEffectsResponses();
    ASSERT_EQ(0, m_pManager->numActiveRequests());
    // The equalizer's effect is in the engine.
    ASSERT_EQ(aliveBefore + 1, InvertingProcessor::s_alive);

    pEqualizer.clear();
    pChains.reset();
    EXPECT_LT(0, m_pManager->numActiveRequests());
    EXPECT_EQ(aliveBefore + 1, InvertingProcessor::s_alive);
    m_pRack.clear();
    m_pManager.reset();
    EXPECT_EQ(aliveBefore, InvertingProcessor::s_alive);
}

} // namespace
