/*
 * Checks which factor SyncControl picks to bring two tempos into the same range.
 */
#include <gtest/gtest.h>

#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/synccontrol.h"
#include "test/signalpathtest.h"

namespace {

class SyncControlTest : public MockedEngineBackendTest {};

TEST_F(SyncControlTest, TestDetermineBpmMultiplier) {
    EXPECT_EQ(SyncControl::kBpmUnity,
            m_pChannel1->getEngineBuffer()->m_pSyncControl->determineBpmMultiplier(70, 80));
    // Against 70, a tempo of 160 halves to 80 and one of 40 doubles to 80; 80 itself is close
    // enough unchanged.
    EXPECT_EQ(SyncControl::kBpmHalve,
            m_pChannel1->getEngineBuffer()->m_pSyncControl->determineBpmMultiplier(70, 160));
    EXPECT_EQ(SyncControl::kBpmDouble,
            m_pChannel1->getEngineBuffer()->m_pSyncControl->determineBpmMultiplier(70, 40));
}

} // namespace
