/*
 * Turns a recording id into tag suggestions. start() sends one GET, requestFinished() checks the
 * reply, and parseReply() walks its XML and makes one Result per release. The reading functions
 * share a single stream reader: each is entered with the reader on its element's start tag and
 * leaves it on the end tag, so a caller never sees the children. m_requests ties a pending reply
 * to the caller's id, and a reply no longer in it is ignored. A request ends in finished() or
 * networkError(), unless cancelRequests() drops it first.
 */
#include "musicbrainz/musicbrainzclient.h"

#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>

#include "musicbrainz/finishedreply.h"
#include "musicbrainz/replybody.h"
#include "musicbrainz/webservicesettings.h"
#include "util/logger.h"
#include "util/projectlinks.h"
#include "util/versioninfo.h"
#include "util/outsidexml.h"

namespace {

const tarvo::Logger kLogger("MusicBrainzClient");

const QString kServiceName = QStringLiteral("MusicBrainz");

// Reads up to the end tag of the artist, so that a name inside it is not met by the caller's loop.
// Only an element called exactly "name" counts; a "sort-name" is passed over. The result is empty
// when there is none or when the XML breaks off first.
QString readArtistName(QXmlStreamReader& reader) {
    QString name;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        if (type == QXmlStreamReader::StartElement) {
            if (reader.name() == QLatin1String("name")) {
                name = reader.readElementText();
            }
        } else if (type == QXmlStreamReader::EndElement && reader.name() == QLatin1String("artist")) {
            break;
        }
    }
    return name;
}

MusicBrainzClient::ReleaseEntry readReleaseEntry(QXmlStreamReader& reader) {
    // Takes the year from the front of a date, from 1000 to 2999: "2004-05-17" gives 2004. An
    // empty date or "0000" does not match and leaves the year at 0. Static, so the pattern is
    // built on the first call only.
    static const QRegularExpression kYear(QStringLiteral("^[12]\\d{3}"));
    MusicBrainzClient::ReleaseEntry release;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        if (type == QXmlStreamReader::StartElement) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("title")) {
                release.album = reader.readElementText();
            } else if (name == QLatin1String("date")) {
                const QRegularExpressionMatch match = kYear.match(reader.readElementText());
                if (match.hasMatch() && match.capturedStart() == 0) {
                    release.year = match.captured().toInt();
                }
            } else if (name == QLatin1String("track-list")) {
                // The offset counts from zero and track numbers from one: an offset of 4 gives
                // track 5. At the largest int the 1 is left off, since adding it would overflow. A
                // release without a track list keeps track 0.
                const int offset = reader.attributes().value(QLatin1String("offset")).toInt();
                // A non-numeric offset reads as 0.
                release.track = offset < std::numeric_limits<int>::max() ? offset + 1 : offset;
                // The tracks' own titles must not become the album.
                int depth = 1;
                // Skips the rest of the track list by counting tags: depth starts at 1 for the
                // list itself, goes to 2 for a track and 3 for its title, and reaches 0 at the
                // list's own end tag. The atEnd() test ends the loop when the XML stops before
                // that.
                while (depth > 0 && !reader.atEnd()) {
                    const QXmlStreamReader::TokenType inner = reader.readNext();
                    if (inner == QXmlStreamReader::StartElement) {
                        ++depth;
                    } else if (inner == QXmlStreamReader::EndElement) {
                        --depth;
                    }
                }
            }
        } else if (type == QXmlStreamReader::EndElement && reader.name() == QLatin1String("release")) {
            break;
        }
    }
    return release;
}

