/*
 * Runs real effect chains inside the mixer and compares the samples that come out with the signal
 * computed anew from the same formula. The fixture builds an effects manager, the mixer and two
 * decks playing sines, loads an inverting or a shifting effect, and passes the waiting requests to
 * the engine before any sound is made. Switching the effect on for one input at a time shows where
 * in the signal path it runs. Levels are compared after a few callbacks, because both gains and
 * effect switches ramp over a buffer.
 */
#include <gtest/gtest.h>

#include <QScopedPointer>
#include <cmath>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "effects/effectchainmanager.h"
#include "effects/effectrack.h"
#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "engine/effects/engineeffectsmanager.h"
#include "engine/enginechannel.h"
#include "engine/enginemicrophone.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/effectstesthelpers.h"

// Effects in the master mixer's callback: the channels' pre-fader stage,
// the post-fader stage of the channel mixes and of the outputs.

namespace {

// Samples, not frames: a buffer is 512 stereo frames, which is why loops over frames end at
// kBufferSize / 2.
constexpr int kBufferSize = 1024;
constexpr int kSampleRate = 44100;
const QString kMaster = QStringLiteral("[Master]");
const QString kDeck1 = QStringLiteral("[Channel1]");
const QString kDeck2 = QStringLiteral("[Channel2]");
// Unit and slot indices count from 0, so this is the first unit of the first standard rack.
const QString kUnit = StandardEffectRack::effectUnitGroupName(0, 0);
const QString kSlot = StandardEffectRack::effectSlotGroupName(0, 0, 0);

// The control that turns the unit on for one input; the group name keeps its brackets, as in
// "group_[Channel1]_enable".
ConfigKey unitSwitch(const QString& group) {
    return ConfigKey(kUnit, QStringLiteral("group_%1_enable").arg(group));
}

// Adds a constant to its input: unlike a gain it tells whether it ran
// before or after the fader.
class ShiftingProcessor : public InvertingProcessor {
  public:
    // With a fader at 0.5, a sample of 0.4 becomes 0.2 + 0.25 = 0.45 if the shift comes after the
    // fader, and 0.65 x 0.5 = 0.325 if it comes before.
    static constexpr CSAMPLE kShift = 0.25f;
    // Adds the full shift whatever the enable state says, so a fade between dry and wet has to
    // come from the caller.
    void process(const ChannelHandle&,
            const ChannelHandle&,
            const CSAMPLE* pInput,
            CSAMPLE* pOutput,
            const tarvo::EngineParameters& parameters,
            EffectEnableState,
            const GroupFeatureState& features) override {
        // Static because the tests have no pointer to the processor, which the effects system
        // creates through the instantiator.
        s_lastFeatures = features;
        for (SINT i = 0; i < parameters.samplesPerBuffer(); ++i) {
            pOutput[i] = pInput[i] + kShift;
        }
    }
    // What the last call was told about its channel (engine thread).
    static GroupFeatureState s_lastFeatures;
};

// Shared by all processors and all tests in the program, so a test that reads it must reset it
// first.
GroupFeatureState ShiftingProcessor::s_lastFeatures;

class ShiftingInstantiator : public EffectInstantiator {
  public:
    EffectProcessor* instantiate(EngineEffect*, EffectManifestPointer) override {
        return new ShiftingProcessor();
    }
};

// Offers a single effect. The manifest and the registration use the same id, by which the tests
// load it into a slot.
class ShiftingBackend : public EffectsBackend {
  public:
    static constexpr const char* kId = "org.tarvo.test.shift";
    ShiftingBackend()
            : EffectsBackend(nullptr, EffectManifest::BackendType::BuiltIn) {
        EffectManifestPointer pManifest(new EffectManifest());
        pManifest->setId(kId);
        pManifest->setName("Shift");
        pManifest->setVersion("1.0");
        registerEffect(kId, pManifest, EffectInstantiatorPointer(new ShiftingInstantiator()));
    }
};

// A channel that plays dc + amplitude x sin(2 pi f t) on both sides, going
// to the master, and runs its pre-fader effects like the real channels.
class SignalChannel : public EngineChannel {
  public:
    // The effects manager may be null: the run without effects builds its channels that way.
    SignalChannel(const ChannelHandleAndGroup& handleGroup, EffectsManager* pEffectsManager)
            : EngineChannel(handleGroup, EngineChannel::CENTER, pEffectsManager) {
        setMaster(true);
    }

