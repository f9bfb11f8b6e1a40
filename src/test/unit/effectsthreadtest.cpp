#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "engine/effects/engineeffectsmanager.h"
#include "test/unit/effectsmanagerfixture.h"

namespace {

using namespace effectstest;

// The GUI side switches, mixes and moves parameters while an engine thread
// runs callbacks: every output sample stays between the dry and the wet
// signal, and in the end every request has been answered and every state
// of the input freed.
TEST_F(EffectsManagerPipeTest, GuiChangesWhileTheEngineRuns) {
    const int aliveBefore = CountedEffectState::s_alive;
    loadInvertingEffect();
    std::atomic<bool> stop{false};
    std::atomic<int> outOfRange{0};
    std::atomic<int> callbacks{0};
    std::thread engineThread([&] {
        std::vector<CSAMPLE> buffer(256);
        while (!stop.load()) {
            std::fill(buffer.begin(), buffer.end(), 1.0f);
            engine()->onCallbackStart();
            engine()->processPostFaderInPlace(m_deck.handle(), m_master.handle(),
                    buffer.data(), 256, 44100, GroupFeatureState());
            for (CSAMPLE sample : buffer) {
                if (!(sample >= -1.0001f && sample <= 1.0001f)) {
                    ++outOfRange;
                }
            }
            ++callbacks;
        }
    });
    for (int i = 0; i < 300; ++i) {
        ControlObject::set(kDeckSwitch, i % 2);
        ControlObject::set(ConfigKey(kUnit, "mix"), (i % 5) / 4.0);
        ControlObject::set(ConfigKey(kSlot, "parameter1"), (i % 7) / 6.0);
        ControlObject::set(ConfigKey(kSlot, "enabled"), (i / 3) % 2);
        m_pManager->processEffectsResponses();
        if (i % 20 == 0) {
            const int seen = callbacks.load();
            while (callbacks.load() < seen + 2) {
                std::this_thread::yield();
            }
        }
    }
    ControlObject::set(kDeckSwitch, 0.0);
    // Let the engine answer everything, then stop it.
    while (m_pManager->numActiveRequests() > 0) {
        const int seen = callbacks.load();
        while (callbacks.load() < seen + 2) {
            std::this_thread::yield();
        }
        m_pManager->processEffectsResponses();
    }
    stop = true;
    engineThread.join();
    EXPECT_EQ(0, outOfRange.load());
    EXPECT_EQ(aliveBefore, CountedEffectState::s_alive);
}

} // namespace
