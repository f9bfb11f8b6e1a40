#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "effects/defs.h"
#include "engine/channelhandle.h"
#include "preferences/usersettings.h"

class EffectsManager;

// The register of the GUI-side effects topology: the racks, the known
// chains that units step through, the channels registered as effect inputs
// and outputs, and the saved effects file. GUI thread.
class EffectChainManager : public QObject {
    Q_OBJECT
  public:
    EffectChainManager(UserSettingsPointer pConfig, EffectsManager* pEffectsManager);
    ~EffectChainManager() override;

    void registerInputChannel(const ChannelHandleAndGroup& handleGroup);
    const QSet<ChannelHandleAndGroup>& registeredInputChannels() const {
        return m_registeredInputChannels;
    }
    void registerOutputChannel(const ChannelHandleAndGroup& handleGroup);
    const QSet<ChannelHandleAndGroup>& registeredOutputChannels() const {
        return m_registeredOutputChannels;
    }

    StandardEffectRackPointer addStandardEffectRack();
    EqualizerRackPointer addEqualizerEffectRack();
    QuickEffectRackPointer addQuickEffectRack();
    // Null outside the list.
    StandardEffectRackPointer getStandardEffectRack(int i);
    EqualizerRackPointer getEqualizerEffectRack(int i);
    QuickEffectRackPointer getQuickEffectRack(int i);
    EffectRackPointer getEffectRack(const QString& group);

    // Adds a chain to the ones units step through.
    void addEffectChain(EffectChainPointer pEffectChain);
    EffectChainPointer getNextEffectChain(EffectChainPointer pEffectChain);
    EffectChainPointer getPrevEffectChain(EffectChainPointer pEffectChain);

    bool isAdoptMetaknobValueEnabled() const;

    // Writes the standard racks to "effects.xml" in the settings directory.
    void saveEffectChains();

    QString debugString() const {
        return QStringLiteral("EffectChainManager");
    }

  private:
    UserSettingsPointer m_pConfig;
    EffectsManager* m_pEffectsManager;
    QList<StandardEffectRackPointer> m_standardEffectRacks;
    QList<EqualizerRackPointer> m_equalizerEffectRacks;
    QList<QuickEffectRackPointer> m_quickEffectRacks;
    OutputEffectRackPointer m_pOutputEffectRack;
    QHash<QString, EffectRackPointer> m_effectRacksByGroup;
    QList<EffectChainPointer> m_effectChains;
    QSet<ChannelHandleAndGroup> m_registeredInputChannels;
    QSet<ChannelHandleAndGroup> m_registeredOutputChannels;
};