    // Depends on nothing but its arguments, so the tests can compute any frame again with exactly
    // the arithmetic that the channel used.
    static CSAMPLE sample(double dc, double amplitude, double frequency, long frame) {
        return static_cast<CSAMPLE>(
                dc + amplitude * std::sin(2.0 * M_PI * frequency * frame / kSampleRate));
    }

    void process(CSAMPLE* pOut, const int iBufferSize) override {
        // Works in pairs of left and right; the condition keeps the second write inside the buffer
        // if the length is odd.
        for (int i = 0; i + 1 < iBufferSize; i += 2) {
            pOut[i] = pOut[i + 1] = sample(m_dc, m_amplitude, m_frequency, m_frame);
            // Counts on from buffer to buffer, so the sine has no break between callbacks, and two
            // decks with equal settings stay in phase.
            ++m_frame;
        }
        // Runs in place once the signal is written. The mixer applies the channel's volume after
        // this, which makes these effects pre-fader.
        processPreFaderEffects(pOut, iBufferSize);
    }
    void collectFeatures(GroupFeatureState* pGroupFeatures) const override {
        // A fixed value that a test can recognise when it arrives at the effect.
        pGroupFeatures->gainValid = true;
        pGroupFeatures->gain = 0.75;
    }
    bool isActive() override {
        // Active even at amplitude 0, so a silenced deck still goes through the mixer and its
        // effects.
        return true;
    }
    void postProcess(const int /*iBufferSize*/) override {
    }

    double m_dc = 0.0;
    double m_amplitude = 0.5;
    double m_frequency = 440.0;
    long m_frame = 0;
};

// The mixer, its channels and the racks all depend on the effects manager, so the order of
// building and tearing down matters.
class EngineMasterEffectsTest : public TarvoTest {
  protected:
    ~EngineMasterEffectsTest() override {
        tearDown();
    }

    // The master with (or without) an effects manager whose unit 1 holds
    // the effect, enabled and fully wet but switched off for every input.
    void build(bool withEffects, const char* effectId = InvertingBackend::kId) {
        // The effects manager comes first, since the mixer and the channels receive its pointer
        // when they are constructed.
        if (withEffects) {
            m_pEffects.reset(new EffectsManager(nullptr, config(), &m_factory));
            // Both backends are registered every time, so that a test can load either effect, or
            // one in the unit and one in a pre-fader rack.
            m_pEffects->addEffectsBackend(new InvertingBackend());
            m_pEffects->addEffectsBackend(new ShiftingBackend());
            m_pRack = m_pEffects->addStandardEffectRack();
        }
        // Without effects, data() is null and the mixer runs with no effects manager.
        m_pMaster = std::make_unique<TestEngineMaster>(
                config(), kMaster, m_pEffects.data(), &m_factory, false);
        m_pDeck1 = addChannel(kDeck1);
        m_pDeck2 = addChannel(kDeck2);
        if (withEffects) {
            // Off for every input that the tests use, so that a test hears just the chain it
            // switches on itself.
            for (const QString& group : {kDeck1, kDeck2, kMaster, QStringLiteral("[Headphone]")}) {
                ControlObject::set(unitSwitch(group), 0.0);
            }
            m_pRack->loadEffectToSlot(0, 0, effectId);
            ControlObject::set(ConfigKey(kSlot, "enabled"), 1.0);
            ControlObject::set(ConfigKey(kUnit, "mix"), 1.0);
            // Loading and switching reach the engine as requests. Taking them here means that the
            // first sound callback already finds the effect in place.
            pumpRequests();
        }
    }

