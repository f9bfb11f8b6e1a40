/*
 * Checks the lookup of recordings at MusicBrainz at three levels. The parser is fed XML built from
 * small helper functions, the client talks to a loopback server that plays good, broken, slow and
 * oversized answers, and the settings are read back from stored values. A lookup ends in one of
 * two signals, finished with a possibly empty list or networkError with a status, and many tests
 * are about which of the two it is. The client takes its address and time limit from the test's
 * configuration, which therefore has to point at the server first.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "musicbrainz/gzipbody.h"
#include "musicbrainz/musicbrainzclient.h"
#include "musicbrainz/replybody.h"
#include "musicbrainz/networktimeouts.h"
#include "musicbrainz/webservicesettings.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/musicbrainztestserver.h"
#include "util/versioninfo.h"

namespace {

typedef MusicBrainzClient::Result Result;

// A null date leaves the element out, while an empty one writes an empty element, so both forms
// can be tested.
QByteArray release(const QByteArray& title, const QByteArray& date, const QByteArray& trackList) {
    return "<release id=\"r\"><title>" + title + "</title>" +
            (date.isNull() ? QByteArray() : "<date>" + date + "</date>") +
            "<medium-list count=\"1\"><medium><position>1</position>" + trackList +
            "</medium></medium-list></release>";
}

// The track number of a result is the offset plus one, so "4" gives track 5. The titles and the
// date inside the tracks are decoys: album and year must come from the release around them.
QByteArray trackList(const QByteArray& offset) {
    return "<track-list count=\"2\"" +
            (offset.isNull() ? QByteArray() : " offset=\"" + offset + "\"") +
            "><track id=\"t\"><title>Track title</title><position>1</position></track>"
            "<track><title>Other</title><date>1871</date></track></track-list>";
}

// The sort name and the release count of 9 are decoys too. The artist must come from the name
// element, and the count does not match the releases that follow.
QByteArray recording(const QByteArray& title, const QByteArray& artist, const QByteArray& releases) {
    return "<recording id=\"rec\"><title>" + title + "</title><length>200000</length>"
            "<artist-credit><name-credit><artist id=\"a\"><name>" + artist +
            "</name><sort-name>Sort, Name</sort-name></artist></name-credit></artist-credit>"
            "<release-list count=\"9\">" + releases + "</release-list></recording>";
}

// The closing tag is 11 characters long, and ResultsBeforeMalformedXmlAreKept cuts off exactly
// that many.
QByteArray document(const QByteArray& recordings) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<metadata xmlns=\"http://musicbrainz.org/ns/mmd-2.0#\">" + recordings + "</metadata>";
}

std::string describe(const MusicBrainzClient::ResultList& results) {
    std::string text;
    for (const Result& r : results) {
        text += (r.title + "|" + r.artist + "|" + r.album + "|").toStdString() +
                std::to_string(r.track) + "|" + std::to_string(r.year) + "\n";
    }
    return text;
}

// Six releases go in and five results come out: both entries of Album A give track 5 and year 2001
// and so count as one. Album C has offset 0, thus track 1, and comes first. The others share track
// 5 and are ordered by year, then title, then artist, which puts Another before Song and Aardvark
// before Band.
TEST(MusicBrainzReplyTest, OneResultPerDistinctReleaseSortedByTrackYearTitleArtist) {
    const QByteArray body = document(
            recording("Song", "Band",
                    release("Album A", "2001-02-03", trackList("4")) +
                            release("Album A", "2001", trackList("4")) +
                            release("Album B", "1999-05-12", trackList("4")) +
                            release("Album C", "2010", trackList("0"))) +
            recording("Another", "Band", release("Album D", "2001", trackList("4"))) +
            recording("Song", "Aardvark", release("Album E", "2001", trackList("4"))));
    const MusicBrainzClient::ResultList expected = {
            {"Song", "Band", "Album C", 1, 2010},
            {"Song", "Band", "Album B", 5, 1999},
            {"Another", "Band", "Album D", 5, 2001},
            {"Song", "Aardvark", "Album E", 5, 2001},
            {"Song", "Band", "Album A", 5, 2001},
    };
    const MusicBrainzClient::ResultList results = MusicBrainzClient::parseReply(body);
    EXPECT_EQ(expected, results) << describe(results);
}

// Each release is wrapped in the same recording, so only the release fields differ between the
// cases.
TEST(MusicBrainzReplyTest, ReleaseFields) {
    struct Case {
        const char* what;
        QByteArray release;
        // One more than the offset, and 1 when the offset is missing or is no number. Without a
        // track list it is 0. The largest int stays as it is, since adding one would overflow.
        int track;
        // Taken from four digits at the very start of the date, the first of them 1 or 2. "199",
        // "0999", "3005-01-01" and "c. 1999" therefore all give 0, which means that the year is
        // unknown.
        int year;
        const char* album;
    };
    const Case cases[] = {
            {"no date", release("X", QByteArray(), trackList("2")), 3, 0, "X"},
            {"empty date", release("X", "", trackList("2")), 3, 0, "X"},
            {"year only", release("X", "2005", trackList("2")), 3, 2005, "X"},
            {"full date", release("X", "2005-11-02", trackList("2")), 3, 2005, "X"},
            {"starts with 3", release("X", "3005-01-01", trackList("2")), 3, 0, "X"},
            {"starts with 0", release("X", "0999", trackList("2")), 3, 0, "X"},
            {"three digits", release("X", "199", trackList("2")), 3, 0, "X"},
            {"text before", release("X", "c. 1999", trackList("2")), 3, 0, "X"},
            {"no offset", release("X", "2005", trackList(QByteArray())), 1, 2005, "X"},
            {"text offset", release("X", "2005", trackList("four")), 1, 2005, "X"},
            {"largest offset", release("X", "2005", trackList("2147483647")), 2147483647, 2005, "X"},
            {"no track list", release("X", "2005", QByteArray()), 0, 2005, "X"},
            {"track titles are not the album",
                    "<release><track-list offset=\"1\"><track><title>T</title></track></track-list>"
                    "<title>Real</title></release>",
                    2, 0, "Real"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MusicBrainzClient::ResultList results =
                MusicBrainzClient::parseReply(document(recording("Song", "Band", c.release)));
        ASSERT_EQ(1, results.size());
        EXPECT_EQ(c.track, results.first().track);
        EXPECT_EQ(c.year, results.first().year);
        EXPECT_EQ(QString::fromLatin1(c.album), results.first().album);
        EXPECT_EQ(QStringLiteral("Song"), results.first().title);
        EXPECT_EQ(QStringLiteral("Band"), results.first().artist);
    }
}

// A result needs both a title and at least one release. An error document and an empty reply take
// the same way out: an empty list and no failure.
TEST(MusicBrainzReplyTest, RecordingsWithoutTitleOrReleasesGiveNothing) {
    EXPECT_TRUE(MusicBrainzClient::parseReply(
            document(recording("", "Band", release("X", "2005", trackList("1")))))
                        .isEmpty());
    EXPECT_TRUE(MusicBrainzClient::parseReply(document(recording("Song", "Band", ""))).isEmpty());
    EXPECT_TRUE(MusicBrainzClient::parseReply(
            R"(<?xml version="1.0"?><error><text>Not Found</text></error>)")
                        .isEmpty());
    EXPECT_TRUE(MusicBrainzClient::parseReply(QByteArray()).isEmpty());
}

// Three names stand in two credits. They are not joined; each one read replaces the one before.
TEST(MusicBrainzReplyTest, LastArtistNameWins) {
    const QByteArray body = document(
            "<recording><title>Song</title>"
            "<artist-credit><name-credit><artist><name>First</name></artist></name-credit>"
            "<name-credit><artist><name>Second</name><name>Third</name></artist></name-credit>"
            "</artist-credit><release-list>" +
            release("X", "2005", trackList("0")) + "</release-list></recording>");
    const MusicBrainzClient::ResultList results = MusicBrainzClient::parseReply(body);
    ASSERT_EQ(1, results.size());
    EXPECT_EQ(QStringLiteral("Third"), results.first().artist);
}

TEST(MusicBrainzReplyTest, ResultsBeforeMalformedXmlAreKept) {
    const QByteArray good = recording("Song", "Band", release("X", "2005", trackList("0")));
    // Removing the closing tag keeps the broken recording inside the metadata element, as in a
    // reply that was cut off.
    const QByteArray body = document(good) .left(document(good).size() - 11) +
            "<recording><title>Broken</title><release><title>Y</title></rel";
    const QByteArray truncated = "<metadata>" + good + "<recording><title>Cut</title><<<";
    // The recording cut inside its release still gives what was read of it.
    const MusicBrainzClient::ResultList results = MusicBrainzClient::parseReply(body);
    // The broken recording has neither track list nor date, so track and year are 0 and it sorts
    // before the good one.
    const MusicBrainzClient::ResultList expected = {
            {"Broken", "", "Y", 0, 0}, {"Song", "Band", "X", 1, 2005}};
    EXPECT_EQ(expected, results) << describe(results);
    const MusicBrainzClient::ResultList cut = MusicBrainzClient::parseReply(truncated);
    // Here the cut comes before the second recording has a release, so only the first gives a
    // result.
    ASSERT_EQ(1, cut.size()) << describe(cut);
    EXPECT_EQ(QStringLiteral("Song"), cut.first().title);
}

// The bytes 0xE9 and 0xF6 are single Latin-1 characters and not valid UTF-8 where they stand. The
// right names come out only if the parser follows the encoding in the XML declaration.
TEST(MusicBrainzReplyTest, DecodesTheDeclaredEncoding) {
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><metadata>" +
            recording("Caf\xe9", "Bj\xf6rk", release("X", "2005", trackList("0"))) + "</metadata>";
    const MusicBrainzClient::ResultList results = MusicBrainzClient::parseReply(body);
    ASSERT_EQ(1, results.size());
    EXPECT_EQ(QStringLiteral("Caf\u00e9"), results.first().title);
    EXPECT_EQ(QStringLiteral("Bj\u00f6rk"), results.first().artist);
}

class MusicBrainzClientTest : public TarvoTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.start());
        configure(m_server, 5000);
    }

    // Stores the address up to the final slash, to which the client adds the recording id. Call it
    // before making the client, as the tests here do.
    void configure(const LoopbackHttpServer& server, int timeoutMillis) {
        config()->set(WebServiceSettings::kMusicBrainzUrlKey,
                ConfigValue(server.url(QStringLiteral("/ws/2/recording/")).toString()));
        config()->set(WebServiceSettings::kTimeoutMillisKey, ConfigValue(timeoutMillis));
    }

    // If neither flag is set, the wait ran out before a signal came. The -1 values differ from
    // every id and status the tests expect, including status 0.
    struct Outcome {
        bool finished = false;
        bool failed = false;
        int id = -1;
        MusicBrainzClient::ResultList results;
        int status = -1;
        QString app;
    };
    static Outcome waitForOutcome(MusicBrainzClient* pClient, int timeoutMillis = 10000) {
        Outcome outcome;
        // Destroyed before outcome, because it is declared after it. That ends both connections,
        // so a late signal cannot write into an outcome that is gone.
        QObject context;
        QObject::connect(pClient, &MusicBrainzClient::finished, &context,
                [&outcome](int id, const MusicBrainzClient::ResultList& results) {
                    outcome.finished = true;
                    outcome.id = id;
                    outcome.results = results;
                });
        QObject::connect(pClient, &MusicBrainzClient::networkError, &context,
                [&outcome](int status, const QString& app) {
                    outcome.failed = true;
                    outcome.status = status;
                    outcome.app = app;
                });
        QElapsedTimer timer;
        timer.start();
        // Stops at the first signal of either kind. qWait() runs the event loop, without which no
        // network reply would be delivered.
        while (!outcome.finished && !outcome.failed && timer.elapsed() < timeoutMillis) {
            QTest::qWait(20);
        }
        return outcome;
    }

    LoopbackHttpServer m_server;
};

TEST_F(MusicBrainzClientTest, GetsTheRecordingWithItsReleases) {
    LoopbackHttpServer::Response response;
    response.contentType = "application/xml; charset=utf-8";
    response.body = document(recording("Song", "Band",
            release("B", "2003", trackList("6")) + release("A", "2001", trackList("0"))));
    m_server.respondWith(response);
    MusicBrainzClient client(config());
    client.start(4, QStringLiteral("0b7f3c41-62e4-4a1f-9c2e-b8f0c1d2e3f4"));
    // The server lists release B first; the result has A first because its track 1 sorts before
    // track 7.
    const Outcome outcome = waitForOutcome(&client);
    ASSERT_TRUE(outcome.finished);
    // The id passed to start() comes back unchanged, so a caller can match the answer to its
    // question.
    EXPECT_EQ(4, outcome.id);
    const MusicBrainzClient::ResultList expected = {
            {"Song", "Band", "A", 1, 2001}, {"Song", "Band", "B", 7, 2003}};
    EXPECT_EQ(expected, outcome.results) << describe(outcome.results);

    ASSERT_EQ(1, m_server.requests().size());
    const LoopbackHttpServer::Request& request = m_server.requests().first();
    EXPECT_EQ(QByteArray("GET"), request.method);
    EXPECT_EQ(QByteArray("/ws/2/recording/0b7f3c41-62e4-4a1f-9c2e-b8f0c1d2e3f4"
                         "?inc=artists+releases+media"),
            request.target);
    EXPECT_EQ((VersionInfo::applicationName() + "/" + VersionInfo::version() +
                      " ( https://tarvo.example.org )")
                      .toLatin1(),
            request.headers.value("user-agent"));
}

// The slashes, question mark, equals sign and hash of the id are sent percent-encoded. The only
// plain question mark in the target is the one with which the client starts its own query. The 404
// just ends the lookup quickly.
TEST_F(MusicBrainzClientTest, RecordingIdStaysOnePathSegment) {
    m_server.respondWith(LoopbackHttpServer::Response{404, QByteArray(), "text/plain", true, 0});
    MusicBrainzClient client(config());
    client.start(1, QStringLiteral("../../x?inc=y#z"));
    ASSERT_TRUE(waitForOutcome(&client).finished);
    ASSERT_EQ(1, m_server.requests().size());
    EXPECT_EQ(QByteArray("/ws/2/recording/..%2F..%2Fx%3Finc%3Dy%23z?inc=artists+releases+media"),
            m_server.requests().first().target);
}

// A 404 means that the recording is unknown: a finished lookup without results, whatever the body
// holds. Any other error status fails the lookup even though the body here could be parsed. The
// 200 reply short of 30 bytes ends inside the tag that closes the release list, after the whole
// release, so it still gives one result.
TEST_F(MusicBrainzClientTest, StatusDecidesBetweenResultsAndError) {
    const QByteArray good = document(recording("Song", "Band", release("A", "2001", trackList("0"))));
    struct Case {
        int status;
        QByteArray body;
        bool finished;
        int results;
    };
    const Case cases[] = {
            {404, R"(<?xml version="1.0"?><error><text>Not Found</text></error>)", true, 0},
            {404, "not xml at all", true, 0},
            {200, document(""), true, 0},
            {200, good.left(good.size() - 30), true, 1},
            {500, good, false, 0},
            {503, good, false, 0},
            {400, good, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body.toStdString());
        m_server.respondWith(LoopbackHttpServer::Response{c.status, c.body, "application/xml", true, 0});
        MusicBrainzClient client(config());
        client.start(9, QStringLiteral("mbid"));
        const Outcome outcome = waitForOutcome(&client);
        EXPECT_EQ(c.finished, outcome.finished);
        // Exactly one of the two signals is expected in every case.
        EXPECT_EQ(!c.finished, outcome.failed);
        if (outcome.finished) {
            EXPECT_EQ(9, outcome.id);
            EXPECT_EQ(c.results, outcome.results.size());
        } else {
            EXPECT_EQ(c.status, outcome.status);
            EXPECT_EQ(QStringLiteral("MusicBrainz"), outcome.app);
        }
    }
}

TEST_F(MusicBrainzClientTest, HostileRepliesAreRefusedAndLoggedShort) {
    const QByteArray ok = document(recording("Song", "Band", release("A", "2001", trackList("0"))));
    // Stands at the very end of some bodies. If it turns up in the log, a whole reply was written
    // there.
    const QByteArray tail = "TAIL-OF-THE-REPLY";
    struct Case {
        const char* what;
        QByteArray body;
        QByteArray encoding;
        // Zero is a finished lookup whose reply held nothing usable, such as XML that cannot be
        // parsed.
        int results; // -1: refused
    };
    // The oversized bodies are one byte over their limit. The compressed one is small on the wire
    // and passes the limit only when inflated, so both sizes have to be checked.
    const Case cases[] = {
            {"gzipped reply", gzipBody(ok), "gzip", 1},
            {"huge reply", QByteArray(kMaxReplyBytes + 1, ' '), QByteArray(), -1},
            {"gzip bomb", gzipBody(QByteArray(kMaxInflatedReplyBytes + 1, ' ')), "gzip", -1},
            {"corrupt gzip", gzipBody(ok).left(30), "gzip", -1},
            {"unparsable", "<metadata>" + QByteArray(5000, '&') + tail, QByteArray(), 0},
            // What the checks of outside XML refuse: a failed lookup.
            {"entity declarations",
                    "<!DOCTYPE metadata [<!ENTITY e \"x\">]>" + ok.mid(ok.indexOf("<metadata")),
                    QByteArray(), -1},
            {"UTF-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><metadata/>", QByteArray(),
                    -1},
            {"deep nesting",
                    "<metadata>" + QByteArray("<n>").repeated(5000) + tail, QByteArray(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageCapture capture;
        LoopbackHttpServer::Response response;
        response.contentType = "application/xml";
        response.body = c.body;
        m_server.setContentEncoding(c.encoding);
        m_server.respondWith(response);
        MusicBrainzClient client(config());
        client.start(2, QStringLiteral("0b7f3c41-62e4-4a1f-9c2e-b8f0c1d2e3f4"));
        const Outcome outcome = waitForOutcome(&client);
        ASSERT_EQ(c.results >= 0, outcome.finished);
        ASSERT_EQ(c.results < 0, outcome.failed);
        if (outcome.finished) {
            EXPECT_EQ(c.results, outcome.results.size());
        } else {
            // The transfer itself went well, so the HTTP status is passed on although the body was
            // refused.
            EXPECT_EQ(200, outcome.status);
            EXPECT_TRUE(capture.contains(QStringLiteral("reply refused")));
        }
        EXPECT_FALSE(capture.contains(QString::fromLatin1(tail)));
        for (const QString& message : capture.messages()) {
            // Holds for every message logged during the lookup, not only for the refusal.
            EXPECT_LT(message.size(), 400) << message.left(100).toStdString();
        }
    }
    ASSERT_FALSE(m_server.requests().isEmpty());
    // The client asks for gzip itself. Qt does not inflate a reply when the header was set by
    // hand, so inflating, and with it the size limit, is up to the client.
    EXPECT_EQ(QByteArray("gzip"), m_server.requests().last().headers.value("accept-encoding"));
}

TEST_F(MusicBrainzClientTest, ServerThatNeverAnswersTimesOut) {
    m_server.respondWith(LoopbackHttpServer::Response{200, QByteArray(), "application/xml", false, 0});
    configure(m_server, 250);
    MusicBrainzClient client(config());
    QElapsedTimer timer;
    timer.start();
    client.start(1, QStringLiteral("mbid"));
    const Outcome outcome = waitForOutcome(&client);
    ASSERT_TRUE(outcome.failed);
    // Shorter than the limit of 250 ms, because a timer may fire a little early. The check only
    // rules out a failure that comes at once.
    EXPECT_GE(timer.elapsed(), 200);
    // Status 0 means that there was no usable HTTP answer.
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ(QStringLiteral("MusicBrainz"), outcome.app);
}

// The header says 200, the body stops halfway and the time limit ends the
// reply: a failed lookup that says why, not a lookup without results.
TEST_F(MusicBrainzClientTest, ReplyCutAfterItsHeaderIsAFailedLookup) {
    const QByteArray body =
            document(recording("Cut", "Band", release("A", "2001", trackList("0"))));
    LoopbackHttpServer::Response response{200, body, "application/xml", true, 0};
    // Half of the body is sent while the reply counts as unfinished, so the time limit has to end
    // it.
    response.sentBodyBytes = body.size() / 2;
    m_server.respondWith(response);
    configure(m_server, 250);
    MusicBrainzClient client(config());
    MessageCapture capture;
    client.start(1, QStringLiteral("mbid"));
    const Outcome outcome = waitForOutcome(&client);
    ASSERT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.finished);
    // Not 200, although that status had already arrived: a cut reply is reported like one that
    // never came.
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ(QStringLiteral("MusicBrainz"), outcome.app);
    // Logged exactly once, with the configured limit in the text.
    EXPECT_EQ(1,
            capture.count(QStringLiteral("the reply is incomplete: no whole reply within the "
                                         "time limit of 250 ms")))
            << capture.messages().join('\n').toStdString();
}

TEST_F(MusicBrainzClientTest, CancelledRequestEmitsNothing) {
    m_server.respondWith(LoopbackHttpServer::Response{
            200, document(recording("Late", "Band", release("A", "2001", trackList("0")))),
            "application/xml", true, 200});
    MusicBrainzClient client(config());
    QSignalSpy finishedSpy(&client, &MusicBrainzClient::finished);
    QSignalSpy errorSpy(&client, &MusicBrainzClient::networkError);
    QSignalSpy receivedSpy(&m_server, &LoopbackHttpServer::requestReceived);
    client.start(1, QStringLiteral("mbid"));
    // Waits until the server has the request, so the cancel hits one that is under way and not one
    // that was never sent.
    ASSERT_TRUE(receivedSpy.wait(5000));
    client.cancelRequests();
    // Gives a reply that was not really cancelled the time to arrive and show up in the spies.
    QTest::qWait(600);
    EXPECT_TRUE(finishedSpy.isEmpty());
    EXPECT_TRUE(errorSpy.isEmpty());
}

TEST_F(MusicBrainzClientTest, OverTlsOnlyWithATrustedCertificate) {
    QTemporaryDir directory;
    // Made anew for each run with an outside command; where that is not possible the test is
    // skipped and does not fail.
    const TestCertificate certificate = TestCertificate::make(directory.path());
    if (certificate.isNull()) {
        GTEST_SKIP() << "the openssl command could not make a certificate";
    }
    LoopbackHttpServer tlsServer;
    tlsServer.setTls(certificate.certificate(), certificate.key());
    ASSERT_TRUE(tlsServer.start());
    tlsServer.respondWith(LoopbackHttpServer::Response{
            200, document(recording("Secure", "Band", release("A", "2001", trackList("0")))),
            "application/xml", true, 0});
    configure(tlsServer, 5000);
    {
        MusicBrainzClient client(config());
        client.start(1, QStringLiteral("mbid"));
        const Outcome outcome = waitForOutcome(&client);
        // The certificate is not trusted yet, so the connection ends before any HTTP: status 0,
        // and the server never sees a request.
        ASSERT_TRUE(outcome.failed);
        EXPECT_EQ(0, outcome.status);
        EXPECT_TRUE(tlsServer.requests().isEmpty());
    }
    // From here on the same server is accepted. The object has to live as long as the client
    // below, and being declared first it is destroyed after it.
    const TrustedCertificateScope trust(certificate.certificate());
    MusicBrainzClient client(config());
    client.start(2, QStringLiteral("mbid"));
    const Outcome outcome = waitForOutcome(&client);
    ASSERT_TRUE(outcome.finished);
    ASSERT_EQ(1, outcome.results.size());
    EXPECT_EQ(QStringLiteral("Secure"), outcome.results.first().title);
}

// Counts the timer events it gets.
class CountingTimeouts : public NetworkTimeouts {
  public:
    using NetworkTimeouts::NetworkTimeouts;
    int m_timerEvents = 0;

  protected:
    void timerEvent(QTimerEvent* pEvent) override {
        ++m_timerEvents;
        // Passes the event on; without this the time limit would no longer end the reply.
        NetworkTimeouts::timerEvent(pEvent);
    }
};

TEST_F(MusicBrainzClientTest, WatchingAReplyTwiceStartsOneTimer) {
    m_server.respondWith(LoopbackHttpServer::Response{200, QByteArray(), "text/plain", false, 0});
    QNetworkAccessManager network;
    // A limit of 50 ms ends the unanswered request, which shows up below as a cancelled operation.
    CountingTimeouts timeouts(50);
    QNetworkReply* pReply = network.get(QNetworkRequest(m_server.url(QStringLiteral("/slow"))));
    timeouts.watchReply(pReply);
    timeouts.watchReply(pReply);
    QSignalSpy finishedSpy(pReply, &QNetworkReply::finished);
    ASSERT_TRUE(finishedSpy.wait(5000));
    EXPECT_EQ(QNetworkReply::OperationCanceledError, pReply->error());
    // Six times the limit, enough for a second timer to fire and be counted if the second
    // watchReply() had started one.
    QTest::qWait(300);
    EXPECT_EQ(1, timeouts.m_timerEvents);
    delete pReply;
}

TEST(MusicBrainzSettingsTest, DefaultsAreSecureAndStoredValuesAreChecked) {
    // A null settings pointer is allowed and gives the built-in values.
    const WebServiceSettings defaults = WebServiceSettings::read(UserSettingsPointer());
    EXPECT_EQ(QStringLiteral("https"), defaults.acoustidUrl.scheme());
    EXPECT_EQ(QStringLiteral("/v2/lookup"), defaults.acoustidUrl.path());
    EXPECT_EQ(QStringLiteral("https"), defaults.musicBrainzUrl.scheme());
    EXPECT_EQ(QStringLiteral("/ws/2/recording/"), defaults.musicBrainzUrl.path());
    EXPECT_TRUE(defaults.acoustidClientKey.isEmpty());
    EXPECT_EQ(5000, defaults.timeoutMillis);

    QTemporaryDir directory;
    const UserSettingsPointer pConfig(
            new UserSettings(directory.filePath(QStringLiteral("settings.cfg"))));
    // A settings object without stored entries gives the same address as no settings at all.
    EXPECT_EQ(defaults.acoustidUrl, WebServiceSettings::read(pConfig).acoustidUrl);
    // Address and time limit are checked separately: a refused address still keeps a valid limit
    // of 250, while "-3", "0" and "soon" fall back to 5000.
    struct Case {
        QString url;
        QString timeout;
        QString expectedUrl;
        int expectedTimeout;
    };
    const Case cases[] = {
            {"http://127.0.0.1:8080/ws/2/recording/", "250", "http://127.0.0.1:8080/ws/2/recording/",
                    250},
            {"no address", "-3", WebServiceSettings::kDefaultMusicBrainzUrl, 5000},
            {"", "soon", WebServiceSettings::kDefaultMusicBrainzUrl, 5000},
            {"/ws/2/recording/", "0", WebServiceSettings::kDefaultMusicBrainzUrl, 5000},
            {"HTTPS://127.0.0.1:8443/ws/2/recording/", "250",
                    "https://127.0.0.1:8443/ws/2/recording/", 250},
            // Only http and https: other schemes are refused with a warning.
            {"ftp://127.0.0.1/ws/2/recording/", "250", WebServiceSettings::kDefaultMusicBrainzUrl,
                    250},
            {"gopher://127.0.0.1:70/ws", "250", WebServiceSettings::kDefaultMusicBrainzUrl, 250},
            {"ws://127.0.0.1:8080/ws/2/recording/", "250",
                    WebServiceSettings::kDefaultMusicBrainzUrl, 250},
            {"file://localhost/etc/passwd", "250", WebServiceSettings::kDefaultMusicBrainzUrl,
                    250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        pConfig->set(WebServiceSettings::kMusicBrainzUrlKey, ConfigValue(c.url));
        pConfig->set(WebServiceSettings::kTimeoutMillisKey, ConfigValue(c.timeout));
        // A new capture for each case, so the counts below cover a single read.
        MessageCapture capture;
        const WebServiceSettings settings = WebServiceSettings::read(pConfig);
        // Compared as QUrl, which writes the scheme in lower case, so an address stored with
        // "HTTPS" is accepted and matches.
        EXPECT_EQ(QUrl(c.expectedUrl), settings.musicBrainzUrl);
        EXPECT_EQ(c.expectedTimeout, settings.timeoutMillis);
        // A plain http address is kept, with a warning.
        EXPECT_EQ(c.url.startsWith(QLatin1String("http:")) ? 1 : 0,
                capture.count(QStringLiteral("is plain http")));
        // Only an address with a scheme other than http and https gets this warning. The empty
        // text, the plain words and the bare path have no scheme at all and are replaced by the
        // default without it.
        const bool otherScheme = c.url.contains(QLatin1String("://")) &&
                !c.url.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
        EXPECT_EQ(otherScheme ? 1 : 0,
                capture.count(QStringLiteral("is refused: only http and https addresses are used")));
    }
    // The other service address goes through the same scheme check.
    pConfig->set(WebServiceSettings::kAcoustidUrlKey,
            ConfigValue(QStringLiteral("ftp://127.0.0.1/v2/lookup")));
    EXPECT_EQ(defaults.acoustidUrl, WebServiceSettings::read(pConfig).acoustidUrl);
    // Blanks around a stored key are removed when it is read.
    pConfig->set(WebServiceSettings::kAcoustidClientKeyKey, ConfigValue(QStringLiteral(" Key123 ")));
    EXPECT_EQ(QStringLiteral("Key123"), WebServiceSettings::read(pConfig).acoustidClientKey);
}

} // namespace
