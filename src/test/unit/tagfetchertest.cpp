/*
 * Runs TagFetcher from an audio file to its suggested tracks, with local HTTP servers of the
 * fixture in the roles of AcoustID and MusicBrainz. A test sets the answers of the servers where
 * it needs to, attaches a FetchRecord, starts a fetch and waits until a final signal has been
 * recorded. It then checks the record and the requests that reached the two servers. The record
 * has to be attached before startFetch(), since a signal may be emitted before that call returns.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrlQuery>

#include "musicbrainz/tagfetcher.h"
#include "test/unit/tagfetcherfixture.h"

namespace {

// Records what a fetcher emits, in order.
struct FetchRecord {
    // The slots capture this, so the record must stay at the address where it was built; its
    // QObject member already rules out copying.
    explicit FetchRecord(TagFetcher* pFetcher) {
        QObject::connect(pFetcher, &TagFetcher::resultAvailable, &context,
                [this](TrackPointer pOriginal, const QList<TrackPointer>& guessed) {
                    originals.append(pOriginal);
                    results.append(guessed);
                });
        QObject::connect(pFetcher, &TagFetcher::fetchProgress, &context,
                [this](const QString& message) { progress.append(message); });
        QObject::connect(pFetcher, &TagFetcher::networkError, &context,
                [this](int status, const QString& app) {
                    errors.append(QString::number(status) + QStringLiteral(" ") + app);
                });
        QObject::connect(pFetcher, &TagFetcher::clientKeyMissing, &context,
                [this](const QString& app) { missingKeys.append(app); });
    }
    // True once a fetch has reached a final signal: a result, even an empty one, a network error
    // or a missing key. Progress messages do not count.
    bool ended() const {
        return !originals.isEmpty() || !errors.isEmpty() || !missingKeys.isEmpty();
    }

    // Receiver of all four connections. Its destruction ends them, so a record that leaves its
    // scope no longer hears a fetcher that lives on.
    QObject context;
    // Filled together with results, one entry per resultAvailable, so equal indexes belong
    // together until a test clears just one of the two lists.
    QList<TrackPointer> originals;
    QList<QList<TrackPointer>> results;
    QStringList progress;
    QStringList errors;
    QStringList missingKeys;
};

class TagFetcherTest : public TagFetcherFixture {};

TEST_F(TagFetcherTest, ChainDeliversOneTemporaryTrackPerSuggestion) {
    // An offset of 2 means that two tracks come before this one, so the expected number is 2 + 1 =
    // 3. The second release has neither a date nor a track list and yields "0" for both.
    answerRecordingWith(
            "<release><title>Later Album</title><date>2004-01-01</date>"
            "<medium-list><medium><track-list offset=\"2\"/></medium></medium-list></release>"
            "<release><title>Undated</title></release>");
    const TrackPointer pTrack = makeTrack(QStringLiteral("a.wav"), 1, 7.6);
    TagFetcher fetcher(config());
    FetchRecord record(&fetcher);
    fetcher.startFetch(pTrack);
    waitUntil([&] { return record.ended(); });

    ASSERT_EQ(1, record.originals.size()) << record.errors.join(',').toStdString();
    EXPECT_EQ(pTrack, record.originals.first());
    EXPECT_EQ((QStringList{"Fingerprinting track", "Identifying track", "Downloading Metadata"}),
            record.progress);
    const QList<TrackPointer>& guessed = record.results.first();
    ASSERT_EQ(2, guessed.size());
    // Sorted by track: the undated release without track list comes first.
    EXPECT_EQ(QStringLiteral("Undated"), guessed[0]->getAlbum());
    EXPECT_EQ(QStringLiteral("0"), guessed[0]->getTrackNumber());
    EXPECT_EQ(QStringLiteral("0"), guessed[0]->getYear());
    EXPECT_EQ(QStringLiteral("Later Album"), guessed[1]->getAlbum());
    EXPECT_EQ(QStringLiteral("3"), guessed[1]->getTrackNumber());
    EXPECT_EQ(QStringLiteral("2004"), guessed[1]->getYear());
    for (const TrackPointer& pGuess : guessed) {
        EXPECT_NE(pTrack, pGuess);
        EXPECT_EQ(QStringLiteral("Found Song"), pGuess->getTitle());
        EXPECT_EQ(QStringLiteral("Found Band"), pGuess->getArtist());
        EXPECT_EQ(pTrack->getLocation(), pGuess->getLocation());
        EXPECT_FALSE(pGuess->getId().isValid());
    }

    // The lookup carried the duration rounded to seconds; the recording
    // request the id.
    ASSERT_EQ(1, m_acoustid.requests().size());
    QByteArray form;
    ASSERT_TRUE(gunzip(m_acoustid.requests().first().body, &form));
    const QUrlQuery query(QString::fromLatin1(form));
    // 7.6 s rounds up to 8; truncation would give 7.
    EXPECT_EQ(QStringLiteral("8"), query.queryItemValue(QStringLiteral("duration")));
    EXPECT_FALSE(query.queryItemValue(QStringLiteral("fingerprint")).isEmpty());
    ASSERT_EQ(1, m_musicBrainz.requests().size());
    EXPECT_TRUE(m_musicBrainz.requests().first().target.startsWith("/ws/2/recording/mbid-1?"));
}

TEST_F(TagFetcherTest, UnreadableTrackOrNoMatchEndsWithoutSuggestions) {
    const TrackPointer pMissing = Track::createUncached(QFileInfo(m_dir.filePath("missing.wav")));
    TagFetcher fetcher(config());
    {
        // Ends with the block, so that the second fetch on the same fetcher is recorded from empty
        // lists.
        FetchRecord record(&fetcher);
        fetcher.startFetch(pMissing);
        waitUntil([&] { return record.ended(); });
        ASSERT_EQ(1, record.originals.size());
        EXPECT_TRUE(record.results.first().isEmpty());
        EXPECT_TRUE(m_acoustid.requests().isEmpty());
    }
    answerLookupWith(QByteArray());
    {
        FetchRecord record(&fetcher);
        fetcher.startFetch(makeTrack(QStringLiteral("b.wav"), 2, 8.0));
        waitUntil([&] { return record.ended(); });
        ASSERT_EQ(1, record.originals.size());
        EXPECT_TRUE(record.results.first().isEmpty());
        EXPECT_EQ(1, m_acoustid.requests().size());
        EXPECT_TRUE(m_musicBrainz.requests().isEmpty());
    }
}

TEST_F(TagFetcherTest, SecondTrackCancelsTheFirst) {
    answerRecordingWith("<release><title>Album</title></release>");
    const TrackPointer pFirst = makeTrack(QStringLiteral("first.wav"), 3, 6.0);
    const TrackPointer pSecond = makeTrack(QStringLiteral("second.wav"), 4, 9.0);
    TagFetcher fetcher(config());
    FetchRecord record(&fetcher);

    // While the first is being fingerprinted.
    fetcher.startFetch(pFirst);
    fetcher.startFetch(pSecond);
    waitUntil([&] { return record.ended(); });
    // waitUntil() returns at the first result; the extra time lets a late second one arrive and
    // break the count below.
    QTest::qWait(200);
    ASSERT_EQ(1, record.originals.size());
    EXPECT_EQ(pSecond, record.originals.first());
    EXPECT_EQ(1, m_acoustid.requests().size());

    // While the first one's lookup waits for its answer.
    record.originals.clear();
    // Tells the lookups apart by their duration, 6 s against 9 s. The first is answered 300 ms
    // late and with its own recording id, so a request that follows from it in spite of the
    // cancellation shows up in a MusicBrainz target.
    m_acoustid.setResponder([](const LoopbackHttpServer::Request& request) {
        QByteArray form;
        gunzip(request.body, &form);
        LoopbackHttpServer::Response response;
        const bool first = QUrlQuery(QString::fromLatin1(form))
                                   .queryItemValue(QStringLiteral("duration")) ==
                QStringLiteral("6");
        response.body = R"({"status":"ok","results":[{"recordings":[{"id":")" +
                QByteArray(first ? "first" : "second") + R"("}]}]})";
        response.delayMillis = first ? 300 : 0;
        return response;
    });
    QSignalSpy received(&m_acoustid, &LoopbackHttpServer::requestReceived);
    fetcher.startFetch(pFirst);
    // Once the request has arrived, the first lookup is under way and its answer is still held
    // back, which is when the second fetch has to start.
    ASSERT_TRUE(received.wait(10000));
    fetcher.startFetch(pSecond);
    waitUntil([&] { return record.ended(); });
    // Longer than the 300 ms delay, so the held-back answer would have come in by now.
    QTest::qWait(500);
    ASSERT_EQ(1, record.originals.size());
    EXPECT_EQ(pSecond, record.originals.first());
    for (const LoopbackHttpServer::Request& request : m_musicBrainz.requests()) {
        EXPECT_FALSE(request.target.contains("first")) << request.target.toStdString();
    }

    // Cancelled outright: nothing at all.
    record.originals.clear();
    fetcher.startFetch(pFirst);
    fetcher.cancel();
    QTest::qWait(800);
    EXPECT_TRUE(record.originals.isEmpty());
    EXPECT_TRUE(record.errors.isEmpty());
}

TEST_F(TagFetcherTest, NetworkErrorsNameTheService) {
    const TrackPointer pTrack = makeTrack(QStringLiteral("c.wav"), 5, 8.0);
    TagFetcher fetcher(config());
    {
        answerLookupWith("mbid-1", 500);
        FetchRecord record(&fetcher);
        fetcher.startFetch(pTrack);
        waitUntil([&] { return record.ended(); });
        EXPECT_EQ(QStringList{"500 AcoustID"}, record.errors);
        EXPECT_TRUE(record.originals.isEmpty());
    }
    {
        // The lookup has to succeed this time, or the fetch would end at AcoustID before it
        // reached MusicBrainz.
        answerLookupWith("mbid-1");
        answerRecordingWith(QByteArray(), 503);
        FetchRecord record(&fetcher);
        fetcher.startFetch(pTrack);
        waitUntil([&] { return record.ended(); });
        EXPECT_EQ(QStringList{"503 MusicBrainz"}, record.errors);
        EXPECT_TRUE(record.originals.isEmpty());
    }
}

TEST_F(TagFetcherTest, WithoutClientKeyNothingIsFingerprintedOrSent) {
    config()->set(WebServiceSettings::kAcoustidClientKeyKey, ConfigValue(QString()));
    TagFetcher fetcher(config());
    FetchRecord record(&fetcher);
    fetcher.startFetch(makeTrack(QStringLiteral("d.wav"), 6, 8.0));
    // Checked without waiting: the signal has to come from within startFetch().
    EXPECT_EQ(QStringList{"AcoustID"}, record.missingKeys);
    QTest::qWait(300);
    EXPECT_TRUE(record.progress.isEmpty());
    EXPECT_TRUE(record.originals.isEmpty());
    // Counts connections rather than requests: not even a socket may have been opened.
    EXPECT_EQ(0, m_acoustid.connectionCount());
    EXPECT_EQ(0, m_musicBrainz.connectionCount());
}

} // namespace
