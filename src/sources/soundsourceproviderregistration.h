#pragma once

#include <QSharedPointer>

#include "sources/soundsourceprovider.h"

namespace tarvo {

class SoundSourcePluginLibrary;
typedef QSharedPointer<SoundSourcePluginLibrary> SoundSourcePluginLibraryPointer;

// One entry of the provider registry. The members are destroyed in reverse
// order, so a plug-in's provider is released while its library is still
// referenced.
class SoundSourceProviderRegistration final {
  public:
    SoundSourceProviderRegistration() = default;
    SoundSourceProviderRegistration(
            SoundSourcePluginLibraryPointer pPluginLibrary,
            SoundSourceProviderPointer pProvider,
            SoundSourceProviderPriority providerPriority)
            : m_pPluginLibrary(std::move(pPluginLibrary)),
              m_pProvider(std::move(pProvider)),
              m_providerPriority(providerPriority) {
    }

    // Null for a built-in provider.
    const SoundSourcePluginLibraryPointer& getPluginLibrary() const {
        return m_pPluginLibrary;
    }
    const SoundSourceProviderPointer& getProvider() const {
        return m_pProvider;
    }
    SoundSourceProviderPriority getProviderPriority() const {
        return m_providerPriority;
    }

  private:
    SoundSourcePluginLibraryPointer m_pPluginLibrary;
    SoundSourceProviderPointer m_pProvider;
    SoundSourceProviderPriority m_providerPriority = kSoundSourceProviderPriorityDefault;
};

} // namespace tarvo
