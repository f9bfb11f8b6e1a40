#include "test/unit/tarvoprogramfixture.h"

#include <limits>

namespace {

// How far from a dropped cycle the recording may be disturbed: the
// server's periods about it and the program's buffers.
constexpr std::size_t kAroundADrop = 8192;

// Where in the recording the server dropped cycles. Past the probe's
// marks the places of later drops are unknown: from the last mark on.
struct Drops {
    std::vector<std::size_t> at;
    std::size_t unknownFrom = std::numeric_limits<std::size_t>::max();

    // The drops since the probe had counted first of them.
    static Drops since(const JackProbe& probe, int first) {
        Drops drops;
        const std::vector<std::size_t> marks = probe.xrunRecordedFrames();
        for (std::size_t i = static_cast<std::size_t>(first); i < marks.size(); ++i) {
            drops.at.push_back(marks[i]);
        }
        if (probe.xruns() > JackProbe::kMaxXrunMarks) {
            drops.unknownFrom = drops.at.empty() ? 0 : drops.at.back();
        }
        return drops;
    }

    bool near(std::size_t from, std::size_t count) const {
        if (from + count + kAroundADrop > unknownFrom) {
            return true;
        }
        for (const std::size_t frame : at) {
            if (from < frame + kAroundADrop && frame < from + count + kAroundADrop) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

TEST_F(TarvoProgramTest, PlaysToJackStoresItsChoiceAndSavesOnQuit) {
    const QString reason = jackserver::unavailableReason();
    if (!reason.isEmpty()) {
        ASSERT_FALSE(fixturesRequired()) << reason.toStdString();
        GTEST_SKIP() << reason.toStdString();
    }
    ASSERT_TRUE(jackserver::isRunning() || jackserver::ensureDefault());
    JackProbe probe(static_cast<std::size_t>(10 * kRate));
    const QString error = probe.open();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QElapsedTimer sinceStart;
    sinceStart.start();
    start({m_files[0].path, m_files[1].path}, QProcessEnvironment::systemEnvironment());
    // The main mix on the server's ports, both files on their decks.
    ASSERT_TRUE(waitWhileRunning(
            [&] { return probe.ports().contains(kPortAudioOut[1]); }, kStartMs))
            << probe.ports().toStdString() << output().toStdString();
    EXPECT_EQ(kJackApi, storedApi());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(probe.connect(kPortAudioOut[i], probe.portName(i ? "in_2" : "in_1")))
                << probe.ports().toStdString();
    }
    ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("Deck 1 holds \"%1\"").arg(m_files[0].path)))
            << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("Deck 2 holds \"%1\"").arg(m_files[1].path)))
            << output().toStdString();

    const int xrunsBefore = probe.xruns();
    probe.startRecording();
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("d")}));
    // Three seconds of the main mix once deck 1 is heard.
    std::size_t heardAt = 0;
    ASSERT_TRUE(waitForEvents(
            [&] {
                const std::size_t recorded = probe.recorded();
                for (; heardAt < recorded; ++heardAt) {
                    if (std::fabs(probe.left()[heardAt]) > 1e-3f) {
                        return true;
                    }
                }
                return false;
            },
            kStartMs))
            << "deck 1 is not heard";
    const qint64 firstSoundMs = sinceStart.elapsed();
    ASSERT_TRUE(waitForEvents([&] { return probe.recorded() >= heardAt + 3 * kRate; }, kStartMs));
    probe.stopRecording();
    std::printf("The first sound of deck 1 came %lld ms after the program started\n",
            static_cast<long long>(firstSoundMs));

    // Past the start's ramp the recording is deck 1's file, at unity gain,
    // on both channels, a quarter second at a time. A busy machine can
    // make the server drop cycles (its xruns): the quarters about a drop
    // are left out, every other one must be the file.
    const std::size_t window = kRate / 4;
    const Drops drops = Drops::since(probe, xrunsBefore);
    int windows = 0;
    int matching = 0;
    int leftOut = 0;
    // What the quarters that were not the file held, for the failure.
    std::string misses;
    // A deck plays at unity gain, or at its track's ReplayGain when the
    // analysis had it before the deck started (a slow machine's case).
    const double replayGain = storedReplayGain();
    for (std::size_t from = heardAt + kRate / 2; from + window <= probe.recorded();
            from += window) {
        ++windows;
        if (drops.near(from, window)) {
            ++leftOut;
            continue;
        }
        const Match match = findInFile(m_files[0].left, probe.left().data() + from, 64);
        if (match.offset < 0 ||
                static_cast<std::size_t>(match.offset) + window > m_files[0].left.size()) {
            misses += " [quarter " + std::to_string(windows) + ": not found, rms " +
                    std::to_string(rms(probe.left().data() + from, window)) + "]";
            continue;
        }
        const double gain = replayGain > 0.0 &&
                        std::fabs(replayGain - match.gain) <= 0.01 * replayGain
                ? replayGain
                : 1.0;
        const bool isTheFile = std::fabs(gain - match.gain) <= 0.01 * gain &&
                relativeError(m_files[0].left,
                        match.offset,
                        gain,
                        probe.left().data() + from,
                        window) < 0.01 &&
                relativeError(m_files[0].right,
                        match.offset,
                        gain,
                        probe.right().data() + from,
                        window) < 0.01 &&
                std::fabs(gain * rms(m_files[0].left.data() + match.offset, window) -
                        rms(probe.left().data() + from, window)) < 0.01 * kAmplitude;
        if (isTheFile) {
            ++matching;
        } else {
            misses += " [quarter " + std::to_string(windows) + ": gain " +
                    std::to_string(match.gain) + " (ReplayGain " + std::to_string(replayGain) +
                    "), error " +
                    std::to_string(relativeError(m_files[0].left, match.offset, gain,
                            probe.left().data() + from, window)) +
                    "]";
        }
    }
    const int xruns = probe.xruns() - xrunsBefore;
    ASSERT_GT(windows - leftOut, 0) << "every quarter was near one of " << xruns
                                    << " dropped cycles";
    EXPECT_EQ(windows - leftOut, matching) << xruns << " cycles were dropped;" << misses;
    std::printf("%d of %d quarter seconds were the file, %d left out about %d dropped cycles\n",
            matching,
            windows,
            leftOut,
            xruns);

    markWhilePlaying();
    quit();
    expectLibraryHoldsTheEdits();

    // The second start opens the stored choice again.
    const QStringList firstConfig = storedConfig();
    EXPECT_EQ((QStringList{kJackApi, QString::number(kRate), QStringLiteral("5"),
                      QStringLiteral("system Master 0 0+2")}),
            firstConfig);
    m_output.clear();
    start({}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(waitWhileRunning(
            [&] { return probe.ports().contains(kPortAudioOut[1]); }, kStartMs))
            << probe.ports().toStdString() << output().toStdString();
    ASSERT_TRUE(waitForEvents([&] { return printed(QStringLiteral("Window shown")); }, kStartMs));
    EXPECT_FALSE(printed(QStringLiteral("First start"))) << output().toStdString();
    quit();
    EXPECT_EQ(firstConfig, storedConfig());
    EXPECT_FALSE(output().contains(QStringLiteral("after singleton has already been destroyed")))
            << output().toStdString();
}

