#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/engineworkerscheduler.h"
#include "library/autodj/autodjprocessor.h"
#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "mixer/deck.h"
#include "mixer/playerinfo.h"
#include "test/readerwait.h"
#include "test/unit/autodjtesthelpers.h"
#include "test/unit/damagedfile.h"
#include "test/unit/filelibrary.h"
#include "test/unit/goertzel.h"
#include "test/unit/playermanagerfixture.h"
#include "track/track.h"
#include "util/realtimethread.h"

using namespace autodjtest;

namespace {

constexpr int kSampleRate = 44100;
constexpr int kFrames = 512; // per callback
constexpr double kCallbackSeconds = static_cast<double>(kFrames) / kSampleRate;
constexpr double kTrackSeconds = 3.0;
constexpr int kTransitionSeconds = 1;
constexpr int kTracks = 5;
// Whole periods in one callback, so that each tone's Goertzel power is
// blind to the others.
constexpr std::array<int, kTracks> kToneBins = {8, 14, 20, 26, 32};
// A tone is heard above 1 % of its power at full gain.
constexpr double kAudiblePower = 0.01 * (0.5 * kFrames / 2) * (0.5 * kFrames / 2);

double toneFrequency(int track) {
    return kToneBins.at(track) * static_cast<double>(kSampleRate) / kFrames;
}

// The engine publishes a deck's play position this often, not on every
// callback: the processor hears a threshold crossing that late at most.
constexpr double kIndicatorSeconds = 1.0 / 15;

// What one engine callback did, with the processor's answer to it.
struct Step {
    std::array<double, 2> position; // as published to the controls
    std::array<double, 2> exact;    // of this callback
    std::array<bool, 2> playing;
    std::array<double, kTracks> power;
    double crossfader; // after the processor's answer
    AutoDJProcessor::AutoDJState state;
    bool heard; // the processor heard the callback and the loads it ran
};

// The Auto DJ on two real decks of a master mixer whose callback the test
// runs, over a library of generated tone files. The callback runs as the
// sound device's would (marked real-time), so the processor hears the
// decks through the control notifier between callbacks.
class AutoDJEngineTest : public PlayerManagerFixture {
  protected:
    AutoDJEngineTest()
            : m_library(std::make_unique<FileLibrary>()) {
        ControlObject::set(ConfigKey("[Master]", "num_decks"), 2);
        PlaylistDAO& playlists = m_library->collection()->getPlaylistDAO();
        m_playlistId = playlists.createPlaylist("Auto DJ", PlaylistDAO::PLHT_AUTODJ);
        m_pProcessor = std::make_unique<RecordingAutoDJProcessor>(nullptr,
                config(),
                m_pPlayerManager.get(),
                m_playlistId,
                m_library->collection());
        QObject::connect(m_pProcessor.get(),
                &AutoDJProcessor::loadTrackToPlayer,
                m_pPlayerManager.get(),
                qOverload<TrackPointer, QString, bool>(&PlayerManager::slotLoadTrackToPlayer));
        // Published by each callback; heard at the notifier's next poll,
        // which tells every proxy of this thread what the callback did.
        m_callbacksHeard.connectValueChanged(
                &m_callbacksHeard, [this](double value) { m_heardCallbacks = value; });
        for (int deck = 0; deck < 2; ++deck) {
            auto* pPlayer = static_cast<BaseTrackPlayerImpl*>(m_pPlayerManager->getDeck(deck + 1));
            QObject::connect(pPlayer,
                    &BaseTrackPlayer::loadingTrack,
                    pPlayer,
                    [this, deck](TrackPointer pNewTrack, TrackPointer) {
                        m_loading[deck] = pNewTrack;
                    });
            // Queued after the player's own connection: when this arrives,
            // the player and the processor have had the report.
            EngineBuffer* pBuffer = pPlayer->getEngineDeck()->getEngineBuffer();
            const auto reported = [this, deck](TrackPointer pTrack) {
                if (pTrack && pTrack == m_loading[deck]) {
                    m_loading[deck].reset();
                }
            };
            QObject::connect(pBuffer,
                    &EngineBuffer::trackLoaded,
                    &m_callbacksHeard,
                    [reported](TrackPointer pTrack, TrackPointer) { reported(pTrack); });
            QObject::connect(pBuffer,
                    &EngineBuffer::trackLoadFailed,
                    &m_callbacksHeard,
                    [reported](TrackPointer pTrack, QString) { reported(pTrack); });
        }
    }

