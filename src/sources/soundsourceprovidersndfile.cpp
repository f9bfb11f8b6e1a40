#include "sources/soundsourceprovidersndfile.h"

#include "sources/soundsourcesndfile.h"

namespace tarvo {

QString SoundSourceProviderSndFile::getName() const {
    return QStringLiteral("libsndfile");
}

QStringList SoundSourceProviderSndFile::getSupportedFileExtensions() const {
    return QStringList{QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("wav"),
            QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("caf")};
}

SoundSourceProviderPriority SoundSourceProviderSndFile::getPriorityHint(
        const QString& supportedFileExtension) const {
    Q_UNUSED(supportedFileExtension);
    // Below the default, so that the dedicated decoders of formats that
    // libsndfile also reads are tried first.
    return 1;
}

SoundSourcePointer SoundSourceProviderSndFile::newSoundSource(const QUrl& url) {
    return SoundSourcePointer(new SoundSourceSndFile(url));
}

} // namespace tarvo
