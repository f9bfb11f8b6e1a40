/*
 * Reads the addresses, the client key and the time limit of the tag fetcher's web services from
 * the user's settings. read() builds a fresh value at each call, so a changed setting takes effect
 * with the next request that calls it. Addresses pass through urlOrDefault(), which decides
 * between the stored one and the built-in one.
 */
#include "musicbrainz/webservicesettings.h"

#include "musicbrainz/networktimeouts.h"
#include "util/cuttext.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("WebServiceSettings");

const QString kGroup = QStringLiteral("[TagFetcher]");

// Empty or malformed text, or an address without host, gives the default without a warning; a full
// address with another scheme, such as ftp, gives it with one. Surrounding blanks are cut first,
// as strict parsing would reject them.
QUrl urlOrDefault(const QString& text, const char* defaultUrl) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            kLogger.warning() << "The service address" << tarvo::cutText(url.toDisplayString())
                              << "is refused: only http and https addresses are used; the "
                                 "default"
                              << defaultUrl << "takes its place";
            return QUrl(QString::fromLatin1(defaultUrl));
        }
        if (scheme == QLatin1String("http")) {
            // Kept as set: the user chose it, perhaps for a local server.
            kLogger.warning() << "The service address" << url.toDisplayString()
                              << "is plain http: what is sent travels unencrypted";
        }
        return url;
    }
    return QUrl(QString::fromLatin1(defaultUrl));
}

} // namespace

const ConfigKey WebServiceSettings::kAcoustidUrlKey(kGroup, QStringLiteral("AcoustIdUrl"));
const ConfigKey WebServiceSettings::kAcoustidClientKeyKey(
        kGroup, QStringLiteral("AcoustIdClientKey"));
const ConfigKey WebServiceSettings::kMusicBrainzUrlKey(kGroup, QStringLiteral("MusicBrainzUrl"));
const ConfigKey WebServiceSettings::kTimeoutMillisKey(kGroup, QStringLiteral("NetworkTimeoutMs"));

const char WebServiceSettings::kDefaultAcoustidUrl[] = "https://api.acoustid.org/v2/lookup";
// Ends with a slash because MusicBrainzClient appends the recording id directly.
const char WebServiceSettings::kDefaultMusicBrainzUrl[] = "https://musicbrainz.org/ws/2/recording/";

WebServiceSettings WebServiceSettings::read(const UserSettingsPointer& pConfig) {
    WebServiceSettings settings;
    settings.timeoutMillis = NetworkTimeouts::kDefaultTimeoutMillis;
    if (!pConfig) {
        settings.acoustidUrl = QUrl(QString::fromLatin1(kDefaultAcoustidUrl));
        settings.musicBrainzUrl = QUrl(QString::fromLatin1(kDefaultMusicBrainzUrl));
        return settings;
    }
    settings.acoustidUrl = urlOrDefault(pConfig->getValueString(kAcoustidUrlKey), kDefaultAcoustidUrl);
    // Trimmed, so a key made only of blanks counts as none.
    settings.acoustidClientKey = pConfig->getValueString(kAcoustidClientKeyKey).trimmed();
    settings.musicBrainzUrl =
            urlOrDefault(pConfig->getValueString(kMusicBrainzUrlKey), kDefaultMusicBrainzUrl);
    bool ok = false;
    // Text that is not a whole number in the range of int leaves ok false and the default in
    // place: "8000" is taken, while "5s", "0" and "-1" give 5000.
    const int timeoutMillis = pConfig->getValueString(kTimeoutMillisKey).trimmed().toInt(&ok);
    if (ok && timeoutMillis > 0) {
        settings.timeoutMillis = timeoutMillis;
    }
    return settings;
}
