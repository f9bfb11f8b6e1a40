/*
 * Tests broadcasting from the settings to the bytes a listener gets. A profile added to the
 * settings gets a connection from the manager; a feeder plays a sine into the network stream, the
 * connection encodes and sends it to an Icecast server on this machine, and the tests fetch the
 * stream back, decode it and look for the sine. Other tests do without that server and check the
 * folding of statuses, the switch, refused set-ups, the TLS mode and the title format. Statuses
 * arrive from other threads, so most checks poll with a time limit.
 */
#include <gtest/gtest.h>
#include <shout/shout.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include "broadcast/broadcastmanager.h"
#include "broadcast/shoutconnection.h"
#include "control/controlobject.h"
#include "engine/sidechain/enginenetworkstream.h"
#include "preferences/broadcastsettings.h"
#include "sources/soundsourceprovidermp3.h"
#include "sources/soundsourceprovideroggvorbis.h"
#include "test/unit/broadcasttesthelpers.h"
#include "test/unit/fakecredentialstore.h"
#include "test/unit/goertzel.h"
#include "test/unit/icecastserver.h"
#include "test/unit/messagecapture.h"
#include "util/samplebuffer.h"

namespace {

using namespace tarvo;

// The sine's share of the decoded left channel, against a neighbouring
// frequency that the stream does not hold, over half a second that leaves
// out the first quarter (where a decoder that joined mid-stream settles).
bool holdsTheSine(const std::vector<CSAMPLE>& samples, int sampleRate) {
    // At 44100 Hz this skips 11025 frames, or 22050 samples, and the window then needs 22050
    // frames, or 44100 samples: at least 66150 samples in all. The factor 2 for stereo keeps the
    // window starting on a left sample.
    const std::size_t skipped = 2 * static_cast<std::size_t>(sampleRate / 4);
    const std::size_t frames = static_cast<std::size_t>(sampleRate / 2);
    // A rate of 0, which the callers start with and decode() leaves alone when it fails, ends here
    // as a plain "no".
    if (sampleRate <= 0 || samples.size() < skipped + 2 * frames) {
        return false;
    }
    const std::vector<CSAMPLE> window(samples.begin() + skipped, samples.end());
    const double sine =
            leftChannelPower(window, frames, NetworkStreamFeeder::kFrequency, sampleRate);
    const double other = leftChannelPower(window, frames, 1234.0, sampleRate);
    // The ratio shows that the sine stands out, and the floor of 1.0 turns down an almost silent
    // stream whose tiny residue might still pass the ratio.
    return sine > 1000 * other && sine > 1.0;
}

// A listener joins anywhere in the stream: the bytes from the first MP3
// frame header of the stream's kind (MPEG-1 layer III, 128 kbit/s,
// 44100 Hz) on.
QByteArray fromFirstMp3Frame(const QByteArray& bytes) {
    for (int i = 0; i + 2 < bytes.size(); ++i) {
        // The casts are needed because char may be signed, and 0xFF would then compare as -1. The
        // mask 0xFC ignores the lowest two bits of the third byte, which differ between frames of
        // the same kind: 0x90 to 0x93 match, 0x94 does not.
        if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
                static_cast<unsigned char>(bytes[i + 1]) == 0xFB &&
                (static_cast<unsigned char>(bytes[i + 2]) & 0xFC) == 0x90) {
            return bytes.mid(i);
        }
    }
    return QByteArray();
}

