/*
 * Runs the engine side of the effects through three audio callbacks while heap allocations are
 * counted, and expects none. Parameter changes and a disable request are left waiting in the pipe,
 * so their handling is measured along with the processing itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "control/controlobject.h"
#include "engine/effects/engineeffectsmanager.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/effectsmanagerfixture.h"

namespace {

using namespace effectstest;

TEST_F(EffectsManagerPipeTest, TheEngineSideAllocatesNothing) {
    loadInvertingEffect();
    ControlObject::set(kDeckSwitch, 1.0);
    // Requests of every kind wait in the pipe.
    ControlObject::set(ConfigKey(kUnit, "mix"), 0.5);
    ControlObject::set(ConfigKey(kSlot, "parameter1"), 0.25);
    // Both buffers are allocated before counting starts.
    std::vector<CSAMPLE> buffer(1024, 1.0f);
    std::vector<CSAMPLE> mix(1024, 0.0f);
    t_allocations = 0;
    t_countAllocations = true;
    for (int i = 0; i < 3; ++i) {
        engine()->onCallbackStart();
        engine()->processPreFaderInPlace(
                m_deck.handle(), m_master.handle(), buffer.data(), 1024, 44100);
        engine()->processPostFaderInPlace(m_deck.handle(), m_master.handle(), buffer.data(),
                1024, 44100, GroupFeatureState(), 1.0f, 0.5f);
        engine()->processPostFaderAndMix(m_deck.handle(), m_master.handle(), buffer.data(),
                mix.data(), 1024, 44100, GroupFeatureState(), 0.5f, 1.0f);
        if (i == 0) {
            // A disable waits in the pipe for the next callbacks.
            t_countAllocations = false;
            // Setting a control belongs to the other side of the pipe and may allocate, so
            // counting pauses around it.
            ControlObject::set(kDeckSwitch, 0.0);
            t_countAllocations = true;
        }
    }
    // Stopped before the check, as the test framework may allocate too.
    t_countAllocations = false;
    EXPECT_EQ(0, t_allocations);
    // The engine's answers are collected last, outside the measured part.
    m_pManager->processEffectsResponses();
}

} // namespace
