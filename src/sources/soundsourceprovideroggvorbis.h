#pragma once

#include "sources/soundsourceprovider.h"

namespace tarvo {

// Makes the Ogg Vorbis decoder for "ogg" files.
class SoundSourceProviderOggVorbis final : public SoundSourceProvider {
  public:
    QString getName() const override;
    QStringList getSupportedFileExtensions() const override;
    SoundSourcePointer newSoundSource(const QUrl& url) override;
};

} // namespace tarvo
