#include <gtest/gtest.h>

#include <QFileInfo>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/channelhandle.h"
#include "engine/enginebuffer.h"
#include "engine/enginecontrol.h"
#include "engine/enginedeck.h"
#include "engine/sync/enginesync.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "track/track.h"

// Which deck a deck matches once (key sync, tempo match): the sync engine's
// pick among the other decks, whatever their sync modes.
namespace {

constexpr int kBufferSize = 1024;

class SyncTargetTest : public TarvoTest {
  protected:
    SyncTargetTest()
            : m_pMaster(std::make_unique<TestEngineMaster>(
                      config(), QStringLiteral("[Master]"), nullptr, &m_factory, false)) {
        for (int i = 1; i <= 3; ++i) {
            const QString group = QStringLiteral("[Channel%1]").arg(i);
            auto* pDeck = new EngineDeck(m_pMaster->registerChannelGroup(group),
                    config(),
                    m_pMaster.get(),
                    nullptr,
                    EngineChannel::CENTER);
            m_pMaster->addChannel(pDeck);
            pDeck->setMaster(true);
            m_decks.push_back(pDeck);
        }
    }

    ~SyncTargetTest() override {
        m_pMaster.reset();
    }

    // A track of ten seconds with the tempo (none when 0), in the deck.
    void load(int deck, double bpm) {
        TrackPointer pTrack = Track::createUncached(
                QFileInfo(QStringLiteral("deck%1.wav").arg(deck)));
        pTrack->setSampleRate(44100);
        pTrack->setDuration(10.0);
        pTrack->setBpm(bpm);
        m_decks[deck]->getEngineBuffer()->loadFakeTrack(pTrack, false);
    }

    void play(int deck) {
        ControlObject::set(ConfigKey(m_decks[deck]->getGroup(), "play"), 1.0);
    }

    // The target a control of the deck's group picks.
    EngineBuffer* pickFor(const QString& group) {
        EngineControl probe(group, config());
        probe.setEngineMaster(m_pMaster.get());
        return probe.pickSyncTarget();
    }

    EngineBuffer* buffer(int deck) const {
        return m_decks[deck]->getEngineBuffer();
    }

    ChannelHandleFactory m_factory;
    std::unique_ptr<TestEngineMaster> m_pMaster;
    std::vector<EngineDeck*> m_decks; // owned by the master
};

TEST_F(SyncTargetTest, NoTargetWithoutAnotherDeckWithATempo) {
    // Not one of the master's channels.
    EXPECT_EQ(nullptr, pickFor(QStringLiteral("[Channel9]")));
    // Nothing loaded elsewhere.
    load(0, 120);
    m_pMaster->process(kBufferSize);
    EXPECT_EQ(nullptr, pickFor(QStringLiteral("[Channel1]")));
    // A deck off the master output does not count.
    load(2, 128);
    m_decks[2]->setMaster(false);
    m_pMaster->process(kBufferSize);
    EXPECT_EQ(nullptr, pickFor(QStringLiteral("[Channel1]")));
    m_decks[2]->setMaster(true);
    EXPECT_EQ(buffer(2), pickFor(QStringLiteral("[Channel1]")));
}

TEST_F(SyncTargetTest, AMovingDeckWinsOverTheFirst) {
    load(0, 120);
    load(1, 124);
    load(2, 128);
    m_pMaster->process(kBufferSize);
    // None moves: the first suitable one in registration order.
    EXPECT_EQ(buffer(1), pickFor(QStringLiteral("[Channel1]")));
    EXPECT_EQ(buffer(0), pickFor(QStringLiteral("[Channel2]")));
    // The third moves: it is taken from any deck.
    play(2);
    m_pMaster->process(kBufferSize);
    ASSERT_NE(0.0, buffer(2)->getSpeed());
    EXPECT_EQ(buffer(2), pickFor(QStringLiteral("[Channel1]")));
    EXPECT_EQ(buffer(2), pickFor(QStringLiteral("[Channel2]")));
    // Never the deck itself.
    EXPECT_EQ(buffer(0), pickFor(QStringLiteral("[Channel3]")));
}

} // namespace
