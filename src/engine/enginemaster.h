#pragma once

#include <QObject>
#include <QString>
#include <QVarLengthArray>
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/channelhandle.h"
#include "engine/enginechannel.h"
#include "engine/groupfeaturestate.h"
#include "preferences/usersettings.h"
#include "soundio/audiopath.h"
#include "soundio/audiosource.h"
#include "util/retiredlist.h"
#include "util/types.h"

class ControlAudioTaperPot;
class ControlObject;
class ControlPotmeter;
class ControlPushButton;
class EffectsManager;
class EngineEffectsManager;
class EngineDelay;
class EngineSideChain;
class EngineSync;
class EngineTalkoverDucking;
class EngineVuMeter;
class EngineWorkerScheduler;
class AudioPathRegistry;

// The mixing desk of the engine. Owns the channels the players hand it and
// once per sound-card buffer mixes them into the master, headphone and booth
// outputs and the three crossfader buses, and feeds the side chain.
class EngineMaster : public QObject, public AudioSource {
    Q_OBJECT
  public:
    // A record per added channel; the callback and the mixing routines work
    // on it directly (engine thread).
    struct MixerChannel {
        ChannelHandle m_handle;
        EngineChannel* m_pChannel = nullptr; // owned
        CSAMPLE* m_pBuffer = nullptr;        // owned, MAX_BUFFER_LEN samples
        ControlAudioTaperPot* m_pVolumeControl = nullptr;
        ControlPushButton* m_pMuteControl = nullptr;
        GroupFeatureState m_features;
        int m_index = 0; // into the three gain caches
        // The channel's orientation, asked once per callback when the
        // channels are sorted into the mixes.
        EngineChannel::Orientation m_orientation = EngineChannel::CENTER;
    };

    // The gain a channel's last buffer in one mix ended with; the fade-out
    // flag asks the next mix to ramp the channel down to 0 once.
    struct CachedGain {
        CSAMPLE_GAIN m_gain = 0;
        bool m_fadeout = false;
    };

    static constexpr int kPreallocatedChannels = 64;
    typedef QVarLengthArray<MixerChannel*, kPreallocatedChannels> ChannelList;
    typedef QVarLengthArray<CachedGain, kPreallocatedChannels> CachedGainList;

    // What gain a channel gets in one mix for the current buffer.
    class GainCalculator {
      public:
        virtual double getGain(const MixerChannel* pChannel) const = 0;

      protected:
        ~GainCalculator() = default;
    };

    // Headphone mix: one gain for every channel.
    class PflGainCalculator final : public GainCalculator {
      public:
        double getGain(const MixerChannel* pChannel) const override;
        void setGain(double gain) {
            m_dGain = gain;
        }

      private:
        double m_dGain = 0;
    };

    // Talkover mix: the channel's own fader.
    class TalkoverGainCalculator final : public GainCalculator {
      public:
        double getGain(const MixerChannel* pChannel) const override;
    };

    // Buses: fader x crossfader gain of the channel's side x a common
    // volume (the talkover ducking).
    class OrientationVolumeGainCalculator final : public GainCalculator {
      public:
        double getGain(const MixerChannel* pChannel) const override;
        void setGains(double leftGain, double centerGain, double rightGain, double volume) {
            m_dLeftGain = leftGain;
            m_dCenterGain = centerGain;
            m_dRightGain = rightGain;
            m_dVolume = volume;
        }

      private:
        double m_dLeftGain = 1.0;
        double m_dCenterGain = 1.0;
        double m_dRightGain = 1.0;
        double m_dVolume = 1.0;
    };

    // pEffectsManager may be null while the engine has no effects.
    EngineMaster(UserSettingsPointer pConfig,
            const QString& group,
            EffectsManager* pEffectsManager,
            ChannelHandleFactory* pChannelHandleFactory,
            bool bEnableSidechain);
    ~EngineMaster() override;

    // Any thread but the callback's, one at a time; also while the
    // callback runs. Takes ownership. The callback hears the channel from
    // its next start on.
    void addChannel(EngineChannel* pChannel);
    ChannelHandleAndGroup registerChannelGroup(const QString& group);

