/*
 * Mixes the active channels into the master, booth, headphone, talkover and side-chain buffers,
 * one audio callback at a time. process drives it: it takes over a newly published channel table,
 * has processChannels sort and render the channels, mixes the resulting lists into buffers, and
 * applies effects, gains and delays, with the talkover mode setting the order of the master steps.
 * Other threads act on this through control values, atomics and the tables that addChannel
 * publishes; finished audio is fetched through buffer. Gains remembered between callbacks let the
 * output levels ramp instead of jump.
 */
#include "engine/enginemaster.h"

#include <QDebug>
#include <QThread>
#include <algorithm>

#include "control/controlaudiotaperpot.h"
#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "effects/effectsmanager.h"
#include "engine/engine.h"
#include "engine/enginebuffer.h"
#include "engine/effects/engineeffectsmanager.h"
#include "engine/enginedelay.h"
#include "engine/enginetalkoverducking.h"
#include "engine/enginevumeter.h"
#include "engine/engineworkerscheduler.h"
#include "engine/enginexfader.h"
#include "engine/sidechain/enginesidechain.h"
#include "engine/sync/enginesync.h"
#include "mixer/playermanager.h"
#include "soundio/audiopathregistry.h"
#include "util/sampleutil.h"
#include "util/stat.h"
#include "util/scopedtimer.h"
#include "util/trace.h"

namespace {

constexpr double kDefaultInternalClockBpm = 124.0;
constexpr int kTimerCompute = Stat::COUNT | Stat::SUM | Stat::AVERAGE |
        Stat::SAMPLE_VARIANCE | Stat::MIN | Stat::MAX;

// Silenced at once because buffer and getChannelBuffer can hand the memory out before a callback
// has filled it. The caller releases it with SampleUtil::free.
CSAMPLE* allocClearedBuffer() {
    CSAMPLE* pBuffer = SampleUtil::alloc(MAX_BUFFER_LEN);
    SampleUtil::clear(pBuffer, MAX_BUFFER_LEN);
    return pBuffer;
}

// Writes every element the list has room for and leaves it empty: the
// callback's appends then fault no fresh page in.
void reserveTouched(EngineMaster::ChannelList* pList, int size) {
    pList->resize(size);
    std::fill(pList->begin(), pList->end(), nullptr);
    pList->clear();
}

bool isOn(const ControlObject* pControl) {
    return pControl->get() != 0.0;
}

// The master whose callback the thread is in, if any.
thread_local const EngineMaster* t_pInCallback = nullptr;

// Marks the thread as inside a callback while the object lives. The destructor restores the
// previous mark and not null, so nested callbacks of two masters leave the outer mark intact.
class ScopedInCallback {
  public:
    explicit ScopedInCallback(const EngineMaster* pMaster)
            : m_pPrevious(t_pInCallback) {
        t_pInCallback = pMaster;
    }
    ~ScopedInCallback() {
        t_pInCallback = m_pPrevious;
    }
    ScopedInCallback(const ScopedInCallback&) = delete;
    ScopedInCallback& operator=(const ScopedInCallback&) = delete;

  private:
    const EngineMaster* const m_pPrevious;
};

} // namespace

// Sizes everything before the table is published, so that the callback need not grow it.
// processChannels appends a channel at most once to a given list, so one entry per channel is
// enough; with 3 channels the active list gets 4.
EngineMaster::ChannelTable::ChannelTable(int numChannels) {
    m_channels.reserve(numChannels);
    m_channelMasterGainCache.resize(numChannels);
    m_channelHeadphoneGainCache.resize(numChannels);
    m_channelTalkoverGainCache.resize(numChannels);
    // The active list also holds the entry reserved for the sync master.
    reserveTouched(&m_activeChannels, numChannels + 1);
    for (ChannelList& busChannels : m_activeBusChannels) {
        reserveTouched(&busChannels, numChannels);
    }
    reserveTouched(&m_activeHeadphoneChannels, numChannels);
    reserveTouched(&m_activeTalkoverChannels, numChannels);
}

// The same gain for each channel: the cue signal ignores the volume control, so a channel can be
// heard in the headphones with its fader down.
double EngineMaster::PflGainCalculator::getGain(const MixerChannel* /*pChannel*/) const {
    return m_dGain;
}

// Only the channel's own volume counts here. Crossfader and ducking are left out, so the talkover
// signal is not lowered by the ducking it triggers.
double EngineMaster::TalkoverGainCalculator::getGain(const MixerChannel* pChannel) const {
    return pChannel->m_pVolumeControl->get();
}

// Multiplies the gain of the channel's side, its volume and the common gain, for which process
// passes the ducking: 0.5, 0.8 and 0.5 give 0.2. The orientation is the one stored by
// processChannels, so gain and bus agree even if it is changed during the callback.
double EngineMaster::OrientationVolumeGainCalculator::getGain(
        const MixerChannel* pChannel) const {
    const double channelVolume = pChannel->m_pVolumeControl->get();
    double orientationGain;
    switch (pChannel->m_orientation) {
    case EngineChannel::LEFT:
        orientationGain = m_dLeftGain;
        break;
    case EngineChannel::RIGHT:
        orientationGain = m_dRightGain;
        break;
    default:
        orientationGain = m_dCenterGain;
        break;
    }
    return (orientationGain * channelVolume) * m_dVolume;
}

