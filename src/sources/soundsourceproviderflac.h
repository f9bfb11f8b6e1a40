#pragma once

#include "sources/soundsourceprovider.h"

namespace tarvo {

// Makes the FLAC decoder for "flac" files.
class SoundSourceProviderFLAC final : public SoundSourceProvider {
  public:
    QString getName() const override;
    QStringList getSupportedFileExtensions() const override;
    SoundSourcePointer newSoundSource(const QUrl& url) override;
};

} // namespace tarvo
