/*
 * Runs a PortMidiController against in-memory ports instead of MIDI hardware. The fixture swaps
 * scripted devices into the controller; a test then queues batches of events on the input device
 * and calls poll() itself. What the controller decodes comes back through the receive() overrides,
 * and what it sends lands in the output device's lists. Tests that only read set the input
 * device's open flag by hand instead of opening the controller. The naming test at the end stands
 * apart and uses the devices the controller makes for itself.
 */
#include <gtest/gtest.h>

#include <QList>
#include <deque>
#include <vector>

#include "controllers/midi/portmidicontroller.h"
#include "test/miditesthelpers.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

// A port whose reads come from a script of event batches.
class ScriptedPortMidiDevice : public PortMidiDevice {
  public:
    explicit ScriptedPortMidiDevice(const PmDeviceInfo* pInfo)
            : PortMidiDevice(pInfo, 0) {
    }
    bool isOpen() const override {
        return open;
    }
    PmError openInput(int) override {
        // A failing openResult also clears the flag, so isOpen() agrees with the returned code.
        open = openResult == pmNoError;
        return openResult;
    }
    PmError openOutput() override {
        open = openResult == pmNoError;
        return openResult;
    }
    PmError close() override {
        open = false;
        return pmNoError;
    }
    PmError poll() override {
        // 1 is PortMidi's answer for waiting data, a positive value and so not an error. It is
        // given exactly while a batch is queued, which is what makes a following read() valid.
        return batches.empty() ? pmNoError : static_cast<PmError>(1);
    }
    int read(PmEvent* pBuffer, int length) override {
        // Copied before pop_front() destroys the element. There must be a batch queued, as front()
        // has no meaning on an empty deque.
        const std::vector<PmEvent> batch = batches.front();
        batches.pop_front();
        // A scripted batch stands for one read and must fit the caller's buffer, which is why the
        // long SysEx test splits its events.
        EXPECT_LE(static_cast<int>(batch.size()), length);
        std::copy(batch.begin(), batch.end(), pBuffer);
        return static_cast<int>(batch.size());
    }
    PmError writeShort(PmMessage message) override {
        shortWrites.push_back(message);
        return pmNoError;
    }
    PmError writeSysEx(unsigned char* pMessage) override {
        QByteArray bytes;
        // PortMidi passes no length with a SysEx, so 0xF7 is the only end of the message. It is
        // stored too, and a message must contain it.
        for (int i = 0;; ++i) {
            bytes.append(static_cast<char>(pMessage[i]));
            if (pMessage[i] == 0xF7) {
                break;
            }
        }
        sysexWrites.append(bytes);
        return pmNoError;
    }

    bool open = false;
    PmError openResult = pmNoError;
    // Each element is the answer to one read(), oldest first.
    std::deque<std::vector<PmEvent>> batches;
    std::vector<PmMessage> shortWrites;
    QList<QByteArray> sysexWrites;
};

// Makes the controller's open, close, poll and sendShortMsg callable from a test and records the
// messages it receives.
class RecordingPortMidiController : public PortMidiController {
  public:
    RecordingPortMidiController(const PmDeviceInfo* pInput, const PmDeviceInfo* pOutput)
            : PortMidiController(pInput, pOutput, 0, 0) {
    }
    using PortMidiController::close;
    using PortMidiController::open;
    using PortMidiController::poll;
    using PortMidiController::sendShortMsg;

    // The controller takes ownership and drops the device it had. The returned pointer is valid
    // until the next replacement or the end of the controller.
    ScriptedPortMidiDevice* replaceInput(const PmDeviceInfo* pInfo) {
        auto* pDevice = new ScriptedPortMidiDevice(pInfo);
        m_pInputDevice.reset(pDevice);
        return pDevice;
    }
    ScriptedPortMidiDevice* replaceOutput(const PmDeviceInfo* pInfo) {
        auto* pDevice = new ScriptedPortMidiDevice(pInfo);
        m_pOutputDevice.reset(pDevice);
        return pDevice;
    }
    void sendBytes(const QByteArray& data) {
        send(data);
    }

    QList<QByteArray> sysex;
    int shortMessages = 0;

  protected:
    void receive(const QByteArray& data, tarvo::Duration) override {
        // QByteArray is implicitly shared, so the list keeps what the controller handed over
        // without a deep copy here.
        sysex.append(data);
    }
    void receive(unsigned char, unsigned char, unsigned char, tarvo::Duration) override {
        ++shortMessages;
    }
};

