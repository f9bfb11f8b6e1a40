#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <thread>

#include "test/unit/messagecapture.h"
#include "util/logger.h"

namespace {

TEST(LoggerTest, ClosedLevelsWriteNothing) {
    const tarvo::Logger logger("Unit");
    struct Case {
        int level;
        QStringList expected;
    };
    const QStringList always = {"Unit - warning", "Unit - critical"};
    for (const Case& c : {
                 Case{1, always},
                 Case{2, QStringList{"Unit - info"} + always},
                 Case{3, QStringList{"Unit - debug", "Unit - info"} + always},
                 Case{4, QStringList{"Unit - trace", "Unit - debug", "Unit - info"} + always},
         }) {
        SCOPED_TRACE(c.level);
        LogLevelScope level(c.level);
        MessageCapture capture;
        logger.trace() << "trace";
        logger.debug() << "debug";
        logger.info() << "info";
        logger.warning() << "warning";
        logger.critical() << "critical";
        EXPECT_EQ(c.expected, capture.messages());
    }
}

TEST(LoggerTest, EmptyNameHasNoPreamble) {
    const tarvo::Logger logger("");
    MessageCapture capture;
    logger.warning() << "plain";
    EXPECT_EQ(QStringList{"plain"}, capture.messages());
}

QString readLogFile(const QString& directory) {
    QFile file(QDir(directory).filePath(QStringLiteral("tarvo.log")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// Every message that passes the level goes into "tarvo.log", from any
// thread, until shutdown; Qt's own output still gets them too.
TEST(LogFileTest, InitializeAppliesTheLevelAndWritesTheFile) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString directory = tempDir.filePath(QStringLiteral("not/yet/there"));
    const tarvo::Logger logger("Unit");
    LogLevelScope level(1);
    ASSERT_TRUE(Logging::initialize(directory, 3));
    EXPECT_EQ(3, tarvo::g_logLevel);
    {
        MessageCapture capture;
        logger.debug() << "debug passes";
        logger.trace() << "trace stays out";
        std::thread([&logger] { logger.warning() << "from another thread"; }).join();
        Logging::flushLogFile();
        // The capture sits in front of the log file's handler.
        EXPECT_TRUE(capture.contains(QStringLiteral("debug passes")));
    }
    logger.warning() << "after the capture";
    Logging::shutdown();
    logger.warning() << "after shutdown";
    const QString log = readLogFile(directory);
    EXPECT_FALSE(log.contains(QStringLiteral("debug passes")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unit - after the capture\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("trace stays out")));
    EXPECT_FALSE(log.contains(QStringLiteral("after shutdown")));

    // Without a capture in front, every thread's message reaches the file.
    ASSERT_TRUE(Logging::initialize(directory, 1));
    EXPECT_TRUE(readLogFile(directory).isEmpty());
    std::thread([&logger] { logger.warning() << "from another thread"; }).join();
    logger.critical() << "critical";
    Logging::flushLogFile();
    EXPECT_EQ(QStringLiteral("Unit - from another thread\nUnit - critical\n"),
            readLogFile(directory));
    Logging::shutdown();
}

TEST(LogFileTest, UnwritableFolderKeepsQtOutputOnly) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString notAFolder = tempDir.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    LogLevelScope level(1);
    MessageCapture capture;
    EXPECT_FALSE(Logging::initialize(notAFolder + QStringLiteral("/logs"), 2));
    EXPECT_EQ(2, tarvo::g_logLevel);
    EXPECT_TRUE(capture.contains(QStringLiteral("cannot open the log file")));
    Logging::shutdown();
}

// A handler installed after the log file's one stays in front of it across
// a shutdown, and the file's handler keeps its place below it.
TEST(LogFileTest, ShutdownUnderALaterHandlerKeepsTheChain) {
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString directory = tempDir.path();
    const tarvo::Logger logger("Unit");
    LogLevelScope level(1);
    ASSERT_TRUE(Logging::initialize(directory, 1));
    {
        MessageCapture capture;
        Logging::shutdown();
        logger.warning() << "under the capture";
        EXPECT_TRUE(capture.contains(QStringLiteral("under the capture")));
    }
    {
        MessageCapture capture;
        ASSERT_TRUE(Logging::initialize(directory, 1));
        logger.warning() << "in front of the file";
        Logging::flushLogFile();
        EXPECT_TRUE(capture.contains(QStringLiteral("in front of the file")));
        EXPECT_TRUE(readLogFile(directory).isEmpty());
    }
    logger.warning() << "into the file";
    Logging::shutdown();
    logger.warning() << "after shutdown";
    EXPECT_EQ(QStringLiteral("Unit - into the file\n"), readLogFile(directory));
}

// The program itself: its command line's log level applies from the start
// (the info lines of the decoder registration pass at level 2), and the
// log file lies in the settings folder.
TEST(LogFileTest, ProgramAppliesTheLogLevelOfItsCommandLine) {
    struct Case {
        const char* level;
        bool infoLines;
    };
    for (const Case c : {Case{"2", true}, Case{"1", false}}) {
        SCOPED_TRACE(c.level);
        QTemporaryDir settings;
        ASSERT_TRUE(settings.isValid());
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LoggerTest.EmptyNameHasNoPreamble"),
                        QStringLiteral("--log-level"),
                        QString::fromLatin1(c.level),
                        QStringLiteral("--settingsPath"),
                        settings.path()});
        ASSERT_TRUE(program.waitForFinished(120000));
        EXPECT_EQ(0, program.exitCode()) << program.readAll().toStdString();
        const QString log = readLogFile(settings.path());
        EXPECT_EQ(c.infoLines, log.contains(QStringLiteral("SoundSource providers for file extension")));
    }
}

} // namespace
