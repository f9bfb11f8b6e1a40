/*
 * Runs scripts, presets and packets through a controller that has no device and records what is
 * sent. Scripts send through the controller into its sent list, while receive() pushes packets the
 * other way, towards the scripts' incomingData functions. The fixture starts the engine before a
 * test body runs, since running code and applying presets depend on it. Two tests depend on real
 * time: one waits for a changed script file to be noticed, the other for the user activity
 * interval to pass.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "controllers/controller.h"
#include "controllers/controllerengine.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/midicontrollerpreset.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/recordingcontroller.h"
#include "util/screensaverhelper.h"

namespace {

class ControllerBaseTest : public TarvoTest {
  protected:
    ControllerBaseTest() {
        m_controller.setDeviceName("Recorder");
        m_controller.startEngine();
    }
    ~ControllerBaseTest() override {
        // A test may already have stopped the engine, and a second stop would log a message that
        // no engine exists.
        if (m_controller.getEngine()) {
            m_controller.stopEngine();
        }
    }

    // Runs the code as a two-argument mapping function.
    bool run(const QString& code) {
        // The engine is asked for on each run because tests stop and restart it; there must be one
        // at this point. The function gets an empty packet and a zero time.
        ControllerEngine* pEngine = m_controller.getEngine();
        return pEngine->execute(pEngine->wrapCodeInFunction(code, 2),
                QByteArray(),
                tarvo::Duration());
    }

    RecordingController m_controller;
};

TEST_F(ControllerBaseTest, ScriptsSendEveryItemsLowByte) {
    // The items are cut to their low byte: 0x1F0 becomes 0xF0 and -1 becomes 0xFF. The length
    // argument of 1 does not shorten the packet, as three bytes arrive.
    ASSERT_TRUE(run("function () { controller.send([0x1F0, 0x90, -1], 1); }"));
    ASSERT_TRUE(run("function () { midi.send([1, 2]); }"));
    ASSERT_EQ(2, m_controller.sent.size());
    EXPECT_EQ(QByteArray("\xF0\x90\xFF", 3), m_controller.sent[0]);
    EXPECT_EQ(QByteArray("\x01\x02", 2), m_controller.sent[1]);
}

TEST_F(ControllerBaseTest, PacketsReachTheIncomingDataOfEveryNamedPrefix) {
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("recorder.js"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The function answers with what it was given: first byte, last byte, length and whether the
    // data is a ByteArray. For the packet 07 08 09 that makes 07 09 03 01.
    file.write("var Recorder = { incomingData: function (data, length) {"
               "  controller.send([data[0], data[length - 1], length,"
               "      data instanceof ByteArray ? 1 : 0]); } };");
    // Closing writes out the buffered text before the preset reads the file.
    file.close();
    m_controller.m_preset.addScriptFile("recorder.js", "Recorder");
    // The same file without a prefix must not bring a second call: one packet in gives one packet
    // out.
    m_controller.m_preset.addScriptFile("recorder.js", "");
    EXPECT_TRUE(m_controller.applyPreset({dir.path()}, true));

    m_controller.receive(QByteArray("\x07\x08\x09", 3), tarvo::Duration());
    ASSERT_EQ(1, m_controller.sent.size());
    EXPECT_EQ(QByteArray("\x07\x09\x03\x01", 4), m_controller.sent[0]);

    // After the engine stopped, packets are dropped.
    m_controller.stopEngine();
    m_controller.receive(QByteArray("\x01", 1), tarvo::Duration());
    EXPECT_EQ(1, m_controller.sent.size());
}

TEST_F(ControllerBaseTest, AChangedScriptFileReloadsEveryScript) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("reloaded.js");
    // Replaces the whole file. The QFile closes when the lambda returns, so the new text is on
    // disk by then.
    const auto writeScript = [&](const QByteArray& code) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(code);
    };
    writeScript("var Reloaded = { init: function () { controller.send([1]); } };");
    m_controller.m_preset.addScriptFile("reloaded.js", "Reloaded");
    EXPECT_TRUE(m_controller.applyPreset({dir.path()}, true));
    // Applying the preset has run init once, which makes any later packet the work of a reload.
    ASSERT_EQ(1, m_controller.sent.size());

    writeScript("var Reloaded = { init: function () { controller.send([2]); } };");
    QElapsedTimer timer;
    timer.start();
    // The reload is driven by the event loop, so events are processed until the second init has
    // sent its packet, for three seconds at most.
    while (m_controller.sent.size() < 2 && timer.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(2, m_controller.sent.size());
    EXPECT_EQ(QByteArray("\x02", 1), m_controller.sent[1]);
}

// The hook below is a plain function with no test object to count in, so the count lives here and
// the test clears it first.
int s_userActivityReports = 0;

void countUserActivity(unsigned int) {
    ++s_userActivityReports;
}

TEST_F(ControllerBaseTest, UserActivityIsReportedAtMostOnceASecond) {
    s_userActivityReports = 0;
    // The hook outlives the test unless it is put back. The checks in between are EXPECTs, which
    // do not return early, so the last line is reached.
    const auto previous = tarvo::ScreenSaverHelper::setSystemHook(countUserActivity);
    // The timer starts at construction.
    m_controller.receive(QByteArray("\x01", 1), tarvo::Duration());
    EXPECT_EQ(0, s_userActivityReports);
    QThread::msleep(1100);
    m_controller.receive(QByteArray("\x01", 1), tarvo::Duration());
    // The number of calls is remembered instead of being expected to be 1, so one report may call
    // the hook more than once. The packet that follows directly must add none.
    const int reports = s_userActivityReports;
    EXPECT_GT(reports, 0);
    m_controller.receive(QByteArray("\x01", 1), tarvo::Duration());
    EXPECT_EQ(reports, s_userActivityReports);
    tarvo::ScreenSaverHelper::setSystemHook(previous);
}

TEST_F(ControllerBaseTest, ApplyPresetNeedsAnEngine) {
    // The capture has to exist before the calls whose messages it is asked for.
    MessageCapture capture;
    // An empty script list is no failure.
    EXPECT_TRUE(m_controller.applyPreset({}, false));
    EXPECT_TRUE(capture.contains("No script functions available!"));
    m_controller.stopEngine();
    // The same call succeeded above, so the missing engine alone makes it fail.
    EXPECT_FALSE(m_controller.applyPreset({}, false));
    EXPECT_TRUE(capture.contains("Controller::applyPreset(): No engine exists!"));
    m_controller.stopEngine();
    EXPECT_TRUE(capture.contains("Controller::stopEngine(): No engine exists!"));
    m_controller.startEngine();
    // A start while an engine runs logs the restart and still leaves an engine behind.
    m_controller.startEngine();
    EXPECT_TRUE(capture.contains("Controller: Engine already exists! Restarting:"));
    EXPECT_NE(nullptr, m_controller.getEngine());
}

TEST_F(ControllerBaseTest, DebugDumpOfAPacket) {
    QByteArray packet;
    for (int i = 0; i < 20; ++i) {
        // The largest byte is 19 * 13 = 247, or F7, so no value wraps.
        packet.append(static_cast<char>(i * 13));
    }
    // Bytes come sixteen to a line in groups of four, and a full group is followed by two spaces
    // even at the end of the text. The time is cut to whole milliseconds: 1999999 ns shows as 1
    // ms, not 2.
    EXPECT_EQ(QString("Recorder: t:1 ms, 20 bytes:\n"
                      "00 0D 1A 27  34 41 4E 5B  68 75 82 8F  9C A9 B6 C3\n"
                      "D0 DD EA F7  "),
            m_controller.formatPacketForDebug(packet, tarvo::Duration::fromNanos(1999999)));
}

} // namespace
