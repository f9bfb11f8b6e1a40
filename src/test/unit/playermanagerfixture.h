#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QSignalSpy>

#include <atomic>
#include <memory>

#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/testenginemaster.h"
#include "test/unit/fakeportaudiobackend.h"
#include "track/track.h"

// A player manager over a real master mixer, effects manager and sound
// manager (on a sound system without devices); no players yet.
class PlayerManagerFixture : public TarvoTest {
  protected:
    explicit PlayerManagerFixture(QObject* pAnalyzerQueue = nullptr)
            : m_pEffectsManager(std::make_unique<EffectsManager>(nullptr, config(), &m_factory)),
              m_pMaster(std::make_unique<TestEngineMaster>(
                      config(), "[Master]", m_pEffectsManager.get(), &m_factory, false)),
              m_pSoundManager(
                      std::make_unique<SoundManager>(config(), m_pMaster.get(), &m_backend)),
              m_pPlayerManager(std::make_unique<PlayerManager>(config(),
                      m_pSoundManager.get(),
                      m_pEffectsManager.get(),
                      m_pMaster.get(),
                      pAnalyzerQueue)) {
    }

    // Watches one load into a player; made before the load starts. The
    // reader's thread tells the end of the load through an atomic, which
    // orders everything it posted before; only after that does the event
    // loop run, to deliver the player's newTrackLoaded.
    class LoadWatch {
      public:
        explicit LoadWatch(BaseTrackPlayer* pPlayer)
                : m_loaded(pPlayer, &BaseTrackPlayer::newTrackLoaded) {
            // Decks and samplers are all of the one implementation.
            EngineBuffer* pBuffer = static_cast<BaseTrackPlayerImpl*>(pPlayer)
                                            ->getEngineDeck()
                                            ->getEngineBuffer();
            m_loadedConnection = QObject::connect(pBuffer, &EngineBuffer::trackLoaded, pBuffer,
                    [this](TrackPointer, TrackPointer) { m_read.store(true); },
                    Qt::DirectConnection);
            m_failedConnection = QObject::connect(pBuffer, &EngineBuffer::trackLoadFailed,
                    pBuffer, [this](TrackPointer, QString) { m_read.store(true); },
                    Qt::DirectConnection);
        }
        ~LoadWatch() {
            QObject::disconnect(m_loadedConnection);
            QObject::disconnect(m_failedConnection);
        }

        bool readerDone() const {
            return m_read.load();
        }
        bool loaded() const {
            return !m_loaded.isEmpty();
        }

      private:
        QSignalSpy m_loaded;
        std::atomic<bool> m_read{false};
        QMetaObject::Connection m_loadedConnection;
        QMetaObject::Connection m_failedConnection;
    };

    // Loads a short test file into the player and waits until the player
    // holds it: a load still running when the players go would reach them
    // from the reader's thread.
    TrackPointer loadAndWait(const QString& group) {
        BaseTrackPlayer* pPlayer = m_pPlayerManager->getPlayer(group);
        EXPECT_NE(nullptr, pPlayer);
        if (!pPlayer) {
            return TrackPointer();
        }
        const TrackPointer pTrack =
                Track::createUncached(QFileInfo(QStringLiteral("src/test/sine-30.wav")));
        LoadWatch watch(pPlayer);
        m_pPlayerManager->slotLoadTrackToPlayer(pTrack, group);
        EXPECT_TRUE(waitForLoad(&watch));
        EXPECT_EQ(pTrack, pPlayer->getLoadedTrack());
        return pTrack;
    }

    // Runs the engine, which wakes the reader threads, until the reader is
    // done; then the event loop until the player's newTrackLoaded has come.
    bool waitForLoad(const LoadWatch* pWatch) {
        QElapsedTimer timer;
        timer.start();
        while (!pWatch->readerDone() && timer.elapsed() < 10000) {
            m_pMaster->process(1024);
            QThread::msleep(1);
        }
        while (pWatch->readerDone() && !pWatch->loaded() && timer.elapsed() < 10000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return pWatch->loaded();
    }

    ~PlayerManagerFixture() override {
        m_pPlayerManager.reset();
        m_pSoundManager.reset();
        m_pMaster.reset();
        m_pEffectsManager.reset();
    }

    FakePortAudioBackend m_backend;
    ChannelHandleFactory m_factory;
    std::unique_ptr<EffectsManager> m_pEffectsManager;
    std::unique_ptr<TestEngineMaster> m_pMaster;
    std::unique_ptr<SoundManager> m_pSoundManager;
    std::unique_ptr<PlayerManager> m_pPlayerManager;
};