    // Takes things down in the reverse order of building: the users of the effects manager go
    // before the manager. Called by the destructor too, so it may run a second time on pointers
    // that are already null, which does nothing.
    void tearDown() {
        m_pMaster.reset();
        m_pEqualizerRack.clear();
        m_pChainManager.reset();
        m_pRack.clear();
        m_pEffects.reset();
    }

    SignalChannel* addChannel(const QString& group) {
        auto* pChannel = new SignalChannel(m_pMaster->registerChannelGroup(group), m_pEffects.data());
        m_pMaster->addChannel(pChannel);
        return pChannel;
    }

    // A per-channel rack in the pre-fader stage, as the decks' equalizers,
    // with the shifting effect switched on for the group.
    void addPreFaderShift(const ChannelHandleAndGroup& handleGroup) {
        // A second chain manager beside the standard rack, kept in the fixture because its rack is
        // used until tearDown.
        m_pChainManager = std::make_unique<EffectChainManager>(config(), m_pEffects.data());
        m_pChainManager->registerInputChannel(handleGroup);
        m_pEqualizerRack = m_pChainManager->addEqualizerEffectRack();
        const QString& group = handleGroup.name();
        m_pEqualizerRack->setupForGroup(group);
        m_pEqualizerRack->loadEffectToSlot(0, 0, ShiftingBackend::kId);
        const QString chainGroup = QStringLiteral("[EqualizerRack1_%1]").arg(group);
        // The chain has to be switched on for the group and the effect enabled in its slot; one of
        // the two alone would leave the signal unchanged. For "[Channel1]" the chain group is
        // "[EqualizerRack1_[Channel1]]".
        ControlObject::set(ConfigKey(chainGroup, QStringLiteral("group_%1_enable").arg(group)), 1.0);
        ControlObject::set(ConfigKey(equalizerEffectSlotGroupName(0, 0, group), "enabled"), 1.0);
        pumpRequests();
    }

    // The engine takes the waiting requests without a sound callback, and
    // the GUI side frees what was answered.
    void pumpRequests() {
        // The order matters: answers exist only after the engine side has taken the requests. Both
        // sides run on the test's thread here.
        m_pEffects->getEngineEffectsManager()->onCallbackStart();
        m_pEffects->processEffectsResponses();
    }

    // Callbacks until the gain ramps have settled.
    void settle(int callbacks = 3) {
        for (int i = 0; i < callbacks; ++i) {
            m_pMaster->process(kBufferSize);
        }
        // Null in the run without effects. With effects, the answers from these callbacks are
        // collected so that they do not pile up.
        if (m_pEffects) {
            m_pEffects->processEffectsResponses();
        }
    }

    // Returns a copy, because the next callback overwrites the mixer's buffer.
    std::vector<CSAMPLE> master() const {
        const CSAMPLE* p = m_pMaster->getMasterBuffer();
        return std::vector<CSAMPLE>(p, p + kBufferSize);
    }
    std::vector<CSAMPLE> headphones() const {
        const CSAMPLE* p = m_pMaster->getHeadphoneBuffer();
        return std::vector<CSAMPLE>(p, p + kBufferSize);
    }

    // Frame f of the buffer just played by a channel, times the gain.
    static CSAMPLE expected(const SignalChannel* pChannel, int frame, double gain = 1.0) {
        // m_frame already stands behind the buffer: after the first callback it is 512, so the
        // buffer began at frame 0. Valid only until the channel is processed again.
        const long first = pChannel->m_frame - kBufferSize / 2;
        return static_cast<CSAMPLE>(gain *
                SignalChannel::sample(pChannel->m_dc, pChannel->m_amplitude,
                        pChannel->m_frequency, first + frame));
    }

