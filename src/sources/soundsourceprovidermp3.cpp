/*
 * Offers MAD-based decoding for the "mp3" extension, leaving the priority hint at its default of
 * 2; each call constructs a separate SoundSourceMp3.
 */
#include "sources/soundsourceprovidermp3.h"

#include "sources/soundsourcemp3.h"

namespace tarvo {

QString SoundSourceProviderMp3::getName() const {
    return QStringLiteral("MAD: MPEG Audio Decoder");
}

QStringList SoundSourceProviderMp3::getSupportedFileExtensions() const {
    return QStringList{QStringLiteral("mp3")};
}

SoundSourcePointer SoundSourceProviderMp3::newSoundSource(const QUrl& url) {
    return SoundSourcePointer(new SoundSourceMp3(url));
}

} // namespace tarvo
