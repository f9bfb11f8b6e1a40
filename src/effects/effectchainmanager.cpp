#include "effects/effectchainmanager.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTextStream>

#include "effects/effectchain.h"
#include "effects/effectrack.h"
#include "effects/effectsmanager.h"
#include "util/logger.h"
#include "util/savefile.h"

namespace {

const tarvo::Logger kLogger("EffectChainManager");

const char kEffectsFileName[] = "effects.xml";

} // namespace

EffectChainManager::EffectChainManager(UserSettingsPointer pConfig, EffectsManager* pEffectsManager)
        : QObject(pEffectsManager),
          m_pConfig(pConfig),
          m_pEffectsManager(pEffectsManager) {
}

EffectChainManager::~EffectChainManager() {
    m_effectRacksByGroup.clear();
    m_pOutputEffectRack.clear();
    m_quickEffectRacks.clear();
    m_equalizerEffectRacks.clear();
    m_standardEffectRacks.clear();
    m_effectChains.clear();
}

void EffectChainManager::registerInputChannel(const ChannelHandleAndGroup& handleGroup) {
    if (m_registeredInputChannels.contains(handleGroup)) {
        return;
    }
    m_registeredInputChannels.insert(handleGroup);
    for (const StandardEffectRackPointer& pRack : qAsConst(m_standardEffectRacks)) {
        pRack->registerInputChannel(handleGroup);
    }
}

void EffectChainManager::registerOutputChannel(const ChannelHandleAndGroup& handleGroup) {
    m_registeredOutputChannels.insert(handleGroup);
}

StandardEffectRackPointer EffectChainManager::addStandardEffectRack() {
    StandardEffectRackPointer pRack(new StandardEffectRack(
            m_pEffectsManager, this, static_cast<unsigned int>(m_standardEffectRacks.size())));
    m_standardEffectRacks.append(pRack);
    m_effectRacksByGroup.insert(pRack->getGroup(), pRack);
    return pRack;
}

EqualizerRackPointer EffectChainManager::addEqualizerEffectRack() {
    EqualizerRackPointer pRack(new EqualizerRack(
            m_pEffectsManager, this, static_cast<unsigned int>(m_equalizerEffectRacks.size())));
    m_equalizerEffectRacks.append(pRack);
    m_effectRacksByGroup.insert(pRack->getGroup(), pRack);
    return pRack;
}

QuickEffectRackPointer EffectChainManager::addQuickEffectRack() {
    QuickEffectRackPointer pRack(new QuickEffectRack(
            m_pEffectsManager, this, static_cast<unsigned int>(m_quickEffectRacks.size())));
    m_quickEffectRacks.append(pRack);
    m_effectRacksByGroup.insert(pRack->getGroup(), pRack);
    return pRack;
}

StandardEffectRackPointer EffectChainManager::getStandardEffectRack(int i) {
    return (i < 0 || i >= m_standardEffectRacks.size()) ? StandardEffectRackPointer()
                                                        : m_standardEffectRacks.at(i);
}

EqualizerRackPointer EffectChainManager::getEqualizerEffectRack(int i) {
    return (i < 0 || i >= m_equalizerEffectRacks.size()) ? EqualizerRackPointer()
                                                         : m_equalizerEffectRacks.at(i);
}

QuickEffectRackPointer EffectChainManager::getQuickEffectRack(int i) {
    return (i < 0 || i >= m_quickEffectRacks.size()) ? QuickEffectRackPointer()
                                                     : m_quickEffectRacks.at(i);
}

EffectRackPointer EffectChainManager::getEffectRack(const QString& group) {
    return m_effectRacksByGroup.value(group);
}

void EffectChainManager::addEffectChain(EffectChainPointer pEffectChain) {
    if (pEffectChain) {
        m_effectChains.append(pEffectChain);
    }
}

EffectChainPointer EffectChainManager::getNextEffectChain(EffectChainPointer pEffectChain) {
    if (m_effectChains.isEmpty()) {
        return EffectChainPointer();
    }
    if (!pEffectChain) {
        return m_effectChains.first();
    }
    const int index = m_effectChains.lastIndexOf(pEffectChain);
    if (index == -1) {
        kLogger.warning() << debugString()
                          << "WARNING: getNextEffectChain called for an unmanaged EffectChain";
        return m_effectChains.first();
    }
    return m_effectChains.at((index + 1) % m_effectChains.size());
}

EffectChainPointer EffectChainManager::getPrevEffectChain(EffectChainPointer pEffectChain) {
    if (m_effectChains.isEmpty()) {
        return EffectChainPointer();
    }
    if (!pEffectChain) {
        return m_effectChains.last();
    }
    const int index = m_effectChains.lastIndexOf(pEffectChain);
    if (index == -1) {
        kLogger.warning() << debugString()
                          << "WARNING: getPrevEffectChain called for an unmanaged EffectChain";
        return m_effectChains.last();
    }
    const int count = m_effectChains.size();
    return m_effectChains.at((count + index - 1) % count);
}

bool EffectChainManager::isAdoptMetaknobValueEnabled() const {
    return m_pConfig->getValue(ConfigKey("[Effects]", "AdoptMetaknobValue"), true);
}

void EffectChainManager::saveEffectChains() {
    QDomDocument doc(EffectXml::kRoot);
    doc.setContent(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<%1 schemaVersion=\"0\">\n"
                                  "</%1>\n")
                           .arg(EffectXml::kRoot));
    QDomElement rootElement = doc.documentElement();
    for (const StandardEffectRackPointer& pRack : qAsConst(m_standardEffectRacks)) {
        rootElement.appendChild(pRack->toXml(&doc));
    }

    const QDir settingsDir(m_pConfig->getSettingsPath());
    if (!settingsDir.exists()) {
        kLogger.warning() << "Not saving the effect chains: no settings directory"
                          << settingsDir.absolutePath();
        return;
    }
    const QString fileName = settingsDir.absoluteFilePath(kEffectsFileName);
    QString error;
    if (!tarvo::saveFileWholeOwnerOnly(fileName, doc.toString(1).toUtf8(), &error)) {
        kLogger.warning() << "Could not write the effect chains to" << fileName << ":" << error;
    }
}