    // From the callback: the channels of its table; from other threads:
    // every added channel.
    EngineChannel* getChannel(const QString& group);
    const CSAMPLE* getChannelBuffer(const QString& group) const;
    const CSAMPLE* getHeadphoneBuffer() const {
        return m_pHead;
    }
    const CSAMPLE* getMasterBuffer() const {
        return m_pMaster;
    }
    // The scheduler every callback ends with. Between callbacks a caller
    // on the engine thread may run it again, as the next callback would.
    EngineWorkerScheduler* getWorkerScheduler() const {
        return m_pWorkerScheduler;
    }
    EngineSync* getEngineSync() const {
        return m_pEngineSync;
    }
    // Null when the master was made without one.
    EngineSideChain* getSideChain() const {
        return m_pEngineSideChain;
    }

    // Announces the master, headphone, booth, bus and record/broadcast
    // outputs, and the side chain's record/broadcast input. Main thread.
    void registerAudioPaths(AudioPathRegistry* pRegistry);

    const CSAMPLE* buffer(AudioOutput output) const override;
    void onOutputConnected(AudioOutput output) override;
    void onOutputDisconnected(AudioOutput output) override;

    // The sound manager calls these for every input path it opens or
    // closes: a microphone path counts towards num_mics_configured, which
    // lets the talkover reach the master; a record/broadcast path takes over
    // the side chain's input.
    void onInputConnected(AudioInput input);
    void onInputDisconnected(AudioInput input);

    // Sound callback thread, once per device buffer; at most MAX_BUFFER_LEN
    // samples. Takes no lock, allocates nothing and never waits.
    void process(const int iBufferSize);

    // The mixing routines, engine thread. Gains ramp from each channel's
    // cached gain to the new one over the buffer, then the channel's
    // post-fader effects run; without an effects manager only the gains.
    // Mixes into pOutput; the channel buffers stay untouched.
    static void applyEffectsAndMixChannels(const GainCalculator& gainCalculator,
            const ChannelList* pActiveChannels,
            CachedGainList* pChannelGainCache,
            CSAMPLE* pOutput,
            const ChannelHandle& outputHandle,
            unsigned int iBufferSize,
            unsigned int iSampleRate,
            EngineEffectsManager* pEngineEffectsManager);
    // Gains every channel buffer in place, then sums them into pOutput.
    static void applyEffectsInPlaceAndMixChannels(const GainCalculator& gainCalculator,
            const ChannelList* pActiveChannels,
            CachedGainList* pChannelGainCache,
            CSAMPLE* pOutput,
            const ChannelHandle& outputHandle,
            unsigned int iBufferSize,
            unsigned int iSampleRate,
            EngineEffectsManager* pEngineEffectsManager);

  protected:
    ControlObject* m_pMasterEnabled;
    ControlObject* m_pHeadphoneEnabled;
    ControlObject* m_pBoothEnabled;

  private:
    enum class TalkoverMix {
        PreBooth = 0,   // the talkover reaches the master after the booth copy
        SidechainOnly = 1,
        PostBooth = 2,  // the booth hears the talkover too
    };

    // The channels one callback works on, with the gain caches and the
    // active lists sized for all of them. Built whole by addChannel; the
    // callback takes a new one at its start and hands the old one back
    // through the retired list, which addChannel and the destructor free.
    struct ChannelTable {
        explicit ChannelTable(int numChannels);

        QVarLengthArray<MixerChannel*, kPreallocatedChannels> m_channels;
        CachedGainList m_channelMasterGainCache;
        CachedGainList m_channelHeadphoneGainCache;
        CachedGainList m_channelTalkoverGainCache;
        ChannelList m_activeChannels;
        ChannelList m_activeBusChannels[3];
        ChannelList m_activeHeadphoneChannels;
        ChannelList m_activeTalkoverChannels;
        ChannelTable* pNextRetired = nullptr;
    };

    // Callback: switches to the newest published table, carrying the gains
    // over. No lock, no allocation.
    void takePublishedTable();
    const MixerChannel* findChannel(const QString& group) const;

