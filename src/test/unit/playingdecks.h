#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/channelhandle.h"
#include "preferences/usersettings.h"
#include "test/testenginemaster.h"
#include "track/trackpointer.h"

class ControlProxy;
class EngineBuffer;

// A master mixer whose decks play the test file (src/test/sine-30.wav,
// relative to the source root) through its callback, for the real-time
// tests and the benchmarks. Built and driven from one thread; see
// RealtimeEngineThread for running the callbacks elsewhere.
class PlayingDecks {
  public:
    enum class Keylock { Off, SoundTouch, RubberBand };

    // Between two callbacks run in a row: without it the decks play a
    // hundred times faster than the readers are asked to keep up with,
    // and some callbacks are silent.
    static constexpr std::chrono::microseconds kCallbackGap{200};

    struct Options {
        int decks = 4;
        int frames = 512;         // per callback
        // Each deck gets a beat map of its own tempo, each beat a little
        // early or late, so that it is a map and not a grid.
        bool beatMaps = true;
        Keylock keylock = Keylock::Off;
        double rateSlider = 0.25; // of the 8 % range: 1.02
    };

    explicit PlayingDecks(UserSettingsPointer pConfig);
    ~PlayingDecks();

    // Loads the decks, gives them their beats and plays until they are
    // heard. Empty, or why they do not play.
    QString start(const Options& options);

    // One callback of the options' size; seeks the decks back to the start
    // before the track ends.
    void process();
    // One callback of the given size in frames.
    void process(int frames);

    static QString group(int deck) {
        return QStringLiteral("[Channel%1]").arg(deck + 1);
    }
    // The tempo of the deck's beat map.
    static double tempo(int deck) {
        return 120.0 + 4.0 * deck;
    }

    TestEngineMaster* master() const {
        return m_pMaster.get();
    }
    const std::vector<EngineBuffer*>& buffers() const {
        return m_buffers;
    }
    const Options& options() const {
        return m_options;
    }
    // True when the last callback's master output is not silent.
    bool audible() const;
    // On the thread that runs the callbacks, between two: until every
    // deck's reader holds what the next callbacks read (see readerwait.h);
    // false after its time limit.
    bool waitForReaders() const;

  private:
    UserSettingsPointer m_pConfig;
    ChannelHandleFactory m_factory;
    std::unique_ptr<TestEngineMaster> m_pMaster;
    std::vector<EngineBuffer*> m_buffers;
    std::vector<TrackPointer> m_tracks;
    Options m_options;
};

// A listener on another thread for every control of some groups: a proxy
// made on (and so living on) the constructing thread, the way a screen's or
// a controller's proxies live on theirs. Counts what each proxy hears.
class ControlListeners : public QObject {
    Q_OBJECT
  public:
    // mode: Qt::AutoConnection or Qt::QueuedConnection.
    ControlListeners(const QStringList& groups, Qt::ConnectionType mode);
    ~ControlListeners() override;

    int size() const {
        return m_proxies.size();
    }
    // Changes heard from the control with the key.
    long changesOf(const QString& group, const QString& item) const;
    // Changes heard in all.
    long changes() const;

  private:
    QList<ControlProxy*> m_proxies; // children
    std::vector<long> m_changes;    // per proxy, this thread only
};

// The thread that runs the sound callback, marked as real-time the way the
// sound devices mark theirs. run hands it a job and waits for its end while
// this thread keeps running its event loop, as the GUI thread does while
// the engine plays.
class RealtimeEngineThread {
  public:
    RealtimeEngineThread();
    ~RealtimeEngineThread();

    void run(const std::function<void()>& job);

  private:
    // Before the thread, which uses them from its start.
    std::atomic<const std::function<void()>*> m_pJob{nullptr};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};