EngineMaster::EngineMaster(UserSettingsPointer pConfig,
        const QString& group,
        EffectsManager* pEffectsManager,
        ChannelHandleFactory* pChannelHandleFactory,
        bool bEnableSidechain)
        : m_pChannelHandleFactory(pChannelHandleFactory),
          m_pTable(new ChannelTable(0)),
          m_pEngineEffectsManager(
                  pEffectsManager ? pEffectsManager->getEngineEffectsManager() : nullptr),
          m_masterHandle(registerChannelGroup("[Master]")),
          m_headphoneHandle(registerChannelGroup("[Headphone]")),
          m_masterOutputHandle(registerChannelGroup("[MasterOutput]")),
          m_busTalkoverHandle(registerChannelGroup("[BusTalkover]")),
          m_busLeftHandle(registerChannelGroup("[BusLeft]")),
          m_busCenterHandle(registerChannelGroup("[BusCenter]")),
          m_busRightHandle(registerChannelGroup("[BusRight]")) {
    // Only the master and headphone handles are registered as outputs too, because the effect
    // calls in process name one of these two as their destination. Without an effects manager
    // m_pEngineEffectsManager is null, and those calls are skipped.
    if (pEffectsManager) {
        // The master, the headphones and the buses take effects too.
        pEffectsManager->registerInputChannel(m_masterHandle);
        pEffectsManager->registerInputChannel(m_headphoneHandle);
        pEffectsManager->registerOutputChannel(m_masterHandle);
        pEffectsManager->registerOutputChannel(m_headphoneHandle);
        for (const ChannelHandleAndGroup* pHandle : {&m_masterOutputHandle,
                     &m_busTalkoverHandle,
                     &m_busLeftHandle,
                     &m_busCenterHandle,
                     &m_busRightHandle}) {
            pEffectsManager->registerInputChannel(*pHandle);
        }
    }
    m_pWorkerScheduler = new EngineWorkerScheduler(this);
    m_pWorkerScheduler->start(QThread::HighPriority);

    m_pMasterSampleRate = new ControlObject(ConfigKey(group, "samplerate"), true, true);
    // The delays created below open a proxy on this control and compute their length from it, so
    // it has to exist before them.
    m_pMasterSampleRate->set(44100.);
    m_pMasterLatency = new ControlObject(ConfigKey(group, "latency"), true, true);
    m_pMasterAudioBufferSize = new ControlObject(ConfigKey(group, "audio_buffer_size"));
    m_pAudioLatencyOverloadCount =
            new ControlObject(ConfigKey(group, "audio_latency_overload_count"), true, true);
    m_pAudioLatencyUsage = new ControlPotmeter(ConfigKey(group, "audio_latency_usage"), 0.0, 0.25);
    m_pAudioLatencyOverload = new ControlPotmeter(ConfigKey(group, "audio_latency_overload"), 0.0, 1.0);

    m_pEngineSync = new EngineSync(pConfig);
    ControlObject::set(ConfigKey("[InternalClock]", "bpm"),
            pConfig->getValue(ConfigKey("[InternalClock]", "bpm"), kDefaultInternalClockBpm));

    m_pCrossfader = new ControlPotmeter(ConfigKey(group, "crossfader"), -1., 1.);
    m_pBalance = new ControlPotmeter(ConfigKey(group, "balance"), -1., 1.);
    m_pMasterGain = new ControlAudioTaperPot(ConfigKey(group, "gain"), -14, 14, 0.5);
    m_pBoothGain = new ControlAudioTaperPot(ConfigKey(group, "booth_gain"), -14, 14, 0.5);
    ControlDoublePrivate::insertAlias(ConfigKey(group, "volume"), ConfigKey(group, "gain"));

    m_pVumeter = new EngineVuMeter(group);

    const QByteArray groupBytes = group.toUtf8();
    m_pMasterDelay = new EngineDelay(groupBytes.constData(), ConfigKey(group, "delay"), true);
    m_pHeadDelay = new EngineDelay(groupBytes.constData(), ConfigKey(group, "headDelay"), true);
    m_pBoothDelay = new EngineDelay(groupBytes.constData(), ConfigKey(group, "boothDelay"), true);
    m_pLatencyCompensationDelay = new EngineDelay(groupBytes.constData(),
            ConfigKey(group, "microphoneLatencyCompensation"), true);

    m_pNumMicsConfigured = new ControlObject(ConfigKey(group, "num_mics_configured"));
    m_pHeadGain = new ControlAudioTaperPot(ConfigKey(group, "headGain"), -14, 14, 0.5);
    ControlDoublePrivate::insertAlias(ConfigKey(group, "headVolume"), ConfigKey(group, "headGain"));
    m_pHeadMix = new ControlPotmeter(ConfigKey(group, "headMix"), -1., 1.);
    m_pHeadMix->setDefaultValue(-1.);
    m_pHeadMix->set(-1.);
    m_pHeadSplitEnabled = new ControlPushButton(ConfigKey(group, "headSplit"));
    m_pHeadSplitEnabled->setButtonMode(ControlPushButton::TOGGLE);
    m_pHeadSplitEnabled->set(0.0);

    m_pTalkoverDucking = new EngineTalkoverDucking(pConfig, group);

    m_pHead = allocClearedBuffer();
    m_pMaster = allocClearedBuffer();
    m_pBooth = allocClearedBuffer();
    m_pTalkover = allocClearedBuffer();
    m_pSidechainMix = allocClearedBuffer();
    for (CSAMPLE*& pBusBuffer : m_pOutputBusBuffers) {
        pBusBuffer = allocClearedBuffer();
    }

    m_pEngineSideChain = bEnableSidechain ? new EngineSideChain(pConfig) : nullptr;

    m_pXFaderMode = new ControlPushButton(ConfigKey(EngineXfader::kConfigGroup, "xFaderMode"));
    m_pXFaderMode->setButtonMode(ControlPushButton::TOGGLE);
    m_pXFaderCurve = new ControlPotmeter(ConfigKey(EngineXfader::kConfigGroup, "xFaderCurve"),
            0.6, 1000.);
    m_pXFaderCalibration = new ControlPotmeter(
            ConfigKey(EngineXfader::kConfigGroup, "xFaderCalibration"), 0.3, 1., true);
    m_pXFaderReverse = new ControlPushButton(ConfigKey(EngineXfader::kConfigGroup, "xFaderReverse"));
    m_pXFaderReverse->setButtonMode(ControlPushButton::TOGGLE);

    m_pKeylockEngine = new ControlObject(ConfigKey(group, "keylock_engine"),
            true,
            false,
            true,
            static_cast<double>(kDefaultKeylockEngine));
    m_pKeylockEngine->set(
            pConfig->getValue(ConfigKey(group, "keylock_engine"),
                    static_cast<double>(kDefaultKeylockEngine)));

    m_pMasterEnabled = new ControlObject(ConfigKey(group, "enabled"), true, false, true);
    m_pBoothEnabled = new ControlObject(ConfigKey(group, "booth_enabled"));
    m_pBoothEnabled->setReadOnly();
    m_pMasterMonoMixdown = new ControlObject(ConfigKey(group, "mono_mixdown"), true, false, true);
    m_pMasterTalkoverMix = new ControlObject(ConfigKey(group, "talkover_mix"), true, false, true);
    m_pHeadphoneEnabled = new ControlObject(ConfigKey(group, "headEnabled"));
    m_pHeadphoneEnabled->setReadOnly();
}

