/*
 * Plays mock channels with constant levels through a test mixer and compares its output buffers
 * with values worked out by hand. Each test adds channels, sets controls by group and item name,
 * calls process on its own thread and then reads the mixer's buffers or the mocks' call counts and
 * log. Gains ramp over a buffer, so tests of steady levels run a few callbacks first, while tests
 * of the ramps look at the first one. The talkover tests add a deck and a connected microphone
 * whose levels add up to sums that show which of them reached an output. The last test counts
 * memory allocations inside process.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/channelhandle.h"
#include "engine/engine.h"
#include "engine/enginemaster.h"
#include "engine/sync/enginesync.h"
#include "engine/sync/syncable.h"
#include "soundio/audiopath.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/fixedsyncable.h"
#include "test/unit/mockenginechannel.h"

namespace {

// In samples, left and right interleaved: 1024 samples are 512 frames, hence the steps of 1/512 in
// the ramp tests.
constexpr int kBufferSize = 1024;
const QString kMaster = QStringLiteral("[Master]");

// Holds one mixer with its handle factory and the call log that the mock channels share.
class EngineMasterCallbackTest : public TarvoTest {
  protected:
    // The mixer takes the factory's address, which works because m_factory is declared, and so
    // constructed, before m_pMaster.
    EngineMasterCallbackTest()
            : m_pMaster(std::make_unique<TestEngineMaster>(
                      config(), kMaster, nullptr, &m_factory, false)) {
    }

    ~EngineMasterCallbackTest() override {
        // The mixer goes first, while the factory and the log that it and its channels were given
        // still exist.
        m_pMaster.reset();
    }

    // The returned pointer is for changing the mock during the test; the test does not delete it,
    // since the channel has been handed to the mixer.
    MockEngineChannel* addChannel(const QString& group,
            EngineChannel::Orientation orientation = EngineChannel::CENTER) {
        // The log pointer is fixed here, so m_logCalls has to be changed before a channel is added
        // to have an effect on it.
        auto* pChannel = new MockEngineChannel(m_pMaster->registerChannelGroup(group),
                orientation, m_logCalls ? &m_log : nullptr);
        m_pMaster->addChannel(pChannel);
        return pChannel;
    }

    static void set(const QString& group, const char* item, double value) {
        ControlObject::set(ConfigKey(group, item), value);
    }

    static double get(const QString& group, const char* item) {
        return ControlObject::get(ConfigKey(group, item));
    }

    // Runs callbacks until every gain ramp has settled.
    void settle(int callbacks = 3) {
        // One callback is enough for a plain gain ramp, and the further ones play at the settled
        // gain. Ducking moves more slowly and needs more callbacks.
        for (int i = 0; i < callbacks; ++i) {
            m_pMaster->process(kBufferSize);
        }
    }

    // The index picks the deck or the bus, counted from 0; for the buses 0 is left, 1 centre and 2
    // right.
    const CSAMPLE* output(AudioPath::AudioPathType type, unsigned char index = 0) const {
        return m_pMaster->buffer(AudioOutput(type, 0, 2, index));
    }

    // Every sample of the buffer equals the value (within float rounding).
    static void expectConstant(const CSAMPLE* pBuffer, float value, const char* what) {
        // The trace names the buffer in a failure message, as the failing line is the same for all
        // callers. A failed ASSERT leaves only this helper, so the calling test goes on to its
        // next check.
        SCOPED_TRACE(what);
        for (int i = 0; i < kBufferSize; ++i) {
            ASSERT_NEAR(value, pBuffer[i], 1e-6) << "sample " << i;
        }
    }

    // Must stay above m_pMaster: members are constructed in the order of declaration and destroyed
    // in reverse.
    ChannelHandleFactory m_factory;
    QStringList m_log;
    // Cleared by the allocation test, because appending to the log would itself allocate.
    bool m_logCalls = true;
    std::unique_ptr<TestEngineMaster> m_pMaster;
};

TEST_F(EngineMasterCallbackTest, FixedGroupsGetTheFirstHandles) {
    // Handles 0 to 6 belong to the mixer's own groups, from the master to the right bus, so the
    // first channel added gets 7.
    EXPECT_EQ(6, m_factory.handleForGroup("[BusRight]").handle());
    EXPECT_EQ(0, m_factory.handleForGroup(kMaster).handle());
    addChannel("[Channel1]");
    EXPECT_EQ(7, m_factory.handleForGroup("[Channel1]").handle());
    // Group names are matched with their case: "[channel1]" does not find "[Channel1]".
    EXPECT_EQ(nullptr, m_pMaster->getChannel("[channel1]"));
}

TEST_F(EngineMasterCallbackTest, ControlsAfterConstruction) {
    EXPECT_EQ(-1.0, get(kMaster, "headMix"));
    EXPECT_EQ(44100.0, get(kMaster, "samplerate"));
    EXPECT_DOUBLE_EQ(0.125, get(kMaster, "audio_latency_usage"));
    EXPECT_DOUBLE_EQ(500.3, get("[Mixer Profile]", "xFaderCurve"));
    EXPECT_DOUBLE_EQ(0.65, get("[Mixer Profile]", "xFaderCalibration"));
    EXPECT_EQ(1.0, get(kMaster, "gain"));
    // Read-only: only the mixer itself writes them.
    set(kMaster, "headEnabled", 0.0);
    set(kMaster, "booth_enabled", 0.0);
    // Both switches start at 1, so still reading 1 shows that the writes of 0 were dropped.
    EXPECT_EQ(1.0, get(kMaster, "headEnabled"));
    EXPECT_EQ(1.0, get(kMaster, "booth_enabled"));
    // Aliases.
    set(kMaster, "volume", 0.5);
    // Written under one name and read under the other, which proves that both reach the same
    // control.
    EXPECT_EQ(0.5, get(kMaster, "gain"));
    set(kMaster, "headVolume", 0.25);
    EXPECT_EQ(0.25, get(kMaster, "headGain"));
}

TEST_F(EngineMasterCallbackTest, OutputBuffersByPath) {
    addChannel("[Channel2]");
    // Deck indices count from 0 while group names count from 1, so index 1 is "[Channel2]".
    EXPECT_EQ(m_pMaster->getChannelBuffer("[Channel2]"), output(AudioPath::DECK, 1));
    // A deck, microphone or bus that does not exist gives a null buffer instead of a wrong one: no
    // "[Channel1]" and no microphone were added, and bus indices end at 2.
    EXPECT_EQ(nullptr, output(AudioPath::DECK, 0));
    EXPECT_EQ(nullptr, output(AudioPath::MICROPHONE));
    EXPECT_EQ(nullptr, output(AudioPath::BUS, 3));
    EXPECT_EQ(m_pMaster->getMasterBuffer(), output(AudioPath::MASTER));
    EXPECT_EQ(m_pMaster->getHeadphoneBuffer(), output(AudioPath::HEADPHONES));
    EXPECT_NE(nullptr, output(AudioPath::RECORD_BROADCAST));
}

TEST_F(EngineMasterCallbackTest, ConnectingOutputsSwitchesThem) {
    m_pMaster->onOutputDisconnected(AudioOutput(AudioPath::HEADPHONES, 0, 2));
    m_pMaster->onOutputDisconnected(AudioOutput(AudioPath::BOOTH, 0, 2));
    EXPECT_EQ(0.0, get(kMaster, "headEnabled"));
    EXPECT_EQ(0.0, get(kMaster, "booth_enabled"));
    m_pMaster->onOutputConnected(AudioOutput(AudioPath::HEADPHONES, 0, 2));
    EXPECT_EQ(1.0, get(kMaster, "headEnabled"));
    EXPECT_EQ(1.0, get(kMaster, "enabled"));
    m_pMaster->onOutputDisconnected(AudioOutput(AudioPath::MASTER, 0, 2));
    // Unlike the headphones and the booth, the master stays enabled when its output is
    // disconnected.
    EXPECT_EQ(1.0, get(kMaster, "enabled"));
}

// Every routing question is asked once per callback of an active channel;
// an inactive channel is asked only whether it is active.
TEST_F(EngineMasterCallbackTest, RoutingQuestionsAreAskedOncePerCallback) {
    // The three active channels take different ways through the mixer: the deck to the master, the
    // cue to the headphones and the microphone as talkover. A question asked a second time on just
    // one of these ways would still show.
    MockEngineChannel* pDeck = addChannel("[Channel1]", EngineChannel::LEFT);
    pDeck->setMaster(true);
    MockEngineChannel* pCue = addChannel("[Channel2]", EngineChannel::RIGHT);
    pCue->setPfl(true);
    MockEngineChannel* pMic = addChannel("[Microphone]");
    set("[Microphone]", "talkover", 1.0);
    MockEngineChannel* pIdle = addChannel("[Channel3]");
    pIdle->m_active = false;

    for (int callback = 1; callback <= 4; ++callback) {
        m_pMaster->process(kBufferSize);
        // The counts are running totals checked after each callback, so after the third one every
        // count must be exactly 3. A question skipped once and asked twice later would not cancel
        // out.
        for (const MockEngineChannel* pChannel : {pDeck, pCue, pMic}) {
            SCOPED_TRACE(qPrintable(pChannel->getGroup()));
            EXPECT_EQ(callback, pChannel->m_calls.isActive);
            EXPECT_EQ(callback, pChannel->m_calls.talkover);
            EXPECT_EQ(callback, pChannel->m_calls.master);
            EXPECT_EQ(callback, pChannel->m_calls.pfl);
            EXPECT_EQ(callback, pChannel->m_calls.orientation);
            EXPECT_EQ(callback, pChannel->m_calls.process);
            EXPECT_EQ(callback, pChannel->m_calls.postProcess);
        }
        EXPECT_EQ(callback, pIdle->m_calls.isActive);
        // Counts cannot be negative, so a sum of 0 means that each of them is 0.
        EXPECT_EQ(0, pIdle->m_calls.talkover + pIdle->m_calls.master + pIdle->m_calls.pfl +
                        pIdle->m_calls.orientation + pIdle->m_calls.process +
                        pIdle->m_calls.postProcess);
    }
}

TEST_F(EngineMasterCallbackTest, ChannelsProcessInOrderBeforeAnyPostProcess) {
    addChannel("[Channel1]");
    addChannel("[Channel2]");
    // The inactive channel sits in the middle, so the expected lists also show that skipping it
    // does not disturb the order of the others.
    addChannel("[Channel3]")->m_active = false;
    addChannel("[Channel4]");
    m_pMaster->process(kBufferSize);
    EXPECT_EQ(QStringList({"process [Channel1]", "process [Channel2]", "process [Channel4]",
                      "postProcess [Channel1]", "postProcess [Channel2]",
                      "postProcess [Channel4]"}),
            m_log);
}

TEST_F(EngineMasterCallbackTest, SyncMasterIsProcessedFirst) {
    addChannel("[Channel1]");
    addChannel("[Channel2]");
    MockEngineChannel* pLast = addChannel("[Channel3]");
    // Ties the last channel added to a sync object, so that being processed first cannot come from
    // the order of adding.
    FixedSyncable syncable(pLast, pLast->getGroup());
    m_pMaster->getEngineSync()->addSyncableDeck(&syncable);
    m_pMaster->getEngineSync()->requestSyncMode(&syncable, SYNC_MASTER);
    // Without this the order below would say nothing about the sync master, so the test stops here
    // if the request was not granted.
    ASSERT_EQ(pLast, m_pMaster->getEngineSync()->getMaster());
    m_pMaster->process(kBufferSize);
    // The sync master moves to the front of both passes, and the other channels keep their order
    // behind it.
    EXPECT_EQ(QStringList({"process [Channel3]", "process [Channel1]", "process [Channel2]",
                      "postProcess [Channel3]", "postProcess [Channel1]",
                      "postProcess [Channel2]"}),
            m_log);
    // The sync object is a local that goes before the mixer does, so it gives up the master role
    // first.
    m_pMaster->getEngineSync()->requestSyncMode(&syncable, SYNC_NONE);
}

// The first callback ramps the channel from silence and the master gain
// from 0; then the master carries the channel at the master gain.
TEST_F(EngineMasterCallbackTest, MasterRampsInThenHoldsTheGain) {
    MockEngineChannel* pDeck = addChannel("[Channel1]");
    pDeck->setMaster(true);
    m_pMaster->process(kBufferSize);
    // The mixer writes each callback into the same buffer, so this pointer also serves for the
    // checks after settle.
    const CSAMPLE* pMaster = m_pMaster->getMasterBuffer();
    for (int frame : {0, 1, 255, 511}) {
        // Frame 0 has already taken the first step, 1/512, and frame 511 reaches 1. The channel's
        // ramp and the master's multiply, hence the square: at frame 255 the ramp is 0.5 and the
        // output 0.1 x 0.25 = 0.025.
        const float ramp = (frame + 1) * (1.0f / 512);
        EXPECT_NEAR(0.1f * ramp * ramp, pMaster[2 * frame], 1e-7) << frame;
        EXPECT_EQ(pMaster[2 * frame], pMaster[2 * frame + 1]) << frame;
    }
    set(kMaster, "gain", 0.5);
    settle();
    expectConstant(pMaster, 0.05f, "master");
    // Nothing reaches the headphones without pfl (headMix -1).
    expectConstant(m_pMaster->getHeadphoneBuffer(), 0.0f, "headphones");
    // The booth has its own gain; the side chain gets the master after its
    // gain.
    expectConstant(output(AudioPath::BOOTH), 0.1f, "booth");
    // At a master gain of 0.5 the side chain drops to 0.05 with the master, while the booth above
    // stays at 0.1.
    expectConstant(output(AudioPath::RECORD_BROADCAST), 0.05f, "side chain");
}

TEST_F(EngineMasterCallbackTest, CrossfaderAndBalance) {
    MockEngineChannel* pLeft = addChannel("[Channel1]", EngineChannel::LEFT);
    pLeft->setMaster(true);
    // The two levels differ, so each bus and the sum show which channel they carry.
    pLeft->m_value = 0.25f;
    MockEngineChannel* pRight = addChannel("[Channel2]", EngineChannel::RIGHT);
    pRight->setMaster(true);
    pRight->m_value = 0.5f;
    set(kMaster, "crossfader", 1.0);
    settle();
    // With the crossfader fully right the left channel is gone, the right one keeps its full
    // level, and the centre bus has no channel at all.
    expectConstant(output(AudioPath::BUS, 0), 0.0f, "left bus");
    expectConstant(output(AudioPath::BUS, 2), 0.5f, "right bus");
    expectConstant(output(AudioPath::BUS, 1), 0.0f, "centre bus");

    set(kMaster, "crossfader", 0.0);
    set(kMaster, "balance", 0.25);
    settle();
    const CSAMPLE* pMaster = m_pMaster->getMasterBuffer();
    // In the middle both sides pass at full level, 0.25 + 0.5 = 0.75. A balance of 0.25 to the
    // right takes a quarter off the left side, giving 0.5625, and leaves the right side alone.
    EXPECT_FLOAT_EQ(0.75f * 0.75f, pMaster[0]);
    EXPECT_FLOAT_EQ(0.75f, pMaster[1]);
}

TEST_F(EngineMasterCallbackTest, HeadphoneMixAndSplit) {
    MockEngineChannel* pDeck = addChannel("[Channel1]");
    // The deck goes just to the master and the cue just to the headphones, so either part can be
    // told from the other in the mix.
    pDeck->setMaster(true);
    pDeck->m_value = 0.4f;
    MockEngineChannel* pCue = addChannel("[Channel2]");
    pCue->setPfl(true);
    pCue->m_value = 0.2f;
    set(kMaster, "headMix", 0.0);
    settle();
    // Half the cue plus half the master.
    expectConstant(m_pMaster->getHeadphoneBuffer(), 0.5f * 0.2f + 0.5f * 0.4f, "mixed");

    set(kMaster, "headSplit", 1.0);
    set(kMaster, "headGain", 0.5);
    set(kMaster, "gain", 0.25);
    settle();
    // Left: the headphone mix; right: the master before its gain; both at
    // headGain.
    const CSAMPLE* pHead = m_pMaster->getHeadphoneBuffer();
    // The mix of 0.3 at a headGain of 0.5 gives 0.15.
    EXPECT_FLOAT_EQ((0.5f * 0.2f + 0.5f * 0.4f) * 0.5f, pHead[0]);
    // 0.4 x 0.5 = 0.2. Taken after the master gain of 0.25 it would be 0.05, so the value tells
    // where the split picks up the master.
    EXPECT_FLOAT_EQ(0.4f * 0.5f, pHead[1]);
}

TEST_F(EngineMasterCallbackTest, ChannelLeavingAMixFadesOutOverOneBuffer) {
    MockEngineChannel* pCue = addChannel("[Channel1]");
    pCue->setPfl(true);
    pCue->m_value = 1.0f;
    settle();
    expectConstant(m_pMaster->getHeadphoneBuffer(), 1.0f, "cue on");
    pCue->setPfl(false);
    // Exactly one callback: the fade has to begin and end within this buffer.
    m_pMaster->process(kBufferSize);
    const CSAMPLE* pHead = m_pMaster->getHeadphoneBuffer();
    // The first frame is already one step down, at 511/512, and the last frame arrives at 0, so
    // the silent buffer that follows joins without a jump.
    EXPECT_FLOAT_EQ(1.0f - 1.0f / 512, pHead[0]);
    EXPECT_NEAR(0.0f, pHead[kBufferSize - 1], 1e-6);
    m_pMaster->process(kBufferSize);
    expectConstant(pHead, 0.0f, "cue off");
}

TEST_F(EngineMasterCallbackTest, MutedTalkoverLeavesBothMixes) {
    MockEngineChannel* pMic = addChannel("[Microphone]");
    // The microphone is routed to the master and is talkover as well, yet it is heard once: 0.1
    // below, not 0.2.
    pMic->setMaster(true);
    set("[Microphone]", "talkover", 1.0);
    // Without a configured microphone the mixer keeps talkover out, and the first check would
    // fail.
    m_pMaster->onInputConnected(AudioInput(AudioPath::MICROPHONE, 0, 2));
    settle();
    expectConstant(m_pMaster->getMasterBuffer(), 0.1f, "talking");
    set("[Microphone]", "mute", 1.0);
    settle();
    // Muting takes the microphone out altogether; it does not fall back to its ordinary master
    // routing.
    expectConstant(m_pMaster->getMasterBuffer(), 0.0f, "muted");
}

// Where the talkover goes, for each talkover_mix mode: the music channel
// carries 0.5 and the microphone 0.125 (no ducking).
class EngineMasterTalkoverTest : public EngineMasterCallbackTest {
  protected:
    EngineMasterTalkoverTest() {
        set(kMaster, "talkoverDucking", 0.0);
        MockEngineChannel* pDeck = addChannel("[Channel1]");
        pDeck->setMaster(true);
        // 0.5 and 0.125 add up without rounding: an output at 0.5 carries the deck alone, one at
        // 0.625 the talkover too.
        pDeck->m_value = 0.5f;
        m_pMic = addChannel("[Microphone]");
        m_pMic->m_value = 0.125f;
        set("[Microphone]", "talkover", 1.0);
        m_pMaster->onInputConnected(AudioInput(AudioPath::MICROPHONE, 0, 2));
    }

    // The constant level expected at each output once the gains have settled.
    struct Expected {
        float master;
        float booth;
        float sidechain;
    };

    void expectOutputs(const Expected& expected) {
        settle();
        expectConstant(m_pMaster->getMasterBuffer(), expected.master, "master");
        expectConstant(output(AudioPath::BOOTH), expected.booth, "booth");
        expectConstant(output(AudioPath::RECORD_BROADCAST), expected.sidechain, "side chain");
        // No channel here has pfl on, so talkover must not leak into the headphones in any mode.
        expectConstant(m_pMaster->getHeadphoneBuffer(), 0.0f, "headphones");
    }

    // Owned with the mixer's channels; kept so that a test can change the microphone's level.
    MockEngineChannel* m_pMic;
};

TEST_F(EngineMasterTalkoverTest, EachModeRoutesTheTalkover) {
    {
        SCOPED_TRACE("mode 0: master, not booth");
        set(kMaster, "talkover_mix", 0);
        expectOutputs({0.625f, 0.5f, 0.625f});
    }
    {
        SCOPED_TRACE("mode 2: master and booth");
        set(kMaster, "talkover_mix", 2);
        expectOutputs({0.625f, 0.625f, 0.625f});
    }
    {
        SCOPED_TRACE("mode 1: side chain only");
        set(kMaster, "talkover_mix", 1);
        // The side chain has the talkover although the master does not, so here it cannot be a
        // plain copy of the master.
        expectOutputs({0.5f, 0.5f, 0.625f});
    }
}

// A stored talkover_mix out of range takes the default mode: the master
// keeps its gain and the side chain gets this callback's mix.
TEST_F(EngineMasterTalkoverTest, ModeOutOfRangeTakesTheDefault) {
    // One past the last mode, one below the first, and a value far outside the range.
    for (const double mode : {3.0, -1.0, 1e9}) {
        SCOPED_TRACE(mode);
        set(kMaster, "talkover_mix", mode);
        set(kMaster, "gain", 0.5);
        // The master and the side chain are halved, 0.625 x 0.5 = 0.3125, and the booth keeps 0.5
        // without talkover, as in mode 0.
        expectOutputs({0.3125f, 0.5f, 0.3125f});
        set(kMaster, "gain", 1.0);
        // Changing the gain back shows that the side chain is written anew and has not kept an old
        // buffer.
        expectOutputs({0.625f, 0.5f, 0.625f});
    }
}

// Microphones reach the master only while one is configured: the count
// follows the sound manager's connect and disconnect calls.
TEST_F(EngineMasterTalkoverTest, ConfiguredMicrophonesCount) {
    // The one microphone is the one that the fixture connected.
    EXPECT_EQ(1.0, get(kMaster, "num_mics_configured"));
    expectOutputs({0.625f, 0.5f, 0.625f});
    m_pMaster->onInputConnected(AudioInput(AudioPath::MICROPHONE, 2, 2, 1));
    // An auxiliary input is not a microphone: the count becomes 2, not 3.
    m_pMaster->onInputConnected(AudioInput(AudioPath::AUXILIARY, 0, 2));
    EXPECT_EQ(2.0, get(kMaster, "num_mics_configured"));
    m_pMaster->onInputDisconnected(AudioInput(AudioPath::MICROPHONE, 2, 2, 1));
    m_pMaster->onInputDisconnected(AudioInput(AudioPath::MICROPHONE, 0, 2));
    EXPECT_EQ(0.0, get(kMaster, "num_mics_configured"));
    // With the count at 0 the talkover is missing from the side chain as well as from the master.
    expectOutputs({0.5f, 0.5f, 0.5f});
    // Unbalanced closes go below zero and keep microphones out.
    m_pMaster->onInputDisconnected(AudioInput(AudioPath::MICROPHONE, 0, 2));
    EXPECT_EQ(-1.0, get(kMaster, "num_mics_configured"));
    expectOutputs({0.5f, 0.5f, 0.5f});
}

TEST_F(EngineMasterTalkoverTest, ExternalRecordingInputTakesOverTheSideChain) {
    set(kMaster, "talkover_mix", 1);
    expectOutputs({0.5f, 0.5f, 0.625f});
    m_pMaster->onInputConnected(AudioInput(AudioPath::RECORD_BROADCAST, 0, 2));
    // Were the side chain still being mixed, it would now rise to 0.5 + 0.25 = 0.75.
    m_pMic->m_value = 0.25f;
    settle();
    // Left as it was.
    expectConstant(output(AudioPath::RECORD_BROADCAST), 0.625f, "side chain");
    m_pMaster->onInputDisconnected(AudioInput(AudioPath::RECORD_BROADCAST, 0, 2));
    // After the disconnect the mixer writes the side chain again and the new microphone level
    // appears.
    expectOutputs({0.5f, 0.5f, 0.75f});
}

TEST_F(EngineMasterTalkoverTest, AutoDuckingLowersTheBuses) {
    set(kMaster, "talkoverDucking", 1.0);
    // A single callback, because the ducking is checked while it is still on its way down.
    m_pMaster->process(kBufferSize);
    // The deck's bus gain ramps from 0 to the ducked 0.791020 in the first
    // callback, and the master gain from 0 to 1.
    const CSAMPLE* pMaster = m_pMaster->getMasterBuffer();
    const float talkover = 0.125f * 1.0f;
    const float deck = 0.5f * 0.791020f;
    // The last sample is where both ramps arrive: 0.39551 from the deck plus 0.125 of talkover,
    // which is not ducked itself.
    EXPECT_NEAR((deck + talkover) * 1.0f, pMaster[kBufferSize - 1], 1e-6);
    for (int i = 0; i < 10; ++i) {
        m_pMaster->process(kBufferSize);
    }
    // Ten more callbacks bring the ducking to its end, where a tenth of the deck is left: 0.05 +
    // 0.125 = 0.175.
    expectConstant(pMaster, 0.5f * 0.1f + 0.125f, "ducked");
}

// With the master off the master is silent, even with the mono mix-down,
// and the booth is silent instead of repeating its last buffer.
TEST_F(EngineMasterCallbackTest, MasterOffSilencesMasterEvenWithMonoMixdown) {
    MockEngineChannel* pDeck = addChannel("[Channel1]");
    pDeck->setMaster(true);
    // Fills the master and booth buffers with sound first; otherwise silence after switching off
    // would prove nothing.
    settle();
    set(kMaster, "mono_mixdown", 1.0);
    set(kMaster, "enabled", 0.0);
    m_pMaster->process(kBufferSize);
    expectConstant(m_pMaster->getMasterBuffer(), 0.0f, "master");
    expectConstant(output(AudioPath::BOOTH), 0.0f, "booth");
}

TEST_F(EngineMasterCallbackTest, AnOversizedBufferIsCutToTheMixerBuffers) {
    MockEngineChannel* pDeck = addChannel("[Channel1]");
    pDeck->setMaster(true);
    // More samples than the mixer's buffers hold. The channel must still be processed exactly
    // once, so the request is neither refused nor split into several passes.
    m_pMaster->process(MAX_BUFFER_LEN + 4096);
    EXPECT_EQ(1, pDeck->m_calls.process);
}

TEST_F(EngineMasterCallbackTest, CallbacksAllocateNothing) {
    // Has to come before the channels are added, since each takes its log pointer when it is made.
    m_logCalls = false;
    for (int i = 0; i < 4; ++i) {
        // The index modulo 3 gives the orientations 0, 1, 2 and 0, so all three buses have a
        // channel.
        MockEngineChannel* pChannel = addChannel(QString("[Channel%1]").arg(i + 1),
                static_cast<EngineChannel::Orientation>(i % 3));
        pChannel->setMaster(true);
        pChannel->setPfl(i == 0);
    }
    MockEngineChannel* pMic = addChannel("[Microphone]");
    set("[Microphone]", "talkover", 1.0);
    m_pMaster->onInputConnected(AudioInput(AudioPath::MICROPHONE, 0, 2));
    set(kMaster, "delay", 20);
    set(kMaster, "headMix", 0.3);
    set("[Mixer Profile]", "xFaderMode", 1.0);
    // Warm-up: names the thread once.
    settle(10);

    // Moving controls and changing routing keep every path busy.
    ControlProxy crossfader(kMaster, "crossfader");
    ControlProxy talkoverMix(kMaster, "talkover_mix");
    ControlProxy pfl("[Channel2]", "pfl");
    // The counter sees this thread's allocations (from zero: an earlier
    // test may have left a count).
    t_allocations = 0;
    t_countAllocations = true;
    // A trial allocation proves that the counter works, as a dead counter would also report 0
    // below. The volatile pointer keeps the compiler from removing the pair of new and delete.
    int* volatile pProbe = new int(1);
    delete pProbe;
    t_countAllocations = false;
    ASSERT_EQ(1, t_allocations);

    t_allocations = 0;
    for (int i = 0; i < 1000; ++i) {
        // The microphone speaks for 25 callbacks and is silent for the next 25, so talkover starts
        // and stops again and again.
        pMic->m_value = (i % 50) < 25 ? 0.5f : 0.0f;
        // Runs from -1.0 to 0.9 in steps of 0.1 and then jumps back, so the bus gains keep
        // ramping.
        crossfader.set((i % 20) / 10.0 - 1.0);
        talkoverMix.set(i % 3);
        // On for one callback in five, which makes the channel both enter and leave the headphone
        // mix.
        pfl.set(i % 5 == 0 ? 1.0 : 0.0);
        // Counting is on just around process: what the control writes above may allocate is not
        // the subject here.
        t_countAllocations = true;
        // Every seventh buffer is shorter and has an odd number of samples, so a change of length
        // must not allocate either.
        m_pMaster->process(i % 7 == 0 ? 511 : kBufferSize);
        t_countAllocations = false;
    }
    // One total for all 1000 callbacks, so a single allocation in any of them fails the test.
    EXPECT_EQ(0, t_allocations);
}

} // namespace
