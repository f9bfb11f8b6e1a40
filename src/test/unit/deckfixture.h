#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "engine/channelhandle.h"
#include "engine/enginedeck.h"
#include "engine/engineworkerscheduler.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "util/types.h"

class EngineBuffer;

// Decks driven by hand: each callback runs the deck's engine buffer on a
// buffer of the test, then its post-processing, then wakes the reader
// workers as the master mixer would. The decks use the master mixer's sync
// engine but are not in its mix, so nothing else processes them.
class DeckFixture : public TarvoTest {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kBufferSize = 1024; // samples, two per frame

  protected:
    DeckFixture();
    ~DeckFixture() override;

    EngineDeck* addDeck(const QString& group);

    // Writes a staircase file of the frames (see staircasefile.h) under
    // the test data directory; its path, empty on failure.
    QString writeStaircaseFile(const QString& name, SINT frames, int format);
    // Writes interleaved stereo samples as a 44100 Hz float WAV file under
    // the test data directory; its path, empty on failure.
    QString writeFloatFile(const QString& name, const std::vector<CSAMPLE>& samples);

    // Hands the file to the deck and runs callbacks until it is loaded;
    // false after the time limit or when the load failed.
    bool loadAndWait(EngineBuffer* pBuffer, const QString& path, bool play = false);

    // One callback of every deck; the output of the given one lands in
    // m_output.
    void callback(EngineBuffer* pBuffer);
    // Callbacks until the condition holds (checked after each); false
    // after the time limit in milliseconds.
    bool callbackUntil(EngineBuffer* pBuffer,
            const std::function<bool()>& condition,
            int timeLimitMillis = 10000);

    // Wakes the workers until the deck's reader has cached the samples
    // (see readerwait.h); false after the time limit in milliseconds.
    bool waitUntilCached(EngineBuffer* pBuffer, SINT startSample, SINT numSamples);

    // The play position of the last callback, in samples.
    static double playPosition(EngineBuffer* pBuffer);

    static void set(const QString& group, const char* item, double value);
    static double get(const QString& group, const char* item);

    ChannelHandleFactory m_factory;
    std::unique_ptr<TestEngineMaster> m_pMaster;
    std::vector<std::unique_ptr<EngineDeck>> m_decks;
    // Stopped and destroyed before the decks, so that it never wakes a
    // worker that is gone.
    std::unique_ptr<EngineWorkerScheduler> m_pScheduler;
    std::vector<CSAMPLE> m_output;
    std::vector<CSAMPLE> m_scratch;
};