// Decodes stream bytes through the program's own decoder of the format.
std::vector<CSAMPLE> decode(const QByteArray& bytes, const QString& suffix,
        SoundSourceProvider* pProvider, int* pSampleRate) {
    // Declared before the source, so it is destroyed after it: the decoder has let go of the file
    // when the folder is deleted.
    QTemporaryDir dir;
    const QString fileName = dir.filePath("stream." + suffix);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(bytes);
    file.close();
    SoundSourcePointer pSource = pProvider->newSoundSource(QUrl::fromLocalFile(fileName));
    tarvo::AudioSource::OpenParams params;
    params.setChannelCount(2);
    // On failure the result is empty and *pSampleRate keeps the caller's value, since it is
    // written only after a successful open.
    if (!pSource ||
            pSource->open(tarvo::AudioSource::OpenMode::Permissive, params) !=
                    tarvo::AudioSource::OpenResult::Succeeded) {
        return {};
    }
    *pSampleRate = static_cast<int>(pSource->sampleRate());
    std::vector<CSAMPLE> samples;
    const SINT chunk = 4096;
    SampleBuffer buffer(pSource->frames2samples(chunk));
    SINT frame = pSource->frameIndexRange().start();
    // Reads in chunks, the last one shortened to what is left: 10000 frames are asked for as 4096,
    // 4096 and 1808.
    while (frame < pSource->frameIndexRange().end()) {
        const auto readable = pSource->readSampleFrames(tarvo::WritableSampleFrames(
                tarvo::IndexRange::forward(frame, std::min(chunk,
                                                          pSource->frameIndexRange().end() - frame)),
                SampleBuffer::WritableSlice(buffer)));
        // Without this exit a read that yields nothing would leave the position where it is, and
        // the loop would never end.
        if (readable.frameIndexRange().empty()) {
            break;
        }
        samples.insert(samples.end(), readable.readableData(),
                readable.readableData() + readable.readableLength());
        // Moves on by what was read, which can be less than what was asked for.
        frame += readable.frameIndexRange().length();
    }
    return samples;
}

// A broadcast set-up as the program has it: the controls, the network
// stream, the profiles in a settings folder and the manager; the feeder
// plays the network sound device.
class BroadcastFixture : public testing::Test {
  protected:
    // The order follows the dependencies: the sample rate control and the started stream are there
    // before the manager, which is built last from the settings, the config and the stream.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_pStore = FakeCredentialStore::install();
        m_pSampleRate = std::make_unique<ControlObject>(ConfigKey("[Master]", "samplerate"));
        m_pSampleRate->set(NetworkStreamFeeder::kSampleRate);
        m_pConfig = UserSettingsPointer(new UserSettings(m_dir.filePath("test.cfg")));
        m_pStream = QSharedPointer<EngineNetworkStream>::create(2, 0);
        m_pStream->startStream(NetworkStreamFeeder::kSampleRate);
        m_pSettings = std::make_unique<BroadcastSettings>(m_pConfig);
        // The settings start with "Connection 1"; the tests make their own.
        for (const auto& profile : m_pSettings->profiles()) {
            // Done before the manager is made, so that it starts without profiles.
            m_pSettings->deleteProfile(profile);
        }
        m_pManager = std::make_unique<BroadcastManager>(m_pSettings.get(), m_pConfig, m_pStream);
    }
    void TearDown() override {
        // The feeder goes first because it holds a plain pointer to the stream, and the manager
        // goes before the settings because it holds a plain pointer to them.
        m_pFeeder.reset();
        m_pManager.reset();
        // The connections' threads, which relay into them, are gone.
        m_recorders.clear();
        m_pSettings.reset();
        m_pStream.reset();
        m_pSampleRate.reset();
        FakeCredentialStore::uninstall();
    }

    // The bitrate, channels and format suit the checks on the received stream: fromFirstMp3Frame()
    // looks for 128 kbit/s headers and decode() opens two channels.
    BroadcastProfilePtr addProfile(const QString& name, int port, const QString& format,
            const QString& mount) {
        auto profile = std::make_shared<BroadcastProfile>(name);
        profile->setSecureCredentialStorage(false);
        profile->setHost("127.0.0.1");
        profile->setPort(port);
        profile->setServertype("Icecast2");
        // The loopback server speaks no TLS.
        profile->setPlainConnection(true);
        profile->setLogin("source");
        profile->setPassword(IcecastServer::kSourcePassword);
        profile->setFormat(format);
        profile->setMountpoint(mount);
        profile->setBitrate(128);
        profile->setChannels(2);
        profile->setStreamName("Loopback test");
        profile->setEnabled(true);
        // Adding the profile to the settings already makes its connection in the manager, so a
        // later addConnection() for it returns false and adds nothing. Streaming tests that change
        // a setting after this point do so before they switch the manager on.
        EXPECT_TRUE(m_pSettings->addProfile(profile));
        return profile;
    }
    // Lives until the connections' threads are joined.
    StatusRecorder& recordStatuses(BroadcastProfile* pProfile) {
        // Each recorder is allocated on its own, so a reference handed out earlier stays valid
        // when the vector grows.
        m_recorders.push_back(std::make_unique<StatusRecorder>(pProfile));
        return *m_recorders.back();
    }
    void startFeeding() {
        // From here on the sine flows into the stream. The feeder gets a plain pointer, so the
        // stream has to outlive it.
        m_pFeeder = std::make_unique<NetworkStreamFeeder>(m_pStream.data());
    }
    double statusControl() const {
        return ControlObject::get(ConfigKey("[Shoutcast]", "status"));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<FakeCredentialStore> m_pStore;
    std::unique_ptr<ControlObject> m_pSampleRate;
    UserSettingsPointer m_pConfig;
    QSharedPointer<EngineNetworkStream> m_pStream;
    std::unique_ptr<BroadcastSettings> m_pSettings;
    std::unique_ptr<BroadcastManager> m_pManager;
    std::unique_ptr<NetworkStreamFeeder> m_pFeeder;
    std::vector<std::unique_ptr<StatusRecorder>> m_recorders;
};

