#include "sources/soundsource.h"

#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("AudioSource");

} // namespace

QString SoundSource::getTypeFromUrl(const QUrl& url) {
    // Only a "." in the last path segment starts a suffix: "file:///a.b/track"
    // and a URL without any "." have none.
    const QString urlString = url.toString();
    const int dotIndex = urlString.lastIndexOf(QLatin1Char('.'));
    if (dotIndex < 0 || urlString.indexOf(QLatin1Char('/'), dotIndex) >= 0) {
        return QString();
    }
    return urlString.mid(dotIndex + 1).toLower().trimmed();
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