// Collects the recording's title and artist and its releases first and combines them only at the
// end, so the order of the child elements does not matter. Two releases give two results that
// differ in album, track and year; a recording without releases gives none.
MusicBrainzClient::ResultList readRecording(QXmlStreamReader& reader) {
    MusicBrainzClient::Result result;
    QList<MusicBrainzClient::ReleaseEntry> releases;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        if (type == QXmlStreamReader::StartElement) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("title")) {
                result.title = reader.readElementText();
            } else if (name == QLatin1String("artist")) {
                result.artist = readArtistName(reader);
            } else if (name == QLatin1String("release")) {
                // readReleaseEntry() consumes the whole release, which keeps the release's own
                // title and artists from replacing those of the recording.
                releases.append(readReleaseEntry(reader));
            }
        } else if (type == QXmlStreamReader::EndElement &&
                reader.name() == QLatin1String("recording")) {
            break;
        }
    }
    MusicBrainzClient::ResultList results;
    for (const MusicBrainzClient::ReleaseEntry& release : releases) {
        MusicBrainzClient::Result releaseResult = result;
        releaseResult.album = release.album;
        releaseResult.track = release.track;
        releaseResult.year = release.year;
        results.append(releaseResult);
    }
    return results;
}

} // namespace

// Covers the same five fields as operator==, as QSet needs equal results to have equal hashes.
// Each field has its own seed: with one seed for all, a title equal to the artist would cancel out
// in the XOR.
uint qHash(const MusicBrainzClient::Result& result, uint seed) {
    return qHash(result.title, seed) ^ qHash(result.artist, seed + 1) ^
            qHash(result.album, seed + 2) ^ qHash(result.track, seed + 3) ^
            qHash(result.year, seed + 4);
}

MusicBrainzClient::MusicBrainzClient(UserSettingsPointer pConfig, QObject* parent)
        : QObject(parent),
          m_pConfig(std::move(pConfig)),
          m_network(this),
          m_timeouts(NetworkTimeouts::kDefaultTimeoutMillis, this) {
    // The list type must be registered by name before finished() can carry it through a queued
    // connection.
    qRegisterMetaType<MusicBrainzClient::ResultList>("MusicBrainzClient::ResultList");
}

// The id is appended straight to the configured address, which therefore has to end with a slash.
// Percent-encoding turns an id such as "a/b?c" into "a%2Fb%3Fc", so it can neither add a path
// level nor begin a query.
void MusicBrainzClient::start(int id, const QString& mbid) {
    const WebServiceSettings settings = WebServiceSettings::read(m_pConfig);
    // The id comes from the lookup service's reply: it stays one path
    // segment whatever it holds.
    QUrl url(settings.musicBrainzUrl.toString(QUrl::FullyEncoded) +
                    QString::fromLatin1(QUrl::toPercentEncoding(mbid)),
            QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("inc"), QStringLiteral("artists+releases+media"));
    url.setQuery(query);

    if (kLogger.debugEnabled()) {
        kLogger.debug() << "MusicBrainzClient GET request:" << url.toString();
    }

    QNetworkRequest request(url);
    // MusicBrainz asks clients to name themselves with a version and a contact address; this gives
    // the form "name/version ( address )".
    request.setRawHeader("User-Agent",
            (VersionInfo::applicationName() + QStringLiteral("/") + VersionInfo::version() +
                    QStringLiteral(" ( ") + QStringLiteral(TARVO_WEBSITE_URL) +
                    QStringLiteral(" )"))
                    .toLatin1());
    // Set before watchReply() below, which starts the timer with the value of that moment. Replies
    // already being watched keep the limit they started with.
    m_timeouts.setTimeoutMillis(settings.timeoutMillis);
    // Has to come before get(), which sends the request with the headers it has by then.
    acceptGzip(&request);
    QNetworkReply* pReply = m_network.get(request);
    limitReplySize(pReply);
    connect(pReply, &QNetworkReply::finished, this, &MusicBrainzClient::requestFinished);
    m_requests.insert(pReply, id);
    m_timeouts.watchReply(pReply);
}

