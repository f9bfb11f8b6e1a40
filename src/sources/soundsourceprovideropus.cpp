/*
 * Connects the "opus" extension with SoundSourceOpus; the instance is only constructed here, and
 * its file is opened later through tryOpen().
 */
#include "sources/soundsourceprovideropus.h"

#include "sources/soundsourceopus.h"

namespace tarvo {

QString SoundSourceProviderOpus::getName() const {
    return QStringLiteral("Xiph.org libopusfile");
}

QStringList SoundSourceProviderOpus::getSupportedFileExtensions() const {
    return QStringList{QStringLiteral("opus")};
}

SoundSourcePointer SoundSourceProviderOpus::newSoundSource(const QUrl& url) {
    return SoundSourcePointer(new SoundSourceOpus(url));
}

} // namespace tarvo
