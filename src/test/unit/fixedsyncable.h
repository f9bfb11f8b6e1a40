#pragma once

#include <QString>

#include "engine/sync/syncable.h"

class EngineChannel;

// A playing deck at 120 BPM as the sync engine sees it: it keeps the mode
// it is told (a test may also set m_mode to make it disagree) and ignores
// what the master sends.
class FixedSyncable : public Syncable {
  public:
    explicit FixedSyncable(EngineChannel* pChannel = nullptr,
            const QString& group = QStringLiteral("[Channel1]"))
            : m_pChannel(pChannel),
              m_group(group) {
    }
    const QString& getGroup() const override {
        return m_group;
    }
    EngineChannel* getChannel() const override {
        return m_pChannel;
    }
    void notifySyncModeChanged(SyncMode mode) override {
        m_mode = mode;
    }
    void notifyOnlyPlayingSyncable() override {
    }
    void requestSyncPhase() override {
    }
    SyncMode getSyncMode() const override {
        return m_mode;
    }
    bool isPlaying() const override {
        return true;
    }
    double getBpm() const override {
        return 120.0;
    }
    double getBeatDistance() const override {
        return 0.0;
    }
    double getBaseBpm() const override {
        return 120.0;
    }
    void setMasterBeatDistance(double) override {
    }
    void setMasterBaseBpm(double) override {
    }
    void setMasterBpm(double) override {
    }
    void setMasterParams(double, double, double) override {
    }
    void setInstantaneousBpm(double) override {
    }

    SyncMode m_mode = SYNC_NONE;

  private:
    EngineChannel* const m_pChannel;
    const QString m_group;
};