// No callback may run any more. The engine owns the channels passed to addChannel and deletes them
// here with their controls and buffers.
EngineMaster::~EngineMaster() {
    qDebug() << "in ~EngineMaster()";
    delete m_pKeylockEngine;
    delete m_pCrossfader;
    delete m_pBalance;
    delete m_pHeadMix;
    delete m_pHeadSplitEnabled;
    delete m_pMasterGain;
    delete m_pBoothGain;
    delete m_pHeadGain;
    delete m_pTalkoverDucking;
    delete m_pVumeter;
    delete m_pEngineSideChain;
    delete m_pMasterDelay;
    delete m_pHeadDelay;
    delete m_pBoothDelay;
    delete m_pLatencyCompensationDelay;
    delete m_pNumMicsConfigured;
    delete m_pXFaderReverse;
    delete m_pXFaderCalibration;
    delete m_pXFaderCurve;
    delete m_pXFaderMode;
    delete m_pEngineSync;
    delete m_pMasterSampleRate;
    delete m_pMasterLatency;
    delete m_pMasterAudioBufferSize;
    delete m_pAudioLatencyOverloadCount;
    delete m_pAudioLatencyUsage;
    delete m_pAudioLatencyOverload;
    delete m_pMasterEnabled;
    delete m_pBoothEnabled;
    delete m_pMasterMonoMixdown;
    delete m_pMasterTalkoverMix;
    delete m_pHeadphoneEnabled;

    SampleUtil::free(m_pHead);
    SampleUtil::free(m_pMaster);
    SampleUtil::free(m_pBooth);
    SampleUtil::free(m_pTalkover);
    SampleUtil::free(m_pSidechainMix);
    for (CSAMPLE* pBusBuffer : m_pOutputBusBuffers) {
        SampleUtil::free(pBusBuffer);
    }

    // The channels stop their reader workers before the scheduler goes.
    for (MixerChannel* pChannelInfo : m_allChannels) {
        SampleUtil::free(pChannelInfo->m_pBuffer);
        delete pChannelInfo->m_pChannel;
        delete pChannelInfo->m_pVolumeControl;
        delete pChannelInfo->m_pMuteControl;
        delete pChannelInfo;
    }
    delete m_pWorkerScheduler;
    // Tables only point to the channels, so they can go after them. One can sit in three places:
    // retired and awaiting release, published but not yet taken, or in use by the callback.
    m_retiredTables.freeAll();
    delete m_pPublishedTable.exchange(nullptr);
    delete m_pTable;
}

ChannelHandleAndGroup EngineMaster::registerChannelGroup(const QString& group) {
    return ChannelHandleAndGroup(m_pChannelHandleFactory->getOrCreateHandle(group), group);
}

