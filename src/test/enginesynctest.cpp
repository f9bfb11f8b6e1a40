#include <gtest/gtest.h>

#include <QScopedPointer>
#include <QtDebug>
#include <cmath>
#include <string>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/bpmcontrol.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/sync/enginesync.h"
#include "engine/synccontrol.h"
#include "mixer/deck.h"
#include "preferences/configvalue.h"
#include "test/signalpathtest.h"
#include "track/beatfactory.h"
#include "track/track.h"

namespace {

class EngineSyncTest : public MockedEngineBackendTest {
  public:
    std::string getMasterGroup() {
        Syncable* pMasterSyncable = m_pEngineSync->getMasterSyncable();
        if (pMasterSyncable) {
            return pMasterSyncable->getGroup().toStdString();
        }
        return "";
    }

    void assertIsMaster(QString group) {
        if (group == m_sInternalClockGroup) {
            ASSERT_EQ(1,
                    ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "sync_master"))
                            ->get());
            ASSERT_EQ(nullptr, m_pEngineSync->getMaster());
            ASSERT_EQ(m_sInternalClockGroup.toStdString(), getMasterGroup());
            return;
        }
        if (group == m_sGroup1) {
            ASSERT_EQ(m_pChannel1, m_pEngineSync->getMaster());
        } else if (group == m_sGroup2) {
            ASSERT_EQ(m_pChannel2, m_pEngineSync->getMaster());
        }
        ASSERT_EQ(group.toStdString(), getMasterGroup());
        ASSERT_EQ(SYNC_MASTER, ControlObject::getControl(ConfigKey(group, "sync_mode"))->get());
        ASSERT_EQ(1, ControlObject::getControl(ConfigKey(group, "sync_enabled"))->get());
        ASSERT_EQ(1, ControlObject::getControl(ConfigKey(group, "sync_master"))->get());
    }

    void assertIsFollower(QString group) {
        ASSERT_EQ(SYNC_FOLLOWER, ControlObject::getControl(ConfigKey(group, "sync_mode"))->get());
        ASSERT_EQ(1, ControlObject::getControl(ConfigKey(group, "sync_enabled"))->get());
        ASSERT_EQ(0, ControlObject::getControl(ConfigKey(group, "sync_master"))->get());
    }

    void assertSyncOff(QString group) {
        if (group == m_sInternalClockGroup) {
            ASSERT_EQ(0,
                    ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "sync_master"))
                            ->get());
            return;
        }
        ASSERT_EQ(SYNC_NONE, ControlObject::getControl(ConfigKey(group, "sync_mode"))->get());
        ASSERT_EQ(0, ControlObject::getControl(ConfigKey(group, "sync_enabled"))->get());
        ASSERT_EQ(0, ControlObject::getControl(ConfigKey(group, "sync_master"))->get());
    }

    void assertNoMaster() {
        ASSERT_EQ(nullptr, m_pEngineSync->getMaster());
        ASSERT_EQ(nullptr, m_pEngineSync->getMasterSyncable());
    }

    double getRateSliderValue(double ratio) const {
        return (ratio - 1.0) / kDefaultRateRange;
    }

    void ProcessBuffer() {
        m_pEngineMaster->process(kProcessBufferSize);
    }

    static void setBeatGrid(TrackPointer pTrack, double bpm) {
        pTrack->setBeats(BeatFactory::makeBeatGrid(*pTrack, bpm, 0.0));
    }
};

TEST_F(EngineSyncTest, ControlObjectsExist) {
    // This isn't exhaustive, but certain COs have a habit of not being
    // found.
    ASSERT_TRUE(ControlObject::getControl(ConfigKey(m_sGroup1, "file_bpm")) != nullptr);
}

TEST_F(EngineSyncTest, SetMasterSuccess) {
    // If we set the first channel to master, EngineSync should get that
    // message.
    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_MASTER);
    ProcessBuffer();

    // No tracks are playing and we have no beats, SYNC_MASTER state is in
    // stand-by.
    assertIsMaster(m_sGroup1);

    // Setting a follower is successful, and the first deck stays master.
    QScopedPointer<ControlProxy> pButtonMasterSync2(
            new ControlProxy(m_sGroup2, "sync_mode"));
    pButtonMasterSync2->set(SYNC_FOLLOWER);
    ProcessBuffer();

    assertIsFollower(m_sGroup2);

    // Now set the second deck to master, the first becomes a follower.
    pButtonMasterSync2->set(SYNC_MASTER);
    ProcessBuffer();

    assertIsMaster(m_sGroup2);
    assertIsFollower(m_sGroup1);

    // Now back again.
    pButtonMasterSync1->set(SYNC_MASTER);
    ProcessBuffer();

    assertIsMaster(m_sGroup1);
    assertIsFollower(m_sGroup2);

    // Now set the first deck to follower: the internal clock takes over.
    pButtonMasterSync1->set(SYNC_FOLLOWER);
    ProcessBuffer();

    assertIsMaster(m_sInternalClockGroup);
    assertIsFollower(m_sGroup1);
    assertIsFollower(m_sGroup2);
}

TEST_F(EngineSyncTest, SetMasterWhilePlaying) {
    // Make sure we don't get two master lights if we change masters while
    // playing.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(120.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(124.0);
    QScopedPointer<ControlProxy> pFileBpm3(new ControlProxy(m_sGroup3, "file_bpm"));
    pFileBpm3->set(128.0);

    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_MASTER);
    QScopedPointer<ControlProxy> pButtonMasterSync2(
            new ControlProxy(m_sGroup2, "sync_mode"));
    pButtonMasterSync2->set(SYNC_FOLLOWER);
    QScopedPointer<ControlProxy> pButtonMasterSync3(
            new ControlProxy(m_sGroup3, "sync_mode"));
    pButtonMasterSync3->set(SYNC_FOLLOWER);

    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup3, "play"))->set(1.0);

    ProcessBuffer();

    pButtonMasterSync3->set(SYNC_MASTER);

    ProcessBuffer();

    assertIsFollower(m_sGroup1);
    assertIsFollower(m_sGroup2);
    assertIsMaster(m_sGroup3);
}

TEST_F(EngineSyncTest, SetEnabledBecomesMaster) {
    // If we set the first channel to follower, the internal clock becomes
    // master.
    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_FOLLOWER);
    ProcessBuffer();

    assertIsMaster(m_sInternalClockGroup);
}