    // Declared first and so destroyed last: the effects manager and the mixer were both given its
    // address.
    ChannelHandleFactory m_factory;
    QScopedPointer<EffectsManager> m_pEffects;
    StandardEffectRackPointer m_pRack;
    std::unique_ptr<EffectChainManager> m_pChainManager;
    EqualizerRackPointer m_pEqualizerRack;
    std::unique_ptr<TestEngineMaster> m_pMaster;
    // Belong to the mixer's channels: set by build and usable until tearDown.
    SignalChannel* m_pDeck1 = nullptr;
    SignalChannel* m_pDeck2 = nullptr;
};

TEST_F(EngineMasterEffectsTest, ChainOnOneChannelChangesOnlyItsContribution) {
    build(true);
    settle();
    // Both decks play the same sine: the master carries it twice.
    std::vector<CSAMPLE> out = master();
    for (int f = 0; f < kBufferSize / 2; ++f) {
        ASSERT_NEAR(2 * expected(m_pDeck1, f), out[2 * f], 1e-6) << f;
    }

    // Deck 1 inverted: the sine plus its inverse is silence.
    ControlObject::set(unitSwitch(kDeck1), 1.0);
    settle();
    out = master();
    // Checks both sides. The cancellation relies on the decks having played the same number of
    // frames.
    for (int i = 0; i < kBufferSize; ++i) {
        ASSERT_NEAR(0.0f, out[i], 1e-6) << i;
    }

    // Deck 2 silent: what is left is deck 1's inverted sine alone.
    m_pDeck2->m_amplitude = 0.0;
    settle();
    out = master();
    for (int f = 0; f < kBufferSize / 2; ++f) {
        // The silence before could also have come from two muted decks. With deck 2 out of the
        // way, the minus sign shows that deck 1 is really there, inverted at full level.
        ASSERT_NEAR(-expected(m_pDeck1, f), out[2 * f], 1e-6) << f;
        ASSERT_NEAR(-expected(m_pDeck1, f), out[2 * f + 1], 1e-6) << f;
    }
}

TEST_F(EngineMasterEffectsTest, DisabledChainLeavesTheOutputsBitIdentical) {
    // Builds everything from nothing for each run, so both start at frame 0 with the same controls
    // and differ only in having an effects manager.
    auto run = [this](bool withEffects) {
        build(withEffects);
        // A different pitch from deck 1, so that an error in one deck cannot be hidden by the
        // other.
        m_pDeck2->m_frequency = 97.0;
        ControlObject::set(ConfigKey(kDeck1, "pfl"), 1.0);
        ControlObject::set(ConfigKey(kDeck1, "volume"), 0.7);
        ControlObject::set(ConfigKey(kMaster, "balance"), 0.25);
        std::vector<CSAMPLE> outputs;
        // No settling first: the gain ramps of the first buffers are part of the comparison.
        for (int i = 0; i < 5; ++i) {
            m_pMaster->process(kBufferSize);
            // Five callbacks with two buffers of 1024 samples each make 10240 samples per run.
            for (const std::vector<CSAMPLE>& buffer : {master(), headphones()}) {
                outputs.insert(outputs.end(), buffer.begin(), buffer.end());
            }
        }
        tearDown();
        return outputs;
    };
    const std::vector<CSAMPLE> plain = run(false);
    const std::vector<CSAMPLE> withIdleChain = run(true);
    // Stops before the loop, which uses one index for both lists.
    ASSERT_EQ(plain.size(), withIdleChain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        // Bit for bit, not within a tolerance.
        ASSERT_EQ(plain[i], withIdleChain[i]) << i;
    }
}

TEST_F(EngineMasterEffectsTest, PostFaderChainRunsAfterTheChannelFader) {
    build(true, ShiftingBackend::kId);
    m_pDeck2->m_amplitude = 0.0;
    ControlObject::set(ConfigKey(kDeck1, "volume"), 0.5);
    ControlObject::set(unitSwitch(kDeck1), 1.0);
    // Clears what an earlier test may have left, so that the features checked at the end come from
    // this one.
    ShiftingProcessor::s_lastFeatures = GroupFeatureState();
    settle();
    // Read back from the control, so that the expected level uses the value that the mixer sees.
    const double fader = ControlObject::get(ConfigKey(kDeck1, "volume"));
    const std::vector<CSAMPLE> out = master();
    for (int f = 0; f < kBufferSize / 2; ++f) {
        // The shift arrives at its full 0.25, not scaled by the fader.
        ASSERT_NEAR(expected(m_pDeck1, f, fader) + ShiftingProcessor::kShift, out[2 * f], 1e-6)
                << f;
    }
    // The effect saw the features the channel collected in this callback.
    EXPECT_TRUE(ShiftingProcessor::s_lastFeatures.gainValid);
    EXPECT_EQ(0.75, ShiftingProcessor::s_lastFeatures.gain);
}

TEST_F(EngineMasterEffectsTest, PreFaderChainRunsBeforeTheChannelFader) {
    // The unit holds the shifting effect as well, but it is off for every input, so the one shift
    // heard comes from the pre-fader rack.
    build(true, ShiftingBackend::kId);
    addPreFaderShift(ChannelHandleAndGroup(m_pDeck1->getHandle(), kDeck1));

    m_pDeck2->m_amplitude = 0.0;
    ControlObject::set(ConfigKey(kDeck1, "volume"), 0.5);
    settle();
    const double fader = ControlObject::get(ConfigKey(kDeck1, "volume"));
    const std::vector<CSAMPLE> out = master();
    for (int f = 0; f < kBufferSize / 2; ++f) {
        // At a fader of 0.5 a zero sample comes out as 0.125; shifted after the fader it would be
        // 0.25.
        ASSERT_NEAR(fader * (expected(m_pDeck1, f) + ShiftingProcessor::kShift), out[2 * f], 1e-6)
                << f;
    }
}

TEST_F(EngineMasterEffectsTest, MicrophoneRunsItsPreFaderEffectsAfterThePregain) {
    build(true);
    const QString group = QStringLiteral("[Microphone]");
    const ChannelHandleAndGroup handleGroup(m_factory.getOrCreateHandle(group), group);
    // Not added to the mixer: the test feeds it and calls process itself.
    EngineMicrophone microphone(handleGroup, m_pEffects.data());
    // The microphone registers with the effects manager in its constructor, which lets effects be
    // switched on for its group.
    EXPECT_TRUE(m_pEffects->registeredInputChannels().contains(handleGroup));
    addPreFaderShift(handleGroup);
    const AudioInput input(AudioPath::MICROPHONE, 0, 2, 0);
    microphone.onInputConfigured(input);
    ControlObject::set(ConfigKey(group, "pregain"), 0.5);
    const double pregain = ControlObject::get(ConfigKey(group, "pregain"));

    std::vector<CSAMPLE> in(kBufferSize, 0.5f);
    // Filled with a value that cannot be a result, so a sample that process failed to write would
    // be noticed.
    std::vector<CSAMPLE> out(kBufferSize, 9.0f);
    // The first buffer ramps the effect in; the second is fully wet.
    for (int buffer = 0; buffer < 2; ++buffer) {
        // This call counts frames, 512, while process counts samples, 1024. Each buffer received
        // feeds one process call.
        microphone.receiveBuffer(input, in.data(), kBufferSize / 2);
        microphone.process(out.data(), kBufferSize);
    }
    for (int i = 0; i < kBufferSize; ++i) {
        // 0.5 x 0.5 + 0.25 = 0.5. With the effect ahead of the pregain it would be 0.75 x 0.5 =
        // 0.375.
        ASSERT_NEAR(0.5 * pregain + ShiftingProcessor::kShift, out[i], 1e-6) << i;
    }
    // Without input the channel is silent: no effect runs on it.
    microphone.process(out.data(), kBufferSize);
    for (int i = 0; i < kBufferSize; ++i) {
        // Compared exactly: had the effect run on the silence, 0.25 would be left here.
        ASSERT_EQ(0.0f, out[i]) << i;
    }
}

TEST_F(EngineMasterEffectsTest, OutputChainsRunOnTheirOutputOnly) {
    build(true);
    m_pDeck2->m_amplitude = 0.0;
    // Sends deck 1 to the headphones as well as to the master, so both outputs carry the same sine
    // and differ only in the sign.
    ControlObject::set(ConfigKey(kDeck1, "pfl"), 1.0);
    struct Case {
        const char* group;
        double masterSign;
        double headphoneSign;
    };
    for (const Case c : {Case{"[Headphone]", 1.0, -1.0}, Case{"[Master]", -1.0, 1.0}}) {
        SCOPED_TRACE(c.group);
        ControlObject::set(unitSwitch(c.group), 1.0);
        settle();
        const std::vector<CSAMPLE> out = master();
        const std::vector<CSAMPLE> head = headphones();
        for (int f = 0; f < kBufferSize / 2; ++f) {
            ASSERT_NEAR(c.masterSign * expected(m_pDeck1, f), out[2 * f], 1e-6) << f;
            ASSERT_NEAR(c.headphoneSign * expected(m_pDeck1, f), head[2 * f], 1e-6) << f;
        }
        // Off again, with callbacks to ramp out, so that the next case starts with neither output
        // inverted.
        ControlObject::set(unitSwitch(c.group), 0.0);
        settle();
    }
}

TEST_F(EngineMasterEffectsTest, EnablingAChainRampsWithoutAClick) {
    build(true);
    // A constant level: any jump in the output is the switch's doing.
    m_pDeck1->m_dc = 0.5;
    m_pDeck1->m_amplitude = 0.0;
    m_pDeck2->m_amplitude = 0.0;
    settle();
    ControlObject::set(unitSwitch(kDeck1), 1.0);
    // One callback holds the whole change; a second one would overwrite the ramp.
    m_pMaster->process(kBufferSize);
    const std::vector<CSAMPLE> out = master();
    EXPECT_NEAR(0.5f, out[0], 0.01);
    // The left sample of the last frame: the ramp must be complete by the end of the buffer.
    EXPECT_NEAR(-0.5f, out[kBufferSize - 2], 0.01);
    // From +0.5 to -0.5 over 512 frames: about 0.002 per frame.
    for (int f = 1; f < kBufferSize / 2; ++f) {
        // The limit is about five times the step of an even ramp, while switching at once would
        // give a step of 1.0.
        ASSERT_LT(std::fabs(out[2 * f] - out[2 * f - 2]), 0.01f) << f;
    }
    settle();
    for (CSAMPLE sample : master()) {
        ASSERT_NEAR(-0.5f, sample, 1e-6);
    }
}

TEST_F(EngineMasterEffectsTest, CallbacksWithARunningEffectAllocateNothing) {
    build(true);
    ControlObject::set(ConfigKey(kDeck1, "pfl"), 1.0);
    // A chain on a channel mix and on both outputs, so each post-fader stage has work to do while
    // allocations are counted.
    for (const QString& group : {kDeck1, kMaster, QStringLiteral("[Headphone]")}) {
        ControlObject::set(unitSwitch(group), 1.0);
    }
    // Lets the ramps finish and answers the requests before the counting starts.
    settle();
    t_allocations = 0;
    t_countAllocations = true;
    for (int i = 0; i < 1000; ++i) {
        m_pMaster->process(kBufferSize);
    }
    t_countAllocations = false;
    EXPECT_EQ(0, t_allocations);
    // The effect ran all along: deck 1 inverted cancels deck 2 in the
    // master; the headphones invert deck 1's inverted cue back.
    for (CSAMPLE sample : master()) {
        // Inverting the master does not show here, as inverted silence is still silence; this
        // check proves the chain on deck 1.
        ASSERT_NEAR(0.0f, sample, 1e-6);
    }
    const std::vector<CSAMPLE> head = headphones();
    for (int f = 0; f < kBufferSize / 2; ++f) {
        // Proves the headphone chain: without it the cue would come out with the opposite sign.
        ASSERT_NEAR(expected(m_pDeck1, f), head[2 * f], 1e-6) << f;
    }
}

} // namespace
