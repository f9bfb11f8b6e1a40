/*
 * Tests the AcoustID lookup from its parts up to whole requests. The first tests call the gzip,
 * form and reply functions directly. The fixtures then run a real client against an HTTP or TLS
 * server on the local machine: a test chooses the server's response, starts the client, waits in
 * the event loop for its finished or error signal, and checks the signal's arguments and what the
 * server received. Address, timeout and key reach the client through the shared config, so tests
 * that change them do so before constructing the client.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "musicbrainz/acoustidclient.h"
#include "musicbrainz/gzipbody.h"
#include "musicbrainz/replybody.h"
#include "musicbrainz/webservicesettings.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/musicbrainztestserver.h"
#include "util/logger.h"

namespace {

// The log test searches all captured messages for this text, so it must not be something that an
// ordinary message could contain.
const QString kClientKey = QStringLiteral("Kq7vTzXw");
// Holds only letters, digits, "-" and "_", which need no percent-encoding, so the form test can
// compare it unchanged.
const QString kFingerprint = QStringLiteral("AQADtEmUSYmkJMGP-_5R_vmPd0h_XhJqfs-iCTNRpmIT");

TEST(AcoustidGzipBodyTest, ZlibRestoresEveryInputAndChecksCrcAndLength) {
    QByteArray random(1 << 20, '\0');
    // A fixed seed gives the same bytes on every run. Random bytes hardly compress, which covers
    // output about as large as the input.
    QRandomGenerator generator(7);
    for (char& byte : random) {
        byte = static_cast<char>(generator.bounded(256));
    }
    // From nothing and a single byte to a real form, a megabyte that does not compress and a long
    // run that compresses very well.
    const QByteArray inputs[] = {QByteArray(), QByteArray("a"),
            AcoustidClient::formBody(kClientKey, kFingerprint, 187), random,
            QByteArray(100000, 'x')};
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.size());
        const QByteArray gzipped = gzipBody(input);
        // A gzip file has a 10-byte header and an 8-byte trailer, so even empty input gives at
        // least 18 bytes.
        ASSERT_GE(gzipped.size(), 18);
        // The length is given because the literal contains zero bytes, at which the constructor
        // would otherwise stop.
        EXPECT_EQ(QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10), gzipped.left(10));
        QByteArray inflated;
        EXPECT_TRUE(gunzip(gzipped, &inflated));
        EXPECT_EQ(input, inflated);

        // zlib checks the trailer: a changed CRC-32 or length is refused.
        for (const int fromEnd : {8, 1}) {
            // A fresh copy for each round, so that only one byte is wrong at a time.
            QByteArray damaged = gzipped;
            // The trailer is the CRC-32 followed by the length, four bytes each and lowest byte
            // first. 8 from the end is therefore the first CRC byte, and 1 from the end is the
            // highest length byte, where flipping the lowest bit changes the length by 16777216.
            damaged[damaged.size() - fromEnd] = static_cast<char>(damaged[damaged.size() - fromEnd] ^ 0x01);
            EXPECT_FALSE(gunzip(damaged, &inflated)) << "byte " << fromEnd << " from the end";
        }
    }
}

TEST(AcoustidFormBodyTest, FieldsInOrderFullyEncoded) {
    // A duration of 0 is still sent, not left out.
    EXPECT_EQ(QByteArray("client=") + kClientKey.toLatin1() +
                    "&duration=0&meta=recordingids&fingerprint=" + kFingerprint.toLatin1(),
            AcoustidClient::formBody(kClientKey, kFingerprint, 0));
    // Outside text cannot add fields.
    const QByteArray body = AcoustidClient::formBody(QStringLiteral("a&b=c"), kFingerprint, 3);
    EXPECT_EQ(QStringLiteral("a&b=c"), QUrlQuery(QString::fromLatin1(body))
                                               .queryItemValue(QStringLiteral("client"),
                                                       QUrl::FullyDecoded));
    // Client, duration, meta and fingerprint. An unescaped "&" in the key would make it five, with
    // "b" as a field of its own.
    EXPECT_EQ(4, QUrlQuery(QString::fromLatin1(body)).queryItems().size());
}

TEST(AcoustidReplyTest, ParsesTheFirstRecordingOrTheError) {
    struct Case {
        int status;
        const char* body;
        bool succeeded;
        const char* mbid;
        const char* message;
        int code;
    };
    // The first recording of the first result wins, so three recordings give "mbid-1". A reply
    // without results or recordings is a success with no id. An HTTP error fails even if its body
    // says "ok", and so does JSON that is cut off or not an object. The service's message and code
    // are passed on when there are any; otherwise they are empty and 0.
    const Case cases[] = {
            {200,
                    R"({"status":"ok","results":[{"id":"a","score":0.9,)"
                    R"("recordings":[{"id":"mbid-1"},{"id":"mbid-2"}]},)"
                    R"({"id":"b","recordings":[{"id":"mbid-3"}]}]})",
                    true, "mbid-1", "", 0},
            {200, R"({"status":"ok","results":[]})", true, "", "", 0},
            {200, R"({"status":"ok","results":[{"id":"a","score":0.5}]})", true, "", "", 0},
            {200, R"({"status":"ok","results":[{"id":"a","recordings":[]}]})", true, "", "", 0},
            {200, R"({"status":"ok"})", true, "", "", 0},
            {200, R"({"status":"error","error":{"code":4,"message":"invalid API key"}})", false, "",
                    "invalid API key", 4},
            {400, R"({"status":"error","error":{"code":3,"message":"invalid fingerprint"}})", false,
                    "", "invalid fingerprint", 3},
            {500, R"({"status":"ok","results":[{"recordings":[{"id":"x"}]}]})", false, "", "", 0},
            {200, R"({"status":"ok","results":[{"recordings":[{"id":)", false, "", "", 0},
            {200, R"(["status","ok"])", false, "", "", 0},
            {200, "", false, "", "", 0},
            {0, "", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const AcoustidClient::Reply reply = AcoustidClient::parseReply(c.status, QByteArray(c.body));
        EXPECT_EQ(c.succeeded, reply.succeeded);
        EXPECT_EQ(QString::fromLatin1(c.mbid), reply.mbid);
        EXPECT_EQ(QString::fromLatin1(c.message), reply.message);
        EXPECT_EQ(c.code, reply.code);
    }
}

class AcoustidClientTest : public TarvoTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.start());
        // Done after the start, so that the address written to the config is that of a running
        // server. The 5 seconds are below the 10 that waitForOutcome() allows, so a stuck request
        // ends with the client's own error before the wait gives up.
        configure(m_server, 5000);
        config()->set(WebServiceSettings::kAcoustidClientKeyKey, ConfigValue(kClientKey));
    }

    void configure(const LoopbackHttpServer& server, int timeoutMillis) {
        config()->set(WebServiceSettings::kAcoustidUrlKey,
                ConfigValue(server.url(QStringLiteral("/v2/lookup")).toString()));
        config()->set(WebServiceSettings::kTimeoutMillisKey, ConfigValue(timeoutMillis));
    }

    // Waits for finished() or networkError() of the client.
    struct Outcome {
        // Both flags stay false if the time runs out before either signal.
        bool finished = false;
        bool failed = false;
        // For finished() the request id and the recording id; for networkError() the HTTP status,
        // the service name and the message.
        QList<QVariant> arguments;
    };
    // The spies are attached after the caller has started the client, so this relies on the client
    // emitting from the event loop. A signal emitted inside start() would be missed.
    static Outcome waitForOutcome(AcoustidClient* pClient, int timeoutMillis = 10000) {
        QSignalSpy finishedSpy(pClient, &AcoustidClient::finished);
        QSignalSpy errorSpy(pClient, &AcoustidClient::networkError);
        QElapsedTimer timer;
        timer.start();
        while (finishedSpy.isEmpty() && errorSpy.isEmpty() && timer.elapsed() < timeoutMillis) {
            // Runs the event loop and returns early on finished(). An error is noticed when the
            // slice of 20 ms ends.
            finishedSpy.wait(20);
        }
        Outcome outcome;
        outcome.finished = !finishedSpy.isEmpty();
        outcome.failed = !errorSpy.isEmpty();
        if (outcome.finished) {
            outcome.arguments = finishedSpy.takeFirst();
        } else if (outcome.failed) {
            outcome.arguments = errorSpy.takeFirst();
        }
        return outcome;
    }

    LoopbackHttpServer m_server;
};

TEST_F(AcoustidClientTest, PostsTheCompressedFormAndReportsTheFirstRecording) {
    LoopbackHttpServer::Response response;
    response.body = R"({"status":"ok","results":[{"id":"a","recordings":[{"id":"mbid-1"}]}]})";
    m_server.respondWith(response);
    AcoustidClient client(config());
    client.start(7, kFingerprint, 187);
    const Outcome outcome = waitForOutcome(&client);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(7, outcome.arguments.at(0).toInt());
    EXPECT_EQ(QStringLiteral("mbid-1"), outcome.arguments.at(1).toString());

    // Stops the test here if nothing arrived, since first() needs a non-empty list.
    ASSERT_EQ(1, m_server.requests().size());
    const LoopbackHttpServer::Request& request = m_server.requests().first();
    EXPECT_EQ(QByteArray("POST"), request.method);
    EXPECT_EQ(QByteArray("/v2/lookup"), request.target);
    EXPECT_EQ(QByteArray("application/x-www-form-urlencoded"), request.headers.value("content-type"));
    EXPECT_EQ(QByteArray("gzip"), request.headers.value("content-encoding"));
    QByteArray form;
    // The form travels compressed, so it is inflated before it is compared with the expected text.
    ASSERT_TRUE(gunzip(request.body, &form));
    EXPECT_EQ(AcoustidClient::formBody(kClientKey, kFingerprint, 187), form);
}

TEST_F(AcoustidClientTest, RepliesBecomeResultsOrErrors) {
    struct Case {
        int status;
        QByteArray body;
        bool finished;
        QString mbidOrMessage;
    };
    // No match is a result, not an error. Only a message from the service itself, such as "busy",
    // reaches the caller here; other failures come with an empty one.
    const Case cases[] = {
            {200, R"({"status":"ok","results":[]})", true, QString()},
            {200, R"({"status":"ok","results":[{"id":"a"}]})", true, QString()},
            {404, "", false, QString()},
            {500, "oops", false, QString()},
            {503, R"({"status":"error","error":{"code":14,"message":"busy"}})", false,
                    QStringLiteral("busy")},
            {200, R"({"status":"ok",)", false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body.toStdString());
        LoopbackHttpServer::Response response;
        response.status = c.status;
        response.body = c.body;
        m_server.respondWith(response);
        AcoustidClient client(config());
        client.start(3, kFingerprint, 10);
        const Outcome outcome = waitForOutcome(&client);
        EXPECT_EQ(c.finished, outcome.finished);
        // Exactly one of the two signals must arrive: neither both nor none.
        EXPECT_EQ(!c.finished, outcome.failed);
        if (outcome.finished) {
            EXPECT_EQ(3, outcome.arguments.at(0).toInt());
            EXPECT_EQ(c.mbidOrMessage, outcome.arguments.at(1).toString());
        } else if (outcome.failed) {
            // The HTTP status is reported even if the fault is in the body: the cut-off JSON sent
            // with 200 gives an error with status 200.
            EXPECT_EQ(c.status, outcome.arguments.at(0).toInt());
            EXPECT_EQ(QStringLiteral("AcoustID"), outcome.arguments.at(1).toString());
            EXPECT_EQ(c.mbidOrMessage, outcome.arguments.at(2).toString());
        }
    }
}

// Hostile replies are refused with a clear message, never held whole in
// memory, and never logged beyond their size and first bytes.
TEST_F(AcoustidClientTest, HostileRepliesAreRefusedAndLoggedShort) {
    const QByteArray ok = R"({"status":"ok","results":[{"id":"a","recordings":[{"id":"mbid-z"}]}]})";
    // Placed behind 5000 other bytes, so it can only show up in the log if far more than the start
    // of the body is written there.
    const QByteArray tail = "TAIL-OF-THE-REPLY";
    struct Case {
        const char* what;
        QByteArray body;
        QByteArray encoding;
        bool finished;
        QString message; // a part of the error message
    };
    // The two size cases exceed their limit by a single byte, one as received and the other after
    // inflating. The corrupt body keeps 20 bytes, the header and ten more. The body with the
    // unknown encoding is valid JSON, which shows that it is refused for its encoding and not
    // parsed anyway.
    const Case cases[] = {
            {"gzipped reply", gzipBody(ok), "gzip", true, QString()},
            {"huge reply", QByteArray(kMaxReplyBytes + 1, ' '), QByteArray(), false,
                    QStringLiteral("larger than")},
            {"gzip bomb", gzipBody(QByteArray(kMaxInflatedReplyBytes + 1, ' ')), "gzip", false,
                    QStringLiteral("inflates past")},
            {"corrupt gzip", gzipBody(ok).left(20), "gzip", false, QStringLiteral("cut short")},
            {"unknown encoding", ok, "br", false, QStringLiteral("unknown encoding")},
            {"unparsable", QByteArray(5000, '<') + tail, QByteArray(), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, in place before the client exists, so that the checks below
        // see this case's messages.
        MessageCapture capture;
        LoopbackHttpServer::Response response;
        response.body = c.body;
        // Set for each case, even when empty, so that no case depends on what the one before it
        // set.
        m_server.setContentEncoding(c.encoding);
        m_server.respondWith(response);
        AcoustidClient client(config());
        client.start(5, kFingerprint, 10);
        const Outcome outcome = waitForOutcome(&client);
        // Fatal, because the checks below index into the arguments of the expected signal.
        ASSERT_EQ(c.finished, outcome.finished);
        ASSERT_EQ(!c.finished, outcome.failed);
        if (c.finished) {
            EXPECT_EQ(QStringLiteral("mbid-z"), outcome.arguments.at(1).toString());
        } else {
            EXPECT_TRUE(outcome.arguments.at(2).toString().contains(c.message))
                    << outcome.arguments.at(2).toString().toStdString();
        }
        EXPECT_FALSE(capture.contains(QString::fromLatin1(tail)));
        for (const QString& message : capture.messages()) {
            // The unparsable body alone has 5017 bytes, so logging it whole would break this
            // limit.
            EXPECT_LT(message.size(), 400) << message.left(100).toStdString();
        }
    }
    // The client asks for gzip itself, so that it inflates under its cap.
    ASSERT_FALSE(m_server.requests().isEmpty());
    EXPECT_EQ(QByteArray("gzip"), m_server.requests().last().headers.value("accept-encoding"));
}

TEST(WebReplyLogTest, BodiesAreLoggedBySizeAndFirstBytes) {
    EXPECT_EQ(QStringLiteral("0 bytes"), describeBody(QByteArray()));
    // A line break is written as an escape, so a reply cannot start a new line in the log.
    EXPECT_EQ(QStringLiteral("3 bytes, starting \"a\\x0ab\""), describeBody("a\nb"));
    // 64 bytes are shown and the 6 of "hidden" are not, but the size counts all 70. The dots after
    // the quote mark a shortened body.
    const QString described = describeBody(QByteArray(64, 'x') + "hidden");
    EXPECT_EQ(QStringLiteral("70 bytes, starting \"") + QString(64, 'x') + "\"...", described);
}

TEST_F(AcoustidClientTest, ServerThatNeverAnswersTimesOut) {
    LoopbackHttpServer::Response response;
    response.answer = false;
    m_server.respondWith(response);
    // Replaces the 5 seconds from SetUp() before the client is constructed.
    configure(m_server, 300);
    AcoustidClient client(config());
    QElapsedTimer timer;
    timer.start();
    client.start(1, kFingerprint, 10);
    const Outcome outcome = waitForOutcome(&client);
    ASSERT_TRUE(outcome.failed);
    // Proves that the client really waited. The 50 ms below the timeout leave room for a timer
    // that fires slightly early.
    EXPECT_GE(timer.elapsed(), 250);
    // No HTTP response arrived, so there is no status to report.
    EXPECT_EQ(0, outcome.arguments.at(0).toInt());
    EXPECT_EQ(QStringLiteral("AcoustID"), outcome.arguments.at(1).toString());
    // A timeout is not followed by a second attempt.
    EXPECT_EQ(1, m_server.requests().size());
}

TEST_F(AcoustidClientTest, CancelledRequestEmitsNothing) {
    LoopbackHttpServer::Response response;
    response.body = R"({"status":"ok","results":[{"recordings":[{"id":"late"}]}]})";
    response.delayMillis = 200;
    m_server.respondWith(response);
    AcoustidClient client(config());
    // Attached before start(), unlike in waitForOutcome(), so that no signal can slip past.
    QSignalSpy finishedSpy(&client, &AcoustidClient::finished);
    QSignalSpy errorSpy(&client, &AcoustidClient::networkError);
    QSignalSpy receivedSpy(&m_server, &LoopbackHttpServer::requestReceived);
    client.start(1, kFingerprint, 10);
    // Cancelling waits until the server has the request. Without this the test might only cancel
    // something that was never sent.
    ASSERT_TRUE(receivedSpy.wait(5000));
    client.cancelRequests();
    // The response is due 200 ms after the request, so 600 ms leave enough time for a late signal
    // to show up.
    QTest::qWait(600);
    EXPECT_TRUE(finishedSpy.isEmpty());
    EXPECT_TRUE(errorSpy.isEmpty());
}

TEST_F(AcoustidClientTest, WithoutClientKeyNothingIsSent) {
    // A key made of blanks counts as no key.
    config()->set(WebServiceSettings::kAcoustidClientKeyKey, ConfigValue(QStringLiteral("  ")));
    AcoustidClient client(config());
    EXPECT_FALSE(client.hasClientKey());
    client.start(5, kFingerprint, 10);
    const Outcome outcome = waitForOutcome(&client, 2000);
    // The caller still gets an error signal, so it is not left waiting for a request that was
    // never made.
    ASSERT_TRUE(outcome.failed);
    EXPECT_EQ(0, outcome.arguments.at(0).toInt());
    QTest::qWait(100);
    // Counts connections instead of requests: the client must not even contact the server.
    EXPECT_EQ(0, m_server.connectionCount());
}

TEST_F(AcoustidClientTest, ClientKeyNeverReachesTheLog) {
    // The service echoes the key back in its error message.
    LoopbackHttpServer::Response response;
    response.status = 400;
    response.body = R"({"status":"error","error":{"code":4,"message":"invalid API key )" +
            kClientKey.toLatin1() + R"("}})";
    m_server.respondWith(response);
    // The log level is global to the program, so it is kept here and put back for the tests that
    // follow.
    const int logLevel = tarvo::g_logLevel;
    tarvo::g_logLevel = 4;
    MessageCapture capture;
    {
        // The inner scope destroys the client while the capture is running, so messages from its
        // destructor are checked too.
        AcoustidClient client(config());
        client.start(1, kFingerprint, 10);
        ASSERT_TRUE(waitForOutcome(&client).failed);
    }
    tarvo::g_logLevel = logLevel;
    // These three checks show that request and reply were logged. Without them an empty log would
    // pass the check for the key.
    EXPECT_TRUE(capture.contains(QStringLiteral("AcoustIdClient POST request:")));
    EXPECT_TRUE(capture.contains(QStringLiteral("AcoustIdClient POST reply status:")));
    EXPECT_TRUE(capture.contains(kFingerprint));
    EXPECT_FALSE(capture.contains(kClientKey)) << capture.messages().join('\n').toStdString();
}

class AcoustidClientTlsTest : public AcoustidClientTest {
  protected:
    // Replaces the base class's SetUp() without calling it, so the plain server is not started and
    // the config points to the TLS server.
    void SetUp() override {
        m_certificate = TestCertificate::make(m_certificateDir.path());
        if (m_certificate.isNull()) {
            // Skipping in SetUp() also keeps the test body from running, so a machine without the
            // command skips these tests instead of failing them.
            GTEST_SKIP() << "the openssl command could not make a certificate";
        }
        // The certificate is set before the server starts to listen.
        m_tlsServer.setTls(m_certificate.certificate(), m_certificate.key());
        ASSERT_TRUE(m_tlsServer.start());
        configure(m_tlsServer, 5000);
        config()->set(WebServiceSettings::kAcoustidClientKeyKey, ConfigValue(kClientKey));
        LoopbackHttpServer::Response response;
        response.body = R"({"status":"ok","results":[{"recordings":[{"id":"mbid-tls"}]}]})";
        m_tlsServer.respondWith(response);
    }

    // Declared before the certificate made in it, so the folder is removed after the certificate
    // object is gone.
    QTemporaryDir m_certificateDir;
    TestCertificate m_certificate;
    LoopbackHttpServer m_tlsServer;
};

TEST_F(AcoustidClientTlsTest, TrustedCertificateAnswers) {
    // Has to live as long as the request. Being declared before the client, it is destroyed after
    // it.
    const TrustedCertificateScope trust(m_certificate.certificate());
    AcoustidClient client(config());
    client.start(2, kFingerprint, 10);
    const Outcome outcome = waitForOutcome(&client);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(QStringLiteral("mbid-tls"), outcome.arguments.at(1).toString());
    ASSERT_EQ(1, m_tlsServer.requests().size());
}

// The same server and settings as in the test above, but without the trust scope, so the
// certificate alone makes the difference.
TEST_F(AcoustidClientTlsTest, UntrustedCertificateFailsBeforeAnythingIsSent) {
    AcoustidClient client(config());
    client.start(2, kFingerprint, 10);
    const Outcome outcome = waitForOutcome(&client);
    ASSERT_TRUE(outcome.failed);
    // The connection fails during the TLS handshake, before any HTTP status exists.
    EXPECT_EQ(0, outcome.arguments.at(0).toInt());
    // The server saw no request, so neither the key nor the fingerprint was sent to it.
    EXPECT_TRUE(m_tlsServer.requests().isEmpty());
}

} // namespace