    ~AutoDJEngineTest() override {
        m_pProcessor.reset();
        // The players and the decks' engine buffers let their tracks go
        // while the library's cache exists.
        m_pPlayerManager.reset();
        m_pSoundManager.reset();
        m_pMaster.reset();
        // The process-wide player information keeps the last loaded ones.
        for (int deck = 0; deck < 2; ++deck) {
            PlayerInfo::instance().setTrackInfo(PlayerManager::deckGroupName(deck), TrackPointer());
        }
        m_library.reset();
    }

    TrackPointer addTrack(const QString& path) {
        const TrackPointer pTrack =
                m_library->collection()->getTrackDAO().addSingleTrack(QFileInfo(path), false);
        EXPECT_TRUE(pTrack) << qPrintable(path);
        if (pTrack) {
            m_library->collection()->getPlaylistDAO().appendTrackToPlaylist(
                    pTrack->getId(), m_playlistId);
        }
        return pTrack;
    }

    QString writeTone(const QString& name, double seconds, double frequency) {
        const QString path = testDataDir().absoluteFilePath(name + ".wav");
        EXPECT_TRUE(writeToneWav(path, seconds, frequency));
        return path;
    }

    static double deckControl(int deck, const char* item) {
        return ControlObject::get(ConfigKey(PlayerManager::deckGroupName(deck), item));
    }

    // One callback, then the event loop until the processor has heard what
    // the callback published and the loads that were running in it have
    // been reported (the callback woke their readers). The reader of a
    // deck that played its track in the last callback (which asked for
    // what comes next) is waited for first: the tones are heard without
    // gaps however busy the machine is.
    Step step() {
        for (int deck = 0; deck < 2; ++deck) {
            EngineBuffer* pBuffer = m_pPlayerManager->getDeck(deck + 1)
                                            ->getEngineDeck()
                                            ->getEngineBuffer();
            const bool playing = pBuffer->isTrackLoaded() && deckControl(deck, "play") > 0.0;
            if (playing && m_playedLastCallback[deck]) {
                // Signalled again as the next callback would: the
                // scheduler may have missed the last one's signal.
                waitUntilReadAhead(pBuffer, 8 * kFrames, [this] {
                    m_pMaster->getWorkerScheduler()->runWorkers();
                });
            }
            m_playedLastCallback[deck] = playing;
        }
        const std::array<TrackPointer, 2> awaited = m_loading;
        {
            const tarvo::ScopedRealtimeThread realtime;
            m_pMaster->process(2 * kFrames);
            m_callbacks.set(++m_callbackCount);
        }
        Step result;
        const std::vector<CSAMPLE> output(
                m_pMaster->getMasterBuffer(), m_pMaster->getMasterBuffer() + 2 * kFrames);
        for (int track = 0; track < kTracks; ++track) {
            result.power[track] = leftChannelPower(output, kFrames, toneFrequency(track), kSampleRate);
        }
        for (int deck = 0; deck < 2; ++deck) {
            result.position[deck] = deckControl(deck, "playposition");
            result.exact[deck] = m_pPlayerManager->getDeck(deck + 1)
                                         ->getEngineDeck()
                                         ->getEngineBuffer()
                                         ->getVisualPlayPos();
            result.playing[deck] = deckControl(deck, "play") > 0.0;
        }
        const auto answered = [&] {
            for (int deck = 0; deck < 2; ++deck) {
                if (awaited[deck] && awaited[deck] == m_loading[deck]) {
                    return false;
                }
            }
            return m_heardCallbacks == m_callbackCount;
        };
        // The limit is only against a hang.
        QElapsedTimer timer;
        timer.start();
        while (!answered() && timer.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        result.heard = answered();
        result.crossfader = ControlObject::get(ConfigKey("[Master]", "crossfader"));
        result.state = m_pProcessor->getState();
        return result;
    }

    std::unique_ptr<FileLibrary> m_library;
    int m_playlistId = -1;
    std::unique_ptr<RecordingAutoDJProcessor> m_pProcessor;
    ControlObject m_callbacks{ConfigKey("[AutoDJEngineTest]", "callbacks")};
    ControlProxy m_callbacksHeard{ConfigKey("[AutoDJEngineTest]", "callbacks")};
    double m_callbackCount = 0.0;
    double m_heardCallbacks = 0.0;
    // Per deck, the track whose load the player started and whose report
    // has not come yet.
    std::array<TrackPointer, 2> m_loading;
    std::array<bool, 2> m_playedLastCallback = {false, false};
};

bool isFading(AutoDJProcessor::AutoDJState state) {
    return state == AutoDJProcessor::ADJ_P1FADING || state == AutoDJProcessor::ADJ_P2FADING;
}

TEST_F(AutoDJEngineTest, PlaysTheQueueEndToEnd) {
    std::vector<TrackPointer> tracks;
    for (int i = 0; i < kTracks; ++i) {
        tracks.push_back(addTrack(
                writeTone(QStringLiteral("tone%1").arg(i), kTrackSeconds, toneFrequency(i))));
        ASSERT_TRUE(tracks.back());
    }
    m_pProcessor->setTransitionTime(kTransitionSeconds);
    ASSERT_EQ(AutoDJProcessor::ADJ_OK, m_pProcessor->toggleAutoDJ(true));

    std::vector<Step> steps;
    // The whole set and some silence after it.
    const int maxSteps = static_cast<int>(2 * kTracks * kTrackSeconds / kCallbackSeconds);
    while (static_cast<int>(steps.size()) < maxSteps) {
        steps.push_back(step());
        const Step& last = steps.back();
        ASSERT_TRUE(last.heard) << "the processor did not hear callback " << steps.size();
        if (last.state == AutoDJProcessor::ADJ_OFF && !last.playing[0] && !last.playing[1]) {
            break;
        }
    }
    ASSERT_LT(static_cast<int>(steps.size()), maxSteps) << "the set did not end";

    // Auto DJ is off after the last track and the queue is empty.
    EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pProcessor->getState());
    EXPECT_EQ(0.0, ControlObject::get(ConfigKey("[AutoDJ]", "enabled")));
    EXPECT_TRUE(m_library->collection()->getPlaylistDAO().getTrackIds(m_playlistId).isEmpty());

