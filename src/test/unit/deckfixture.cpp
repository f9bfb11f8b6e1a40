/*
 * Runs decks without a sound device: tests add decks, load files written on the spot and step the
 * engine one callback at a time. Every wait is built on callback(), because it also wakes the
 * workers that load tracks and read audio; a wait that only slept would see no progress. The decks
 * share one master and one worker scheduler, which sets the order in which they are torn down.
 */
#include "test/unit/deckfixture.h"

#include <QFile>
#include <QFileInfo>
#include <sndfile.h>
#include <QThread>
#include <atomic>
#include <chrono>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "test/readerwait.h"
#include "test/unit/staircasefile.h"
#include "track/track.h"
#include "waveform/visualplayposition.h"

DeckFixture::DeckFixture()
        : m_pMaster(std::make_unique<TestEngineMaster>(
                  config(), QStringLiteral("[Master]"), nullptr, &m_factory, false)),
          m_pScheduler(std::make_unique<EngineWorkerScheduler>()),
          m_output(kBufferSize),
          m_scratch(kBufferSize) {
    // Started before any deck exists, so the workers that addDeck() binds find it running.
    m_pScheduler->start();
    set("[Master]", "samplerate", kSampleRate);
}

DeckFixture::~DeckFixture() {
    // The scheduler goes first, so that it cannot wake a worker of a deck being destroyed. The
    // decks follow, as they were given a raw pointer to the master, which goes last.
    m_pScheduler.reset();
    m_decks.clear();
    m_pMaster.reset();
}

EngineDeck* DeckFixture::addDeck(const QString& group) {
    // m_decks owns the deck. A growing vector moves the pointers and not the decks, so what
    // earlier calls returned stays valid until the fixture ends.
    m_decks.push_back(std::make_unique<EngineDeck>(m_pMaster->registerChannelGroup(group),
            config(), m_pMaster.get(), nullptr, EngineChannel::CENTER));
    EngineDeck* pDeck = m_decks.back().get();
    // Ties the deck's workers to the scheduler that callback() wakes.
    pDeck->getEngineBuffer()->bindWorkers(m_pScheduler.get());
    return pDeck;
}

QString DeckFixture::writeStaircaseFile(const QString& name, SINT frames, int format) {
    const QString path = makeTestDataDir() + QStringLiteral("/") + name;
    if (!staircasefile::writeStaircase(path, frames, format)) {
        return QString();
    }
    return path;
}

QString DeckFixture::writeFloatFile(const QString& name, const std::vector<CSAMPLE>& samples) {
    const QString path = makeTestDataDir() + QStringLiteral("/") + name;
    SF_INFO info = {};
    info.samplerate = kSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* pFile = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!pFile) {
        return QString();
    }
    // The samples are interleaved stereo; an odd last one is dropped, so 7 samples make 3 frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
    const bool written = sf_writef_float(pFile, samples.data(), frames) == frames;
    sf_close(pFile);
    return written ? path : QString();
}

bool DeckFixture::loadAndWait(EngineBuffer* pBuffer, const QString& path, bool play) {
    // Both arrive on the reader's worker thread. The load counts as done
    // once the engine buffer announced it, after all its controls took
    // the track (track_loaded is set before that).
    std::atomic<bool> loaded{false};
    std::atomic<bool> failed{false};
    const QMetaObject::Connection loadedConnection = QObject::connect(pBuffer,
            &EngineBuffer::trackLoaded,
            pBuffer,
            [&loaded](TrackPointer pNewTrack, TrackPointer) {
                // An announcement without a new track is no finished load.
                if (pNewTrack) {
                    loaded.store(true);
                }
            },
            Qt::DirectConnection);
    const QMetaObject::Connection failedConnection = QObject::connect(pBuffer,
            &EngineBuffer::trackLoadFailed,
            pBuffer,
            [&failed](TrackPointer, QString) { failed.store(true); },
            Qt::DirectConnection);
    // Called after both connections are made, so that even a very quick result is seen.
    pBuffer->loadTrack(Track::createUncached(QFileInfo(path)), play);
    const bool done = callbackUntil(pBuffer, [&] { return failed.load() || loaded.load(); });
    // The lambdas refer to the flags on this stack frame, so both connections must be cut before
    // returning.
    QObject::disconnect(loadedConnection);
    QObject::disconnect(failedConnection);
    // False for a failed load as well as for one that ran into the time limit.
    return done && !failed.load();
}

void DeckFixture::callback(EngineBuffer* pBuffer) {
    // Every deck is processed before the first postProcess(), so that step finds all decks at the
    // same callback. Only pBuffer's audio reaches m_output; the others overwrite each other in
    // m_scratch.
    for (const auto& pDeck : m_decks) {
        EngineBuffer* pDeckBuffer = pDeck->getEngineBuffer();
        pDeckBuffer->process(pDeckBuffer == pBuffer ? m_output.data() : m_scratch.data(),
                kBufferSize);
    }
    for (const auto& pDeck : m_decks) {
        pDeck->getEngineBuffer()->postProcess(kBufferSize);
    }
    m_pScheduler->runWorkers();
}

bool DeckFixture::callbackUntil(EngineBuffer* pBuffer,
        const std::function<bool()>& condition,
        int timeLimitMillis) {
    const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMillis);
    while (std::chrono::steady_clock::now() < deadline) {
        // The condition is tested right after a callback, so on success m_output still holds the
        // buffer that met it.
        callback(pBuffer);
        if (condition()) {
            return true;
        }
        // Gives the worker threads time to run between callbacks.
        QThread::usleep(200);
    }
    return false;
}

bool DeckFixture::waitUntilCached(EngineBuffer* pBuffer, SINT startSample, SINT numSamples) {
    // The leading :: selects the free function; without it the lookup would stop at this member,
    // which takes no fourth argument.
    return ::waitUntilCached(
            pBuffer, startSample, numSamples, [this] { m_pScheduler->runWorkers(); });
}

double DeckFixture::playPosition(EngineBuffer* pBuffer) {
    // The visual position is a fraction of the track, so 0.5 of 882000 samples gives 441000.
    return pBuffer->getVisualPlayPos() * get(pBuffer->getGroup(), "track_samples");
}

void DeckFixture::set(const QString& group, const char* item, double value) {
    ControlObject::set(ConfigKey(group, item), value);
}

double DeckFixture::get(const QString& group, const char* item) {
    return ControlObject::get(ConfigKey(group, item));
}
