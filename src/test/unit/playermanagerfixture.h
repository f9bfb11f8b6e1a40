#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QSignalSpy>

#include <memory>

#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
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
        QSignalSpy loaded(pPlayer, &BaseTrackPlayer::newTrackLoaded);
        m_pPlayerManager->slotLoadTrackToPlayer(pTrack, group);
        EXPECT_TRUE(waitForLoad(&loaded));
        EXPECT_EQ(pTrack, pPlayer->getLoadedTrack());
        return pTrack;
    }

    // Runs the engine, which wakes the reader threads, until the player's
    // newTrackLoaded has come (through the event loop).
    bool waitForLoad(QSignalSpy* pLoaded) {
        QElapsedTimer timer;
        timer.start();
        while (pLoaded->isEmpty() && timer.elapsed() < 10000) {
            m_pMaster->process(1024);
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return !pLoaded->isEmpty();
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
