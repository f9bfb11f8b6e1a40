#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <map>
#include <memory>

#include "effects/defs.h"
#include "engine/channelhandle.h"
#include "engine/effects/effectmanifest.h"
#include "engine/effects/message.h"
#include "preferences/configkey.h"
#include "preferences/usersettings.h"

class ControlObject;
class EffectButtonParameterSlot;
class EffectChainManager;
class EffectParameterSlot;
class EffectsBackend;
class EngineEffectsManager;

// The GUI-side owner of the effects: backends and their effects, the racks
// (through the chain manager), the engine-side manager and the GUI end of
// the request pipe. Everything that the engine is to hold travels as a
// request; what the engine lets go of is freed here once its removal is
// answered, or at the end, when the engine answers no more. GUI thread;
// destroyed after the engine has stopped calling.
class EffectsManager : public QObject {
    Q_OBJECT
  public:
    typedef std::function<bool(EffectManifestPointer)> EffectManifestFilterFnc;

    // Requests and answers the pipe holds before a write is refused.
    static constexpr int kPipeCapacity = 2048;

    EffectsManager(QObject* pParent,
            UserSettingsPointer pConfig,
            ChannelHandleFactory* pChannelHandleFactory);
    ~EffectsManager() override;

    // Handed to the master mixer, which runs it on the engine thread.
    EngineEffectsManager* getEngineEffectsManager() const { return m_pEngineEffectsManager; }
    // The output the channels' pre-fader effects name; invalid without a
    // handle factory.
    ChannelHandle getMasterChannelHandle() const { return m_masterHandle; }

    // Takes ownership; null is ignored.
    void addEffectsBackend(EffectsBackend* pBackend);

    const QList<EffectManifestPointer>& getAvailableEffectManifests() const {
        return m_availableEffectManifests;
    }
    QList<EffectManifestPointer> getAvailableEffectManifestsFiltered(
            EffectManifestFilterFnc filter) const;
    const QList<EffectManifestPointer>& getVisibleEffectManifests() const {
        return m_visibleEffectManifests;
    }
    // Over the visible effects, wrapping around; empty when there are none.
    QString getNextEffectId(const QString& effectId);
    QString getPrevEffectId(const QString& effectId);

    EffectManifestPointer getEffectManifest(const QString& effectId) const;
    bool getManifestEqFlag(const QString& effectId) const;
    EffectPointer instantiateEffect(const QString& effectId);

    StandardEffectRackPointer addStandardEffectRack();
    // The per-deck racks of the equalizers and of the quick effects,
    // numbered after the existing ones of their kind.
    EqualizerRackPointer addEqualizerEffectRack();
    QuickEffectRackPointer addQuickEffectRack();
    EffectRackPointer getEffectRack(const QString& group);
    StandardEffectRackPointer getStandardEffectRack(int i);
    EqualizerRackPointer getEqualizerEffectRack(int i);
    QuickEffectRackPointer getQuickEffectRack(int i);

    void registerInputChannel(const ChannelHandleAndGroup& handleGroup);
    const QSet<ChannelHandleAndGroup>& registeredInputChannels() const;
    void registerOutputChannel(const ChannelHandleAndGroup& handleGroup);
    const QSet<ChannelHandleAndGroup>& registeredOutputChannels() const;

    // Skin and controller names of slots; null on any miss.
    EffectSlotPointer getEffectSlot(const QString& group);
    EffectParameterSlotPointer getEffectParameterSlot(const ConfigKey& configKey);
    EffectButtonParameterSlotPointer getEffectButtonParameterSlot(const ConfigKey& configKey);

    // Hands the request to the engine and takes ownership of it. False when
    // the pipe is full (never waits): the request is then deleted.
    bool writeRequest(EffectsRequest* pRequest);
    // Frees what answered requests handed over.
    void processEffectsResponses();

    // A handle that stays at one address as long as this manager lives,
    // for requests that name a channel.
    const ChannelHandle* stableChannelHandle(ChannelHandle handle);

    int numActiveRequests() const { return m_activeRequests.size(); }

  signals:
    void availableEffectsUpdated(EffectManifestPointer pManifest);
    void visibleEffectsUpdated();

  public slots:
    void slotBackendRegisteredEffect(EffectManifestPointer pManifest);

  private:
    QString debugString() const {
        return QStringLiteral("EffectsManager");
    }
    void collectGarbage(const EffectsRequest* pRequest, bool success);
    void deleteRequest(EffectsRequest* pRequest, bool statesHandedOver);
    bool mustHold(const EffectsRequest* pRequest) const;
    void releaseHeldRequests(const EffectsRequest* pAnsweredDisable);
    // A disable that meets a held enable of the same input drops both.
    bool cancelsHeldRequest(const EffectsRequest* pRequest);
    void updateVisibleEffects();

    ChannelHandleFactory* m_pChannelHandleFactory;
    EffectChainManager* m_pEffectChainManager;
    QList<EffectsBackend*> m_effectsBackends;
    QList<EffectManifestPointer> m_availableEffectManifests;
    QList<EffectManifestPointer> m_visibleEffectManifests;
    EngineEffectsManager* m_pEngineEffectsManager;
    EffectsRequestPipe* m_pRequestPipe;
    qint64 m_nextRequestId;
    QHash<qint64, EffectsRequest*> m_activeRequests;
    // Enables of an input whose disable is still unanswered: written once
    // the engine has let go of that input's states.
    QList<EffectsRequest*> m_heldRequests;
    std::map<int, std::unique_ptr<ChannelHandle>> m_stableHandles;
    QSet<ChannelHandleAndGroup> m_outputsAtShutdown;
    ControlObject* m_pNumEffectsAvailable;
    ChannelHandle m_masterHandle;
    bool m_underDestruction;
};
