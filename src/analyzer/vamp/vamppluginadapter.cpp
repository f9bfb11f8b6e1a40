/*
 * Wraps one Vamp plug-in so that calls into it from several threads take turns. A key from
 * composePluginKey() goes to loadPlugin(), which fills the cached identifier, name, outputs and
 * sizes; after that come initialise(), process() once per block and getRemainingFeatures() at the
 * end. The loader pointer and the path flag are shared by all adapters of the process, and one
 * mutex guards them together with each adapter's own members.
 */
#include "analyzer/vamp/vamppluginadapter.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("VampPluginAdapter");

// Not recursive: a method that holds it must not call another method that locks it, which is why
// loader() leaves the locking to its callers.
std::mutex s_mutex;
Vamp::HostExt::PluginLoader* s_pLoader = nullptr;
bool s_vampPathSet = false;

} // namespace

void VampPluginAdapter::setUpVampPath() {
    QString vampPath = QString::fromLocal8Bit(qgetenv("VAMP_PATH"));
    kLogger.info() << "Current VAMP_PATH is:" << vampPath;

    QDir dir(QCoreApplication::applicationDirPath());
    if (dir.cd(QStringLiteral("plugins")) && dir.cd(QStringLiteral("vamp"))) {
        if (!vampPath.isEmpty()) {
            vampPath += QLatin1Char(':');
        }
        vampPath += QDir::toNativeSeparators(dir.absolutePath());
    } else {
        kLogger.debug() << "Ignoring non-existent path:" << dir.absolutePath();
    }

    kLogger.info() << "Setting VAMP_PATH to:" << vampPath;
    qputenv("VAMP_PATH", vampPath.toLocal8Bit());
}

// Under s_mutex.
Vamp::HostExt::PluginLoader* VampPluginAdapter::loader() {
    // A failed getInstance() leaves the pointer null, so the next call tries again, while the flag
    // keeps the folder from being appended to the path a second time.
    if (!s_pLoader) {
        if (!s_vampPathSet) {
            setUpVampPath();
            s_vampPathSet = true;
        }
        s_pLoader = Vamp::HostExt::PluginLoader::getInstance();
        if (!s_pLoader) {
            kLogger.critical() << "Failed to get Vamp::HostExt::PluginLoader instance";
        }
    }
    return s_pLoader;
}

Vamp::HostExt::PluginLoader::PluginKey VampPluginAdapter::composePluginKey(
        const std::string& libraryName, const std::string& identifier) {
    std::lock_guard<std::mutex> locker(s_mutex);
    Vamp::HostExt::PluginLoader* pLoader = loader();
    if (!pLoader) {
        return Vamp::HostExt::PluginLoader::PluginKey();
    }
    return pLoader->composePluginKey(libraryName, identifier);
}

std::vector<std::string> VampPluginAdapter::getPluginPath() {
    std::lock_guard<std::mutex> locker(s_mutex);
    loader(); // sets up the path
    return Vamp::PluginHostAdapter::getPluginPath();
}

// Destroying the plug-in runs plug-in code, so it happens here under the lock. Left to the
// member's own destructor, it would run after the lock was released.
VampPluginAdapter::~VampPluginAdapter() {
    std::lock_guard<std::mutex> locker(s_mutex);
    m_pPlugin.reset();
}

void VampPluginAdapter::loadPlugin(Vamp::HostExt::PluginLoader::PluginKey key,
        float inputSampleRate, int adapterFlags) {
    std::lock_guard<std::mutex> locker(s_mutex);
    // The old plug-in goes before the new one is loaded, so after a failed load isPluginLoaded()
    // is false.
    m_pPlugin.reset();
    Vamp::HostExt::PluginLoader* pLoader = loader();
    if (pLoader) {
        m_pPlugin.reset(pLoader->loadPlugin(key, inputSampleRate, adapterFlags));
    }
    if (!m_pPlugin) {
        kLogger.warning() << "Failed to load plugin" << QString::fromStdString(key)
                          << inputSampleRate << adapterFlags;
        return;
    }
    // Copied once, so that the getters answer from these members without entering plug-in code.
    m_identifier = m_pPlugin->getIdentifier();
    m_name = m_pPlugin->getName();
    m_outputs = m_pPlugin->getOutputDescriptors();
    m_preferredBlockSize = m_pPlugin->getPreferredBlockSize();
    m_preferredStepSize = m_pPlugin->getPreferredStepSize();
}

bool VampPluginAdapter::initialise(size_t inputChannels, size_t stepSize, size_t blockSize) {
    std::lock_guard<std::mutex> locker(s_mutex);
    // Without a plug-in the test stops at the null pointer and the result is false.
    return m_pPlugin && m_pPlugin->initialise(inputChannels, stepSize, blockSize);
}

Vamp::Plugin::FeatureSet VampPluginAdapter::process(
        const float* const* inputBuffers, Vamp::RealTime timestamp) {
    std::lock_guard<std::mutex> locker(s_mutex);
    // Without a plug-in the caller gets an empty feature set, the same as for a block that yielded
    // no features.
    if (!m_pPlugin) {
        return Vamp::Plugin::FeatureSet();
    }
    return m_pPlugin->process(inputBuffers, timestamp);
}

Vamp::Plugin::FeatureSet VampPluginAdapter::getRemainingFeatures() {
    std::lock_guard<std::mutex> locker(s_mutex);
    if (!m_pPlugin) {
        return Vamp::Plugin::FeatureSet();
    }
    return m_pPlugin->getRemainingFeatures();
}

Vamp::Plugin::OutputList VampPluginAdapter::getOutputDescriptors() const {
    std::lock_guard<std::mutex> locker(s_mutex);
    return m_outputs;
}

size_t VampPluginAdapter::getPreferredBlockSize() const {
    std::lock_guard<std::mutex> locker(s_mutex);
    return m_preferredBlockSize;
}

size_t VampPluginAdapter::getPreferredStepSize() const {
    std::lock_guard<std::mutex> locker(s_mutex);
    return m_preferredStepSize;
}

std::string VampPluginAdapter::getIdentifier() const {
    std::lock_guard<std::mutex> locker(s_mutex);
    return m_identifier;
}

std::string VampPluginAdapter::getName() const {
    std::lock_guard<std::mutex> locker(s_mutex);
    return m_name;
}

} // namespace tarvo
