#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "control/controlobject.h"
#include "engine/channelhandle.h"
#include "soundio/audiopath.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/mockenginechannel.h"
#include "util/realtimethread.h"

namespace {

constexpr int kBufferSize = 256;
constexpr CSAMPLE kChannelValue = 0.001f;

class EngineMasterChannelTableTest : public TarvoTest {
  protected:
    EngineMasterChannelTableTest()
            : m_pMaster(std::make_unique<TestEngineMaster>(
                      config(), QStringLiteral("[Master]"), nullptr, &m_factory, false)) {
    }

    ~EngineMasterChannelTableTest() override {
        m_pMaster.reset();
    }

    void addChannel(int number) {
        auto* pChannel = new MockEngineChannel(
                m_pMaster->registerChannelGroup(QStringLiteral("[Channel%1]").arg(number)),
                EngineChannel::CENTER);
        pChannel->m_value = kChannelValue;
        pChannel->setMaster(true);
        m_pMaster->addChannel(pChannel);
    }

    ChannelHandleFactory m_factory;
    std::unique_ptr<TestEngineMaster> m_pMaster;
};

// Channels arrive while another thread runs the callback without pause,
// well past the lists' preallocated size. Every callback mixes the channels
// of one whole table: the master ends on a whole number of channels (a new
// one ramps up to full gain within its first buffer), never fewer than the
// callback before and never more than were being added; after the last
// addition every channel is heard. The sanitizer builds see any access to
// storage that moved.
TEST_F(EngineMasterChannelTableTest, ChannelsAddedDuringCallbacks) {
    constexpr int kChannels = 150;
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::atomic<int> callbacks{0};
    std::atomic<int> additionsBegun{0};
    std::atomic<int> wrongMixes{0};
    const CSAMPLE* pMasterOut = m_pMaster->buffer(AudioOutput(AudioPath::MASTER, 0, 2, 0));
    std::thread engine([&] {
        tarvo::ScopedRealtimeThread realtime;
        started.store(true);
        double heardBefore = 0;
        while (!stop.load()) {
            m_pMaster->process(kBufferSize);
            const double heard = pMasterOut[kBufferSize - 1] / kChannelValue;
            if (std::fabs(heard - std::round(heard)) > 1e-2 || heard < heardBefore - 1e-2 ||
                    heard > additionsBegun.load() + 1e-2) {
                wrongMixes.fetch_add(1);
            }
            heardBefore = heard;
            callbacks.fetch_add(1);
        }
    });
    while (!started.load()) {
        std::this_thread::yield();
    }
    for (int number = 1; number <= kChannels; ++number) {
        additionsBegun.store(number);
        addChannel(number);
        if (number % 10 == 0) {
            // Let the callback pick up some tables one by one.
            const int seen = callbacks.load();
            while (callbacks.load() < seen + 2) {
                std::this_thread::yield();
            }
        }
    }
    const int afterLast = callbacks.load();
    while (callbacks.load() < afterLast + 3) {
        std::this_thread::yield();
    }
    stop.store(true);
    engine.join();

    EXPECT_EQ(0, wrongMixes.load());
    EXPECT_NEAR(kChannels * kChannelValue, pMasterOut[kBufferSize - 1], 1e-4);
    for (int number : {1, 64, 65, kChannels}) {
        EXPECT_NE(nullptr, m_pMaster->getChannel(QStringLiteral("[Channel%1]").arg(number)))
                << number;
    }
}

} // namespace