TEST_F(EngineSyncTest, DisableInternalMasterWhilePlaying) {
    QScopedPointer<ControlProxy> pButtonMasterSync(
            new ControlProxy(m_sInternalClockGroup, "sync_master"));
    pButtonMasterSync->set(1.0);
    QScopedPointer<ControlProxy> pButtonSyncMode1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonSyncMode1->set(SYNC_FOLLOWER);
    ProcessBuffer();

    // The internal clock is now master.
    assertIsMaster(m_sInternalClockGroup);

    // Make sure it plays with a tempo.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(80.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ProcessBuffer();

    // Switching the clock's master off while a follower plays keeps it
    // master.
    pButtonMasterSync->set(0.0);
    ProcessBuffer();

    assertIsMaster(m_sInternalClockGroup);
    ASSERT_EQ(1, pButtonMasterSync->get());
}

TEST_F(EngineSyncTest, DisableSyncOnMaster) {
    // Channel 1 follows, channel 2 is master.
    QScopedPointer<ControlProxy> pButtonSyncMode1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonSyncMode1->set(SYNC_FOLLOWER);
    QScopedPointer<ControlProxy> pButtonSyncMaster2(
            new ControlProxy(m_sGroup2, "sync_master"));
    pButtonSyncMaster2->set(1.0);

    assertIsFollower(m_sGroup1);
    assertIsMaster(m_sGroup2);

    // Switching sync off on the master leaves the follower a follower.
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled2->set(0.0);

    assertIsFollower(m_sGroup1);

    ASSERT_EQ(0, ControlObject::getControl(ConfigKey(m_sGroup2, "sync_enabled"))->get());
    ASSERT_EQ(0, ControlObject::getControl(ConfigKey(m_sGroup2, "sync_master"))->get());
}

TEST_F(EngineSyncTest, InternalMasterSetFollowerSliderMoves) {
    // If the internal clock is master, and we turn on a follower, the
    // slider should move.
    QScopedPointer<ControlProxy> pButtonMasterSyncInternal(
            new ControlProxy(m_sInternalClockGroup, "sync_master"));
    pButtonMasterSyncInternal->set(1.0);
    QScopedPointer<ControlProxy> pMasterSyncSlider(
            new ControlProxy(m_sInternalClockGroup, "bpm"));
    pMasterSyncSlider->set(100.0);

    // Set the file bpm of channel 1 to 80 bpm.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(80.0);

    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_FOLLOWER);
    ProcessBuffer();

    EXPECT_FLOAT_EQ(getRateSliderValue(1.25),
            ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->get());
    EXPECT_FLOAT_EQ(100.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
}

