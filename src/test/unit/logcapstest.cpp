/*
 * Tests that hostile or runaway output stays bounded: single texts are cut, repeated messages are
 * summarised, and a run's log stops at a byte cap. Text helpers are checked directly, then the
 * log's handler with a movable clock, then error boxes, skin scripts and controller scripts. The
 * log fixture relies on the order of the handler chain: the old handler leaves, a capture goes in,
 * and initialize puts the log's handler on top, so a test can compare the file with what was
 * passed on below it. Limits, clock and debug switch are global to the process, so the fixtures
 * put defaults or earlier values back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "controllers/controllerengine.h"
#include "preferences/usersettings.h"
#include "skin/skincontext.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "util/controllerdebug.h"
#include "util/cuttext.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"
#include "util/realtimethread.h"

namespace {

// Only the start of the mark, without the number, so that it matches whatever the length of the
// text that was cut.
const QString kCutMark = QStringLiteral("\u2026 [cut, ");

QString readLog(const QString& directory) {
    QFile file(QDir(directory).filePath(QStringLiteral("tarvo.log")));
    // A file that cannot be opened reads as an empty log. A check that a text is missing therefore
    // proves little alone; the tests pair it with one for a text that must be there.
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// A script text of 2^24 characters, as a skin or preset may build one.
const QString kHugeText = QStringLiteral(
        "(function () { var s = 'x'; for (var i = 0; i < 24; ++i) { s += s; } return s; })()");

TEST(CutTextTest, LongTextsKeepTheirStartAndSayTheirLength) {
    const QString pair = QString::fromUtf8("\xF0\x9D\x84\x9E"); // one character, two units
    struct Case {
        QString text;
        int maxLength;
        QString expected;
    };
    // Lengths count UTF-16 units. In the surrogate case the text has 3 + 2 + 3 = 8 units, and a
    // cut at 4 would keep the first half of the pair, so only "abc" stays. A text of exactly the
    // limit, like the one of 10, gets no mark.
    const Case cases[] = {
            {QStringLiteral("short"), 10, QStringLiteral("short")},
            {QStringLiteral("exactly10!"), 10, QStringLiteral("exactly10!")},
            {QStringLiteral("eleven char"), 10,
                    QStringLiteral("eleven cha \u2026 [cut, 11 characters in all]")},
            // Never half a surrogate pair.
            {QStringLiteral("abc") + pair + QStringLiteral("def"), 4,
                    QStringLiteral("abc \u2026 [cut, 8 characters in all]")},
            {QString(), 0, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, tarvo::cutText(c.text, c.maxLength)) << c.text.toStdString();
    }
    // The y's hold no blank, so the first blank is the one that opens the mark, and its index is
    // the number of characters kept under the default limit.
    EXPECT_EQ(tarvo::kOutsideTextLength,
            tarvo::cutText(QString(100000, QLatin1Char('y'))).indexOf(QLatin1Char(' ')));

    // Parts joined by blanks count as one text.
    const QString many(1000, QLatin1Char('m'));
    struct JoinCase {
        QStringList parts;
        QString expected;
    };
    // The blanks between the parts count, both for the limit and for the length given. "start",
    // 1000 m's and "end" make 5 + 1 + 1000 + 1 + 3 = 1010, and the 10 kept are "start", a blank
    // and four m's. The last case fits exactly: 5 + 1 + 4 = 10.
    const JoinCase joinCases[] = {
            {{}, QString()},
            {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a b")},
            {{QStringLiteral("start"), many, QStringLiteral("end")},
                    QStringLiteral("start mmmm \u2026 [cut, 1010 characters in all]")},
            {{many, QStringLiteral("end")},
                    QStringLiteral("mmmmmmmmmm \u2026 [cut, 1004 characters in all]")},
            {{QStringLiteral("12345"), QStringLiteral("7890")}, QStringLiteral("12345 7890")},
    };
    for (const JoinCase& c : joinCases) {
        EXPECT_EQ(c.expected, tarvo::cutJoinedText(c.parts, 10)) << c.parts.join('|').toStdString();
    }
}

// The program's handler on top of a capture that stands for Qt's own
// output (stderr in the program), with limits of the test's choice and a
// clock that moves only when the test moves it.
class LogLimitsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_directory.isValid());
        // The clock is static and keeps its value from one test to the next, so each test sets it
        // anew.
        s_now = 1000;
        // The handler leaves the chain, so that initialize puts it on top
        // of the capture.
        Logging::shutdown();
        m_pBelow = std::make_unique<MessageCapture>();
    }
    void TearDown() override {
        // The log's handler was put on top of the capture, so it goes first, while the capture it
        // passes messages to still exists.
        Logging::shutdown();
        Logging::setLimits(Logging::Limits());
        m_pBelow.reset();
    }

    void start(const Logging::Limits& limits) {
        // The limits and the clock are in place before the first message of the run can arrive.
        // The assertion below leaves only this helper when it fails, not the calling test.
        Logging::setLimits(limits, &clock);
        ASSERT_TRUE(Logging::initialize(m_directory.path(), 1));
    }
    // Shuts the log down and gives its file.
    QString finish() {
        // Shutdown comes before reading because it writes the summaries of messages still held
        // back; a file read earlier would lack them.
        Logging::shutdown();
        return readLog(m_directory.path());
    }
    QStringList below() const {
        return m_pBelow->messages();
    }

    static qint64 clock() {
        return s_now.load();
    }

    // Atomic because the handler may ask for the time from several logging threads at once, as in
    // ThreadsShareTheLimits.
    static inline std::atomic<qint64> s_now{0};
    const tarvo::Logger m_logger{"Unit"};
    LogLevelScope m_level{1};
    QTemporaryDir m_directory;
    std::unique_ptr<MessageCapture> m_pBelow;
};

TEST_F(LogLimitsTest, LongMessagesAreCutInTheFileAndBelow) {
    Logging::Limits limits;
    limits.lineLength = 100;
    start(limits);
    // Without noquote the stream would put quotation marks around the string and change its
    // length. The count covers the logger's preamble too: 7 characters of "Unit - " and 50000 a's
    // make 50007.
    m_logger.warning().noquote() << QString(50000, QLatin1Char('a'));
    m_logger.warning() << "short stays whole";
    const QString log = finish();
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(2, lines.size()) << log.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Unit - aaaa")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[cut, 50007 characters in all]")))
            << lines[0].toStdString();
    // 100 kept characters and a mark of 33 make 133, so 150 leaves a little room.
    EXPECT_LT(lines[0].size(), 150);
    EXPECT_EQ(QStringLiteral("Unit - short stays whole"), lines[1]);
    ASSERT_EQ(2, below().size());
    EXPECT_EQ(lines[0], below()[0]);
}

// More than `repeats` of one message within the window are held back and
// summarised when the window ends (or at shutdown); other messages pass
// meanwhile, and after the window the message passes again.
TEST_F(LogLimitsTest, RepeatsWithinTheWindowAreSummarised) {
    Logging::Limits limits;
    limits.repeats = 3;
    limits.repeatWindowMillis = 10000;
    start(limits);
    // The first 3 of the 50 pass and 47 are held back. The other message at i = 20 is written at
    // once and does not end the holding.
    for (int i = 0; i < 50; ++i) {
        m_logger.warning() << "callback failed";
        if (i == 20) {
            m_logger.warning() << "something else";
        }
    }
    // Moves the time from 1000 to 11000, the end of the window. The summary is expected ahead of
    // the next message, although that one has a different text.
    s_now += 10000;
    m_logger.warning() << "after the window";
    m_logger.warning() << "callback failed";
    // 3 of these 5 pass. The clock does not move again, so the summary of the other 2 can only
    // come from the shutdown in finish.
    for (int i = 0; i < 5; ++i) {
        m_logger.critical() << "held at the end";
    }
    const QStringList expected = {
            "Unit - callback failed",
            "Unit - callback failed",
            "Unit - callback failed",
            "Unit - something else",
            "Unit - callback failed \u2026 repeated 47 more times within 10000 ms",
            "Unit - after the window",
            "Unit - callback failed",
            "Unit - held at the end",
            "Unit - held at the end",
            "Unit - held at the end",
            "Unit - held at the end \u2026 repeated 2 more times within 10000 ms",
    };
    const QString log = finish();
    EXPECT_EQ(expected.join('\n').toStdString(),
            log.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join('\n').toStdString());
    EXPECT_EQ(expected.join('\n').toStdString(), below().join('\n').toStdString());
}

// Once a run's bytes reach the cap, one line says so and nothing more is
// written, to the file or below it; the next run starts anew.
TEST_F(LogLimitsTest, TheRunStopsAtItsCapWithOneLine) {
    Logging::Limits limits;
    limits.runBytes = 1000;
    start(limits);
    // The number makes each text different, so the limit on repeats does not act here. The 200
    // lines of 24 to 26 bytes would come to 5090 bytes, about five times the cap.
    for (int i = 0; i < 200; ++i) {
        m_logger.warning() << "message number" << i;
    }
    const QString capLine = QStringLiteral(
            "Logging - this run's log reached its cap of 1000 bytes; no more messages are written");
    const QString log = finish();
    // The cap is in bytes, hence the size of the UTF-8 form. The cap line itself may go beyond it,
    // with its line end; it is plain ASCII, so its characters equal its bytes.
    EXPECT_LE(log.toUtf8().size(), 1000 + capLine.size() + 1);
    EXPECT_EQ(1, log.count(capLine));
    EXPECT_TRUE(log.endsWith(capLine + QLatin1Char('\n'))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Unit - message number 0\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("message number 199")));
    EXPECT_EQ(capLine, below().last());
    // One line end per message: the file and the output below stop at the same message.
    EXPECT_EQ(log.count(QLatin1Char('\n')), below().size());

    // Starts in the same folder. The exact comparison below also shows that nothing of the stopped
    // run is left in the file.
    start(limits);
    m_logger.warning() << "a new run";
    EXPECT_EQ(QStringLiteral("Unit - a new run\n"), finish());
}

// Many threads at once: the counts hold (the sanitizer build checks the
// locking), and the cap bounds what they write together.
TEST_F(LogLimitsTest, ThreadsShareTheLimits) {
    Logging::Limits limits;
    limits.repeats = 5;
    start(limits);
    constexpr int kThreads = 8;
    constexpr int kMessages = 500;
    std::vector<std::thread> threads;
    // The repeated text is counted across the threads: 8 * 500 = 4000 messages give 5 lines and a
    // summary of 3995. Each thread's own text gives 5 lines and a summary of 495. The clock stands
    // still, so one window covers them.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kMessages; ++i) {
                m_logger.warning() << "same from every thread";
                m_logger.warning() << "from thread" << t;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const QString log = finish();
    EXPECT_EQ(5 + 1, log.count(QStringLiteral("same from every thread")));
    EXPECT_EQ(1,
            log.count(QStringLiteral("same from every thread \u2026 repeated %1 more times")
                              .arg(kThreads * kMessages - 5)));
    for (int t = 0; t < kThreads; ++t) {
        // Searching by the bare number works while the numbers have one digit; with more than ten
        // threads, "from thread 1" would also match "from thread 10".
        const QString text = QStringLiteral("from thread %1").arg(t);
        EXPECT_EQ(5 + 1, log.count(text)) << t;
        EXPECT_EQ(1, log.count(text + QStringLiteral(" \u2026 repeated %1 more times")
                                              .arg(kMessages - 5)))
                << t;
    }

    limits.runBytes = 4096;
    start(limits);
    // The joined threads must leave the vector, or the second loop would join them again, which
    // throws.
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kMessages; ++i) {
                // Thread and index together make each text unique, so the limit of 5 repeats,
                // still set, holds nothing back and only the cap acts.
                m_logger.warning() << "thread" << t << "message" << i;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const QString capped = finish();
    EXPECT_LE(capped.toUtf8().size(), 4096 + 200);
    EXPECT_EQ(1, capped.count(QStringLiteral("reached its cap of 4096 bytes")));
}

// Messages that come once each do not push out one that repeats: it stays
// held back among them.
TEST_F(LogLimitsTest, OneOffMessagesKeepTheRepeatedOneHeld) {
    Logging::Limits limits;
    limits.repeats = 2;
    start(limits);
    for (int i = 0; i < 100; ++i) {
        m_logger.warning() << "again";
        m_logger.warning() << "once" << i;
    }
    const QString log = finish();
    // 2 lines that pass and the summary of the other 98. Were the message forgotten among the
    // one-off ones, it would start counting anew and show up more often.
    EXPECT_EQ(2 + 1, log.count(QStringLiteral("again"))) << log.toStdString();
    EXPECT_EQ(1, log.count(QStringLiteral("again \u2026 repeated 98 more times")));
    EXPECT_EQ(100, log.count(QStringLiteral("once")));
}

// The real-time thread never waits for the limits' lock: its (rare)
// messages pass as they always did.
TEST_F(LogLimitsTest, TheRealtimeThreadPassesUnlimited) {
    Logging::Limits limits;
    limits.repeats = 2;
    start(limits);
    std::thread([this] {
        // Created inside the new thread, since it is that thread which must count as the real-time
        // one. With the limits applied, the 6 messages would leave 2 lines and a summary, 3 in
        // all.
        const tarvo::ScopedRealtimeThread realtime;
        for (int i = 0; i < 6; ++i) {
            m_logger.warning() << "from the sound callback";
        }
    }).join();
    EXPECT_EQ(6, finish().count(QStringLiteral("from the sound callback")));
}

// The log file is the user's alone from its first byte, with the limits
// too.
TEST_F(LogLimitsTest, TheLogFileStaysTheOwnersOnly) {
    start(Logging::Limits());
    m_logger.warning() << "private";
    Logging::flushLogFile();
    const QFile::Permissions permissions =
            QFile::permissions(QDir(m_directory.path()).filePath(QStringLiteral("tarvo.log")));
    // Qt also reports the rights of the current user, which here repeat the owner's; they are
    // masked out so that a right for the group or others would still show. The check runs before
    // finish, while the log is open.
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner,
            permissions & ~(QFile::ReadUser | QFile::WriteUser));
    finish();
}

// A box shows cut texts; its key stays distinct for texts that differ
// within what it keeps.
TEST(ErrorBoxTextTest, LongTextsAreCut) {
    std::unique_ptr<ErrorDialogProperties> pProps(
            ErrorDialogHandler::instance()->newDialogProperties());
    const QString huge(1 << 20, QLatin1Char('z'));
    pProps->setTitle(huge);
    pProps->setText(huge);
    pProps->setInfoText(huge);
    pProps->setDetails(huge);
    struct Case {
        const char* name;
        QString text;
        int length;
    };
    for (const Case& c : {
                 Case{"title", pProps->getTitle(), ErrorDialogProperties::kBoxTextLength},
                 Case{"text", pProps->getText(), ErrorDialogProperties::kBoxTextLength},
                 Case{"info", pProps->getInfoText(), ErrorDialogProperties::kBoxDetailsLength},
                 Case{"details", pProps->getDetails(), ErrorDialogProperties::kBoxDetailsLength},
                 Case{"key", pProps->getKey(), ErrorDialogProperties::kBoxDetailsLength},
         }) {
        SCOPED_TRACE(c.name);
        // 60 leaves room for the mark, which has 35 characters with a length of seven digits. 1 <<
        // 20 is the 1048576 in it.
        EXPECT_LT(c.text.size(), c.length + 60);
        EXPECT_TRUE(c.text.endsWith(QStringLiteral("[cut, 1048576 characters in all]")));
    }
    pProps->setText(QStringLiteral("plain"));
    EXPECT_EQ(QStringLiteral("plain"), pProps->getText());
}

// A skin's script: console and print write cut lines however long the
// text it gives.
TEST(LogCapsScriptTest, SkinConsoleAndPrintLinesAreCut) {
    LogLevelScope level(3);
    SkinContext context(UserSettingsPointer(), QStringLiteral("skin.xml"));
    MessageCapture capture;
    for (const char* call : {"console.warn", "console.log", "print"}) {
        SCOPED_TRACE(call);
        // The capture collects over the whole loop, so the messages before this call are skipped
        // by their number.
        const int before = capture.messages().size();
        // The huge text is an expression in parentheses, so it can stand as an argument and is
        // built by the script engine. 'start' comes first and so survives the cut.
        context.evaluateScript(QStringLiteral("%1('start', %2, 'end')")
                                       .arg(QString::fromLatin1(call), kHugeText));
        const QStringList written =
                capture.messages().mid(before).filter(QStringLiteral("start"));
        ASSERT_EQ(1, written.size());
        EXPECT_LT(written.first().size(), tarvo::kOutsideTextLength + 80);
        EXPECT_TRUE(written.first().contains(QStringLiteral("start xxxx")))
                << written.first().left(100).toStdString();
        EXPECT_TRUE(written.first().contains(kCutMark)) << written.first().toStdString();
    }
}

class LogCapsControllerTest : public TarvoTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_directory.isValid());
        m_previousDebug = controllerDebugSwitch.load();
        controllerDebugSwitch = true;
        // The repeat window never ends while the test runs.
        Logging::setLimits(Logging::Limits(), [] { return qint64(0); });
    }
    void TearDown() override {
        // The engine is shut down before it is destroyed, and while the debug switch is still on.
        m_pEngine->gracefulShutdown();
        m_pEngine.reset();
        controllerDebugSwitch = m_previousDebug;
        Logging::setLimits(Logging::Limits());
    }

    QString writeScript(const QString& code) {
        const QString path = QDir(m_directory.path()).filePath(QStringLiteral("loud.js"));
        QFile file(path);
        // A function that returns a value cannot use ASSERT. The file is closed when it goes out
        // of scope, so the script is completely written before the caller evaluates it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(code.toUtf8());
        return path;
    }

    QTemporaryDir m_directory;
    bool m_previousDebug = false;
    std::unique_ptr<ControllerEngine> m_pEngine = std::make_unique<ControllerEngine>(nullptr);
};

// A preset's script: print, engine.log and an uncaught error with a huge
// text give cut lines, and the error's box a cut text.
TEST_F(LogCapsControllerTest, HugeScriptTextsGiveCutLinesAndBoxes) {
    LogLevelScope level(3);
    const QString previousName = QThread::currentThread()->objectName();
    QThread::currentThread()->setObjectName(QStringLiteral("Main"));
    ErrorDialogHandler::setEnabled(true);
    // The thread's name and the switch for boxes outlive the test, so a guard restores them, also
    // when the assertion on the box returns early.
    const auto restore = qScopeGuard([&] {
        ErrorDialogHandler::setEnabled(false);
        QThread::currentThread()->setObjectName(previousName);
    });
    MessageCapture capture;
    // The throw stands last, so that print and engine.log have run before evaluate fails.
    EXPECT_FALSE(m_pEngine->evaluate(writeScript(QStringLiteral(
            "var huge = %1;\nprint('print', huge);\nengine.log(huge);\n"
            "throw new Error(huge);\n")
                                                       .arg(kHugeText))));
    // Lets pending events run before the box is looked for.
    QCoreApplication::processEvents();
    const QStringList messages = capture.messages();
    for (const QString& message : messages) {
        EXPECT_LT(message.size(), 2 * tarvo::kOutsideTextLength + 200)
                << message.left(200).toStdString();
    }
    EXPECT_EQ(1, capture.count(QStringLiteral("print xxxx")));
    EXPECT_EQ(1, capture.count(QStringLiteral("CDBG xxxx")));
    EXPECT_EQ(1, capture.count(QStringLiteral("Uncaught exception")));
    // One cut each for print, engine.log and the uncaught error.
    EXPECT_EQ(3, capture.count(kCutMark)) << messages.join('\n').toStdString();

    QMessageBox* pBox = nullptr;
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        auto* pCandidate = qobject_cast<QMessageBox*>(pWidget);
        if (pCandidate && pCandidate->isVisible() &&
                pCandidate->windowTitle().endsWith(QStringLiteral("Controller script error"))) {
            pBox = pCandidate;
        }
    }
    ASSERT_NE(nullptr, pBox);
    EXPECT_TRUE(pBox->detailedText().contains(QStringLiteral("Error: xxxx")));
    EXPECT_TRUE(pBox->detailedText().contains(kCutMark));
    // A cut made by the box keeps about kBoxDetailsLength characters and adds its mark, which
    // would exceed this bound. Staying below it shows that the error's text was already cut before
    // it reached the box.
    EXPECT_LT(pBox->detailedText().size(), ErrorDialogProperties::kBoxDetailsLength);
    pBox->close();
    QCoreApplication::processEvents();
}

// 200 calls of a throwing callback write the error a few times and a
// summary, into the log file and below it.
TEST_F(LogCapsControllerTest, AThrowingCallbackIsLoggedAFewTimes) {
    // The same order as in LogLimitsTest: the handler leaves, the capture goes in, and initialize
    // puts the handler on top of it. The shutdown inside the block comes before the capture ends,
    // so the summary reaches both outputs.
    Logging::shutdown();
    QStringList below;
    QString log;
    {
        MessageCapture capture;
        ASSERT_TRUE(Logging::initialize(m_directory.path(), 1));
        const QScriptValue callback = m_pEngine->wrapCodeInFunction(
                QStringLiteral("function () { throw new Error('thrown by a mapping'); }"), 0);
        for (int i = 0; i < 200; ++i) {
            EXPECT_FALSE(m_pEngine->execute(callback, 0, 0, 0, 0, QString(), tarvo::Duration()));
        }
        Logging::shutdown();
        below = capture.messages();
        log = readLog(m_directory.path());
    }
    // SetUp set the default limits, so the expected counts are taken from a default object and
    // follow a change of the defaults, as long as these stay below 200 repeats. The fixed clock
    // keeps the 200 calls in one window.
    const Logging::Limits limits;
    EXPECT_EQ(limits.repeats + 1, log.count(QStringLiteral("thrown by a mapping")))
            << log.toStdString();
    EXPECT_EQ(1, log.count(QStringLiteral("repeated %1 more times").arg(200 - limits.repeats)));
    EXPECT_EQ(limits.repeats + 1, below.filter(QStringLiteral("thrown by a mapping")).size());
}

} // namespace