// Takes ownership of the channel. The table in use is not altered: a new one with all channels is
// built aside and published in a single exchange, so process sees either the old set or the
// complete new one. m_addMutex covers the whole call, so two adds cannot publish out of order and
// lose a channel; process does not take it.
void EngineMaster::addChannel(EngineChannel* pChannel) {
    std::lock_guard<std::mutex> addLock(m_addMutex);
    // Releases the tables the callback has replaced. This is done here because freeing memory can
    // block, which the audio thread must avoid; a table is retired only after m_pTable points to
    // its successor.
    m_retiredTables.freeAll();

    auto* pChannelInfo = new MixerChannel();
    pChannelInfo->m_pChannel = pChannel;
    const QString& group = pChannel->getGroup();
    pChannelInfo->m_handle = m_pChannelHandleFactory->getOrCreateHandle(group);
    pChannelInfo->m_pVolumeControl =
            new ControlAudioTaperPot(ConfigKey(group, "volume"), -20, 0, 1);
    pChannelInfo->m_pVolumeControl->setDefaultValue(1.0);
    pChannelInfo->m_pVolumeControl->set(1.0);
    pChannelInfo->m_pMuteControl = new ControlPushButton(ConfigKey(group, "mute"));
    pChannelInfo->m_pMuteControl->setButtonMode(ControlPushButton::POWERWINDOW);
    pChannelInfo->m_pBuffer = allocClearedBuffer();

    int numChannels;
    {
        // Held for the append alone, so a findChannel on another thread waits only briefly. The
        // index is the channel's position in the list, in later tables and in the gain caches: the
        // third channel gets 2 and keeps it.
        std::lock_guard<std::mutex> lock(m_channelsMutex);
        pChannelInfo->m_index = static_cast<int>(m_allChannels.size());
        m_allChannels.push_back(pChannelInfo);
        numChannels = static_cast<int>(m_allChannels.size());
    }
    auto* pTable = new ChannelTable(numChannels);
    for (MixerChannel* pInfo : m_allChannels) {
        pTable->m_channels.append(pInfo);
    }
    // A table the callback never took is replaced whole.
    delete m_pPublishedTable.exchange(pTable, std::memory_order_acq_rel);

    // A deck's reader worker is woken after the callbacks.
    EngineBuffer* pBuffer = pChannel->getEngineBuffer();
    if (pBuffer) {
        pBuffer->bindWorkers(m_pWorkerScheduler);
    }
}

// The exchange leaves null behind, so a table goes either to the callback or to the addChannel
// that replaces and deletes it, not to both. Its acquire half pairs with the release half in
// addChannel and makes the table's contents visible here.
void EngineMaster::takePublishedTable() {
    ChannelTable* pTable = m_pPublishedTable.exchange(nullptr, std::memory_order_acq_rel);
    if (!pTable) {
        return;
    }
    // Channels keep their index; the new ones start silent.
    ChannelTable* pOld = m_pTable;
    // The gains carry over so that ramps and fade-outs go on from the last value. The new table is
    // at least as long as the old: with 2 channels before and 3 now, entries 0 and 1 are copied
    // and entry 2 keeps its initial gain.
    for (int i = 0; i < pOld->m_channels.size(); ++i) {
        pTable->m_channelMasterGainCache[i] = pOld->m_channelMasterGainCache[i];
        pTable->m_channelHeadphoneGainCache[i] = pOld->m_channelHeadphoneGainCache[i];
        pTable->m_channelTalkoverGainCache[i] = pOld->m_channelTalkoverGainCache[i];
    }
    m_pTable = pTable;
    m_retiredTables.retire(pOld);
}

// Inside the callback the search uses the current table without a lock, since waiting for a mutex
// could make the audio miss its deadline. Other threads must not touch m_pTable, which the
// callback may replace and addChannel then free, so they search m_allChannels under the mutex.
// Null means no such group.
const EngineMaster::MixerChannel* EngineMaster::findChannel(const QString& group) const {
    if (t_pInCallback == this) {
        for (const MixerChannel* pChannelInfo : m_pTable->m_channels) {
            if (pChannelInfo->m_pChannel->getGroup() == group) {
                return pChannelInfo;
            }
        }
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_channelsMutex);
    for (const MixerChannel* pChannelInfo : m_allChannels) {
        if (pChannelInfo->m_pChannel->getGroup() == group) {
            return pChannelInfo;
        }
    }
    return nullptr;
}

EngineChannel* EngineMaster::getChannel(const QString& group) {
    const MixerChannel* pChannelInfo = findChannel(group);
    return pChannelInfo ? pChannelInfo->m_pChannel : nullptr;
}

const CSAMPLE* EngineMaster::getChannelBuffer(const QString& group) const {
    const MixerChannel* pChannelInfo = findChannel(group);
    return pChannelInfo ? pChannelInfo->m_pBuffer : nullptr;
}

void EngineMaster::registerAudioPaths(AudioPathRegistry* pRegistry) {
    pRegistry->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), this);
    pRegistry->registerOutput(AudioOutput(AudioPath::HEADPHONES, 0, 2), this);
    pRegistry->registerOutput(AudioOutput(AudioPath::BOOTH, 0, 2), this);
    for (unsigned char side = 0; side < 3; ++side) {
        pRegistry->registerOutput(AudioOutput(AudioPath::BUS, 0, 2, side), this);
    }
    pRegistry->registerOutput(AudioOutput(AudioPath::RECORD_BROADCAST, 0, 2), this);
    // An external signal can be fed into the side chain as an input. While one is connected,
    // process does not write the engine's own mix to it.
    if (m_pEngineSideChain) {
        pRegistry->registerInput(
                AudioInput(AudioPath::RECORD_BROADCAST, 0, 2), m_pEngineSideChain);
    }
}

// Null stands for an unknown path, a bus index above 2 or a deck that is not found. The mix
// buffers are allocated once, so their pointers stay the same between callbacks.
const CSAMPLE* EngineMaster::buffer(AudioOutput output) const {
    switch (output.getType()) {
    case AudioOutput::MASTER:
        return m_pMaster;
    case AudioOutput::HEADPHONES:
        return m_pHead;
    case AudioOutput::BOOTH:
        return m_pBooth;
    case AudioOutput::BUS:
        if (output.getIndex() < 3) {
            return m_pOutputBusBuffers[output.getIndex()];
        }
        return nullptr;
    case AudioOutput::DECK:
        return getChannelBuffer(PlayerManager::deckGroupName(output.getIndex()));
    case AudioOutput::RECORD_BROADCAST:
        return m_pSidechainMix;
    default:
        return nullptr;
    }
}