TEST_F(EngineSyncTest, AnySyncDeckSliderStays) {
    // If there exists a sync deck, even if it's not playing, don't change
    // the master BPM if a new deck enables sync.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(80.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);

    // After setting up the first deck, the internal BPM should be 80.
    EXPECT_FLOAT_EQ(80.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(100.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled2->set(1.0);

    // After the second one, it stays 80.
    EXPECT_FLOAT_EQ(80.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
}

TEST_F(EngineSyncTest, InternalClockFollowsFirstPlayingDeck) {
    // The clock takes the tempo of the first playing deck that joins, and
    // of the one still playing when that deck leaves.
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));

    // Set up decks so they can be playing, and start deck 1.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(100.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(130.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(0.0);
    ProcessBuffer();

    // Set channel 1 to be enabled.
    pButtonSyncEnabled1->set(1.0);
    ProcessBuffer();

    // The master is the internal clock.
    assertIsMaster(m_sInternalClockGroup);
    assertIsFollower(m_sGroup1);

    // Its bpm is the playing deck's.
    EXPECT_FLOAT_EQ(100.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    // Set channel 2 to be enabled.
    pButtonSyncEnabled2->set(1.0);
    ProcessBuffer();

    assertIsFollower(m_sGroup2);

    // The master is still the internal clock.
    assertIsMaster(m_sInternalClockGroup);

    // The rate of channel 1 stays.
    EXPECT_FLOAT_EQ(getRateSliderValue(1.0),
            ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->get());

    // Reset channel 2's rate and start it.
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);
    ProcessBuffer();

    assertIsMaster(m_sInternalClockGroup);
    assertIsFollower(m_sGroup1);
    assertIsFollower(m_sGroup2);

    // Disable channel 1: the clock takes the other playing deck's tempo.
    pButtonSyncEnabled1->set(0.0);
    ProcessBuffer();

    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
}

TEST_F(EngineSyncTest, SetExplicitMasterByLights) {
    // The master changes hands through the sync_master and sync_enabled
    // buttons, at once, without a callback.
    QScopedPointer<ControlProxy> pButtonSyncMaster1(
            new ControlProxy(m_sGroup1, "sync_master"));
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    QScopedPointer<ControlProxy> pButtonSyncMaster2(
            new ControlProxy(m_sGroup2, "sync_master"));

    // Set channel 1 to be explicit master.
    pButtonSyncMaster1->set(1.0);
    ProcessBuffer();

    // The master is now channel 1.
    assertIsMaster(m_sGroup1);

    // Set channel 2 to be follower.
    pButtonSyncEnabled2->set(1);

    assertIsFollower(m_sGroup2);

    // Now set channel 2 to be master.
    pButtonSyncMaster2->set(1);

    // Now channel 2 should be master, and channel 1 should be a follower.
    assertIsFollower(m_sGroup1);
    assertIsMaster(m_sGroup2);

    // Now back again.
    pButtonSyncMaster1->set(1);

    // Now channel 1 should be master, and channel 2 should be a follower.
    assertIsMaster(m_sGroup1);
    assertIsFollower(m_sGroup2);

    // Now set channel 1 to not-master: the internal clock takes over.
    pButtonSyncMaster1->set(0);

    assertIsMaster(m_sInternalClockGroup);
    assertIsFollower(m_sGroup1);
    assertIsFollower(m_sGroup2);
}

TEST_F(EngineSyncTest, RateChangeTest) {
    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_MASTER);
    QScopedPointer<ControlProxy> pButtonMasterSync2(
            new ControlProxy(m_sGroup2, "sync_mode"));
    pButtonMasterSync2->set(SYNC_FOLLOWER);
    ProcessBuffer();

    // Set the file bpm of channel 1 to 160bpm.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(160.0);
    EXPECT_FLOAT_EQ(160.0, ControlObject::getControl(ConfigKey(m_sGroup1, "file_bpm"))->get());
    ProcessBuffer();
    EXPECT_FLOAT_EQ(160.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    // Change the rate of deck 1.
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.2));
    EXPECT_FLOAT_EQ(getRateSliderValue(1.2),
            ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->get());
    EXPECT_FLOAT_EQ(192.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());

    // The master bpm changes too.
    EXPECT_FLOAT_EQ(192.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    // Set the file bpm of channel 2 to 120bpm.
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(120.0);
    EXPECT_FLOAT_EQ(120.0, ControlObject::getControl(ConfigKey(m_sGroup2, "file_bpm"))->get());

    // The rate slider for channel 2 moves to match the master.
    EXPECT_FLOAT_EQ(getRateSliderValue(1.6),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
    EXPECT_FLOAT_EQ(192.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
}

TEST_F(EngineSyncTest, RateChangeTestWeirdOrder) {
    // This is like the test above, but the user loads the track after the
    // slider has been tweaked.
    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_MASTER);
    QScopedPointer<ControlProxy> pButtonMasterSync2(
            new ControlProxy(m_sGroup2, "sync_mode"));
    pButtonMasterSync2->set(SYNC_FOLLOWER);
    ProcessBuffer();

    // Set the file bpm of channel 1 to 160bpm.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(160.0);
    EXPECT_FLOAT_EQ(160.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    // Set the file bpm of channel 2 to 120bpm.
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(120.0);

    // Change the rate of deck 1.
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.2));

    // The rate slider for channel 2 moves to match the master.
    EXPECT_FLOAT_EQ(getRateSliderValue(1.6),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
    EXPECT_FLOAT_EQ(192.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());

    // The master bpm changes too.
    EXPECT_FLOAT_EQ(192.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
}

TEST_F(EngineSyncTest, RateChangeTestOrder3) {
    // Set the file bpm of channel 1 to 160bpm.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(160.0);
    EXPECT_FLOAT_EQ(160.0, ControlObject::getControl(ConfigKey(m_sGroup1, "file_bpm"))->get());

    // Set the file bpm of channel 2 to 120bpm.
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(120.0);
    EXPECT_FLOAT_EQ(120.0, ControlObject::getControl(ConfigKey(m_sGroup2, "file_bpm"))->get());

    // Turn on master. Note that channel 2 has not been enabled yet.
    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_MASTER);
    ProcessBuffer();
    assertIsMaster(m_sGroup1);

    // Turn on follower.
    QScopedPointer<ControlProxy> pButtonMasterSync2(
            new ControlProxy(m_sGroup2, "sync_mode"));
    pButtonMasterSync2->set(SYNC_FOLLOWER);
    ProcessBuffer();

    // The follower's rate matches the master.
    EXPECT_FLOAT_EQ(getRateSliderValue(1.3333333333),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
    EXPECT_FLOAT_EQ(160.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
    EXPECT_FLOAT_EQ(160.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
}

TEST_F(EngineSyncTest, FollowerRateChange) {
    // Confirm that followers can change master sync rate as well.
    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_MASTER);
    QScopedPointer<ControlProxy> pButtonMasterSync2(
            new ControlProxy(m_sGroup2, "sync_mode"));
    pButtonMasterSync2->set(SYNC_FOLLOWER);
    ProcessBuffer();

    // Set the file bpm of channel 1 to 160bpm, and channel 2 to 120bpm.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(160.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(120.0);

    // Change the rate of deck 1.
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.2));

    // The rate slider for channel 2 moves to match the master.
    EXPECT_FLOAT_EQ(getRateSliderValue(1.6),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
    EXPECT_FLOAT_EQ(192.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());

    // Try to twiddle the rate slider on channel 2.
    QScopedPointer<ControlProxy> pSlider2(new ControlProxy(m_sGroup2, "rate"));
    pSlider2->set(getRateSliderValue(0.8));
    ProcessBuffer();

    // Rates move in tandem.
    EXPECT_FLOAT_EQ(getRateSliderValue(0.8),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
    EXPECT_FLOAT_EQ(96.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(0.6),
            ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->get());
    EXPECT_FLOAT_EQ(96.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
}

TEST_F(EngineSyncTest, InternalRateChangeTest) {
    QScopedPointer<ControlProxy> pButtonMasterSyncInternal(
            new ControlProxy(m_sInternalClockGroup, "sync_master"));
    pButtonMasterSyncInternal->set(SYNC_MASTER);
    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_FOLLOWER);
    QScopedPointer<ControlProxy> pButtonMasterSync2(
            new ControlProxy(m_sGroup2, "sync_mode"));
    pButtonMasterSync2->set(SYNC_FOLLOWER);
    ProcessBuffer();

    assertIsMaster(m_sInternalClockGroup);
    assertIsFollower(m_sGroup1);
    assertIsFollower(m_sGroup2);

    // Set the file bpm of channel 1 to 160bpm.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(160.0);
    EXPECT_FLOAT_EQ(160.0, ControlObject::getControl(ConfigKey(m_sGroup1, "file_bpm"))->get());

    // Set the file bpm of channel 2 to 120bpm.
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(120.0);
    EXPECT_FLOAT_EQ(120.0, ControlObject::getControl(ConfigKey(m_sGroup2, "file_bpm"))->get());

    // Set the internal rate to 150.
    QScopedPointer<ControlProxy> pMasterSyncSlider(
            new ControlProxy(m_sInternalClockGroup, "bpm"));
    pMasterSyncSlider->set(150.0);
    EXPECT_FLOAT_EQ(150.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    // Set decks playing, and process a buffer to update all the COs.
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);
    ProcessBuffer();

    // Rate sliders for channels 1 and 2 change appropriately.
    EXPECT_FLOAT_EQ(getRateSliderValue(0.9375),
            ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->get());
    EXPECT_FLOAT_EQ(150.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(1.25),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
    EXPECT_FLOAT_EQ(150.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());

    // Set the internal rate to 140.
    pMasterSyncSlider->set(140.0);
    ProcessBuffer();

    // Update COs again.
    EXPECT_FLOAT_EQ(getRateSliderValue(.875),
            ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(1.16666667),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
}

TEST_F(EngineSyncTest, MasterStopSliderCheck) {
    // If the master is playing, and followers are following, and the
    // master stops, the followers keep their rate.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(120.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(128.0);

    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_MASTER);
    QScopedPointer<ControlProxy> pButtonMasterSync2(
            new ControlProxy(m_sGroup2, "sync_mode"));
    pButtonMasterSync2->set(SYNC_FOLLOWER);
    ProcessBuffer();

    assertIsMaster(m_sGroup1);
    assertIsFollower(m_sGroup2);

    QScopedPointer<ControlProxy> pChannel1Play(new ControlProxy(m_sGroup1, "play"));
    pChannel1Play->set(1.0);
    QScopedPointer<ControlProxy> pChannel2Play(new ControlProxy(m_sGroup2, "play"));
    pChannel2Play->set(1.0);
    ProcessBuffer();

    EXPECT_FLOAT_EQ(120.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(0.9375),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());

    pChannel1Play->set(0.0);
    ProcessBuffer();

    EXPECT_FLOAT_EQ(120.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(0.9375),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
}

TEST_F(EngineSyncTest, EnableOneDeckInitsMaster) {
    // If we set the internal clock to master and enable sync on one deck,
    // the clock takes that deck's tempo and phase.
    ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->set(124.0);
    ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "beat_distance"))->set(0.5);
    QScopedPointer<ControlProxy> pButtonMasterSync(
            new ControlProxy(m_sInternalClockGroup, "sync_master"));
    pButtonMasterSync->set(SYNC_MASTER);
    ProcessBuffer();

    // Set up the deck to play.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(130.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->set(0.2);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);

    // Enable sync on the deck.
    m_pEngineSync->requestEnableSync(m_pEngineSync->getSyncableForGroup(m_sGroup1), true);

    // The internal clock is still master.
    assertIsMaster(m_sInternalClockGroup);

    // It took the deck's tempo and beat distance.
    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(130.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(0.2, ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get());
    EXPECT_FLOAT_EQ(0.2,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "beat_distance"))
                    ->get());

    // Enable a second deck: the tempo and phase stay.
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(140.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "beat_distance"))->set(0.2);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    m_pEngineSync->requestEnableSync(m_pEngineSync->getSyncableForGroup(m_sGroup2), true);

    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(130.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
    EXPECT_FLOAT_EQ(0.2, ControlObject::getControl(ConfigKey(m_sGroup2, "beat_distance"))->get());
    EXPECT_FLOAT_EQ(0.2,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "beat_distance"))
                    ->get());
}

