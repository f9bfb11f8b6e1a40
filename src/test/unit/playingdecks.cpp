/*
 * Sets up a mixer whose decks all play a test file, for tests that run engine callbacks by hand,
 * with helpers that count control changes and run jobs in a real-time thread. start() builds and
 * loads the decks and sets them playing, and returns an empty string or the reason why it failed;
 * after that, each process() runs one callback. ControlListeners watches the controls that exist
 * when it is made, so it comes after the decks. RealtimeEngineThread takes one job at a time,
 * passed over and reported done through atomics.
 */
#include "test/unit/playingdecks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QVector>
#include <chrono>
#include <cmath>

#include "control/control.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/engineworkerscheduler.h"
#include "test/readerwait.h"
#include "track/beatmap.h"
#include "track/track.h"
#include "util/realtimethread.h"

namespace {

const QString kTestFile = QStringLiteral("src/test/sine-30.wav");

void set(const QString& group, const char* item, double value) {
    ControlObject::set(ConfigKey(group, item), value);
}

} // namespace

PlayingDecks::PlayingDecks(UserSettingsPointer pConfig)
        : m_pConfig(std::move(pConfig)) {
}

PlayingDecks::~PlayingDecks() {
    // The list holds plain pointers to the decks' buffers, so it is emptied before the mixer goes.
    m_buffers.clear();
    m_pMaster.reset();
}

