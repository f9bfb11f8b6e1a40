#include "sources/soundsource.h"

#include <algorithm>

#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("AudioSource");

} // namespace

QString SoundSource::getTypeFromUrl(const QUrl& url) {
    // Only a "." in the last path segment starts a suffix: "file:///a.b/track"
    // and a URL without any "." have none.
    const auto suffixOf = [](const QString& text) {
        const int dotIndex = text.lastIndexOf(QLatin1Char('.'));
        if (dotIndex < 0 || text.indexOf(QLatin1Char('/'), dotIndex) >= 0) {
            return QStringView();
        }
        return QStringView(text).mid(dotIndex + 1);
    };
    // A local file's URL text is "file://", its host and its path, so the
    // path holds the same last segment at less cost; only the URL text
    // encodes "?" and "#" in it, so a suffix of anything but letters and
    // digits is read from the whole text.
    if (url.isLocalFile() && !url.hasQuery() && !url.hasFragment()) {
        const QString path = url.path(QUrl::PrettyDecoded);
        const QStringView suffix = suffixOf(path);
        if (std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                return c.unicode() < 0x80 && c.isLetterOrNumber();
            })) {
            return suffix.toString().toLower();
        }
    }
    const QString urlString = url.toString();
    return suffixOf(urlString).toString().toLower().trimmed();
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