TEST_F(EngineSyncTest, EnableOneDeckInitializesMaster) {
    // Enabling sync on a single deck makes the internal clock master with
    // that deck's tempo and phase.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(130.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->set(0.2);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);

    // Enable sync on the deck.
    m_pEngineSync->requestEnableSync(m_pEngineSync->getSyncableForGroup(m_sGroup1), true);

    // The internal clock is master.
    assertIsMaster(m_sInternalClockGroup);

    // It took the deck's tempo and beat distance.
    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(130.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(0.2, ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get());
    EXPECT_FLOAT_EQ(0.2,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "beat_distance"))
                    ->get());
}

TEST_F(EngineSyncTest, LoadTrackInitializesMaster) {
    // Start with no master and eject every deck.
    m_pChannel1->getEngineBuffer()->slotEjectTrack(1.0);
    m_pChannel2->getEngineBuffer()->slotEjectTrack(1.0);
    m_pChannel3->getEngineBuffer()->slotEjectTrack(1.0);

    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);

    // The first synced deck that gets a track sets the clock's tempo.
    m_pMixerDeck1->loadFakeTrack(false, 140.0);

    EXPECT_FLOAT_EQ(140.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());

    // Eject the track, enable sync on the empty second deck and load
    // another track into the first: it decides the tempo again.
    m_pChannel1->getEngineBuffer()->slotEjectTrack(1.0);

    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled2->set(1.0);

    m_pMixerDeck1->loadFakeTrack(false, 128.0);

    EXPECT_FLOAT_EQ(128.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(128.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());

    // A track loaded into the second synced deck follows.
    m_pMixerDeck2->loadFakeTrack(false, 110.0);

    EXPECT_FLOAT_EQ(128.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(128.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(128.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
}

TEST_F(EngineSyncTest, LoadTrackResetTempoOption) {
    // Make sure playing decks with master sync enabled do not change tempo
    // when the "Reset Speed/Tempo" preference is set and a track is loaded
    // to another deck with master sync enabled.
    m_pConfig->set(ConfigKey("[Controls]", "SpeedAutoReset"), ConfigValue(3));

    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);

    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled2->set(1.0);

    TrackPointer track1 = m_pMixerDeck1->loadFakeTrack(false, 140.0);

    EXPECT_FLOAT_EQ(140.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());

    // Start playing deck 1, load deck 2: both run at 140.
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    TrackPointer track2 = m_pMixerDeck2->loadFakeTrack(false, 128.0);

    EXPECT_FLOAT_EQ(140.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());

    // Repeat with the speed and pitch reset.
    m_pConfig->set(ConfigKey("[Controls]", "SpeedAutoReset"), ConfigValue(2));
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    m_pMixerDeck1->slotLoadTrack(track1, true);
    m_pMixerDeck1->slotTrackLoaded(track1, m_pTrack1);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    m_pMixerDeck2->slotLoadTrack(track2, false);
    m_pMixerDeck2->slotTrackLoaded(track2, m_pTrack2);

    EXPECT_FLOAT_EQ(140.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());

    // Without any reset.
    m_pConfig->set(ConfigKey("[Controls]", "SpeedAutoReset"), ConfigValue(0));
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.0);
    m_pMixerDeck1->slotLoadTrack(track1, true);
    m_pMixerDeck1->slotTrackLoaded(track1, m_pTrack1);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    m_pMixerDeck2->slotLoadTrack(track2, false);
    m_pMixerDeck2->slotTrackLoaded(track2, m_pTrack2);

    EXPECT_FLOAT_EQ(128.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(128.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(128.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());

    // With sync off, the speed reset puts each deck back to its own tempo.
    m_pConfig->set(ConfigKey("[Controls]", "SpeedAutoReset"), ConfigValue(3));
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.5);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.5);
    pButtonSyncEnabled1->set(0.0);
    pButtonSyncEnabled2->set(0.0);
    m_pMixerDeck1->slotLoadTrack(track1, true);
    m_pMixerDeck1->slotTrackLoaded(track1, m_pTrack1);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    m_pMixerDeck2->slotLoadTrack(track2, false);
    m_pMixerDeck2->slotTrackLoaded(track2, m_pTrack2);

    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(128.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());

    m_pConfig->set(ConfigKey("[Controls]", "SpeedAutoReset"), ConfigValue(2));
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.5);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.5);
    pButtonSyncEnabled1->set(0.0);
    pButtonSyncEnabled2->set(0.0);
    m_pMixerDeck1->slotLoadTrack(track1, true);
    m_pMixerDeck1->slotTrackLoaded(track1, m_pTrack1);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    m_pMixerDeck2->slotLoadTrack(track2, false);
    m_pMixerDeck2->slotTrackLoaded(track2, m_pTrack2);

    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(128.0, ControlObject::getControl(ConfigKey(m_sGroup2, "bpm"))->get());
}