    // Each track was asked for once, in queue order, alternately on the
    // decks; then the deck without a next track was emptied.
    std::vector<TrackPointer> requested;
    for (const LoadRequest& load : m_pProcessor->loads) {
        if (load.pTrack) {
            EXPECT_EQ(PlayerManager::deckGroupName(requested.size() % 2), load.group);
            requested.push_back(load.pTrack);
        }
    }
    EXPECT_EQ(tracks, requested);
    ASSERT_FALSE(m_pProcessor->loads.empty());
    EXPECT_EQ(nullptr, m_pProcessor->loads.back().pTrack);

    // Each tone is heard in one stretch, the stretches in queue order.
    std::array<int, kTracks> first;
    std::array<int, kTracks> last;
    for (int track = 0; track < kTracks; ++track) {
        SCOPED_TRACE(track);
        first[track] = -1;
        last[track] = -1;
        int stretches = 0;
        for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
            if (steps[i].power[track] > kAudiblePower) {
                if (last[track] != i - 1 || first[track] < 0) {
                    ++stretches;
                    if (first[track] < 0) {
                        first[track] = i;
                    }
                }
                last[track] = i;
            }
        }
        EXPECT_EQ(1, stretches) << "heard more than once or not at all";
        if (track > 0) {
            EXPECT_LT(first[track - 1], first[track]);
            EXPECT_LT(last[track - 1], last[track]);
        }
    }

