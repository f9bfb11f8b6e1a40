#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QThread>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "engine/sidechain/enginenetworkstream.h"
#include "mixer/playerinfo.h"
#include "track/track.h"
#include "preferences/broadcastprofile.h"
#include "util/types.h"

// Runs the GUI thread's events until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Stands in for the network sound device: every 10 ms it writes the due
// frames of a 440 Hz stereo sine into the FIFO of every waiting worker and
// tells it that output waits.
class NetworkStreamFeeder {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr double kFrequency = 440.0;

    explicit NetworkStreamFeeder(EngineNetworkStream* pStream)
            : m_pStream(pStream),
              m_thread([this] { run(); }) {
    }
    ~NetworkStreamFeeder() {
        m_stop.store(true);
        m_thread.join();
    }
    qint64 framesWritten() const {
        return m_framesWritten.load();
    }

  private:
    void run() {
        const int framesPerPass = kSampleRate / 100;
        std::vector<CSAMPLE> block(2 * framesPerPass);
        qint64 phase = 0;
        while (!m_stop.load()) {
            for (int i = 0; i < framesPerPass; ++i) {
                const CSAMPLE value = static_cast<CSAMPLE>(
                        0.5 * std::sin(2 * M_PI * kFrequency * (phase + i) / kSampleRate));
                block[2 * i] = value;
                block[2 * i + 1] = value;
            }
            phase += framesPerPass;
            {
                EngineNetworkStream::WorkerAccess access(*m_pStream);
                for (int slot = 0; slot < access.size(); ++slot) {
                    NetworkOutputStreamWorker* pWorker = access.at(slot);
                    if (!pWorker || !pWorker->threadWaiting()) {
                        continue;
                    }
                    auto pFifo = pWorker->getOutputFifo();
                    if (pFifo && pFifo->write(block.data(), 2 * framesPerPass) > 0) {
                        m_framesWritten.fetch_add(framesPerPass);
                    }
                    pWorker->outputAvailable();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    EngineNetworkStream* m_pStream;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_framesWritten{0};
    std::thread m_thread;
};

// Records the connection statuses a profile relays, in order.
class StatusRecorder {
  public:
    explicit StatusRecorder(BroadcastProfile* pProfile) {
        m_connection = QObject::connect(pProfile, &BroadcastProfile::connectionStatusChanged,
                pProfile, [this](int status) { record(status); }, Qt::DirectConnection);
    }
    ~StatusRecorder() {
        QObject::disconnect(m_connection);
    }
    QList<int> statuses() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statuses;
    }
    // Whether the statuses hold the sequence in this order, gaps allowed.
    bool passedThrough(const QList<int>& sequence) const {
        int next = 0;
        for (int status : statuses()) {
            if (next < sequence.size() && status == sequence[next]) {
                ++next;
            }
        }
        return next == sequence.size();
    }

    std::string describe() const {
        std::string text;
        for (int status : statuses()) {
            text += std::to_string(status) + " ";
        }
        return text;
    }

  private:
    void record(int status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statuses.append(status);
    }

    mutable std::mutex m_mutex;
    QList<int> m_statuses;
    QMetaObject::Connection m_connection;
};

// One audible playing deck holding the track, so that the player
// information names it as the track that plays; the record is process-wide
// and emptied again when the object goes.
class PlayingDeck {
  public:
    explicit PlayingDeck(const TrackPointer& pTrack)
            : m_numDecks(ConfigKey("[Master]", "num_decks")),
              m_crossfader(ConfigKey("[Master]", "crossfader")) {
        m_numDecks.set(1);
        for (const char* item : {"play", "pregain", "volume", "orientation"}) {
            m_controls.push_back(std::make_unique<ControlObject>(ConfigKey(kGroup, item)));
            m_controls.back()->set(1.0);
        }
        PlayerInfo::instance().setTrackInfo(kGroup, pTrack);
        PlayerInfo::instance().updateCurrentPlayingDeck();
    }
    ~PlayingDeck() {
        PlayerInfo::instance().setTrackInfo(kGroup, TrackPointer());
        m_controls.clear();
        PlayerInfo::instance().updateCurrentPlayingDeck();
    }

  private:
    static constexpr const char* kGroup = "[Channel1]";
    ControlObject m_numDecks;
    ControlObject m_crossfader;
    std::vector<std::unique_ptr<ControlObject>> m_controls;
};