TEST_F(EngineSyncTest, EnableOneDeckSliderUpdates) {
    // If we enable a deck to be master, the internal slider should
    // immediately update.
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));

    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(130.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);

    // Set the deck to follower.
    pButtonSyncEnabled1->set(1.0);
    ProcessBuffer();

    // The internal clock is master.
    assertIsMaster(m_sInternalClockGroup);

    // Internal clock rate should be set.
    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
}

TEST_F(EngineSyncTest, SyncToNonSyncDeck) {
    // If deck 1 is playing, and deck 2 presses sync, deck 2 should sync to
    // deck 1 even if deck 1 is not a sync deck.
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));

    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(130.0);
    ProcessBuffer();
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);

    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(100.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.0);

    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    // A short press of sync is a one-off sync.
    pButtonSyncEnabled2->set(1.0);
    pButtonSyncEnabled2->set(0.0);
    ProcessBuffer();

    // There should be no master, and deck 2 should match deck 1.
    assertNoMaster();
    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    assertSyncOff(m_sGroup2);
    EXPECT_FLOAT_EQ(getRateSliderValue(1.3),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());

    // Reset the rate of deck 2, and sync deck 1 to deck 2 with a press.
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.0);
    pButtonSyncEnabled1->set(1.0);
    pButtonSyncEnabled1->set(0.0);
    ProcessBuffer();

    // Deck 1 matches deck 2, and there is still no master.
    EXPECT_EQ(0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "sync_master"))->get());
    EXPECT_FLOAT_EQ(100.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_EQ(nullptr, m_pEngineSync->getMaster());
    EXPECT_EQ(nullptr, m_pEngineSync->getMasterSyncable());
    EXPECT_EQ(SYNC_NONE, ControlObject::getControl(ConfigKey(m_sGroup1, "sync_mode"))->get());
    EXPECT_EQ(0, ControlObject::getControl(ConfigKey(m_sGroup1, "sync_enabled"))->get());
    EXPECT_EQ(0, ControlObject::getControl(ConfigKey(m_sGroup1, "sync_master"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(100.0 / 130.0),
            ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->get());

    // Stop deck 1 and press sync on it again: deck 2 is left alone.
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    pButtonSyncEnabled1->set(1.0);
    pButtonSyncEnabled1->set(0.0);
    ProcessBuffer();

    EXPECT_EQ(0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "sync_master"))->get());
    EXPECT_FLOAT_EQ(100.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_EQ(nullptr, m_pEngineSync->getMaster());
    EXPECT_EQ(nullptr, m_pEngineSync->getMasterSyncable());
    EXPECT_EQ(SYNC_NONE, ControlObject::getControl(ConfigKey(m_sGroup2, "sync_mode"))->get());
    EXPECT_EQ(0, ControlObject::getControl(ConfigKey(m_sGroup2, "sync_enabled"))->get());
    EXPECT_EQ(0, ControlObject::getControl(ConfigKey(m_sGroup2, "sync_master"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(1.0),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
}

TEST_F(EngineSyncTest, MomentarySyncDependsOnPlayingStates) {
    // Like the test above, with each combination of playing and stopped
    // decks.
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));

    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(100.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);

    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(130.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    // Both decks playing: deck 1 takes deck 2's tempo.
    ProcessBuffer();
    pButtonSyncEnabled1->set(1.0);
    pButtonSyncEnabled1->set(0.0);
    ProcessBuffer();

    assertNoMaster();
    assertSyncOff(m_sGroup1);
    assertSyncOff(m_sGroup2);
    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    // Deck 1 stopped, deck 2 playing.
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);
    ProcessBuffer();
    pButtonSyncEnabled1->set(1.0);
    pButtonSyncEnabled1->set(0.0);
    ProcessBuffer();

    assertNoMaster();
    assertSyncOff(m_sGroup1);
    assertSyncOff(m_sGroup2);
    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    // Both decks stopped.
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(0.0);
    ProcessBuffer();
    pButtonSyncEnabled1->set(1.0);
    pButtonSyncEnabled1->set(0.0);
    ProcessBuffer();

    assertNoMaster();
    assertSyncOff(m_sGroup1);
    assertSyncOff(m_sGroup2);
    EXPECT_FLOAT_EQ(130.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    // Deck 1 playing, deck 2 stopped: the clock takes deck 1's own tempo.
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(0.0);
    ProcessBuffer();
    pButtonSyncEnabled1->set(1.0);
    pButtonSyncEnabled1->set(0.0);
    ProcessBuffer();

    assertNoMaster();
    assertSyncOff(m_sGroup1);
    assertSyncOff(m_sGroup2);
    EXPECT_FLOAT_EQ(100.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
}

TEST_F(EngineSyncTest, EjectTrackSyncRemains) {
    QScopedPointer<ControlProxy> pButtonMasterSync(
            new ControlProxy(m_sInternalClockGroup, "sync_master"));
    pButtonMasterSync->set(1.0);

    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(120.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);
    ProcessBuffer();

    // Eject the track: the deck stays a follower.
    QScopedPointer<ControlProxy> pButtonEject1(new ControlProxy(m_sGroup1, "eject"));
    pButtonEject1->set(1.0);
    // When an eject happens, the bpm gets set to zero.
    pFileBpm1->set(0.0);
    ProcessBuffer();

    assertIsFollower(m_sGroup1);
}

TEST_F(EngineSyncTest, FileBpmChangesDontAffectMaster) {
    // Under the internal clock, a later change of a follower's file bpm
    // leaves the clock's tempo alone.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(100.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);
    ProcessBuffer();

    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(120.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled2->set(1.0);
    ProcessBuffer();

    // Update the file bpm of the first deck: the clock keeps its tempo.
    pFileBpm1->set(160.0);
    EXPECT_FLOAT_EQ(100.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
}

TEST_F(EngineSyncTest, ExplicitMasterPostProcessed) {
    // An explicit master deck is processed like any playing deck.
    QScopedPointer<ControlProxy> pButtonMasterSync1(
            new ControlProxy(m_sGroup1, "sync_mode"));
    pButtonMasterSync1->set(SYNC_MASTER);
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(160.0);
    ProcessBuffer();

    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ProcessBuffer();

    EXPECT_FLOAT_EQ(0.0023219956, m_pChannel1->getEngineBuffer()->getVisualPlayPos());
}

TEST_F(EngineSyncTest, ZeroBPMRateAdjustIgnored) {
    // If a deck's file bpm is 0, its rate changes move no other deck.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(0.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.0));
    ProcessBuffer();

    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(120.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled2->set(1.0);
    ProcessBuffer();

    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.3));

    EXPECT_FLOAT_EQ(getRateSliderValue(1.0),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());

    // Also try as master.
    pButtonSyncEnabled1->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "sync_mode"))->set(SYNC_MASTER);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.4));

    EXPECT_FLOAT_EQ(0, ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());

    // Also try as follower.
    pButtonSyncEnabled1->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "sync_mode"))->set(SYNC_FOLLOWER);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(0.9));

    EXPECT_FLOAT_EQ(0, ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
}

