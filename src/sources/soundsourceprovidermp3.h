#pragma once

#include "sources/soundsourceprovider.h"

namespace tarvo {

// Makes the MP3 decoder for "mp3" files.
class SoundSourceProviderMp3 final : public SoundSourceProvider {
  public:
    QString getName() const override;
    QStringList getSupportedFileExtensions() const override;
    SoundSourcePointer newSoundSource(const QUrl& url) override;
};

} // namespace tarvo
