#include "test/unit/tarvoprogramfixture.h"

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
            [&] { return probe.ports().contains(kProgramOut[1]); }, kStartMs))
            << probe.ports().toStdString() << output().toStdString();
    EXPECT_EQ(kJackApi, storedApi());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(probe.connect(kProgramOut[i], probe.portName(i ? "in_2" : "in_1")))
                << probe.ports().toStdString();
    }
    ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("Deck 1 holds \"%1\"").arg(m_files[0].path)))
            << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("Deck 2 holds \"%1\"").arg(m_files[1].path)))
            << output().toStdString();

    ASSERT_NO_FATAL_FAILURE(expectDeckOneHeard(&probe, &sinceStart));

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
            [&] { return probe.ports().contains(kProgramOut[1]); }, kStartMs))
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
    dismissBox();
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