TEST_F(EngineSyncTest, ZeroLatencyRateChange) {
    // A rate change of the master takes effect without a callback of
    // delay: two equal decks keep identical beat distances.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(128.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(128.0);
    setBeatGrid(m_pTrack1, 128.0);
    setBeatGrid(m_pTrack2, 128.0);

    ControlObject::getControl(ConfigKey(m_sGroup1, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "sync_mode"))->set(SYNC_MASTER);
    ControlObject::getControl(ConfigKey(m_sGroup1, "sync_mode"))->set(SYNC_FOLLOWER);

    // Exaggerate the effect with a high rate.
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(getRateSliderValue(10.0));

    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    EXPECT_EQ(ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get(),
            ControlObject::getControl(ConfigKey(m_sGroup2, "beat_distance"))->get());

    ProcessBuffer();
    ProcessBuffer();
    ProcessBuffer();

    EXPECT_GT(ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get(), 0);
    EXPECT_EQ(ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get(),
            ControlObject::getControl(ConfigKey(m_sGroup2, "beat_distance"))->get());
}

TEST_F(EngineSyncTest, HalfDoubleBpmTest) {
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(70);
    setBeatGrid(m_pTrack1, 70);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(140);
    setBeatGrid(m_pTrack2, 140);

    ControlObject::getControl(ConfigKey(m_sGroup1, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "sync_mode"))->set(SYNC_MASTER);
    ControlObject::getControl(ConfigKey(m_sGroup1, "sync_mode"))->set(SYNC_FOLLOWER);

    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    ProcessBuffer();

    EXPECT_EQ(0.5, m_pChannel1->getEngineBuffer()->m_pSyncControl->m_masterBpmAdjustFactor);
    EXPECT_EQ(1.0, m_pChannel2->getEngineBuffer()->m_pSyncControl->m_masterBpmAdjustFactor);

    // Do lots of processing to make sure we get over the 0.5 beat_distance
    // barrier.
    ProcessBuffer();

    EXPECT_FLOAT_EQ(m_pChannel1->getEngineBuffer()->m_pSyncControl->getBeatDistance(),
            m_pChannel2->getEngineBuffer()->m_pSyncControl->getBeatDistance());

    // Now swap the roles.
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "sync_mode"))->set(SYNC_FOLLOWER);
    ControlObject::getControl(ConfigKey(m_sGroup1, "sync_mode"))->set(SYNC_MASTER);

    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.0));
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    ProcessBuffer();

    EXPECT_EQ(1.0, m_pChannel1->getEngineBuffer()->m_pSyncControl->m_masterBpmAdjustFactor);
    EXPECT_EQ(2.0, m_pChannel2->getEngineBuffer()->m_pSyncControl->m_masterBpmAdjustFactor);

    // Exaggerate the effect with a high rate.
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(getRateSliderValue(2.0));

    ProcessBuffer();

    EXPECT_FLOAT_EQ(m_pChannel1->getEngineBuffer()->m_pSyncControl->getBeatDistance(),
            m_pChannel2->getEngineBuffer()->m_pSyncControl->getBeatDistance());
}

TEST_F(EngineSyncTest, HalfDoubleThenPlay) {
    // Decks of 80 and 175 bpm that join sync while stopped keep the clock
    // at 175 when they start, and play in phase.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(80.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(175.0);
    setBeatGrid(m_pTrack1, 80.0);
    setBeatGrid(m_pTrack2, 175.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.0));

    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);
    pButtonSyncEnabled2->set(1.0);

    ControlObject::getControl(ConfigKey(m_sGroup1, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "quantize"))->set(1.0);

    EXPECT_FLOAT_EQ(175.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    EXPECT_FLOAT_EQ(175.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());

    ProcessBuffer();
    ProcessBuffer();
    ProcessBuffer();

    EXPECT_FLOAT_EQ(m_pChannel1->getEngineBuffer()->m_pSyncControl->getBeatDistance(),
            m_pChannel2->getEngineBuffer()->m_pSyncControl->getBeatDistance());

    // Leave and rejoin sync in the other order.
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(0.0);

    pButtonSyncEnabled1->set(0.0);
    pButtonSyncEnabled2->set(0.0);
    pButtonSyncEnabled2->set(1.0);
    pButtonSyncEnabled1->set(1.0);

    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    ProcessBuffer();
    ProcessBuffer();
    ProcessBuffer();

    EXPECT_FLOAT_EQ(m_pChannel1->getEngineBuffer()->m_pSyncControl->getBeatDistance(),
            m_pChannel2->getEngineBuffer()->m_pSyncControl->getBeatDistance());
}

TEST_F(EngineSyncTest, HalfDoubleInternalClockTest) {
    // Two stopped decks of 70 and 140 bpm join sync: the clock takes 140
    // and neither rate slider moves.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(70);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(140);
    setBeatGrid(m_pTrack1, 70);
    setBeatGrid(m_pTrack2, 140);

    ControlObject::getControl(ConfigKey(m_sGroup1, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "sync_enabled"))->set(1);
    ControlObject::getControl(ConfigKey(m_sGroup2, "sync_enabled"))->set(1);

    EXPECT_FLOAT_EQ(140.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(1.0),
            ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->get());
    EXPECT_FLOAT_EQ(getRateSliderValue(1.0),
            ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->get());
}

