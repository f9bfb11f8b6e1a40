#pragma once

#include <QScopedPointer>
#include <QString>

#include "engine/channelhandle.h"
#include "engine/enginebufferscale.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "track/trackpointer.h"
#include "util/types.h"

class ControlObject;
class Deck;
class EffectsManager;
class EngineDeck;
class EngineSync;
class GuiTick;
class PreviewDeck;

// A scaler for the engine tests: records the ratios it was asked for and
// reports round(frames x tempo) frames consumed without writing output.
class MockScaler : public EngineBufferScale {
  public:
    MockScaler();

    void clear() override {
    }
    double getScaled(CSAMPLE* pOutput, SINT iBufferSize) override;

    double getProcessedTempo() const {
        return m_processedTempo;
    }
    double getProcessedPitch() const {
        return m_processedPitch;
    }

  private:
    double m_processedTempo;
    double m_processedPitch;
};

// The engine of the engine suites, driven by hand from the test thread: an
// effects manager, a TestEngineMaster, three decks and a preview deck. A
// test sets controls and calls m_pEngineMaster->process(kProcessBufferSize)
// once per simulated sound-card callback.
class BaseSignalPathTest : public TarvoTest {
  protected:
    BaseSignalPathTest();
    ~BaseSignalPathTest() override;

    // Routes the deck to the master with the fixture's rate range and
    // counts it in "[Master]" "num_decks".
    void addDeck(EngineDeck* pDeck);

    // Compares the interleaved stereo buffer with the reference file of
    // that title under src/test/reference_buffers; on a mismatch (or no
    // reference) writes the buffer as "<title>.actual" beside it and
    // fails the test.
    void assertBufferMatchesReference(const CSAMPLE* pBuffer,
            const int iBufferSize,
            QString referenceTitle,
            const double delta = 0.0001);

    static const QString m_sGroup1;
    static const QString m_sGroup2;
    static const QString m_sGroup3;
    static const QString m_sMasterGroup;
    static const QString m_sInternalClockGroup;
    static const QString m_sPreviewGroup;
    static const QString m_sSamplerGroup;
    static constexpr int kProcessBufferSize = 1024;
    static constexpr double kDefaultRateRange = 0.08;
    static constexpr double kDefaultRateDir = 1.0;

    ChannelHandleFactory* m_pChannelHandleFactory;
    ControlObject* m_pNumDecks;
    QScopedPointer<GuiTick> m_pGuiTick;
    EffectsManager* m_pEffectsManager;
    EngineSync* m_pEngineSync;
    TestEngineMaster* m_pEngineMaster;
    Deck* m_pMixerDeck1;
    Deck* m_pMixerDeck2;
    Deck* m_pMixerDeck3;
    EngineDeck* m_pChannel1;
    EngineDeck* m_pChannel2;
    EngineDeck* m_pChannel3;
    PreviewDeck* m_pPreviewDeck;
};

// The base engine with "src/test/sine-30.wav" loaded into the three decks.
class SignalPathTest : public BaseSignalPathTest {
  protected:
    SignalPathTest();

    // Loads without play and waits until the deck's engine buffer holds
    // this track. A load that fails or does not finish in time fails the
    // test instead of waiting for ever.
    void loadTrack(Deck* pDeck, TrackPointer pTrack);
};

// The base engine with test scalers in the decks and a generated 10 s
// track in each, for control logic without decoding.
class MockedEngineBackendTest : public BaseSignalPathTest {
  protected:
    MockedEngineBackendTest();
    ~MockedEngineBackendTest() override;

    MockScaler* m_pMockScaleVinyl1;
    MockScaler* m_pMockScaleVinyl2;
    MockScaler* m_pMockScaleVinyl3;
    MockScaler* m_pMockScaleKeylock1;
    MockScaler* m_pMockScaleKeylock2;
    MockScaler* m_pMockScaleKeylock3;
    TrackPointer m_pTrack1;
    TrackPointer m_pTrack2;
    TrackPointer m_pTrack3;
};
