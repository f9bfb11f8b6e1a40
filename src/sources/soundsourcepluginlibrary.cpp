/*
 * Loads plug-in libraries and takes over the one provider that each contributes. load() looks the
 * path up in a process-wide map under a mutex and, for a new path, builds an object and runs
 * init(), which goes from loading the file through the version check to creating the provider. An
 * object whose init() fails never enters the map. The two C functions at the top are the host's
 * own exports for plug-ins.
 */
#include "sources/soundsourcepluginlibrary.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include "sources/soundsourcepluginapi.h"
#include "util/logger.h"
#include "util/versioninfo.h"

int Tarvo_SoundSourcePluginAPI_getVersion() {
    return tarvo::kSoundSourcePluginApiVersion;
}

const char* Tarvo_getVersion() {
    // The static array owns the bytes, so the returned pointer stays valid after the call and is
    // the same each time.
    static const QByteArray s_version = VersionInfo::version().toLatin1();
    return s_version.constData();
}

namespace tarvo {

namespace {

const Logger kLogger("SoundSourcePluginLibrary");

// Both live for the whole run; the map holds every library that passed
// init() so that it stays loaded.
QMutex& loadMutex() {
    static QMutex s_mutex;
    return s_mutex;
}

// Keyed by the path string exactly as passed to load(), and used there only with loadMutex() held.
QMap<QString, SoundSourcePluginLibraryPointer>& loadedLibraries() {
    static QMap<QString, SoundSourcePluginLibraryPointer> s_libraries;
    return s_libraries;
}

} // namespace

SoundSourcePluginLibrary::SoundSourcePluginLibrary(Private, const QString& libFilePath)
        : m_library(libFilePath) {
}

SoundSourcePluginLibrary::~SoundSourcePluginLibrary() {
    // Before the library handle: the deleter lives in the library.
    m_pSoundSourceProvider.reset();
}

SoundSourcePluginLibraryPointer SoundSourcePluginLibrary::load(const QString& libFilePath) {
    // Held through init(), so a second thread asking for the same path waits and then finds the
    // finished entry. The mutex is not recursive: plug-in code that init() runs must not call
    // load().
    const QMutexLocker locker(&loadMutex());
    QMap<QString, SoundSourcePluginLibraryPointer>& libraries = loadedLibraries();
    const auto loaded = libraries.constFind(libFilePath);
    if (loaded != libraries.constEnd()) {
        return loaded.value();
    }
    // create() needs a public constructor; the Private argument, a type that outside code cannot
    // name, keeps others from calling it.
    auto pPluginLibrary = SoundSourcePluginLibraryPointer::create(Private(), libFilePath);
    if (!pPluginLibrary->init()) {
        return SoundSourcePluginLibraryPointer();
    }
    libraries.insert(libFilePath, pPluginLibrary);
    return pPluginLibrary;
}

bool SoundSourcePluginLibrary::init() {
    if (!m_library.load()) {
        kLogger.warning() << "Failed to dynamically load plugin library"
                          << m_library.fileName() << ":" << m_library.errorString();
        return false;
    }
    kLogger.info() << "Dynamically loaded plugin library" << m_library.fileName();

    auto getVersionFunc = reinterpret_cast<SoundSourcePluginAPI_getVersionFunc>(
            m_library.resolve(kSoundSourcePluginApiGetVersionFunctionName));
    if (!getVersionFunc) {
        getVersionFunc = reinterpret_cast<SoundSourcePluginAPI_getVersionFunc>(
                m_library.resolve(kSoundSourcePluginApiGetVersionLegacyFunctionName));
    }
    if (!getVersionFunc) {
        kLogger.warning() << "Failed to resolve SoundSource plugin API function"
                          << kSoundSourcePluginApiGetVersionFunctionName;
        return failIncompatible();
    }
    m_apiVersion = getVersionFunc();
    // Only an exact match passes: 17 and 19 are both refused. This comes before the create call
    // because the provider's virtual slots are part of the versioned interface.
    if (m_apiVersion != kSoundSourcePluginApiVersion) {
        kLogger.warning() << "Incompatible SoundSource plugin API version"
                          << m_apiVersion << "<>" << kSoundSourcePluginApiVersion;
        return failIncompatible();
    }

    const auto createProviderFunc =
            reinterpret_cast<SoundSourcePluginAPI_createSoundSourceProviderFunc>(
                    m_library.resolve(kSoundSourcePluginApiCreateProviderFunctionName));
    if (!createProviderFunc) {
        kLogger.warning() << "Failed to resolve SoundSource plugin API function"
                          << kSoundSourcePluginApiCreateProviderFunctionName;
        return failIncompatible();
    }
    // Resolved before a provider is made, so that none can exist without its deleter.
    const auto destroyProviderFunc =
            reinterpret_cast<SoundSourcePluginAPI_destroySoundSourceProviderFunc>(
                    m_library.resolve(kSoundSourcePluginApiDestroyProviderFunctionName));
    if (!destroyProviderFunc) {
        kLogger.warning() << "Failed to resolve SoundSource plugin API function"
                          << kSoundSourcePluginApiDestroyProviderFunctionName;
        return failIncompatible();
    }

    SoundSourceProvider* pProvider = createProviderFunc(g_logLevel, g_logFlushLevel);
    if (pProvider) {
        // The destroy function becomes the shared pointer's deleter and runs when the last
        // reference goes, so the library must still be loaded at that moment.
        m_pSoundSourceProvider = SoundSourceProviderPointer(pProvider, destroyProviderFunc);
        return true;
    }
    kLogger.warning() << "Failed to create SoundSource provider for plugin library"
                      << m_library.fileName();
    // Nothing of the library is referenced any more.
    m_library.unload();
    return false;
}

bool SoundSourcePluginLibrary::failIncompatible() {
    kLogger.warning() << "Incompatible SoundSource plugin" << m_library.fileName();
    // No provider was created, so nothing refers to the library's code.
    m_library.unload();
    return false;
}

} // namespace tarvo
