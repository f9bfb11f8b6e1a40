/*
 * Plays the part of the sound device for a microphone and an auxiliary channel: it configures an
 * input, delivers a buffer with receiveBuffer, lets the channel process it and checks samples and
 * controls. A delivered buffer is used up by the next process call, and a channel counts as active
 * only when its input is configured and a buffer is waiting. Configuring discards a waiting
 * buffer, so the order is configure, deliver, isActive, process.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/channelhandle.h"
#include "engine/engineaux.h"
#include "engine/enginemicrophone.h"
#include "soundio/audiopath.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

// Microphone and auxiliary channels: input x pregain, silence and inactive
// without input.

namespace {

constexpr int kSamples = 64;

class EngineInputChannelTest : public TarvoTest {
  protected:
    EngineInputChannelTest()
            : m_sampleRate(std::make_unique<ControlObject>(ConfigKey("[Master]", "samplerate"))),
              m_pMicrophone(std::make_unique<EngineMicrophone>(
                      ChannelHandleAndGroup(m_factory.getOrCreateHandle("[Microphone]"),
                              "[Microphone]"),
                      nullptr)),
              m_pAux(std::make_unique<EngineAux>(
                      ChannelHandleAndGroup(m_factory.getOrCreateHandle("[Auxiliary1]"),
                              "[Auxiliary1]"),
                      nullptr)),
              m_input(kSamples, 0.1f),
              m_output(kSamples, 7.0f) {
        m_sampleRate->set(44100);
    }

    static double get(const char* group, const char* item) {
        return ControlObject::get(ConfigKey(group, item));
    }

    void deliver(EngineInputChannel* pChannel) {
        // receiveBuffer counts stereo frames while process counts samples: 32 here stands for the
        // same 64 values.
        pChannel->receiveBuffer(AudioInput(AudioPath::MICROPHONE, 0, 2), m_input.data(), kSamples / 2);
    }

    // The factory and the sample rate control come before the channels, so they exist when the
    // channels are built and are destroyed after them.
    ChannelHandleFactory m_factory;
    std::unique_ptr<ControlObject> m_sampleRate;
    std::unique_ptr<EngineMicrophone> m_pMicrophone;
    std::unique_ptr<EngineAux> m_pAux;
    std::vector<CSAMPLE> m_input;
    std::vector<CSAMPLE> m_output;
};

TEST_F(EngineInputChannelTest, RoutingAfterConstruction) {
    // The two kinds differ here: a microphone starts off the master mix, an auxiliary input starts
    // on it.
    EXPECT_FALSE(m_pMicrophone->isMasterEnabled());
    EXPECT_TRUE(m_pAux->isMasterEnabled());
    for (EngineInputChannel* pChannel : {static_cast<EngineInputChannel*>(m_pMicrophone.get()),
                 static_cast<EngineInputChannel*>(m_pAux.get())}) {
        EXPECT_EQ(EngineChannel::CENTER, pChannel->getOrientation());
        EXPECT_FALSE(pChannel->isTalkoverEnabled());
        EXPECT_FALSE(pChannel->isPflEnabled());
        // Looks the interface up by name in Qt's meta-object data, which gives null for a name the
        // class does not declare.
        EXPECT_NE(nullptr, pChannel->qt_metacast("AudioDestination"));
    }
}

TEST_F(EngineInputChannelTest, InputIsUsedOnce) {
    deliver(m_pMicrophone.get());
    m_pMicrophone->process(m_output.data(), kSamples);
    EXPECT_EQ(m_input, m_output);
    // With no new delivery the channel must write zeros; repeating the old buffer or leaving the
    // output alone would both fail.
    m_pMicrophone->process(m_output.data(), kSamples);
    EXPECT_EQ(std::vector<CSAMPLE>(kSamples, 0.0f), m_output);
}

TEST_F(EngineInputChannelTest, PregainIsConstantPerBuffer) {
    ControlProxy pregain("[Microphone]", "pregain");
    pregain.set(0.5);
    deliver(m_pMicrophone.get());
    m_pMicrophone->process(m_output.data(), kSamples);
    // 0.1 * 0.5 = 0.05 from the first sample on, so the new gain is not ramped in.
    EXPECT_EQ(std::vector<CSAMPLE>(kSamples, 0.05f), m_output);
    // At 0 the channel gives zeros but stays active.
    m_pMicrophone->onInputConfigured(AudioInput(AudioPath::MICROPHONE, 0, 2));
    pregain.set(0.0);
    deliver(m_pMicrophone.get());
    EXPECT_TRUE(m_pMicrophone->isActive());
    m_pMicrophone->process(m_output.data(), kSamples);
    EXPECT_EQ(std::vector<CSAMPLE>(kSamples, 0.0f), m_output);
}

TEST_F(EngineInputChannelTest, ActiveOnlyWithConfiguredInputThatDelivered) {
    deliver(m_pMicrophone.get());
    EXPECT_FALSE(m_pMicrophone->isActive()) << "not configured";
    m_pMicrophone->onInputConfigured(AudioInput(AudioPath::MICROPHONE, 0, 2));
    EXPECT_EQ(1.0, get("[Microphone]", "input_configured"));
    EXPECT_EQ(1.0, get("[Microphone]", "enabled"));
    EXPECT_FALSE(m_pMicrophone->isActive()) << "configuring drops a pending buffer";
    deliver(m_pMicrophone.get());
    EXPECT_TRUE(m_pMicrophone->isActive());

    // A loud buffer lights the meter; the first callback without input
    // drops it.
    std::vector<CSAMPLE> loud(4096, 1.5f);
    m_pMicrophone->receiveBuffer(AudioInput(AudioPath::MICROPHONE, 0, 2), loud.data(), 2048);
    std::vector<CSAMPLE> out(4096);
    m_pMicrophone->process(out.data(), 4096);
    EXPECT_EQ(1.0, get("[Microphone]", "PeakIndicator"));
    EXPECT_GT(get("[Microphone]", "VuMeter"), 0.0);
    // This call does more than ask: it finds no waiting buffer and sets the meters to 0, which the
    // loop below relies on.
    EXPECT_FALSE(m_pMicrophone->isActive());
    for (const char* item : {"VuMeter", "VuMeterL", "VuMeterR", "PeakIndicator",
                 "PeakIndicatorL", "PeakIndicatorR"}) {
        EXPECT_EQ(0.0, get("[Microphone]", item)) << item;
    }

    m_pMicrophone->onInputUnconfigured(AudioInput(AudioPath::MICROPHONE, 0, 2));
    // Once unconfigured, a delivery no longer makes the channel active.
    deliver(m_pMicrophone.get());
    EXPECT_FALSE(m_pMicrophone->isActive());
}

TEST_F(EngineInputChannelTest, InputConfiguredIsReadOnly) {
    ControlProxy enabled("[Microphone]", "enabled");
    enabled.set(1.0);
    EXPECT_EQ(0.0, get("[Microphone]", "input_configured"));
    // A write from outside is refused; the value follows onInputConfigured and onInputUnconfigured
    // alone.
    ControlObject::set(ConfigKey("[Microphone]", "input_configured"), 1.0);
    EXPECT_EQ(0.0, get("[Microphone]", "input_configured"));
}

TEST_F(EngineInputChannelTest, WrongInputTypeIsLoggedAndIgnored) {
    MessageCapture capture;
    m_pMicrophone->onInputConfigured(AudioInput(AudioPath::AUXILIARY, 0, 2));
    m_pAux->onInputConfigured(AudioInput(AudioPath::MICROPHONE, 0, 2));
    m_pAux->onInputUnconfigured(AudioInput(AudioPath::VINYLCONTROL, 0, 2));
    EXPECT_EQ(0.0, get("[Microphone]", "input_configured"));
    EXPECT_EQ(0.0, get("[Auxiliary1]", "input_configured"));
    EXPECT_EQ(1, capture.count("EngineMicrophone connected to AudioInput for a non-Microphone type!"));
    // Two, because the auxiliary channel warns both when a wrong input is configured and when one
    // is unconfigured.
    EXPECT_EQ(2, capture.count("WARNING: EngineAux connected to AudioInput for a non-auxiliary type!"));
    // The rejected calls leave no trace: the right type is still accepted afterwards.
    m_pAux->onInputConfigured(AudioInput(AudioPath::AUXILIARY, 0, 2));
    EXPECT_EQ(1.0, get("[Auxiliary1]", "enabled"));
}

TEST_F(EngineInputChannelTest, FeaturesKeepTheirDefaults) {
    GroupFeatureState features;
    // An auxiliary input reports no beat or gain, so the record keeps its initial state, with a
    // neutral gain of 1 and the valid flags off.
    m_pAux->collectFeatures(&features);
    EXPECT_FALSE(features.beatLengthValid);
    EXPECT_FALSE(features.beatFractionValid);
    EXPECT_FALSE(features.gainValid);
    EXPECT_EQ(1.0, features.gain);
}

} // namespace