// Adds a real Icecast server to the set-up, for the tests that need a mount that accepts a source
// and serves listeners.
class ShoutConnectionIcecastTest : public BroadcastFixture {
  protected:
    void SetUp() override {
        const QString missing = IcecastServer::missingReason();
        if (!missing.isEmpty()) {
            // Leaves before the base set-up has run. TearDown() is still called after a skip and
            // then finds null members, which reset() accepts.
            GTEST_SKIP() << missing.toStdString();
        }
        BroadcastFixture::SetUp();
        ASSERT_TRUE(m_server.start()) << m_server.errorString().toStdString();
    }
    void TearDown() override {
        // The connections are closed while the server still runs; it stops after the last of them
        // is gone.
        BroadcastFixture::TearDown();
        m_server.stop();
    }

    // The server reports a mount without a source as an empty object.
    bool mountUp(const QString& mount) const {
        return !m_server.source(mount).isEmpty();
    }

    IcecastServer m_server;
};

// Follows one connection through its life: switched on, on air with the right title, a change of
// title, the audio itself, and switched off. The statuses seen in these tests are 0 for off, 1 for
// a connect under way, 2 for on air and 3 for failed.
TEST_F(ShoutConnectionIcecastTest, Mp3StreamCarriesTheMixAndTheTitle) {
    TrackPointer pTrack = Track::createUncached(QFileInfo("/music/first.mp3"));
    pTrack->setArtist("Ärtist");
    pTrack->setTitle("First");
    PlayingDeck deck(pTrack);
    BroadcastProfilePtr profile = addProfile("mp3", m_server.port(), "MP3", "live.mp3");
    profile->setMetadataCharset("UTF-8");
    profile->setMetadataFormat("$title by $artist");
    // Recording starts before the switch goes on, since the short status 1 could otherwise be
    // missed.
    StatusRecorder& recorder = recordStatuses(profile.get());
    startFeeding();
    m_pManager->setEnabled(true);

    ASSERT_TRUE(waitUntil([&] { return mountUp("/live.mp3"); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return recorder.passedThrough({1, 2}); }, 5000))
            << recorder.describe();
    EXPECT_TRUE(waitUntil([&] { return statusControl() == 2; }, 2000));
    // Asks the server anew on each call, so the waits below see the title that listeners would
    // get.
    auto title = [&] { return m_server.source("/live.mp3").value("title").toString(); };
    EXPECT_TRUE(waitUntil([&] { return title() == "First by Ärtist"; }, 5000))
            << title().toStdString();
    // Tracks without an id: the same artist with a new title is a new track.
    TrackPointer pSecond = Track::createUncached(QFileInfo("/music/second.mp3"));
    pSecond->setArtist("Ärtist");
    pSecond->setTitle("Second");
    PlayerInfo::instance().setTrackInfo("[Channel1]", pSecond);
    EXPECT_TRUE(waitUntil([&] { return title() == "Second by Ärtist"; }, 5000))
            << title().toStdString();
    EXPECT_EQ(QString("Loopback test"),
            m_server.source("/live.mp3").value("server_name").toString());

    // At 128 kbit/s, which is 16000 bytes a second, this is three seconds of sound, well above the
    // 0.75 s that holdsTheSine() needs even after the cut to the first frame.
    const QByteArray bytes = m_server.listen("/live.mp3", 48000, 30000);
    ASSERT_GE(bytes.size(), 48000);
    SoundSourceProviderMp3 provider;
    int sampleRate = 0;
    const std::vector<CSAMPLE> samples = decode(fromFirstMp3Frame(bytes), "mp3", &provider, &sampleRate);
    EXPECT_EQ(NetworkStreamFeeder::kSampleRate, sampleRate);
    EXPECT_TRUE(holdsTheSine(samples, sampleRate));

    m_pManager->setEnabled(false);
    // The profile's status and the server's view change independently, so each is waited for on
    // its own.
    EXPECT_TRUE(waitUntil([&] { return profile->getConnectionStatus() == 0; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return !mountUp("/live.mp3"); }, 5000));
}

