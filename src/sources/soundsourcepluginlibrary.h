#pragma once

#include <QLibrary>
#include <QSharedPointer>
#include <QString>

#include "sources/soundsourceprovider.h"

namespace tarvo {

class SoundSourcePluginLibrary;
typedef QSharedPointer<SoundSourcePluginLibrary> SoundSourcePluginLibraryPointer;

// A dynamically loaded library that contributes one sound-source provider.
// It is accepted only when it reports the plug-in interface version that
// the host requires; otherwise it is unloaded again and none of its other
// functions is called. Libraries that passed stay loaded for the whole run.
class SoundSourcePluginLibrary {
    struct Private {};

  public:
    // Made only by load().
    SoundSourcePluginLibrary(Private, const QString& libFilePath);
    // Releases the provider (the plug-in's destroy function runs once no
    // registration holds it any more), then the library handle.
    virtual ~SoundSourcePluginLibrary();

    SoundSourcePluginLibrary(const SoundSourcePluginLibrary&) = delete;
    SoundSourcePluginLibrary& operator=(const SoundSourcePluginLibrary&) = delete;

    // The library for the file, loaded and initialised once; null on any
    // failure (nothing is kept, so a later call tries again). Serialised by
    // a process-wide mutex; any thread.
    static SoundSourcePluginLibraryPointer load(const QString& libFilePath);

    QString getFileName() const {
        return m_library.fileName();
    }
    // 0 until the library's version function has been called.
    int getApiVersion() const {
        return m_apiVersion;
    }
    SoundSourceProviderPointer getSoundSourceProvider() const {
        return m_pSoundSourceProvider;
    }

  protected:
    virtual bool init();

  private:
    bool failIncompatible();

    QLibrary m_library;
    int m_apiVersion = 0;
    SoundSourceProviderPointer m_pSoundSourceProvider;
};

} // namespace tarvo
