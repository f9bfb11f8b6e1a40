/*
 * Claims the "flac" extension at the inherited priority of 2 and wraps a new SoundSourceFLAC in a
 * shared handle on every request.
 */
#include "sources/soundsourceproviderflac.h"

#include "sources/soundsourceflac.h"

namespace tarvo {

QString SoundSourceProviderFLAC::getName() const {
    return QStringLiteral("Xiph.org libFLAC");
}

QStringList SoundSourceProviderFLAC::getSupportedFileExtensions() const {
    return QStringList{QStringLiteral("flac")};
}

SoundSourcePointer SoundSourceProviderFLAC::newSoundSource(const QUrl& url) {
    return SoundSourcePointer(new SoundSourceFLAC(url));
}

} // namespace tarvo