// The events of a SysEx of 0xF0, count data bytes of 0x11 and 0xF7, four
// bytes an event.
std::vector<PmEvent> sysexEvents(int dataBytes) {
    QByteArray bytes(1, static_cast<char>(0xF0));
    // With two data bytes the message is F0 11 11 F7, which packs into the single event
    // 0xF71111F0.
    bytes.append(QByteArray(dataBytes, 0x11));
    bytes.append(static_cast<char>(0xF7));
    std::vector<PmEvent> events;
    for (int i = 0; i < bytes.size(); i += 4) {
        PmMessage message = 0;
        // The last event may be partly filled, its other bytes staying 0. With 1023 data bytes
        // there are 1025 in all, so event 257 holds just 0xF7.
        for (int j = 0; j < 4 && i + j < bytes.size(); ++j) {
            // The first byte goes into the lowest bits, as PortMidi packs them. The step through
            // unsigned char matters where char is signed: 0xF0 would otherwise widen to a negative
            // number and set the higher bytes as well.
            message |= static_cast<PmMessage>(static_cast<unsigned char>(bytes.at(i + j)))
                    << (8 * j);
        }
        events.push_back(PmEvent{message, 0});
    }
    return events;
}

class PortMidiControllerUnitTest : public TarvoTest {
  protected:
    PortMidiControllerUnitTest()
            : m_inputInfo(makePortMidiDeviceInfo("In Port", 1, 0)),
              m_outputInfo(makePortMidiDeviceInfo("Out Port", 0, 1)),
              m_controller(&m_inputInfo, &m_outputInfo),
              m_pInput(m_controller.replaceInput(&m_inputInfo)),
              m_pOutput(m_controller.replaceOutput(&m_outputInfo)) {
    }
    ~PortMidiControllerUnitTest() override {
        // A test may end with the controller open, as the open failure test does after its retry.
        // The check is needed because close() on a closed controller returns -1.
        if (m_controller.isOpen()) {
            m_controller.close();
        }
    }

    // Members are initialised in this order: the controller takes pointers to both infos, and the
    // device pointers come from calls on the controller.
    PmDeviceInfo m_inputInfo;
    PmDeviceInfo m_outputInfo;
    RecordingPortMidiController m_controller;
    ScriptedPortMidiDevice* m_pInput;  // owned by the controller
    ScriptedPortMidiDevice* m_pOutput; // owned by the controller
};