TEST_F(ShoutConnectionIcecastTest, OggVorbisStreamCarriesTheMix) {
    BroadcastProfilePtr profile = addProfile("ogg", m_server.port(), "OggVorbis", "live.ogg");
    m_pManager->addConnection(profile);
    startFeeding();
    m_pManager->setEnabled(true);

    ASSERT_TRUE(waitUntil([&] { return mountUp("/live.ogg"); }, 10000));
    // A sine takes few bits: the stream runs far below its nominal rate.
    const QByteArray bytes = m_server.listen("/live.ogg", 12000, 10000);
    ASSERT_GE(bytes.size(), 12000)
            << QJsonDocument(m_server.source("/live.ogg")).toJson().constData();
    SoundSourceProviderOggVorbis provider;
    int sampleRate = 0;
    // The bytes go to the decoder as they came: Icecast opens the stream of each Ogg listener with
    // the header pages, so there is no frame to search for.
    const std::vector<CSAMPLE> samples = decode(bytes, "ogg", &provider, &sampleRate);
    EXPECT_EQ(NetworkStreamFeeder::kSampleRate, sampleRate);
    EXPECT_TRUE(holdsTheSine(samples, sampleRate));
}

TEST_F(ShoutConnectionIcecastTest, KilledSourceReconnects) {
    BroadcastProfilePtr profile = addProfile("mp3", m_server.port(), "MP3", "live.mp3");
    profile->setEnableReconnect(true);
    // With no first delay the reconnect starts as soon as the loss is noticed, which is what the
    // time limit below relies on; the period of one second is for further tries.
    profile->setReconnectFirstDelay(0.0);
    profile->setReconnectPeriod(1.0);
    StatusRecorder& recorder = recordStatuses(profile.get());
    m_pManager->addConnection(profile);
    startFeeding();
    m_pManager->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return mountUp("/live.mp3"); }, 10000));
    // The mount can be up before the status says so. Waiting for 2 makes sure it is on record
    // before the kill, as the patterns below begin with it.
    ASSERT_TRUE(waitUntil([&] { return profile->getConnectionStatus() == 2; }, 2000));

    QElapsedTimer gap;
    ASSERT_TRUE(m_server.killSource("/live.mp3"));
    gap.start();
    ASSERT_TRUE(waitUntil([&] { return recorder.passedThrough({2, 3}); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return recorder.passedThrough({2, 3, 2}); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return mountUp("/live.mp3"); }, 5000));
    // Nothing lost beyond the time the loss takes to notice and the
    // reconnect: the first reconnect follows at once.
    EXPECT_LT(gap.elapsed(), 5000);

    // A mount that is up again may still be silent, so the sound after the reconnect is checked
    // too: 40000 bytes are 2.5 seconds.
    const QByteArray bytes = m_server.listen("/live.mp3", 40000, 10000);
    ASSERT_GE(bytes.size(), 40000) << recorder.describe();
    SoundSourceProviderMp3 provider;
    int sampleRate = 0;
    const std::vector<CSAMPLE> samples =
            decode(fromFirstMp3Frame(bytes), "mp3", &provider, &sampleRate);
    EXPECT_TRUE(holdsTheSine(samples, sampleRate))
            << samples.size() << " samples at " << sampleRate;
}