TEST_F(EngineSyncTest, SyncPhaseToPlayingNonSyncDeck) {
    // A deck that turns sync on while no other deck is in sync takes the
    // tempo of a non-sync deck, and its phase once that deck plays.
    ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->set(0.2);
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(130.0);
    setBeatGrid(m_pTrack1, 130.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "quantize"))->set(1.0);

    ControlObject::getControl(ConfigKey(m_sGroup2, "beat_distance"))->set(0.8);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(getRateSliderValue(1.0));
    setBeatGrid(m_pTrack2, 100.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(100.0);

    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);

    // The clock takes deck 2's tempo and deck 1's own phase.
    EXPECT_FLOAT_EQ(100.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(100.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_FLOAT_EQ(0.2, ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get());
    EXPECT_FLOAT_EQ(0.2,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "beat_distance"))
                    ->get());

    // Restart deck 1 while deck 2 plays: it takes deck 2's phase.
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ProcessBuffer();

    EXPECT_LT(0.8, ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get());
    EXPECT_LT(0.8,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "beat_distance"))
                    ->get());

    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(0.0);
    pButtonSyncEnabled1->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "rate"))->set(getRateSliderValue(1.0));
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(0.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled2->set(0.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "rate"))->set(getRateSliderValue(1.0));

    // Of two stopped non-sync decks with grids, the first is the target.
    ControlObject::getControl(ConfigKey(m_sGroup3, "beat_distance"))->set(0.6);
    setBeatGrid(m_pTrack3, 140.0);
    QScopedPointer<ControlProxy> pFileBpm3(new ControlProxy(m_sGroup3, "file_bpm"));
    pFileBpm3->set(140.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled3(
            new ControlProxy(m_sGroup3, "sync_enabled"));
    pButtonSyncEnabled3->set(1.0);
    ProcessBuffer();

    EXPECT_FLOAT_EQ(130.0, ControlObject::getControl(ConfigKey(m_sGroup3, "bpm"))->get());

    // Back to its own tempo.
    ControlObject::getControl(ConfigKey(m_sGroup3, "rate"))->set(getRateSliderValue(1.0));
    ProcessBuffer();
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup3, "bpm"))->get());

    pButtonSyncEnabled1->set(1.0);
    ProcessBuffer();

    ControlObject::getControl(ConfigKey(m_sGroup3, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ProcessBuffer();

    EXPECT_FLOAT_EQ(140.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
    EXPECT_FLOAT_EQ(140.0, ControlObject::getControl(ConfigKey(m_sGroup1, "bpm"))->get());
    EXPECT_GT(0.7, ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get());
    EXPECT_GT(0.7,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "beat_distance"))
                    ->get());
}

TEST_F(EngineSyncTest, UserTweakBeatDistance) {
    // A deck nudged by the user while another synced deck played ends in
    // the clock's phase, with no offset left, once it plays alone.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(128.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(128.0);
    setBeatGrid(m_pTrack1, 128.0);
    setBeatGrid(m_pTrack2, 128.0);

    ControlObject::getControl(ConfigKey(m_sGroup1, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "quantize"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup1, "sync_enabled"))->set(1);
    ControlObject::getControl(ConfigKey(m_sGroup2, "sync_enabled"))->set(1);
    ControlObject::getControl(ConfigKey(m_sGroup1, "play"))->set(1.0);
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(1.0);

    // Spin the wheel, causing the useroffset for group1 to get set.
    ControlObject::getControl(ConfigKey(m_sGroup1, "wheel"))->set(0.4);
    for (int i = 0; i < 10; ++i) {
        ProcessBuffer();
    }
    // Stop spinning and let it settle.
    ControlObject::getControl(ConfigKey(m_sGroup1, "wheel"))->set(0.0);
    for (int i = 0; i < 10; ++i) {
        ProcessBuffer();
    }

    // Stop the second deck. This causes the first deck to be the only
    // synced one playing, which resets its offset.
    ControlObject::getControl(ConfigKey(m_sGroup2, "play"))->set(0.0);
    ProcessBuffer();

    // The beat distance of the deck should match the internal clock's.
    double difference = fabs(
            ControlObject::getControl(ConfigKey(m_sGroup1, "beat_distance"))->get() -
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "beat_distance"))
                    ->get());
    EXPECT_LT(difference, .00001);

    EXPECT_FLOAT_EQ(0.0, m_pChannel1->getEngineBuffer()->m_pBpmControl->m_dUserOffset.getValue());
}

TEST_F(EngineSyncTest, MasterBpmNeverZero) {
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(128.0);

    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);

    pFileBpm1->set(0.0);
    EXPECT_EQ(128.0,
            ControlObject::getControl(ConfigKey(m_sInternalClockGroup, "bpm"))->get());
}

TEST_F(EngineSyncTest, ZeroBpmNaturalRate) {
    // If a track has a zero bpm and a bad beatgrid, make sure the rate
    // doesn't end up something crazy when sync is enabled.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(0.0);
    setBeatGrid(m_pTrack1, 0.0);

    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);

    ProcessBuffer();

    // The local bpm stays 0.
    EXPECT_EQ(0.0, ControlObject::getControl(ConfigKey(m_sGroup1, "local_bpm"))->get());
}

TEST_F(EngineSyncTest, QuantizeImpliesSyncPhase) {
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    QScopedPointer<ControlProxy> pButtonBeatsync1(new ControlProxy(m_sGroup1, "beatsync"));
    QScopedPointer<ControlProxy> pButtonBeatsyncPhase1(
            new ControlProxy(m_sGroup1, "beatsync_phase"));
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));

    ControlObject::set(ConfigKey(m_sGroup1, "beat_distance"), 0.2);
    pFileBpm1->set(130.0);
    setBeatGrid(m_pTrack1, 130.0);

    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    ControlObject::set(ConfigKey(m_sGroup2, "beat_distance"), 0.8);
    ControlObject::set(ConfigKey(m_sGroup2, "rate"), 0.0);
    setBeatGrid(m_pTrack2, 100.0);
    pFileBpm2->set(100.0);

    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup2, "play"), 1.0);
    ProcessBuffer();

    pButtonSyncEnabled1->set(1.0);
    ProcessBuffer();

    // Deck 1 is in phase with deck 2 without quantize.
    ASSERT_DOUBLE_EQ(0.025155996658969195,
            ControlObject::get(ConfigKey(m_sGroup1, "beat_distance")));

    pButtonSyncEnabled1->set(0.0);
    ControlObject::set(ConfigKey(m_sGroup1, "quantize"), 1.0);
    ProcessBuffer();
    pButtonSyncEnabled1->set(1.0);
    ProcessBuffer();

    ASSERT_DOUBLE_EQ(0.077604743399185772,
            ControlObject::get(ConfigKey(m_sGroup1, "beat_distance")));

    pButtonSyncEnabled1->set(0.0);
    ControlObject::set(ConfigKey(m_sGroup1, "quantize"), 0.0);
    ProcessBuffer();
    pButtonBeatsyncPhase1->set(1.0);
    ProcessBuffer();

    ASSERT_DOUBLE_EQ(0.11610813658949772,
            ControlObject::get(ConfigKey(m_sGroup1, "beat_distance")));

    ControlObject::set(ConfigKey(m_sGroup1, "beat_distance"), 0.2);
    ControlObject::set(ConfigKey(m_sGroup1, "rate"), 1.0);
    ProcessBuffer();
    pButtonBeatsync1->set(1.0);
    ProcessBuffer();

    // Beatsync without quantize matches the tempo only.
    ASSERT_DOUBLE_EQ(0.16263690384739582,
            ControlObject::get(ConfigKey(m_sGroup1, "beat_distance")));

    ProcessBuffer();
    ControlObject::set(ConfigKey(m_sGroup1, "quantize"), 1.0);
    pButtonBeatsync1->set(1.0);
    ProcessBuffer();

    // With quantize it aligns the phase too.
    ASSERT_DOUBLE_EQ(0.19350798541791794,
            ControlObject::get(ConfigKey(m_sGroup1, "beat_distance")));
}

