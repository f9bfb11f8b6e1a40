#include "test/unit/tarvoprogramfixture.h"

// A loop set on a playing deck reaches the library while the track stays
// loaded: a kill after it loses nothing.
TEST_F(TarvoProgramTest, LoopOfALoadedTrackIsSavedWithoutUnloadingIt) {
    const QString reason = jackserver::unavailableReason();
    if (!reason.isEmpty()) {
        ASSERT_FALSE(fixturesRequired()) << reason.toStdString();
        GTEST_SKIP() << reason.toStdString();
    }
    ASSERT_TRUE(jackserver::isRunning() || jackserver::ensureDefault());
    start({m_files[0].path, m_files[1].path}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("d")}));
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kPlayingWindowTitle); }, kStartMs))
            << output().toStdString();
    // Past the start, so that the loop's points are after it.
    QThread::msleep(1000);
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("2")}));
    QThread::msleep(300);
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("3")}));

    const auto loopStored = [&] {
        bool hotcue = false;
        bool loop = false;
        readLibrary([&](const QSqlDatabase& db) { readDeckOneCues(db, &hotcue, &loop); });
        return loop;
    };
    // Saved a few seconds after it was set, with the track on its deck.
    QElapsedTimer sinceLoop;
    sinceLoop.start();
    EXPECT_TRUE(waitWhileRunning(loopStored, kStartMs))
            << "deck 1's loop never reached the library" << output().toStdString();
    std::printf("The loop was in the library %lld ms after it was set\n",
            static_cast<long long>(sinceLoop.elapsed()));
    ASSERT_TRUE(running()) << output().toStdString();

    m_pProgram->kill();
    ASSERT_TRUE(m_pProgram->waitForFinished(kQuitMs));
    EXPECT_TRUE(loopStored()) << "the kill took the loop";
}