// Headphones and booth switch the master on too: they are completed from m_pMaster in the part of
// process that runs only with the master enabled.
void EngineMaster::onOutputConnected(AudioOutput output) {
    switch (output.getType()) {
    case AudioOutput::MASTER:
        m_pMasterEnabled->setAndConfirm(1.0);
        break;
    case AudioOutput::HEADPHONES:
        m_pMasterEnabled->setAndConfirm(1.0);
        m_pHeadphoneEnabled->setAndConfirm(1.0);
        break;
    case AudioOutput::BOOTH:
        m_pMasterEnabled->setAndConfirm(1.0);
        m_pBoothEnabled->setAndConfirm(1.0);
        break;
    default:
        break;
    }
}

void EngineMaster::onOutputDisconnected(AudioOutput output) {
    switch (output.getType()) {
    case AudioOutput::HEADPHONES:
        m_pHeadphoneEnabled->setAndConfirm(0.0);
        break;
    case AudioOutput::BOOTH:
        m_pBoothEnabled->setAndConfirm(0.0);
        break;
    default:
        break;
    }
}

void EngineMaster::onInputConnected(AudioInput input) {
    switch (input.getType()) {
    case AudioInput::MICROPHONE:
        // A count and not a flag, so that removing one of two microphones leaves 1 and the
        // talkover stays in the mix.
        m_pNumMicsConfigured->set(m_pNumMicsConfigured->get() + 1);
        break;
    case AudioInput::RECORD_BROADCAST:
        m_bExternalRecordBroadcastInputConnected.store(true, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void EngineMaster::onInputDisconnected(AudioInput input) {
    switch (input.getType()) {
    case AudioInput::MICROPHONE:
        m_pNumMicsConfigured->set(m_pNumMicsConfigured->get() - 1);
        break;
    case AudioInput::RECORD_BROADCAST:
        m_bExternalRecordBroadcastInputConnected.store(false, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

// First sorts the active channels into lists, then renders them, then runs postProcess on them
// once all are rendered. The lists are complete before the buffers are filled, so mixing has to
// wait until this call returns.
void EngineMaster::processChannels(int iBufferSize) {
    ChannelTable& table = *m_pTable;
    for (ChannelList& busChannels : table.m_activeBusChannels) {
        busChannels.clear();
    }
    table.m_activeHeadphoneChannels.clear();
    table.m_activeTalkoverChannels.clear();
    table.m_activeChannels.clear();

    ScopedTimer timer("EngineMaster::processChannels", nullptr, kTimerCompute);
    const EngineChannel* pMasterChannel = m_pEngineSync->getMaster();
    // The first entry is reserved for the sync master, processed first.
    table.m_activeChannels.append(nullptr);
    int activeChannelsStartIndex = 1;

    for (int i = 0; i < table.m_channels.size(); ++i) {
        MixerChannel* pChannelInfo = table.m_channels[i];
        EngineChannel* pChannel = pChannelInfo->m_pChannel;
        // isActive has to be asked of each channel in each callback, since it can do work of its
        // own: EngineInputChannel resets its meter there.
        if (pChannel == nullptr || !pChannel->isActive()) {
            continue;
        }
        // Each routing question is asked once per callback; the bus
        // gain uses the orientation noted here.
        const bool talkover = pChannel->isTalkoverEnabled();
        const bool master = pChannel->isMasterEnabled();
        const bool pfl = pChannel->isPflEnabled();
        const EngineChannel::Orientation orientation = pChannel->getOrientation();
        pChannelInfo->m_orientation = orientation;
        const bool notMuted = !(pChannelInfo->m_pMuteControl->get() > 0.0);
        ChannelList& busChannels = table.m_activeBusChannels[orientation];

        // A muted talkover channel takes the else branch: a talkover gain left over keeps it in
        // that list, marked as fading out, and since master && notMuted is false, a bus gain left
        // over fades in the same way.
        if (talkover && notMuted) {
            table.m_activeTalkoverChannels.append(pChannelInfo);
            // A talkover channel leaves the crossfader buses.
            if (table.m_channelMasterGainCache[i].m_gain != 0) {
                // A cached gain other than 0 means the channel still has a level on the bus.
                // Dropping it at once would cut the sound off, so it stays listed with the
                // fade-out mark until that gain is 0.
                table.m_channelMasterGainCache[i].m_fadeout = true;
                busChannels.append(pChannelInfo);
            }
        } else {
            if (table.m_channelTalkoverGainCache[i].m_gain != 0) {
                table.m_channelTalkoverGainCache[i].m_fadeout = true;
                table.m_activeTalkoverChannels.append(pChannelInfo);
            }
            if (master && notMuted) {
                busChannels.append(pChannelInfo);
            } else if (table.m_channelMasterGainCache[i].m_gain != 0) {
                table.m_channelMasterGainCache[i].m_fadeout = true;
                busChannels.append(pChannelInfo);
            }
        }

        // Mute is not looked at here: a muted channel can still be cued.
        if (pfl) {
            table.m_activeHeadphoneChannels.append(pChannelInfo);
        } else if (table.m_channelHeadphoneGainCache[i].m_gain != 0) {
            table.m_channelHeadphoneGainCache[i].m_fadeout = true;
            table.m_activeHeadphoneChannels.append(pChannelInfo);
        }

        // If the sync master is inactive or there is none, entry 0 stays null and the start index
        // 1 makes the loops below skip it. With the index at 0 it is rendered before the others.
        if (pChannel == pMasterChannel) {
            table.m_activeChannels[0] = pChannelInfo;
            activeChannelsStartIndex = 0;
        } else {
            table.m_activeChannels.append(pChannelInfo);
        }
    }

    for (int i = activeChannelsStartIndex; i < table.m_activeChannels.size(); ++i) {
        MixerChannel* pChannelInfo = table.m_activeChannels[i];
        pChannelInfo->m_pChannel->process(pChannelInfo->m_pBuffer, iBufferSize);
        if (m_pEngineEffectsManager) {
            GroupFeatureState features;
            pChannelInfo->m_pChannel->collectFeatures(&features);
            pChannelInfo->m_features = features;
        }
    }
    for (int i = activeChannelsStartIndex; i < table.m_activeChannels.size(); ++i) {
        table.m_activeChannels[i]->m_pChannel->postProcess(iBufferSize);
    }
}

EngineMaster::TalkoverMix EngineMaster::talkoverMix() const {
    // A stored value other than 0, 1 or 2 (or NaN) takes the default, so
    // that the master keeps its gain and the side chain gets fresh audio.
    const double mode = m_pMasterTalkoverMix->get();
    // Written as a negated range test because comparisons with NaN are false, and converting NaN
    // to int is undefined. The cast cuts the fraction off: 1.9 becomes 1, while -0.5 and 3 are
    // turned away here.
    if (!(mode >= 0 && mode < 3)) {
        return TalkoverMix::PreBooth;
    }
    return static_cast<TalkoverMix>(static_cast<int>(mode));
}

// Ramps from the gain of the last copy to the current one, since a step between two buffers can be
// heard as a click. process calls this before applyMasterGain in all three modes, so the booth
// level does not depend on the master gain.
void EngineMaster::copyToBooth() {
    const CSAMPLE_GAIN boothGain = static_cast<CSAMPLE_GAIN>(m_pBoothGain->get());
    SampleUtil::copyWithRampingGain(m_pBooth, m_pMaster, m_boothGainOld, boothGain, m_iBufferSize);
    m_boothGainOld = boothGain;
}

void EngineMaster::applyMasterGain() {
    const CSAMPLE_GAIN masterGain = static_cast<CSAMPLE_GAIN>(m_pMasterGain->get());
    SampleUtil::applyRampingGain(m_pMaster, m_masterGainOld, masterGain, m_iBufferSize);
    m_masterGainOld = masterGain;
}

void EngineMaster::copyToSidechain() {
    if (!m_bExternalRecordBroadcastInputConnected.load(std::memory_order_relaxed)) {
        SampleUtil::copy(m_pSidechainMix, m_pMaster, m_iBufferSize);
    }
}

GroupFeatureState EngineMaster::masterFeatures() const {
    GroupFeatureState features;
    features.gainValid = true;
    features.gain = m_pMasterGain->get();
    return features;
}

void EngineMaster::applyMasterEffects() {
    if (m_pEngineEffectsManager) {
        m_pEngineEffectsManager->processPostFaderInPlace(m_masterHandle.handle(),
                m_masterHandle.handle(), m_pMaster, m_iBufferSize, m_iSampleRate,
                masterFeatures());
    }
}

// Expects the cue mix in m_pHead and the master, still without its gain, in m_pMaster. The master
// share is added before the split, so the left ear contains it too; the headphone gain comes last
// and scales both ears.
void EngineMaster::processHeadphones(CSAMPLE_GAIN masterMixGainInHeadphones) {
    SampleUtil::addWithRampingGain(m_pHead, m_pMaster,
            m_headphoneMasterGainOld, masterMixGainInHeadphones, m_iBufferSize);
    m_headphoneMasterGainOld = masterMixGainInHeadphones;

    // Left ear: the headphone mix in mono; right ear: the master in mono.
    if (isOn(m_pHeadSplitEnabled) && m_iBufferSize > 1) {
        // Both head samples are read for the left ear before the right one is overwritten, so the
        // two assignments cannot be swapped. A head pair of 0.4 and 0.2 with a master pair of 0.6
        // and 0.2 gives 0.3 left and 0.4 right. The right ear ignores the head mix.
        for (unsigned int i = 0; i + 1 < m_iBufferSize; i += 2) {
            m_pHead[i] = (m_pHead[i] + m_pHead[i + 1]) * 0.5f;
            m_pHead[i + 1] = (m_pMaster[i] + m_pMaster[i + 1]) * 0.5f;
        }
    }

    const CSAMPLE_GAIN headphoneGain = static_cast<CSAMPLE_GAIN>(m_pHeadGain->get());
    SampleUtil::applyRampingGain(m_pHead, m_headphoneGainOld, headphoneGain, m_iBufferSize);
    m_headphoneGainOld = headphoneGain;
}

// The data fix the order: channels are rendered first, the talkover mix yields the ducking gain,
// that gain goes into the buses, and the buses make up the master.
void EngineMaster::process(const int iBufferSize) {
    static std::atomic<bool> s_threadNamed{false};
    if (!s_threadNamed.load(std::memory_order_relaxed) && !s_threadNamed.exchange(true)) {
        // Once per process; the only allocation of the callback.
        QThread::currentThread()->setObjectName("Engine");
    }
    Trace t("EngineMaster::process", nullptr, false, true);
    const ScopedInCallback inCallback(this);
    // The whole callback works on one table.
    takePublishedTable();
    ChannelTable& table = *m_pTable;

    // Read once, so that the whole callback goes by the same switches even if an output is
    // connected or disconnected meanwhile.
    const bool masterEnabled = isOn(m_pMasterEnabled);
    const bool boothEnabled = isOn(m_pBoothEnabled);
    const bool headphoneEnabled = isOn(m_pHeadphoneEnabled);

    m_iSampleRate = static_cast<unsigned int>(static_cast<int>(m_pMasterSampleRate->get()));
    // The buffers hold MAX_BUFFER_LEN samples; more would overrun them all.
    m_iBufferSize = static_cast<unsigned int>(std::max(0, std::min(iBufferSize, MAX_BUFFER_LEN)));
    const int bufferSize = static_cast<int>(m_iBufferSize);
    const unsigned int iFrames = m_iBufferSize / 2;

    if (m_pEngineEffectsManager) {
        m_pEngineEffectsManager->onCallbackStart();
    }
    m_pEngineSync->onCallbackStart(static_cast<int>(m_iSampleRate), bufferSize);
    processChannels(bufferSize);
    m_pEngineSync->onCallbackEnd(static_cast<int>(m_iSampleRate), bufferSize);

    CSAMPLE_GAIN pflMixGainInHeadphones = 1;
    CSAMPLE_GAIN masterMixGainInHeadphones = 0;
    if (masterEnabled) {
        // A linear blend whose two gains add up to 1: a head mix of -1 gives cue 1 and master 0, 0
        // gives 0.5 and 0.5, and 1 gives 0 and 1. With the master off the cue keeps gain 1.
        const CSAMPLE_GAIN headMix = static_cast<CSAMPLE_GAIN>(m_pHeadMix->get());
        pflMixGainInHeadphones = 0.5f - 0.5f * headMix;
        masterMixGainInHeadphones = 0.5f + 0.5f * headMix;
    }
    m_headphoneGain.setGain(pflMixGainInHeadphones);

    if (headphoneEnabled) {
        // Must come before the mixes below and use the variant that is not in place: the talkover
        // and bus mixes work in place on the same channel buffers, and their effects would
        // otherwise reach the cue.
        applyEffectsAndMixChannels(m_headphoneGain, &table.m_activeHeadphoneChannels,
                &table.m_channelHeadphoneGainCache, m_pHead, m_headphoneHandle.handle(),
                m_iBufferSize, m_iSampleRate, m_pEngineEffectsManager);
        if (m_pEngineEffectsManager) {
            // A single cue channel lends the headphone effects its features.
            GroupFeatureState headphoneFeatures;
            if (table.m_activeHeadphoneChannels.size() == 1) {
                headphoneFeatures = table.m_activeHeadphoneChannels[0]->m_features;
            }
            m_pEngineEffectsManager->processPostFaderInPlace(m_headphoneHandle.handle(),
                    m_headphoneHandle.handle(), m_pHead, m_iBufferSize, m_iSampleRate,
                    headphoneFeatures);
        }
    }

    applyEffectsInPlaceAndMixChannels(m_talkoverGain, &table.m_activeTalkoverChannels,
            &table.m_channelTalkoverGainCache, m_pTalkover, m_masterHandle.handle(),
            m_iBufferSize, m_iSampleRate, m_pEngineEffectsManager);
    if (m_pEngineEffectsManager) {
        m_pEngineEffectsManager->processPostFaderInPlace(m_busTalkoverHandle.handle(),
                m_masterHandle.handle(), m_pTalkover, m_iBufferSize, m_iSampleRate,
                GroupFeatureState());
    }

    // The ducking is keyed by the talkover mix, effects included. Old keys are cleared in each
    // callback, also with the mode off, before a new key is set and getGain is asked.
    m_pTalkoverDucking->clearKeys();
    if (m_pTalkoverDucking->getMode() != EngineTalkoverDucking::OFF) {
        m_pTalkoverDucking->processKey(m_pTalkover, bufferSize);
    }

    double c1_gain = 1;
    double c2_gain = 1;
    EngineXfader::getXfadeGains(m_pCrossfader->get(), m_pXFaderCurve->get(),
            m_pXFaderCalibration->get(), m_pXFaderMode->get(),
            m_pXFaderReverse->get() > 0.0, &c1_gain, &c2_gain);
    const CSAMPLE_GAIN duckingGain = m_pTalkoverDucking->getGain(static_cast<int>(iFrames));
    // The centre gets 1 and so ignores the crossfader, while the ducking gain applies to the three
    // buses alike.
    m_masterGain.setGains(c1_gain, 1.0, c2_gain, duckingGain);

    for (int bus = EngineChannel::LEFT; bus <= EngineChannel::RIGHT; ++bus) {
        applyEffectsInPlaceAndMixChannels(m_masterGain, &table.m_activeBusChannels[bus],
                &table.m_channelMasterGainCache, m_pOutputBusBuffers[bus], m_masterHandle.handle(),
                m_iBufferSize, m_iSampleRate, m_pEngineEffectsManager);
    }
    if (m_pEngineEffectsManager) {
        const ChannelHandleAndGroup* busHandles[3] = {
                &m_busLeftHandle, &m_busCenterHandle, &m_busRightHandle};
        for (int bus = EngineChannel::LEFT; bus <= EngineChannel::RIGHT; ++bus) {
            m_pEngineEffectsManager->processPostFaderInPlace(busHandles[bus]->handle(),
                    m_masterHandle.handle(), m_pOutputBusBuffers[bus], m_iBufferSize,
                    m_iSampleRate, GroupFeatureState());
        }
    }

    if (masterEnabled) {
        SampleUtil::copy3WithGain(m_pMaster,
                m_pOutputBusBuffers[EngineChannel::LEFT], 1.0,
                m_pOutputBusBuffers[EngineChannel::CENTER], 1.0,
                m_pOutputBusBuffers[EngineChannel::RIGHT], 1.0,
                bufferSize);

        const bool micsPresent = m_pNumMicsConfigured->get() > 0;
        const bool externalRecordBroadcast =
                m_bExternalRecordBroadcastInputConnected.load(std::memory_order_relaxed);
        switch (talkoverMix()) {
        // The booth is copied before the talkover is added and so carries the master effects but
        // no microphones; master and side chain carry both.
        case TalkoverMix::PreBooth:
            applyMasterEffects();
            if (headphoneEnabled) {
                processHeadphones(masterMixGainInHeadphones);
            }
            if (boothEnabled) {
                copyToBooth();
            }
            if (micsPresent) {
                SampleUtil::add(m_pMaster, m_pTalkover, bufferSize);
            }
            applyMasterGain();
            copyToSidechain();
            break;
        // Here the talkover is added before the booth copy, so the booth hears the microphones
        // too. The headphones are done earlier, and their master share is without them, as in
        // PreBooth.
        case TalkoverMix::PostBooth:
            applyMasterEffects();
            if (headphoneEnabled) {
                processHeadphones(masterMixGainInHeadphones);
            }
            if (micsPresent) {
                SampleUtil::add(m_pMaster, m_pTalkover, bufferSize);
            }
            if (boothEnabled) {
                copyToBooth();
            }
            applyMasterGain();
            copyToSidechain();
            break;
        // The talkover reaches only the side-chain mix, and the booth, copied first, lacks the
        // master effects as well.
        case TalkoverMix::SidechainOnly:
            if (boothEnabled) {
                copyToBooth();
            }
            applyMasterEffects();
            if (headphoneEnabled) {
                processHeadphones(masterMixGainInHeadphones);
            }
            applyMasterGain();
            copyToSidechain();
            if (micsPresent && !externalRecordBroadcast) {
                // The delay runs before the talkover is added, so it shifts the music against the
                // microphones and not both together. At 48000 Hz, a setting of 10 ms means 480
                // frames or 960 samples.
                m_pLatencyCompensationDelay->process(m_pSidechainMix, bufferSize);
                SampleUtil::add(m_pSidechainMix, m_pTalkover, bufferSize);
            }
            break;
        }

        if (m_pEngineSideChain != nullptr && !externalRecordBroadcast) {
            m_pEngineSideChain->writeSamples(m_pSidechainMix, static_cast<SINT>(iFrames));
        }

        // Follows the booth copy, the headphones and the side-chain write, so these effects are
        // heard on the master output alone.
        if (m_pEngineEffectsManager) {
            m_pEngineEffectsManager->processPostFaderInPlace(m_masterOutputHandle.handle(),
                    m_masterHandle.handle(), m_pMaster, m_iBufferSize, m_iSampleRate,
                    masterFeatures());
        }

        const CSAMPLE_GAIN balance = static_cast<CSAMPLE_GAIN>(m_pBalance->get());
        CSAMPLE_GAIN balleft = 1;
        CSAMPLE_GAIN balright = 1;
        // Balance lowers one side and does not raise the other: 0.25 gives left 0.75 and right 1,
        // -0.25 gives left 1 and right 0.75. Unlike applyRampingGain, the ramping call takes the
        // new gains before the old ones.
        if (balance > 0) {
            balleft -= balance;
        } else if (balance < 0) {
            balright += balance;
        }
        SampleUtil::applyRampingAlternatingGain(
                m_pMaster, balleft, balright, m_balleftOld, m_balrightOld, bufferSize);
        m_balleftOld = balleft;
        m_balrightOld = balright;

        // Metered after the balance but before mono mixdown and delay, so the meter shows the
        // stereo levels and runs ahead of a delayed output.
        m_pVumeter->process(m_pMaster, bufferSize);
    } else if (boothEnabled) {
        // Without the master nothing refills the booth: never repeat stale
        // audio.
        SampleUtil::clear(m_pBooth, bufferSize);
    }

    if (isOn(m_pMasterMonoMixdown)) {
        SampleUtil::mixStereoToMono(m_pMaster, m_pMaster, bufferSize);
    }

    if (masterEnabled) {
        m_pMasterDelay->process(m_pMaster, bufferSize);
    } else {
        // m_pMaster still holds the last mix, and buffer would go on handing it out, so it is
        // silenced.
        SampleUtil::clear(m_pMaster, bufferSize);
    }
    if (headphoneEnabled) {
        m_pHeadDelay->process(m_pHead, bufferSize);
    }
    if (boothEnabled) {
        m_pBoothDelay->process(m_pBooth, bufferSize);
    }

    // Comes last, so that waking the workers does not hold up the audio work of this callback.
    m_pWorkerScheduler->runWorkers();
}