TEST_F(ShoutConnectionIcecastTest, RemovalDuringARetryWaitStopsAtOnce) {
    BroadcastProfilePtr profile = addProfile("mp3", m_server.port(), "MP3", "live.mp3");
    profile->setEnableReconnect(true);
    // Both delays are far longer than the 2000 ms allowed for the removal, so a removal that
    // waited for the retry would fail the test.
    profile->setReconnectFirstDelay(60.0);
    profile->setReconnectPeriod(60.0);
    StatusRecorder& recorder = recordStatuses(profile.get());
    m_pManager->addConnection(profile);
    startFeeding();
    m_pManager->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return mountUp("/live.mp3"); }, 10000));

    // The server goes: the connection is lost and waits a minute to retry.
    m_server.stop();
    ASSERT_TRUE(waitUntil([&] { return recorder.passedThrough({2, 3}); }, 15000));
    // A weak pointer, so that the test does not itself keep the connection alive; the shared
    // pointer returned by the call is gone at the end of this statement.
    std::weak_ptr<ShoutConnection> weakConnection = m_pManager->connectionForProfile(profile);
    ASSERT_FALSE(weakConnection.expired());

    QElapsedTimer timer;
    timer.start();
    m_pSettings->deleteProfile(profile);
    // Checked without waiting: the connection must be destroyed by the time deleteProfile()
    // returns.
    EXPECT_TRUE(weakConnection.expired());
    EXPECT_LT(timer.elapsed(), 2000);
}

// A server that takes the connection and never answers keeps the connect
// pending.
TEST_F(BroadcastFixture, RemovalDuringAPendingConnectStopsAtOnce) {
    QTcpServer silentServer;
    // Port 0 lets the system choose a free port. The system completes the TCP connection on behalf
    // of the listening socket, so the client connects and then gets no reply.
    ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost, 0));
    BroadcastProfilePtr profile = addProfile("pending", silentServer.serverPort(), "MP3", "x");
    m_pManager->addConnection(profile);
    startFeeding();
    m_pManager->setEnabled(true);
    // The removal has to hit a connect that has begun. Removed too early, the connection would
    // have nothing pending, and the test would pass without showing anything.
    ASSERT_TRUE(waitUntil([&] {
        return m_pManager->connectionForProfile(profile)->getWorkerState() == 2;
    }, 5000));
    EXPECT_EQ(1, profile->getConnectionStatus());

    std::weak_ptr<ShoutConnection> weakConnection = m_pManager->connectionForProfile(profile);
    QElapsedTimer timer;
    timer.start();
    // Unlike deleteProfile() in the test above, this keeps the profile and only disables it, while
    // the connection is destroyed before the call returns.
    EXPECT_TRUE(m_pManager->removeConnection(profile));
    EXPECT_FALSE(profile->getEnabled());
    EXPECT_TRUE(weakConnection.expired());
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(ShoutConnectionIcecastTest, WrongPasswordFails) {
    BroadcastProfilePtr profile = addProfile("mp3", m_server.port(), "MP3", "live.mp3");
    profile->setPassword("not the password");
    // Starts before the manager is switched on, so that it catches what is logged during the whole
    // attempt.
    MessageCapture capture;
    m_pManager->addConnection(profile);
    startFeeding();
    m_pManager->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return profile->getConnectionStatus() == 3; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return statusControl() == 3; }, 2000));
    EXPECT_TRUE(waitUntil([&] { return capture.contains("Can't connect to streaming server"); },
            2000));
    // The password must not show up in a log message, least of all in the one about the failure.
    // The wrong password is a distinctive phrase, so a match cannot be chance.
    for (const QString& message : capture.messages()) {
        EXPECT_FALSE(message.contains("not the password")) << qPrintable(message);
    }
}

