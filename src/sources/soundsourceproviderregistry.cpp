/*
 * Keeps, for each file extension, a list of provider registrations sorted by falling priority.
 * Built-in providers and plug-in libraries take the same path: the provider is asked for its
 * extensions, then for a priority hint per extension, and one entry is inserted for each. An entry
 * also carries the plug-in library pointer, which keeps the library object referenced as long as
 * the entry exists.
 */
#include "sources/soundsourceproviderregistry.h"

#include "sources/soundsourcepluginlibrary.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceProviderRegistry");

} // namespace

void SoundSourceProviderRegistry::registerProvider(
        const SoundSourceProviderPointer& pProvider) {
    registerPluginLibraryProvider(SoundSourcePluginLibraryPointer(), pProvider);
}

void SoundSourceProviderRegistry::registerPluginLibrary(
        const SoundSourcePluginLibraryPointer& pPluginLibrary) {
    if (!pPluginLibrary) {
        kLogger.warning() << "No SoundSource plugin library to register";
        return;
    }
    // A library without a provider yields null here, which the callee logs and ignores.
    registerPluginLibraryProvider(pPluginLibrary, pPluginLibrary->getSoundSourceProvider());
}

void SoundSourceProviderRegistry::registerPluginLibraryProvider(
        const SoundSourcePluginLibraryPointer& pPluginLibrary,
        const SoundSourceProviderPointer& pProvider) {
    if (!pProvider) {
        kLogger.warning() << "No SoundSource provider to register";
        return;
    }
    const QStringList supportedFileExtensions = pProvider->getSupportedFileExtensions();
    if (supportedFileExtensions.isEmpty()) {
        kLogger.warning() << "SoundSource provider" << pProvider->getName()
                          << "does not support any file extensions";
        return;
    }
    for (const QString& fileExtension : supportedFileExtensions) {
        // The hint is asked per extension, so one provider can rank differently in different
        // lists.
        registerProviderForFileExtension(fileExtension, pPluginLibrary, pProvider,
                pProvider->getPriorityHint(fileExtension));
    }
}

void SoundSourceProviderRegistry::registerProviderForFileExtension(
        const QString& fileExtension,
        const SoundSourceProviderPointer& pProvider,
        SoundSourceProviderPriority providerPriority) {
    registerProviderForFileExtension(fileExtension, SoundSourcePluginLibraryPointer(),
            pProvider, providerPriority);
}

void SoundSourceProviderRegistry::registerProviderForFileExtension(
        const QString& fileExtension,
        const SoundSourcePluginLibraryPointer& pPluginLibrary,
        const SoundSourceProviderPointer& pProvider,
        SoundSourceProviderPriority providerPriority) {
    // The first registration for an extension creates its empty list here.
    QList<SoundSourceProviderRegistration>& registrations =
            m_registrationListsByFileExtension[fileExtension];
    auto pos = registrations.begin();
    // The strict comparison puts a new entry ahead of those with equal priority: adding 2 to a
    // list of 3, 2, 1 stops at the old 2 and gives 3, new 2, old 2, 1.
    while (pos != registrations.end() && pos->getProviderPriority() > providerPriority) {
        ++pos;
    }
    registrations.insert(pos,
            SoundSourceProviderRegistration(pPluginLibrary, pProvider, providerPriority));
}

} // namespace tarvo