    void processChannels(int iBufferSize);
    void processHeadphones(CSAMPLE_GAIN masterMixGainInHeadphones);
    // The master channel's post-fader effects, before the master gain.
    void applyMasterEffects();
    // Default features carrying the master gain.
    GroupFeatureState masterFeatures() const;
    void copyToBooth();
    void applyMasterGain();
    void copyToSidechain();
    TalkoverMix talkoverMix() const;

    CSAMPLE* m_pMaster;
    ChannelHandleFactory* m_pChannelHandleFactory;
    // Callback only (set up by the constructor).
    ChannelTable* m_pTable;
    // Published by addChannel, taken by the callback.
    std::atomic<ChannelTable*> m_pPublishedTable{nullptr};
    // Pushed by the callback, freed by the adding side.
    RetiredList<ChannelTable> m_retiredTables;
    // Every added channel in order, for the adding side and other threads.
    mutable std::mutex m_channelsMutex;
    std::vector<MixerChannel*> m_allChannels; // guarded by m_channelsMutex
    // Serialises whole additions (building and publishing a table).
    std::mutex m_addMutex;
    unsigned int m_iSampleRate = 0;
    unsigned int m_iBufferSize = 0;
    CSAMPLE* m_pOutputBusBuffers[3];
    CSAMPLE* m_pBooth;
    CSAMPLE* m_pHead;
    CSAMPLE* m_pTalkover;
    CSAMPLE* m_pSidechainMix;
    EngineWorkerScheduler* m_pWorkerScheduler;
    EngineSync* m_pEngineSync;
    // The engine side of the effects; null without an effects manager.
    EngineEffectsManager* m_pEngineEffectsManager;
    ControlAudioTaperPot* m_pMasterGain;
    ControlAudioTaperPot* m_pBoothGain;
    ControlAudioTaperPot* m_pHeadGain;
    ControlObject* m_pMasterSampleRate;
    ControlObject* m_pMasterLatency;
    ControlObject* m_pMasterAudioBufferSize;
    ControlObject* m_pAudioLatencyOverloadCount;
    ControlObject* m_pNumMicsConfigured;
    ControlPotmeter* m_pAudioLatencyUsage;
    ControlPotmeter* m_pAudioLatencyOverload;
    EngineTalkoverDucking* m_pTalkoverDucking;
    EngineDelay* m_pMasterDelay;
    EngineDelay* m_pHeadDelay;
    EngineDelay* m_pBoothDelay;
    EngineDelay* m_pLatencyCompensationDelay;
    EngineVuMeter* m_pVumeter;
    EngineSideChain* m_pEngineSideChain;
    ControlPotmeter* m_pCrossfader;
    ControlPotmeter* m_pHeadMix;
    ControlPotmeter* m_pBalance;
    ControlPushButton* m_pXFaderMode;
    ControlPotmeter* m_pXFaderCurve;
    ControlPotmeter* m_pXFaderCalibration;
    ControlPushButton* m_pXFaderReverse;
    ControlPushButton* m_pHeadSplitEnabled;
    ControlObject* m_pKeylockEngine;
    PflGainCalculator m_headphoneGain;
    TalkoverGainCalculator m_talkoverGain;
    OrientationVolumeGainCalculator m_masterGain;
    CSAMPLE_GAIN m_masterGainOld = 0;
    CSAMPLE_GAIN m_boothGainOld = 0;
    CSAMPLE_GAIN m_headphoneMasterGainOld = 0;
    CSAMPLE_GAIN m_headphoneGainOld = 1.0f;
    CSAMPLE_GAIN m_balleftOld = 1.0f;
    CSAMPLE_GAIN m_balrightOld = 1.0f;
    const ChannelHandleAndGroup m_masterHandle;
    const ChannelHandleAndGroup m_headphoneHandle;
    const ChannelHandleAndGroup m_masterOutputHandle;
    const ChannelHandleAndGroup m_busTalkoverHandle;
    const ChannelHandleAndGroup m_busLeftHandle;
    const ChannelHandleAndGroup m_busCenterHandle;
    const ChannelHandleAndGroup m_busRightHandle;
    ControlObject* m_pMasterMonoMixdown;
    ControlObject* m_pMasterTalkoverMix;
    // Written by the sound manager's thread, read by the callback.
    std::atomic<bool> m_bExternalRecordBroadcastInputConnected{false};
};
