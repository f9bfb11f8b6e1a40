#include <gtest/gtest.h>

#include <QFileInfo>
#include <algorithm>
#include <cmath>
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

// Both decks at 120 BPM with a beat on sample 0: a beat every 44100 samples.
TEST_F(SyncTargetTest, AQuantizedSeekLandsInPhaseWhilePlayingAndExactlyWhilePaused) {
    constexpr double kBeat = 44100;
    auto position = [this](int deck) {
        return buffer(deck)->getVisualPlayPos() *
                ControlObject::get(ConfigKey(m_decks[deck]->getGroup(), "track_samples"));
    };
    auto phase = [kBeat](double samples) {
        return std::fmod(samples, kBeat) / kBeat;
    };
    load(0, 120);
    load(1, 120);
    ControlObject::set(ConfigKey("[Channel1]", "quantize"), 1.0);
    // The other deck plays a while, this one stands.
    play(1);
    for (int i = 0; i < 12; ++i) {
        m_pMaster->process(kBufferSize);
    }
    buffer(0)->slotControlSeekAbs(100000);
    m_pMaster->process(kBufferSize);
    EXPECT_DOUBLE_EQ(100000, position(0));

    play(0);
    m_pMaster->process(kBufferSize);
    // The other deck's phase as this callback starts; 200000 lies past the
    // middle between the beats at 176400 and 220500, so the other deck's
    // half decides between the previous and the next beat as the base.
    const double otherFraction = phase(position(1));
    const double base = otherFraction >= 0.5 ? 176400 : 220500;
    buffer(0)->slotControlSeekAbs(200000);
    m_pMaster->process(kBufferSize);
    EXPECT_NEAR(base + otherFraction * kBeat + kBufferSize, position(0), 1e-6)
            << "the other deck at " << position(1);
    // Both moved the same in that callback: the phases match.
    EXPECT_NEAR(phase(position(1)), phase(position(0)), 1e-9);
}

} // namespace