TEST_F(EngineSyncTest, SeekStayInPhase) {
    ControlObject::set(ConfigKey(m_sGroup1, "quantize"), 1.0);

    ControlObject::set(ConfigKey(m_sGroup1, "beat_distance"), 0.2);
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(130.0);
    setBeatGrid(m_pTrack1, 130.0);

    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
    ProcessBuffer();

    // A quantized seek keeps the phase.
    ControlObject::set(ConfigKey(m_sGroup1, "playposition"), 0.2);
    ProcessBuffer();

    ASSERT_DOUBLE_EQ(0.20464410501585786, ControlObject::get(ConfigKey(m_sGroup1, "playposition")));
}

TEST_F(EngineSyncTest, SyncWithoutBeatgrid) {
    // This tests for a bug where enabling sync on a deck that has no beat
    // grid neighbour changed its rate.
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(128.0);
    setBeatGrid(m_pTrack1, 128.0);
    m_pTrack2->setBeats(BeatsPointer());

    ControlObject::set(ConfigKey(m_sGroup1, "rate"), 0.5);
    ProcessBuffer();

    ControlObject::set(ConfigKey(m_sGroup1, "sync_enabled"), 1);
    ProcessBuffer();

    ASSERT_DOUBLE_EQ(0.5, ControlObject::get(ConfigKey(m_sGroup1, "rate")));
}

TEST_F(EngineSyncTest, QuantizeHotCueActivate) {
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    ControlObject::set(ConfigKey(m_sGroup1, "beat_distance"), 0.2);
    pFileBpm1->set(130.0);
    setBeatGrid(m_pTrack1, 130.0);

    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    QScopedPointer<ControlProxy> pHotCue2Activate(
            new ControlProxy(m_sGroup2, "hotcue_1_activate"));
    ControlObject::set(ConfigKey(m_sGroup2, "beat_distance"), 0.8);
    setBeatGrid(m_pTrack2, 100.0);
    pFileBpm2->set(100.0);

    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);

    // Set hot cue 1 of the stopped deck 2 at its start.
    pHotCue2Activate->set(1.0);
    ProcessBuffer();
    pHotCue2Activate->set(0.0);
    ProcessBuffer();

    // Preview from the hot cue without quantize: exactly on the cue.
    ControlObject::set(ConfigKey(m_sGroup2, "quantize"), 0.0);
    pHotCue2Activate->set(1.0);
    ProcessBuffer();

    ASSERT_DOUBLE_EQ(0.019349962207105064,
            ControlObject::get(ConfigKey(m_sGroup2, "beat_distance")));

    pHotCue2Activate->set(0.0);
    ProcessBuffer();

    // With quantize: in phase with the playing deck 1.
    ControlObject::set(ConfigKey(m_sGroup2, "quantize"), 1.0);
    pHotCue2Activate->set(1.0);
    ProcessBuffer();

    ASSERT_DOUBLE_EQ(0.11997394884298185,
            ControlObject::get(ConfigKey(m_sGroup2, "beat_distance")));

    pHotCue2Activate->set(0.0);
    ProcessBuffer();
}

TEST_F(EngineSyncTest, ChangeBeatGrid) {
    // A playing follower whose track gets a beat grid is brought to the
    // master's tempo, or half of it where that is nearer.
    setBeatGrid(m_pTrack1, 130.0);
    QScopedPointer<ControlProxy> pFileBpm1(new ControlProxy(m_sGroup1, "file_bpm"));
    pFileBpm1->set(130.0);
    QScopedPointer<ControlProxy> pButtonSyncEnabled1(
            new ControlProxy(m_sGroup1, "sync_enabled"));
    pButtonSyncEnabled1->set(1.0);
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);

    ProcessBuffer();

    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sGroup1, "bpm")));
    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sInternalClockGroup, "bpm")));

    // Sync deck 2 without a tempo.
    QScopedPointer<ControlProxy> pButtonSyncEnabled2(
            new ControlProxy(m_sGroup2, "sync_enabled"));
    pButtonSyncEnabled2->set(1.0);
    ControlObject::set(ConfigKey(m_sGroup2, "play"), 1.0);

    ProcessBuffer();

    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sGroup1, "bpm")));
    EXPECT_FLOAT_EQ(0.0, ControlObject::get(ConfigKey(m_sGroup2, "bpm")));
    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sInternalClockGroup, "bpm")));

    // Stop deck 1 so deck 2 is the only one playing.
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 0.0);
    ProcessBuffer();

    // Give deck 2 a beat grid.
    setBeatGrid(m_pTrack2, 140.0);
    QScopedPointer<ControlProxy> pFileBpm2(new ControlProxy(m_sGroup2, "file_bpm"));
    pFileBpm2->set(140.0);

    ProcessBuffer();

    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sGroup1, "bpm")));
    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sGroup2, "bpm")));
    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sInternalClockGroup, "bpm")));

    ProcessBuffer();

    // A grid nearer half the master's tempo.
    setBeatGrid(m_pTrack2, 75.0);
    pFileBpm2->set(75.0);

    ProcessBuffer();

    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sGroup1, "bpm")));
    EXPECT_FLOAT_EQ(65.0, ControlObject::get(ConfigKey(m_sGroup2, "bpm")));
    EXPECT_FLOAT_EQ(130.0, ControlObject::get(ConfigKey(m_sInternalClockGroup, "bpm")));
}

} // namespace
