/*
 * Sets up tests of the tag fetcher so that they need no outside network. SetUp starts both
 * servers, writes their addresses into the settings and gives each a default answer, which a test
 * can replace before it loads a track. Tests then follow the asynchronous work with waitUntil.
 */
#pragma once

#include <sndfile.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "musicbrainz/webservicesettings.h"
#include "test/tarvotest.h"
#include "test/unit/fingerprinttestaudio.h"
#include "test/unit/musicbrainztestserver.h"
#include "track/track.h"

// Both web services on loopback servers, with the settings pointing at
// them and a client key set, and short generated tracks to fingerprint.
class TagFetcherFixture : public TarvoTest {
  protected:
    static constexpr const char* kClientKey = "Zr4mQpLs";

    void SetUp() override {
        // The servers start first, because their addresses go into the settings right below.
        ASSERT_TRUE(m_acoustid.start());
        ASSERT_TRUE(m_musicBrainz.start());
        config()->set(WebServiceSettings::kAcoustidUrlKey,
                ConfigValue(m_acoustid.url(QStringLiteral("/v2/lookup")).toString()));
        config()->set(WebServiceSettings::kMusicBrainzUrlKey,
                ConfigValue(m_musicBrainz.url(QStringLiteral("/ws/2/recording/")).toString()));
        config()->set(WebServiceSettings::kAcoustidClientKeyKey,
                ConfigValue(QString::fromLatin1(kClientKey)));
        config()->set(WebServiceSettings::kTimeoutMillisKey, ConfigValue(5000));
        answerLookupWith("mbid-1");
        answerRecordingWith(QByteArray());
    }

    // A readable track of a few seconds; opening it for the fingerprint
    // sets its duration.
    TrackPointer makeTrack(const QString& name, unsigned seed, double seconds) {
        const QString path = m_dir.filePath(name);
        const std::vector<int16_t> samples = fingerprinttestaudio::melody(
                static_cast<int>(seconds * fingerprinttestaudio::kSampleRate), 2, seed);
        // A failed write is reported but does not stop the helper, so the caller still gets a
        // track.
        EXPECT_TRUE(fingerprinttestaudio::writeFile(path, samples, 2, SF_FORMAT_WAV));
        return Track::createUncached(QFileInfo(path));
    }

    void answerLookupWith(const QByteArray& mbid, int status = 200, int delayMillis = 0) {
        LoopbackHttpServer::Response response;
        response.status = status;
        // An empty id stands for a lookup that finds nothing. Any other id is pasted into the JSON
        // unescaped, so it must not contain quotes or backslashes.
        response.body = mbid.isEmpty()
                ? QByteArray(R"({"status":"ok","results":[]})")
                : R"({"status":"ok","results":[{"id":"x","recordings":[{"id":")" + mbid + R"("}]}]})";
        response.delayMillis = delayMillis;
        m_acoustid.respondWith(response);
    }

    void answerRecordingWith(const QByteArray& releases, int status = 200) {
        LoopbackHttpServer::Response response;
        response.status = status;
        response.contentType = "application/xml";
        // The title and the artist are fixed; only the release list varies. It is inserted as raw
        // XML and must be well formed.
        response.body =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata><recording id=\"r\">"
                "<title>Found Song</title><artist-credit><name-credit><artist><name>Found Band"
                "</name></artist></name-credit></artist-credit><release-list>" +
                releases + "</release-list></recording></metadata>";
        m_musicBrainz.respondWith(response);
    }

    static void waitUntil(const std::function<bool()>& condition, int timeoutMillis = 15000) {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before the first wait, so one that already holds returns without
        // running the event loop. Otherwise qWait processes events, which lets servers and dialog
        // make progress. A timeout is not reported, so callers must check the condition again.
        while (!condition() && timer.elapsed() < timeoutMillis) {
            QTest::qWait(10);
        }
    }

    QTemporaryDir m_dir;
    LoopbackHttpServer m_acoustid;
    LoopbackHttpServer m_musicBrainz;
};