TEST_F(PortMidiControllerUnitTest, SysexLongerThanTheBufferIsCutAndReported) {
    m_pInput->open = true;
    // The size delivered is the data bytes plus two for 0xF0 and 0xF7, capped at 1024. 1022 gives
    // 1024 and fits, while 1023 gives 1025 and loses its 0xF7.
    const struct {
        int dataBytes;
        int delivered;
        bool reported;
    } cases[] = {
            {1022, 1024, false}, // exactly fills the buffer, 0xF7 included
            {1023, 1024, true},
            {5000, 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        m_controller.sysex.clear();
        const std::vector<PmEvent> events = sysexEvents(c.dataBytes);
        // Split into reads of at most 1024 events.
        for (size_t i = 0; i < events.size(); i += PortMidiController::kInputBufferSize) {
            const size_t end =
                    std::min(events.size(), i + PortMidiController::kInputBufferSize);
            // 5000 data bytes make 5002 bytes or 1251 events, hence two batches of 1024 and 227.
            // The shorter cases fit in one batch.
            m_pInput->batches.emplace_back(events.begin() + i, events.begin() + end);
        }
        // Created anew for each case, so that a warning from an earlier case can't stand in for
        // this one.
        MessageCapture capture;
        while (!m_pInput->batches.empty()) {
            m_controller.poll();
        }
        // The part beyond the cap must not turn up as a second message, even when it arrives in a
        // later read.
        ASSERT_EQ(1, m_controller.sysex.size());
        const QByteArray& message = m_controller.sysex.first();
        EXPECT_EQ(c.delivered, message.size());
        EXPECT_EQ(static_cast<char>(0xF0), message.at(0));
        // A cut message ends in a data byte, because its 0xF7 lay beyond the cap.
        EXPECT_EQ(c.reported ? static_cast<char>(0x11) : static_cast<char>(0xF7),
                message.at(message.size() - 1));
        EXPECT_EQ(c.reported, capture.contains("longer than 1024 bytes"));
    }
    // The state is clean for the next message.
    m_pInput->batches.push_back(sysexEvents(2));
    m_controller.poll();
    // The list still holds the cut message of the 5000 byte case, so the new one is the second.
    ASSERT_EQ(2, m_controller.sysex.size());
    EXPECT_EQ(QByteArray("\xF0\x11\x11\xF7", 4), m_controller.sysex.last());
}

TEST_F(PortMidiControllerUnitTest, DeliveredSysexIsNotOverwrittenByTheNext) {
    m_pInput->open = true;
    // Read from the lowest byte up, this is F0 11 22 F7, a whole message in one event.
    m_pInput->batches.push_back({PmEvent{static_cast<PmMessage>(0xF72211F0), 0}});
    m_pInput->batches.push_back({PmEvent{static_cast<PmMessage>(0xF76655F0), 0}});
    m_controller.poll();
    m_controller.poll();
    // Checked only after both polls: if the first delivery still pointed into a reused buffer, it
    // would now show the bytes of the second.
    ASSERT_EQ(2, m_controller.sysex.size());
    EXPECT_EQ(QByteArray("\xF0\x11\x22\xF7", 4), m_controller.sysex.at(0));
    EXPECT_EQ(QByteArray("\xF0\x55\x66\xF7", 4), m_controller.sysex.at(1));
}

TEST_F(PortMidiControllerUnitTest, BytesAfterTheEndOfASysexInOneEventAreIgnored) {
    m_pInput->open = true;
    // The bytes are F0 11 F7 33. The trailing 0x33 must neither join the SysEx nor count as a
    // short message.
    m_pInput->batches.push_back({PmEvent{static_cast<PmMessage>(0x33F711F0), 0}});
    m_controller.poll();
    ASSERT_EQ(1, m_controller.sysex.size());
    EXPECT_EQ(QByteArray("\xF0\x11\xF7", 3), m_controller.sysex.first());
    EXPECT_EQ(0, m_controller.shortMessages);
}

TEST_F(PortMidiControllerUnitTest, OpenFailureLeavesTheControllerClosed) {
    m_pOutput->openResult = pmInvalidDeviceId;
    MessageCapture capture;
    // A port that fails to open gives -2, whereas -1 below means that the call doesn't fit the
    // state: closing when closed, or opening twice.
    EXPECT_EQ(-2, m_controller.open());
    EXPECT_FALSE(m_controller.isOpen());
    EXPECT_EQ(nullptr, m_controller.getEngine());
    EXPECT_TRUE(capture.contains("PortMidi error:"));
    // The input stream opened before the failure is closed again.
    EXPECT_FALSE(m_pInput->open);
    EXPECT_EQ(-1, m_controller.close());

    // The failure must leave nothing behind that blocks a later attempt on the same controller.
    m_pOutput->openResult = pmNoError;
    EXPECT_EQ(0, m_controller.open());
    EXPECT_EQ(-1, m_controller.open());
    EXPECT_NE(nullptr, m_controller.getEngine());
}

TEST_F(PortMidiControllerUnitTest, WritesGoToTheOutputPortOnly) {
    ASSERT_EQ(0, m_controller.open());
    m_controller.sendShortMsg(0x90, 0x3C, 0x40);
    m_controller.sendBytes(QByteArray("\xF0\x12\xF7", 3));
    // Must not reach the port at all, so one SysEx write is expected below, not two.
    m_controller.sendBytes(QByteArray());
    ASSERT_EQ(1u, m_pOutput->shortWrites.size());
    // Status in the lowest byte, then the two data bytes: 0x90 | 0x3C << 8 | 0x40 << 16.
    EXPECT_EQ(0x403C90, m_pOutput->shortWrites.front());
    ASSERT_EQ(1, m_pOutput->sysexWrites.size());
    EXPECT_EQ(QByteArray("\xF0\x12\xF7", 3), m_pOutput->sysexWrites.first());
    EXPECT_TRUE(m_pInput->shortWrites.empty());

    // Closed ports write nothing.
    m_controller.close();
    m_controller.sendShortMsg(0x90, 0x3C, 0x40);
    EXPECT_EQ(1u, m_pOutput->shortWrites.size());
}

TEST(PortMidiControllerNameTest, NamedAfterTheInputElseTheOutput) {
    PmDeviceInfo input = makePortMidiDeviceInfo("In Port", 1, 0);
    PmDeviceInfo output = makePortMidiDeviceInfo("Out Port", 0, 1);
    const RecordingPortMidiController both(&input, &output);
    EXPECT_EQ(QString("In Port"), both.getName());
    EXPECT_TRUE(both.isInputDevice());
    EXPECT_TRUE(both.isOutputDevice());

    RecordingPortMidiController outputOnly(nullptr, &output);
    EXPECT_EQ(QString("Out Port"), outputOnly.getName());
    EXPECT_FALSE(outputOnly.isInputDevice());
    // Without an input device poll() has to return false rather than use a missing device.
    EXPECT_FALSE(outputOnly.poll());

    PmDeviceInfo none = makePortMidiDeviceInfo("None", 1, 0);
    RecordingPortMidiController noDevice(&none, nullptr);
    EXPECT_EQ(-1, noDevice.open());
    EXPECT_FALSE(noDevice.isOpen());
}

} // anonymous namespace
