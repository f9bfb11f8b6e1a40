#pragma once

#include "sources/soundsourceprovider.h"

namespace tarvo {

// Makes the Opus decoder for "opus" files.
class SoundSourceProviderOpus final : public SoundSourceProvider {
  public:
    QString getName() const override;
    QStringList getSupportedFileExtensions() const override;
    SoundSourcePointer newSoundSource(const QUrl& url) override;
};

} // namespace tarvo