QString PlayingDecks::start(const Options& options) {
    m_options = options;
    if (!QFileInfo::exists(kTestFile)) {
        return kTestFile + " is missing (run from the source root)";
    }
    m_pMaster = std::make_unique<TestEngineMaster>(
            m_pConfig, "[Master]", nullptr, &m_factory, false);
    set("[Master]", "samplerate", 44100);
    set("[Master]", "keylock_engine", options.keylock == Keylock::RubberBand ? 1.0 : 0.0);
    for (int i = 0; i < options.decks; ++i) {
        // The orientation runs through 0, 1 and 2, so the fourth deck (i = 3) starts again at 0.
        auto* pDeck = new EngineDeck(m_pMaster->registerChannelGroup(group(i)),
                m_pConfig,
                m_pMaster.get(),
                nullptr,
                static_cast<EngineChannel::Orientation>(i % 3));
        pDeck->setMaster(true);
        m_pMaster->addChannel(pDeck);
        m_tracks.push_back(Track::createUncached(QFileInfo(kTestFile)));
        pDeck->getEngineBuffer()->loadTrack(m_tracks.back(), false);
        m_buffers.push_back(pDeck->getEngineBuffer());
    }
    auto allLoaded = [&] {
        for (EngineBuffer* pBuffer : m_buffers) {
            if (!pBuffer->isTrackLoaded()) {
                return false;
            }
        }
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The callbacks are what wake the readers, so a load would not get on if this loop merely
    // slept.
    while (!allLoaded() && std::chrono::steady_clock::now() < deadline) {
        process(options.frames);
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    if (!allLoaded()) {
        return QStringLiteral("the decks did not load the test file");
    }
    for (int i = 0; i < options.decks; ++i) {
        const QString deck = group(i);
        if (options.beatMaps) {
            const Track& track = *m_tracks[i];
            const double framesPerBeat = track.getSampleRate() * 60.0 / tempo(i);
            const double frames =
                    track.getDuration(Track::DurationRounding::NONE) * track.getSampleRate();
            QVector<double> beats;
            for (double frame = 200.0; frame < frames; frame += framesPerBeat) {
                // The shift runs through -40, 0 and +40 frames, so the beats are uneven: the first
                // lies at 200 - 40 = 160 and the third 40 frames after its regular place. Starting
                // at 200 keeps the first one above zero.
                beats.append(frame + ((beats.size() % 3) - 1) * 40.0);
            }
            m_tracks[i]->setBeats(BeatsPointer(new BeatMap(track, 0, beats)));
        }
        set(deck, "keylock", options.keylock == Keylock::Off ? 0.0 : 1.0);
        // Without settings the direction is 0, which leaves the slider
        // without effect.
        set(deck, "rate_dir", 1.0);
        set(deck, "rateRange", 0.08);
        set(deck, "rate", options.rateSlider);
        set(deck, "play", 1.0);
    }
    // After each callback (which asks the readers for what comes next),
    // until every reader holds it, however busy the machine.
    for (int i = 0; i < 200; ++i) {
        process(options.frames);
        QCoreApplication::processEvents();
        if (!waitForReaders()) {
            return QStringLiteral("the readers did not read ahead");
        }
    }
    // A slider at 0.5 with the range of 0.08 gives 1.04. The comparison leaves room for rounding.
    const double speed = 1.0 + 0.08 * options.rateSlider;
    if (!audible() || std::fabs(m_buffers[0]->getSpeed() - speed) > 1e-9) {
        return QStringLiteral("the decks do not play");
    }
    return QString();
}

void PlayingDecks::process() {
    process(m_options.frames);
    // The track lasts 30 s: start again before it ends.
    if (m_buffers[0]->getVisualPlayPos() > 0.9) {
        // The first deck's position decides for all. 0.9 of 30 s is 27 s, which leaves about 3 s
        // at normal speed for the queued seek to take effect.
        for (EngineBuffer* pBuffer : m_buffers) {
            pBuffer->queueNewPlaypos(0.0, EngineBuffer::SEEK_EXACT);
        }
    }
}

void PlayingDecks::process(int frames) {
    // The mixer counts samples of two channels: 1024 frames are 2048 samples.
    m_pMaster->process(2 * frames);
}

bool PlayingDecks::audible() const {
    const CSAMPLE* pOut = m_pMaster->getMasterBuffer();
    for (int s = 0; s < 2 * m_options.frames; ++s) {
        if (pOut[s] != 0.0f) {
            return true;
        }
    }
    return false;
}

// Gives up at the first reader that does not catch up. With 1024 frames a callback, each must hold
// 8 * 2 * 1024 = 16384 samples ahead.
bool PlayingDecks::waitForReaders() const {
    // Some callbacks' worth at the fastest rate of the tests, keylock's
    // read-ahead included.
    const SINT samples = 8 * 2 * m_options.frames;
    // The scheduler may miss the signal that ended the last callback (the
    // engine signals without taking the scheduler's mutex); the next
    // callback signals again, and so does each round of this wait.
    EngineWorkerScheduler* pScheduler = m_pMaster->getWorkerScheduler();
    const auto wake = [pScheduler] { pScheduler->runWorkers(); };
    for (EngineBuffer* pBuffer : m_buffers) {
        if (!waitUntilReadAhead(pBuffer, samples, wake)) {
            return false;
        }
    }
    return true;
}

ControlListeners::ControlListeners(const QStringList& groups, Qt::ConnectionType mode) {
    QList<QSharedPointer<ControlDoublePrivate>> controls;
    ControlDoublePrivate::getControls(&controls);
    for (const QSharedPointer<ControlDoublePrivate>& pControl : qAsConst(controls)) {
        if (!groups.contains(pControl->getKey().group)) {
            continue;
        }
        auto* pProxy = new ControlProxy(pControl->getKey(), this);
        // Proxies and counters grow together, so one index fits both, which changesOf() relies on.
        // The lambda keeps the index and not an address, because a growing vector may move its
        // elements.
        const std::size_t index = m_changes.size();
        m_changes.push_back(0);
        pProxy->connectValueChanged(
                this, [this, index](double) { ++m_changes[index]; }, mode);
        m_proxies.append(pProxy);
    }
}

ControlListeners::~ControlListeners() = default;

long ControlListeners::changesOf(const QString& group, const QString& item) const {
    const ConfigKey key(group, item);
    for (int i = 0; i < m_proxies.size(); ++i) {
        if (m_proxies[i]->getKey() == key) {
            return m_changes[i];
        }
    }
    // Tells a control that is not watched from a watched one that never changed, which gives 0.
    return -1;
}

long ControlListeners::changes() const {
    long total = 0;
    for (const long changes : m_changes) {
        total += changes;
    }
    return total;
}

RealtimeEngineThread::RealtimeEngineThread()
        : m_thread([this] {
              tarvo::ScopedRealtimeThread realtime;
              while (!m_quit.load(std::memory_order_acquire)) {
                  // Taking the pointer and emptying the slot in one step makes sure that a job
                  // runs once.
                  const std::function<void()>* pJob =
                          m_pJob.exchange(nullptr, std::memory_order_acq_rel);
                  if (!pJob) {
                      std::this_thread::yield();
                      continue;
                  }
                  (*pJob)();
                  // Pairs with the acquire in run(), so that whatever the job wrote is visible to
                  // the caller once run() returns.
                  m_done.store(true, std::memory_order_release);
              }
          }) {
}

RealtimeEngineThread::~RealtimeEngineThread() {
    // The thread looks at this between jobs, so a job already begun is finished before the join
    // returns.
    m_quit.store(true, std::memory_order_release);
    m_thread.join();
}

void RealtimeEngineThread::run(const std::function<void()>& job) {
    // Must come before the job is handed over: cleared afterwards, it could wipe out the mark of a
    // job already finished, and the wait would never end.
    m_done.store(false, std::memory_order_relaxed);
    // Just the address is passed; the job stays valid because run() does not return before it is
    // done.
    m_pJob.store(&job, std::memory_order_release);
    while (!m_done.load(std::memory_order_acquire)) {
        // Queued signals that the job causes for the calling thread are delivered while it waits.
        QCoreApplication::processEvents();
    }
}