TEST_F(TarvoProgramTest, WithoutASoundDeviceTellsTheUserOnceAndStillPlays) {
    // A server name that nothing runs under: PortAudio finds no JACK.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JACK_DEFAULT_SERVER"),
            QStringLiteral("tarvo-none-") + QUuid::createUuid().toString(QUuid::Id128));
    environment.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    start({m_files[0].path, m_files[1].path}, environment);
    ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("the engine runs on the network clock")))
            << output().toStdString();
    // The choice is stored all the same, to be opened once it can be.
    EXPECT_FALSE(storedApi().isEmpty());
    EXPECT_NE(kJackApi, storedApi());
    // The box that leads to the sound page, answered with Cancel (the box
    // is gone before xdotool lets go of the key: its own exit says nothing).
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kBoxTitle); }, kStartMs))
            << output().toStdString();
    sendKeys(kBoxTitle, {QStringLiteral("Escape")});
    ASSERT_TRUE(waitWhileRunning([&] { return !windowShown(kBoxTitle); }, kStartMs));
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("d")}));
    // The window's title names the track once a deck plays; positions move
    // on from there, so the hot cue is set past the start.
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kPlayingWindowTitle); }, kStartMs))
            << output().toStdString();
    QThread::msleep(1000);
    markWhilePlaying();
    quit();
    expectLibraryHoldsTheEdits();
    EXPECT_EQ(1, output().count(QStringLiteral("The sound device could not be opened")))
            << output().toStdString();
}
