#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "sources/soundsource.h"

namespace tarvo {

// Only compared: 0 lowest, 1 lower (libsndfile), 2 the default, 3 higher,
// 4 highest. Any integer is accepted.
typedef int SoundSourceProviderPriority;

constexpr SoundSourceProviderPriority kSoundSourceProviderPriorityDefault = 2;

// Makes the sound sources of one decoder family. Built-in providers and
// the providers of plug-in libraries implement it; the slot order of the
// virtual operations is part of the plug-in interface.
class SoundSourceProvider {
  public:
    virtual ~SoundSourceProvider() = default;

    // Display name, used in log lines.
    virtual QString getName() const = 0;

    // Extensions without dot, as they are matched against file names.
    virtual QStringList getSupportedFileExtensions() const = 0;

    // For one of the listed extensions.
    virtual SoundSourceProviderPriority getPriorityHint(
            const QString& supportedFileExtension) const {
        Q_UNUSED(supportedFileExtension);
        return kSoundSourceProviderPriorityDefault;
    }

    // An unopened sound source for the URL; null when none can be made.
    virtual SoundSourcePointer newSoundSource(const QUrl& url) = 0;
};

// A plug-in's provider is deleted through the plug-in's destroy function.
typedef QSharedPointer<SoundSourceProvider> SoundSourceProviderPointer;

} // namespace tarvo
