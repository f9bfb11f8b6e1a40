#include "sources/soundsource.h"

#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("AudioSource");

} // namespace

QString SoundSource::getTypeFromUrl(const QUrl& url) {
    const QString urlString = url.toString();
    return urlString.section(QLatin1Char('.'), -1).toLower().trimmed();
}

QUrl SoundSource::validateUrl(QUrl url) {
    if (!url.isLocalFile()) {
        kLogger.warning() << "Unsupported URL:" << url.toString();
    }
    return url;
}

SoundSource::SoundSource(const QUrl& url, const QString& type)
        : AudioSource(validateUrl(url)),
          MetadataSourceTagLib(getLocalFileName()),
          m_type(type) {
}

SoundSource::SoundSource(const QUrl& url)
        : SoundSource(url, getTypeFromUrl(url)) {
}

} // namespace tarvo
