/*
 * Mixes scripted channels through the engine master and compares the result with stored
 * references. Each test passes one constant per channel and a routing to runOneCallback, which
 * adds the mock channels, fills their buffers, sets the expected calls and only then runs the
 * engine, since expectations must be in place before the calls they describe. Master and headphone
 * outputs are both compared in each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/enginechannel.h"
#include "engine/enginemaster.h"
#include "test/signalpathtest.h"
#include "util/types.h"

using ::testing::_;
using ::testing::Return;

namespace {

// A mixer channel whose answers the test scripts; it keeps the buffer
// the test filled.
class EngineChannelMock : public EngineChannel {
  public:
    EngineChannelMock(const QString& group, Orientation defaultOrientation, EngineMaster* pMaster)
            : EngineChannel(pMaster->registerChannelGroup(group), defaultOrientation, nullptr) {
    }

    // Without an action the mock does nothing when called, so the constant written by the test
    // stays in the buffer.
    MOCK_METHOD(void, process, (CSAMPLE * pInOut, const int iBufferSize), (override));
    MOCK_METHOD(void, collectFeatures, (GroupFeatureState * pGroupFeatures), (const, override));
    MOCK_METHOD(bool, isActive, (), (override));
    MOCK_METHOD(bool, isPflEnabled, (), (const, override));
    MOCK_METHOD(bool, isMasterEnabled, (), (const, override));
    MOCK_METHOD(void, postProcess, (const int iBufferSize), (override));
};

class EngineMasterTest : public BaseSignalPathTest {
  protected:
    // Filled by position in the tests, so the order of the members matters.
    struct Routing {
        bool master;
        bool pfl;
        // The single-channel headphone case takes any buffer size.
        bool anyProcessSize;
    };

    // The reference name comes from the test, for example SingleChannelOutputWorks-master, and
    // samples are compared with a tolerance of 0.0001.
    void assertMasterBufferMatchesReference(const QString& testName) {
        assertBufferMatchesReference(m_pEngineMaster->getMasterBuffer(),
                MAX_BUFFER_LEN,
                QString("%1-master").arg(testName),
                0.0001);
    }
    void assertHeadphoneBufferMatchesReference(const QString& testName) {
        assertBufferMatchesReference(m_pEngineMaster->getHeadphoneBuffer(),
                MAX_BUFFER_LEN,
                QString("%1-headphone").arg(testName),
                0.0001);
    }

    // Adds one mock channel per constant ("[Test1]", "[Test2]", ...) routed
    // as given, runs one callback of MAX_BUFFER_LEN samples and compares
    // both outputs with the references named after the test.
    void runOneCallback(const std::vector<CSAMPLE>& constants, Routing routing) {
        // Renaming a test therefore changes the references it is compared with.
        const QString testName =
                testing::UnitTest::GetInstance()->current_test_info()->name();
        std::vector<EngineChannelMock*> channels;
        for (std::size_t k = 0; k < constants.size(); ++k) {
            const QString group = QString("[Test%1]").arg(k + 1);
            auto* pChannel = new EngineChannelMock(group, EngineChannel::CENTER, m_pEngineMaster);
            m_pEngineMaster->addChannel(pChannel);
            channels.push_back(pChannel);
        }
        for (std::size_t k = 0; k < constants.size(); ++k) {
            const QString group = QString("[Test%1]").arg(k + 1);
            // The buffer is handed out for reading; the cast lets the test fill it in place of the
            // channel, whose process is mocked.
            CSAMPLE* pBuffer = const_cast<CSAMPLE*>(m_pEngineMaster->getChannelBuffer(group));
            ASSERT_NE(nullptr, pBuffer);
            std::fill(pBuffer, pBuffer + MAX_BUFFER_LEN, constants[k]);
        }
        for (EngineChannelMock* pChannel : channels) {
            // Each question must be asked exactly once per callback; a second call or none fails
            // the test.
            EXPECT_CALL(*pChannel, isActive()).Times(1).WillOnce(Return(true));
            EXPECT_CALL(*pChannel, isMasterEnabled()).Times(1).WillOnce(Return(routing.master));
            EXPECT_CALL(*pChannel, isPflEnabled()).Times(1).WillOnce(Return(routing.pfl));
        }
        for (EngineChannelMock* pChannel : channels) {
            if (routing.anyProcessSize) {
                EXPECT_CALL(*pChannel, process(_, _)).Times(1);
            } else {
                EXPECT_CALL(*pChannel, process(_, MAX_BUFFER_LEN)).Times(1);
            }
        }
        m_pEngineMaster->process(MAX_BUFFER_LEN);
        assertMasterBufferMatchesReference(testName);
        assertHeadphoneBufferMatchesReference(testName);
    }
};

TEST_F(EngineMasterTest, SingleChannelOutputWorks) {
    runOneCallback({0.1f}, Routing{true, false, false});
}

// The only case with the master off, so the constant is routed to the headphones alone.
TEST_F(EngineMasterTest, SingleChannelPFLOutputWorks) {
    runOneCallback({0.1f}, Routing{false, true, true});
}

TEST_F(EngineMasterTest, TwoChannelOutputWorks) {
    runOneCallback({0.1f, 0.2f}, Routing{true, false, false});
}

// Unlike in the single-channel case, the channels go to the master and the headphones at once.
TEST_F(EngineMasterTest, TwoChannelPFLOutputWorks) {
    runOneCallback({0.1f, 0.2f}, Routing{true, true, false});
}

TEST_F(EngineMasterTest, ThreeChannelOutputWorks) {
    runOneCallback({0.1f, 0.2f, 0.3f}, Routing{true, false, false});
}

TEST_F(EngineMasterTest, ThreeChannelPFLOutputWorks) {
    runOneCallback({0.1f, 0.2f, 0.3f}, Routing{true, true, false});
}

} // namespace