    // The transitions.
    std::vector<int> fadeStarts;
    for (int i = 1; i < static_cast<int>(steps.size()); ++i) {
        if (isFading(steps[i].state) && !isFading(steps[i - 1].state)) {
            fadeStarts.push_back(i);
        }
    }
    ASSERT_EQ(static_cast<std::size_t>(kTracks - 1), fadeStarts.size());
    const double threshold = 1.0 - kTransitionSeconds / kTrackSeconds;
    for (int n = 0; n < kTracks - 1; ++n) {
        SCOPED_TRACE(n);
        const int start = fadeStarts[n];
        const int out = n % 2;
        const int in = 1 - out;
        // Started in the callback whose published position first reached
        // the threshold.
        EXPECT_GE(steps[start].position[out], threshold);
        EXPECT_LT(steps[start - 1].position[out], threshold);
        // The callback in which the deck passed its threshold.
        int passed = start;
        while (passed > 0 && steps[passed - 1].exact[out] >= threshold) {
            --passed;
        }
        const int reactionCallbacks = start - passed;
        const double lateMs = (steps[start].exact[out] - threshold) * kTrackSeconds * 1000;
        EXPECT_GE(lateMs, 0.0);
        EXPECT_LE(lateMs, (kIndicatorSeconds + kCallbackSeconds) * 1000);
        std::printf("[ AutoDJ   ] transition %d starts %.2f ms (%d callbacks of %.2f ms) "
                    "after its threshold; in the callback that published it\n",
                n + 1,
                lateMs,
                reactionCallbacks,
                kCallbackSeconds * 1000);
        std::fflush(stdout);

        // The fade lasts the set time: the outgoing deck stops at its end.
        int end = start;
        while (end < static_cast<int>(steps.size()) && steps[end].playing[out]) {
            ++end;
        }
        const double fadeSeconds = (end - start) * kCallbackSeconds;
        EXPECT_NEAR(kTransitionSeconds, fadeSeconds, kIndicatorSeconds + 2 * kCallbackSeconds);
        // While the processor fades, the crossfader only moves towards the
        // incoming deck. The answer that ends the fade puts it on the
        // incoming side, or, after the last track, in the middle: Auto DJ
        // switched itself off (which can come in the answer to the
        // callback in which the outgoing deck stopped).
        const double direction = in == 1 ? 1.0 : -1.0;
        int over = start;
        while (over < static_cast<int>(steps.size()) && isFading(steps[over].state)) {
            ++over;
        }
        ASSERT_LT(over, static_cast<int>(steps.size())) << "the fade did not end";
        for (int i = start; i + 1 < over; ++i) {
            EXPECT_GE(direction * (steps[i + 1].crossfader - steps[i].crossfader), 0.0) << i;
        }
        if (n == kTracks - 2) {
            EXPECT_EQ(AutoDJProcessor::ADJ_OFF, steps[over].state);
            EXPECT_EQ(0.0, steps[over].crossfader);
        } else {
            EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, steps[over].state);
            EXPECT_EQ(direction, steps[over].crossfader);
        }
        // Both tones in the middle of the overlap.
        const Step& middle = steps[(start + end) / 2];
        EXPECT_GT(middle.power[n], kAudiblePower);
        EXPECT_GT(middle.power[n + 1], kAudiblePower);
        EXPECT_TRUE(middle.playing[in]);
    }
}

// A file that does not decode and a track too short to play are taken off
// the queue, and the next track is loaded into the same deck.
TEST_F(AutoDJEngineTest, UnplayableTracksAreSkipped) {
    const QString good = writeTone("good", kTrackSeconds, toneFrequency(0));
    const QString damaged = damagedfile::writeCopy(
            damagedfile::zeroFirst(damagedfile::readBytes(good), 64), "damaged", "wav");
    ASSERT_FALSE(damaged.isEmpty());
    const TrackPointer pDamaged = addTrack(damaged);
    const TrackPointer pShort = addTrack(writeTone("short", 0.1, toneFrequency(1)));
    const TrackPointer pGood = addTrack(good);
    const TrackPointer pNext = addTrack(writeTone("next", kTrackSeconds, toneFrequency(2)));
    ASSERT_TRUE(pDamaged && pShort && pGood && pNext);

    ASSERT_EQ(AutoDJProcessor::ADJ_OK, m_pProcessor->toggleAutoDJ(true));
    BaseTrackPlayer* pDeck1 = m_pPlayerManager->getPlayer("[Channel1]");
    for (int i = 0; i < 2000 && m_pProcessor->getState() != AutoDJProcessor::ADJ_IDLE; ++i) {
        ASSERT_TRUE(step().heard) << "the processor did not hear callback " << i + 1;
    }
    ASSERT_EQ(AutoDJProcessor::ADJ_IDLE, m_pProcessor->getState());
    EXPECT_EQ(pGood, pDeck1->getLoadedTrack());
    EXPECT_EQ(1.0, deckControl(0, "play"));

    std::vector<QString> requested;
    for (const LoadRequest& load : m_pProcessor->loads) {
        requested.push_back(
                (load.pTrack ? QFileInfo(load.pTrack->getLocation()).baseName() : "none") +
                " " + load.group + (load.play ? " play" : ""));
    }
    EXPECT_EQ((std::vector<QString>{"damaged [Channel1] play",
                      "short [Channel1] play",
                      "good [Channel1] play",
                      "next [Channel2]"}),
            requested);
    EXPECT_EQ((QList<TrackId>{pNext->getId()}),
            m_library->collection()->getPlaylistDAO().getTrackIds(m_playlistId));
}

} // namespace
