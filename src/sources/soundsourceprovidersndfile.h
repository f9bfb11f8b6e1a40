#pragma once

#include "sources/soundsourceprovider.h"

namespace tarvo {

// Makes the libsndfile decoder for PCM files, and for FLAC and Ogg files as a fallback.
class SoundSourceProviderSndFile final : public SoundSourceProvider {
  public:
    QString getName() const override;
    QStringList getSupportedFileExtensions() const override;
    SoundSourceProviderPriority getPriorityHint(
            const QString& supportedFileExtension) const override;
    SoundSourcePointer newSoundSource(const QUrl& url) override;
};

} // namespace tarvo
