/*
 * Ties the "ogg" extension to SoundSourceOggVorbis, with a new instance for each call and no
 * priority override, so the default of 2 applies.
 */
#include "sources/soundsourceprovideroggvorbis.h"

#include "sources/soundsourceoggvorbis.h"

namespace tarvo {

QString SoundSourceProviderOggVorbis::getName() const {
    return QStringLiteral("Xiph.org OggVorbis");
}

QStringList SoundSourceProviderOggVorbis::getSupportedFileExtensions() const {
    return QStringList{QStringLiteral("ogg")};
}

SoundSourcePointer SoundSourceProviderOggVorbis::newSoundSource(const QUrl& url) {
    return SoundSourcePointer(new SoundSourceOggVorbis(url));
}

} // namespace tarvo