// A TLS profile against a server without TLS fails and never falls back
// to a plain connection that would carry the password.
TEST_F(ShoutConnectionIcecastTest, TlsProfileNeverFallsBackToPlain) {
    BroadcastProfilePtr profile = addProfile("tls", m_server.port(), "MP3", "tls.mp3");
    profile->setPlainConnection(false);
    // With retries off the status stays at 3 after the failure, where the wait can find it.
    profile->setEnableReconnect(false);
    m_pManager->addConnection(profile);
    startFeeding();
    m_pManager->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return profile->getConnectionStatus() == 3; }, 60000));
    // The server's side is what counts: a source on this mount would mean that the login had gone
    // out over a plain connection.
    EXPECT_FALSE(mountUp(QStringLiteral("/tls.mp3")));
    EXPECT_TRUE(m_server.source(QStringLiteral("/tls.mp3")).isEmpty());
}

// Icecast2 gets TLS unless the profile chose a plain connection, and its mode then rules out
// plain. For the other two types TLS is disabled even though plain was not chosen.
TEST(ShoutConnectionTlsModeTest, PlainOnlyByChoiceOrWhereTheProtocolHasNoTls) {
    struct Case {
        const char* serverType;
        bool plainChosen;
        int mode;
    };
    const Case cases[] = {
            {"Icecast2", false, SHOUT_TLS_AUTO_NO_PLAIN},
            {"Icecast2", true, SHOUT_TLS_DISABLED},
            {"Shoutcast", false, SHOUT_TLS_DISABLED},
            {"Icecast1", false, SHOUT_TLS_DISABLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serverType) + (c.plainChosen ? " plain" : " tls"));
        EXPECT_EQ(c.mode, ShoutConnection::tlsMode(QString::fromLatin1(c.serverType), c.plainChosen));
    }
}

TEST_F(BroadcastFixture, ShoutcastWithOggVorbisIsRefused) {
    BroadcastProfilePtr profile = addProfile("sc", 1, "OggVorbis", "x");
    // Changes the type that addProfile() set, which gives the pair of server type and format that
    // is refused.
    profile->setServertype("Shoutcast");
    MessageCapture capture;
    m_pManager->addConnection(profile);
    startFeeding();
    m_pManager->setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return profile->getConnectionStatus() == 3; }, 5000));
    EXPECT_TRUE(capture.contains("Error: libshout only supports Shoutcast with MP3 format!"));
}

// The control shows one value for all enabled profiles. Going by the cases, failures beside other
// statuses give 4, failures alone give 3, a connect under way gives 1 even next to live streams,
// live streams give 2 even next to an idle profile, and 0 remains when all are idle.
TEST_F(BroadcastFixture, ManagerFoldsTheStatuses) {
    QList<BroadcastProfilePtr> profiles;
    for (const char* name : {"a", "b", "c"}) {
        profiles << addProfile(name, 1, "MP3", "x");
    }
    struct Case {
        int a, b, c;
        int folded;
    };
    for (const Case& c : {Case{2, 1, 3, 4}, Case{3, 3, 3, 3}, Case{1, 2, 2, 1},
                 Case{2, 2, 0, 2}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.a).arg(c.b).arg(c.c).toStdString());
        // The statuses are set by hand, with the manager left off, so no connection interferes.
        // The control passes through in-between values here, and it is compared only after the
        // third relay.
        profiles[0]->relayConnectionStatus(c.a);
        profiles[1]->relayConnectionStatus(c.b);
        profiles[2]->relayConnectionStatus(c.c);
        // Read without waiting, so the fold has to be finished when relayConnectionStatus()
        // returns.
        EXPECT_EQ(c.folded, statusControl());
    }
    // Disabled profiles do not count.
    profiles[2]->setEnabled(false);
    profiles[0]->relayConnectionStatus(3);
    profiles[1]->relayConnectionStatus(2);
    EXPECT_EQ(4, statusControl());
}

