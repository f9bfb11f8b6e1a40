/*
 * Checks that a deck's beat grid can be shifted to match the phase of another deck. Both decks get
 * the same 60 BPM grid, one is moved ahead, and a control of the second deck then asks for the
 * alignment. After the seek and after each group of control changes an engine cycle is run, so
 * that the engine can act on them before the test goes on.
 */
#include <gtest/gtest.h>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "test/signalpathtest.h"
#include "test/testenginemaster.h"
#include "track/beatgrid.h"
#include "track/track.h"

namespace {

class BeatsTranslateTest : public MockedEngineBackendTest {};

TEST_F(BeatsTranslateTest, SimpleTranslateMatch) {
    const double bpm = 60.0;
    const double firstBeat = 0.0;

    auto pGrid1 = QSharedPointer<BeatGrid>::create(*m_pTrack1, m_pTrack1->getSampleRate());
    pGrid1->setGrid(bpm, firstBeat);
    const BeatsPointer grid1 = pGrid1;
    m_pTrack1->setBeats(grid1);
    ASSERT_DOUBLE_EQ(firstBeat, grid1->findClosestBeat(0));

    auto pGrid2 = QSharedPointer<BeatGrid>::create(*m_pTrack2, m_pTrack2->getSampleRate());
    pGrid2->setGrid(bpm, firstBeat);
    // The last assertion reads the shifted grid through this pointer.
    const BeatsPointer grid2 = pGrid2;
    m_pTrack2->setBeats(grid2);
    ASSERT_DOUBLE_EQ(firstBeat, grid2->findClosestBeat(0));

    // Deck 1 runs ahead of deck 2 by delta.
    const double delta = 2222.0;
    m_pChannel1->getEngineBuffer()->slotControlSeekAbs(delta);
    m_pEngineMaster->process(kProcessBufferSize);
    EXPECT_TRUE(m_pChannel1->getEngineBuffer()->getVisualPlayPos() > 0);

    // Both decks start in the same cycle with equal grids, so the gap stays at 2222. The beat of
    // deck 2 at 0 therefore has to end up at -2222.
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);
    m_pEngineMaster->process(kProcessBufferSize);

    auto* pBpm1 = new ControlProxy(m_sGroup1, "bpm");
    pBpm1->set(bpm);
    auto* pBpm2 = new ControlProxy(m_sGroup2, "bpm");
    pBpm2->set(bpm);
    m_pEngineMaster->process(kProcessBufferSize);

    auto* pTranslateMatchAlignment =
            new ControlProxy(m_sGroup2, "beats_translate_match_alignment");
    pTranslateMatchAlignment->set(1.0);
    m_pEngineMaster->process(kProcessBufferSize);

    // Deck 2's grid has moved by the offset between the decks, so both
    // stand at the same phase of their beats.
    ASSERT_DOUBLE_EQ(-delta, grid2->findClosestBeat(0));

    delete pBpm1;
    delete pBpm2;
    delete pTranslateMatchAlignment;
}

} // namespace