// The map is emptied before the replies are deleted, so nothing that happens during deletion can
// find a pending request. Deleting a reply also ends its timer, through destroyed().
void MusicBrainzClient::cancelRequests() {
    const QList<QNetworkReply*> replies = m_requests.keys();
    m_requests.clear();
    qDeleteAll(replies);
}

// The set removes equal results but has no order of its own, hence the sort afterwards. An unknown
// track or year is 0 and so comes before the known ones.
MusicBrainzClient::ResultList MusicBrainzClient::deduplicateAndSort(const ResultList& results) {
    const QSet<Result> unique(results.begin(), results.end());
    ResultList sorted(unique.begin(), unique.end());
    std::sort(sorted.begin(), sorted.end(), [](const Result& lhs, const Result& rhs) {
        if (lhs.track != rhs.track) {
            return lhs.track < rhs.track;
        }
        if (lhs.year != rhs.year) {
            return lhs.year < rhs.year;
        }
        if (lhs.title != rhs.title) {
            return lhs.title < rhs.title;
        }
        return lhs.artist < rhs.artist;
    });
    return sorted;
}

MusicBrainzClient::ResultList MusicBrainzClient::parseReply(
        const QByteArray& body, bool* pRefused) {
    ResultList results;
    OutsideXml::Refusal refusal;
    // The check sees the whole body before the XML reader gets any of it; a refused body is not
    // parsed at all.
    const bool refused = !OutsideXml::check(body, &refusal);
    if (pRefused) {
        *pRefused = refused;
    }
    if (refused) {
        kLogger.warning() << "MusicBrainzClient GET reply refused:" << refusal.text();
        return results;
    }
    QXmlStreamReader reader(body);
    // An XML error makes atEnd() true, so the loop ends by itself and the results gathered so far
    // still go to the sort below.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        if (type == QXmlStreamReader::StartDocument) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "MusicBrainzClient GET reply codec:"
                                << reader.documentEncoding().toString();
                kLogger.debug() << "MusicBrainzClient GET reply body:" << describeBody(body);
            }
        } else if (type == QXmlStreamReader::Invalid) {
            kLogger.warning() << "MusicBrainzClient GET reply body:" << describeBody(body);
            kLogger.warning() << "MusicBrainzClient GET decoding error:" << reader.errorString();
        } else if (type == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("recording")) {
            // readRecording() moves the shared reader to the end of the recording, and the loop
            // goes on behind it. Results without a title are dropped here.
            for (const Result& result : readRecording(reader)) {
                if (!result.title.isEmpty()) {
                    results.append(result);
                }
            }
        }
    }
    return deduplicateAndSort(results);
}

void MusicBrainzClient::requestFinished() {
    const FinishedReply done = takeFinishedReply(sender(), &m_requests);
    // Without a pending request for the sender there is no id to answer for, so no signal is
    // emitted.
    if (!done.pReply) {
        return;
    }
    const int status = done.status;
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "MusicBrainzClient GET reply status:" << status;
    }
    // 404: an unknown recording, which gives no suggestion.
    if (status != 200 && status != 404) {
        if (status == 0 && kLogger.debugEnabled()) {
            kLogger.debug() << "MusicBrainzClient GET failed:" << done.pReply->errorString();
        }
        emit networkError(status, kServiceName);
        return;
    }
    // A 404 takes the same way as a 200 from here on: when its body holds no recording, finished()
    // carries an empty list.
    const ReplyBody body = readReplyBody(done.pReply);
    if (!body.error.isEmpty()) {
        kLogger.warning() << "MusicBrainzClient GET reply refused:" << body.error;
        // A cut reply is a failure to connect, whatever its header said.
        emit networkError(body.incomplete ? 0 : status, kServiceName);
        return;
    }
    bool refused = false;
    const ResultList results = parseReply(body.bytes, &refused);
    if (refused) {
        // The transfer itself worked, so the receiver can get networkError() with a status of 200
        // here.
        emit networkError(status, kServiceName);
        return;
    }
    emit finished(done.id, results);
}