TEST_F(BroadcastFixture, ManagerSwitch) {
    BroadcastProfilePtr enabled = addProfile("on", 1, "MP3", "x");
    BroadcastProfilePtr disabled = addProfile("off", 1, "MP3", "x");
    disabled->setEnabled(false);
    const ConfigKey switchKey("[Shoutcast]", "enabled");

    // Above 1 falls back to 0.
    QSignalSpy enabledSpy(m_pManager.get(), &BroadcastManager::broadcastEnabled);
    ControlObject::set(switchKey, 2);
    EXPECT_EQ(0, ControlObject::get(switchKey));
    // Exactly one signal: the refused 2 must not be announced as "on" before it falls back.
    ASSERT_EQ(1, enabledSpy.count());
    EXPECT_FALSE(enabledSpy.at(0).at(0).toBool());

    // Switching off resets failures and leaves the others alone.
    enabled->relayConnectionStatus(3);
    disabled->relayConnectionStatus(2);
    m_pManager->setEnabled(false);
    // The failure of 3 is cleared to 0, while the disabled profile keeps the 2 it was given. That
    // 2 is then taken back by hand so that it does not linger into the last step.
    EXPECT_EQ(0, enabled->getConnectionStatus());
    EXPECT_EQ(2, disabled->getConnectionStatus());
    disabled->relayConnectionStatus(0);

    // A status change with no enabled profile switches broadcasting off.
    ControlObject::getControl(switchKey)->setAndConfirm(1);
    enabled->setEnabled(false);
    enabled->relayConnectionStatus(0);
    // The switch stood at 1 just before, so a 0 here shows that it was turned off and not merely
    // left off.
    EXPECT_EQ(0, ControlObject::get(switchKey));
}

TEST_F(BroadcastFixture, ManagerKeepsOneConnectionPerProfile) {
    BroadcastProfilePtr profile = addProfile("p", 1, "MP3", "x");
    // Made when the profile was added to the settings.
    std::shared_ptr<ShoutConnection> first = m_pManager->connectionForProfile(profile);
    // Holding this pointer keeps the first connection's memory in use after its removal. A new
    // connection can therefore not get the same address, which the last comparison of the test
    // relies on.
    ASSERT_TRUE(first);
    // A profile that already has a connection and a null profile are both turned down with false,
    // without a second connection or a crash.
    EXPECT_FALSE(m_pManager->addConnection(profile));
    EXPECT_FALSE(m_pManager->addConnection(BroadcastProfilePtr()));
    EXPECT_FALSE(m_pManager->removeConnection(BroadcastProfilePtr()));

    EXPECT_TRUE(m_pManager->removeConnection(profile));
    EXPECT_FALSE(profile->getEnabled());
    EXPECT_FALSE(m_pManager->connectionForProfile(profile));
    // A second removal finds nothing and says so, which tells callers whether there was a
    // connection to remove.
    EXPECT_FALSE(m_pManager->removeConnection(profile));
    // Its status no longer reaches the manager.
    QSignalSpy enabledSpy(m_pManager.get(), &BroadcastManager::broadcastEnabled);
    // A failure is relayed after the removal, and the count of 0 shows that no switch signal
    // follows from it.
    profile->relayConnectionStatus(3);
    EXPECT_EQ(0, enabledSpy.count());

    EXPECT_TRUE(m_pManager->addConnection(profile));
    // Adding the profile again makes a new connection and does not bring back the removed one,
    // although that object still exists through the pointer above.
    EXPECT_NE(first, m_pManager->connectionForProfile(profile));
}

// The format is gone through once, and inserted text is not searched for tokens again. With the
// artist "has $title" and the title "T", "$artist - $title" gives "has $title - T", where a
// repeated replacement would give "has T - T". An empty artist simply leaves nothing in its place.
TEST(ShoutConnectionMetadataTest, FormatReplacesTokensLeftToRight) {
    struct Case {
        const char* format;
        const char* artist;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
            {"$artist - $title", "A", "T", "A - T"},
            {"$title by $artist", "A", "T", "T by A"},
            {"$artist - $title", "has $title", "T", "has $title - T"},
            {"$title$title", "A", "$artist", "$artist$artist"},
            {"no tokens", "A", "T", "no tokens"},
            {"$artist", "", "T", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(QString(c.text), ShoutConnection::formatMetadata(c.format, c.artist, c.title));
    }
}

} // namespace
