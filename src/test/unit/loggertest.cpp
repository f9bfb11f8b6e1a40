#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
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

Q_LOGGING_CATEGORY(lcNamed, "tarvo.unit.named")

// Plain Qt messages, of the default category and of a named one.
void logPlainMessages() {
    qDebug("LevelFilter default debug");
    qCDebug(lcNamed, "LevelFilter named debug");
    qInfo("LevelFilter default info");
    qCInfo(lcNamed, "LevelFilter named info");
    qWarning("LevelFilter default warning");
    qCWarning(lcNamed, "LevelFilter named warning");
    qCritical("LevelFilter default critical");
    qCCritical(lcNamed, "LevelFilter named critical");
}

// The log level filters plain messages of every category as it does the
// named loggers': in the log file and in Qt's output below the file's
// handler (stderr in the program), also when the file cannot be opened.
TEST(LogFileTest, LevelFiltersPlainMessagesOfEveryCategory) {
    struct Case {
        int level;
        bool writableFolder;
        QStringList passing;
    };
    const QStringList always = {
            "default warning", "named warning", "default critical", "named critical"};
    const QStringList info = {"default info", "named info"};
    const QStringList debug = {"default debug", "named debug"};
    LogLevelScope level(1);
    // The program's handler leaves the chain, so that each initialize below
    // puts it on top of the capture.
    Logging::shutdown();
    for (const Case& c : {
                 Case{1, true, always},
                 Case{2, true, info + always},
                 Case{3, true, debug + info + always},
                 Case{4, true, debug + info + always},
                 Case{1, false, always},
                 Case{3, false, debug + info + always},
         }) {
        SCOPED_TRACE(testing::Message()
                << "level " << c.level << (c.writableFolder ? "" : ", no log file"));
        QTemporaryDir tempDir;
        ASSERT_TRUE(tempDir.isValid());
        QString directory = tempDir.path();
        if (!c.writableFolder) {
            QFile file(tempDir.filePath(QStringLiteral("file")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            directory = file.fileName() + QStringLiteral("/logs");
        }
        QStringList qtOutput;
        {
            MessageCapture belowTheFile;
            EXPECT_EQ(c.writableFolder, Logging::initialize(directory, c.level));
            logPlainMessages();
            Logging::shutdown();
            qtOutput = belowTheFile.messages().filter(QStringLiteral("LevelFilter"));
        }
        QStringList expectedOutput;
        QStringList expectedFile;
        for (const QString& passing : c.passing) {
            const QString message = QStringLiteral("LevelFilter ") + passing;
            const bool named = passing.startsWith(QStringLiteral("named"));
            expectedOutput.append(message);
            expectedFile.append(named ? QStringLiteral("tarvo.unit.named: ") + message : message);
        }
        // One line per message: a failure shows the texts.
        EXPECT_EQ(expectedOutput.join('\n').toStdString(), qtOutput.join('\n').toStdString());
        const QStringList fileLines =
                readLogFile(directory).split('\n').filter(QStringLiteral("LevelFilter"));
        EXPECT_EQ((c.writableFolder ? expectedFile : QStringList()).join('\n').toStdString(),
                fileLines.join('\n').toStdString());
    }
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
