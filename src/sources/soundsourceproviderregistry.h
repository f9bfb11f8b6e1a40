#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "sources/soundsourceproviderregistration.h"

namespace tarvo {

// For every file extension the providers that decode it, highest priority
// first; among equal priorities the latest registration comes first.
// Extensions are compared case-sensitively. Nothing is ever removed or
// de-duplicated.
//
// No lock: written only while the providers are registered at start-up on
// the main thread, only read (by copy) afterwards, from any thread.
class SoundSourceProviderRegistry final {
  public:
    // Under each of the provider's extensions with its priority hint.
    void registerProvider(const SoundSourceProviderPointer& pProvider);
    // The library's provider, like registerProvider, with the library kept
    // in every registration.
    void registerPluginLibrary(const SoundSourcePluginLibraryPointer& pPluginLibrary);

    void registerProviderForFileExtension(
            const QString& fileExtension,
            const SoundSourceProviderPointer& pProvider,
            SoundSourceProviderPriority providerPriority);
    void registerProviderForFileExtension(
            const QString& fileExtension,
            const SoundSourcePluginLibraryPointer& pPluginLibrary,
            const SoundSourceProviderPointer& pProvider,
            SoundSourceProviderPriority providerPriority);

    // Ascending.
    QStringList getRegisteredFileExtensions() const {
        return m_registrationListsByFileExtension.keys();
    }

    // Empty for an extension never registered.
    QList<SoundSourceProviderRegistration> getRegistrationsForFileExtension(
            const QString& fileExtension) const {
        return m_registrationListsByFileExtension.value(fileExtension);
    }

  private:
    void registerPluginLibraryProvider(
            const SoundSourcePluginLibraryPointer& pPluginLibrary,
            const SoundSourceProviderPointer& pProvider);

    QMap<QString, QList<SoundSourceProviderRegistration>> m_registrationListsByFileExtension;
};

} // namespace tarvo
