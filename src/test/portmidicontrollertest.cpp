/*
 * Checks how the MIDI controller drives its input and output devices, with both replaced by mocks
 * that the controller owns. Outgoing tests call the send methods and expect particular packed
 * messages or byte arrays at the output mock. Incoming tests script the answers of poll and read
 * on the input mock, call poll on the controller, and expect its mocked receive overloads to be
 * called with the decoded bytes. Expectations must be set before the controller is driven, and one
 * shared Sequence ties polls, reads and deliveries into a single order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QList>
#include <QScopedPointer>
#include <list>
#include <vector>

#include "controllers/midi/portmidicontroller.h"
#include "test/miditesthelpers.h"
#include "test/tarvotest.h"

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::NotNull;
using ::testing::Return;
using ::testing::Sequence;
using ::testing::SetArrayArgument;

namespace {

// Stands in for a port, so that no MIDI hardware is touched: each call the controller makes is
// answered by the expectations of the running test.
class MockPortMidiDevice : public PortMidiDevice {
  public:
    MockPortMidiDevice(const PmDeviceInfo* pInfo, int index)
            : PortMidiDevice(pInfo, index) {
    }
    MOCK_CONST_METHOD0(isOpen, bool());
    MOCK_METHOD1(openInput, PmError(int bufferSize));
    MOCK_METHOD0(openOutput, PmError());
    MOCK_METHOD0(close, PmError());
    MOCK_METHOD0(poll, PmError());
    // The tests let this return the number of events placed in pBuffer, or an error code such as
    // pmBufferOverflow in place of a count.
    MOCK_METHOD2(read, int(PmEvent* pBuffer, int length));
    MOCK_METHOD1(writeShort, PmError(PmMessage message));
    MOCK_METHOD1(writeSysEx, PmError(unsigned char* pMessage));
};

// Exposes open, close and poll to the tests and lets them swap the devices. Sending runs through
// the real base class code, while both receive overloads are mocked, so a test sees what poll
// decoded.
class MockPortMidiController : public PortMidiController {
  public:
    MockPortMidiController(const PmDeviceInfo* pInputInfo,
            const PmDeviceInfo* pOutputInfo,
            int inputIndex,
            int outputIndex)
            : PortMidiController(pInputInfo, pOutputInfo, inputIndex, outputIndex) {
    }

    using PortMidiController::close;
    using PortMidiController::open;
    using PortMidiController::poll;

    // The controller takes ownership and drops the device it held before, so the caller must not
    // delete pDevice. The same holds for the output device.
    void setInputDevice(PortMidiDevice* pDevice) {
        m_pInputDevice.reset(pDevice);
    }
    void setOutputDevice(PortMidiDevice* pDevice) {
        m_pOutputDevice.reset(pDevice);
    }

    void sendShortMsg(unsigned char status, unsigned char byte1, unsigned char byte2) override {
        PortMidiController::sendShortMsg(status, byte1, byte2);
    }
    // The qualified call matters: an unqualified sendSysexMsg would find this method again and
    // recurse without end.
    void sendSysexMsg(QList<int> data, unsigned int length) {
        MidiController::sendSysexMsg(data, length);
    }

    // A short message arrives here as three separate bytes; a completed SysEx message arrives at
    // the other overload as one byte array.
    MOCK_METHOD4(receive,
            void(unsigned char status,
                    unsigned char control,
                    unsigned char value,
                    tarvo::Duration timestamp));
    MOCK_METHOD2(receive, void(const QByteArray& data, tarvo::Duration timestamp));
};

// The argument is a bare pointer without a length, so expected.size() decides how many bytes are
// compared, and nothing beyond them is read. The expected container holds ints, hence the cast to
// unsigned char before comparing.
MATCHER_P(ByteArrayEquals,
        expected,
        "Checks that the non-NULL terminated argument array exactly equals the provided byte "
        "container.") {
    for (int i = 0; i < expected.size(); ++i) {
        if (arg[i] != static_cast<unsigned char>(expected.at(i))) {
            return false;
        }
    }
    return true;
}

class PortMidiControllerTest : public TarvoTest {
  protected:
    // The controller gets the same device infos as the mocks. The mocks are then handed over
    // before a test runs, so expectations set through the raw pointers reach the devices that the
    // controller uses.
    PortMidiControllerTest()
            : m_inputInfo(makePortMidiDeviceInfo("Test Input Device", 1, 0)),
              m_outputInfo(makePortMidiDeviceInfo("Test Output Device", 0, 1)),
              m_mockInput(new MockPortMidiDevice(&m_inputInfo, 0)),
              m_mockOutput(new MockPortMidiDevice(&m_outputInfo, 0)),
              m_pController(new MockPortMidiController(&m_inputInfo, &m_outputInfo, 0, 0)) {
        m_pController->setInputDevice(m_mockInput);
        m_pController->setOutputDevice(m_mockOutput);
    }

    // The read answers the events once, as one expectation of the sequence.
    void expectRead(Sequence* pSequence, const std::vector<PmEvent>& events) {
        // SetArrayArgument keeps iterators instead of copying the events, and the action runs
        // after this method has returned. The events are therefore stored in the fixture first,
        // and the iterators are taken from that stored copy.
        m_events.push_back(events);
        const std::vector<PmEvent>& stored = m_events.back();
        EXPECT_CALL(*m_mockInput, read(NotNull(), _))
                .InSequence(*pSequence)
                .WillOnce(DoAll(SetArrayArgument<0>(stored.begin(), stored.end()),
                        Return(static_cast<int>(stored.size()))));
    }

    // An answer of 1 announces waiting data and 0 announces none. A test that expects a read puts
    // it in the sequence right after a poll answering 1.
    void expectPoll(Sequence* pSequence, PmError answer) {
        EXPECT_CALL(*m_mockInput, poll()).InSequence(*pSequence).WillOnce(Return(answer));
    }

    void pollTimes(int times) {
        for (int i = 0; i < times; ++i) {
            m_pController->poll();
        }
    }

    // The mocks and the controller are built with the addresses of these two infos, so the infos
    // are declared first: they are then constructed earlier and destroyed later than their users.
    PmDeviceInfo m_inputInfo;
    PmDeviceInfo m_outputInfo;
    MockPortMidiDevice* m_mockInput;  // owned by the controller
    MockPortMidiDevice* m_mockOutput; // owned by the controller
    QScopedPointer<MockPortMidiController> m_pController;
    // Kept alive until the mocks' actions ran; a list keeps its elements
    // in place.
    std::list<std::vector<PmEvent>> m_events;
};

// The message packs its bytes with the lowest first: 0x403C90 stands for the bytes 0x90, 0x3C,
// 0x40.
PmEvent event(PmMessage message, PmTimestamp timestamp) {
    PmEvent result;
    result.message = message;
    result.timestamp = timestamp;
    return result;
}

TEST_F(PortMidiControllerTest, OpenClose) {
    ON_CALL(*m_mockInput, isOpen()).WillByDefault(Return(false));
    ON_CALL(*m_mockOutput, isOpen()).WillByDefault(Return(false));
    {
        // Within the sequence, isOpen answers true only once openInput was called, and close has
        // to come last. WillRepeatedly also permits no isOpen call at all.
        InSequence inputSequence;
        EXPECT_CALL(*m_mockInput, openInput(1024)).WillOnce(Return(pmNoError));
        EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
        EXPECT_CALL(*m_mockInput, close()).WillOnce(Return(pmNoError));
    }
    // This expectation is outside both sequences, so the order of openOutput relative to the other
    // calls is not checked.
    EXPECT_CALL(*m_mockOutput, openOutput()).WillOnce(Return(pmNoError));
    {
        InSequence outputSequence;
        EXPECT_CALL(*m_mockOutput, isOpen()).WillRepeatedly(Return(true));
        EXPECT_CALL(*m_mockOutput, close()).WillOnce(Return(pmNoError));
    }

    m_pController->open();
    EXPECT_TRUE(m_pController->isOpen());
    m_pController->close();
    EXPECT_FALSE(m_pController->isOpen());
}

TEST_F(PortMidiControllerTest, WriteShort) {
    EXPECT_CALL(*m_mockOutput, isOpen()).WillRepeatedly(Return(true));
    {
        InSequence sequence;
        // The status goes into the lowest byte: 0x90 | 0x3C << 8 | 0x40 << 16 gives 0x403C90.
        EXPECT_CALL(*m_mockOutput, writeShort(0x403C90)).WillOnce(Return(pmNoError));
        // The device rejects this message. The third one is still expected afterwards, so a failed
        // write must not stop later ones.
        EXPECT_CALL(*m_mockOutput, writeShort(0xFFFFFF)).WillOnce(Return(pmBadData));
        EXPECT_CALL(*m_mockOutput, writeShort(0x403C80)).WillOnce(Return(pmNoError));
    }
    m_pController->sendShortMsg(0x90, 0x3C, 0x40);
    m_pController->sendShortMsg(0xFF, 0xFF, 0xFF);
    m_pController->sendShortMsg(0x80, 0x3C, 0x40);
}

TEST_F(PortMidiControllerTest, WriteSysex) {
    EXPECT_CALL(*m_mockOutput, isOpen()).WillRepeatedly(Return(true));
    const QList<int> sysex = {0xF0, 0x12, 0xF7};
    EXPECT_CALL(*m_mockOutput, writeSysEx(ByteArrayEquals(sysex))).WillOnce(Return(pmNoError));
    m_pController->sendSysexMsg(sysex, sysex.size());
}

// The data lacks the closing 0xF7, so nothing may reach the device. The port reports itself open,
// which rules out a closed port as the reason.
TEST_F(PortMidiControllerTest, WriteSysex_Malformed) {
    EXPECT_CALL(*m_mockOutput, isOpen()).WillRepeatedly(Return(true));
    EXPECT_CALL(*m_mockOutput, writeSysEx(_)).Times(0);
    const QList<int> sysex = {0xF0, 0x12};
    m_pController->sendSysexMsg(sysex, sysex.size());
}

TEST_F(PortMidiControllerTest, Poll_Read_NoInput) {
    EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
    Sequence sequence;
    // The first poll finds nothing, so no read may follow it; the second announces data, but the
    // read then yields zero events.
    expectPoll(&sequence, static_cast<PmError>(0));
    expectPoll(&sequence, static_cast<PmError>(1));
    EXPECT_CALL(*m_mockInput, read(_, _)).InSequence(sequence).WillOnce(Return(0));
    pollTimes(2);
}

TEST_F(PortMidiControllerTest, Poll_Read_Basic) {
    EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
    Sequence sequence;
    expectPoll(&sequence, static_cast<PmError>(1));
    expectRead(&sequence, {event(0x403C90, 0), event(0x403C80, 1)});
    EXPECT_CALL(*m_pController, receive(0x90, 0x3C, 0x40, _)).InSequence(sequence);
    EXPECT_CALL(*m_pController, receive(0x80, 0x3C, 0x40, _)).InSequence(sequence);
    pollTimes(1);
}

// Realtime messages arrive as events of their own in the middle of a SysEx message. They are
// delivered at once, before the SysEx is complete, and leave no trace in its bytes. The last event
// carries just 0xF7 in its lowest byte, and the zero bytes above it are not appended.
TEST_F(PortMidiControllerTest, Poll_Read_SysExWithRealtime) {
    EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
    Sequence sequence;
    expectPoll(&sequence, static_cast<PmError>(1));
    expectRead(&sequence,
            {event(0x332211F0, 0),
                    event(0xF8, 1),
                    event(0x77665544, 0),
                    event(0xFA, 2),
                    event(0xF7, 0)});
    EXPECT_CALL(*m_pController, receive(0xF8, 0x00, 0x00, _)).InSequence(sequence);
    EXPECT_CALL(*m_pController, receive(0xFA, 0x00, 0x00, _)).InSequence(sequence);
    EXPECT_CALL(*m_pController,
            receive(bytesOf({0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0xF7}), _))
            .InSequence(sequence);
    pollTimes(1);
}

TEST_F(PortMidiControllerTest, Poll_Read_SysEx) {
    EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
    Sequence sequence;
    expectPoll(&sequence, static_cast<PmError>(1));
    // The second event unpacks to 0x44, 0x55, 0x66, 0xF7, so the end marker sits in its highest
    // byte. A literal of this size is unsigned, hence the explicit cast to PmMessage.
    expectRead(&sequence, {event(0x332211F0, 0), event(static_cast<PmMessage>(0xF7665544), 1)});
    EXPECT_CALL(*m_pController,
            receive(bytesOf({0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xF7}), _))
            .InSequence(sequence);
    pollTimes(1);
}

TEST_F(PortMidiControllerTest, Poll_Read_SysExWithRealtime_CoincidentalRealtimeByte) {
    EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
    Sequence sequence;
    expectPoll(&sequence, static_cast<PmError>(1));
    // The second event unpacks to 0x44, 0xF8, 0x55, 0x66. Since 0xF8 is not the lowest byte here,
    // it counts as SysEx data and must stay in the message, unlike an event that starts with it.
    expectRead(&sequence, {event(0x332211F0, 0), event(0x6655F844, 0), event(0xF777, 0)});
    EXPECT_CALL(*m_pController,
            receive(bytesOf({0xF0, 0x11, 0x22, 0x33, 0x44, 0xF8, 0x55, 0x66, 0x77, 0xF7}), _))
            .InSequence(sequence);
    pollTimes(1);
}

TEST_F(PortMidiControllerTest, Poll_Read_SysExInterrupted_FollowedByNormalMessage) {
    EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
    Sequence sequence;
    expectPoll(&sequence, static_cast<PmError>(1));
    // The SysEx breaks off after four bytes without 0xF7. The status byte 0x90 starts a new
    // message, which must be decoded normally.
    expectRead(&sequence, {event(0x332211F0, 0), event(0x403C90, 0)});
    EXPECT_CALL(*m_pController, receive(0x90, 0x3C, 0x40, _)).InSequence(sequence);
    pollTimes(1);
}

TEST_F(PortMidiControllerTest, Poll_Read_SysExInterrupted_FollowedBySysExMessage) {
    EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
    Sequence sequence;
    expectPoll(&sequence, static_cast<PmError>(1));
    // The first SysEx has eight bytes and no end marker when a second 0xF0 arrives. Collecting
    // must start over there: a delivery that still held the earlier bytes would match no
    // expectation and fail the test.
    expectRead(&sequence,
            {event(0x332211F0, 0),
                    event(0x77665544, 0),
                    event(0x332211F0, 1),
                    event(static_cast<PmMessage>(0xF7665544), 0)});
    EXPECT_CALL(*m_pController,
            receive(bytesOf({0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xF7}), _))
            .InSequence(sequence);
    pollTimes(1);
}

TEST_F(PortMidiControllerTest, Poll_Read_SysEx_BufferOverflow) {
    EXPECT_CALL(*m_mockInput, isOpen()).WillRepeatedly(Return(true));
    Sequence sequence;
    expectPoll(&sequence, static_cast<PmError>(1));
    expectRead(&sequence, {event(0x332211F0, 0), event(0x77665544, 0)});
    expectPoll(&sequence, static_cast<PmError>(1));
    // This read reports an error instead of a count and fills in no events. The eight bytes
    // collected by the first poll must not show up in the message delivered later.
    EXPECT_CALL(*m_mockInput, read(NotNull(), _))
            .InSequence(sequence)
            .WillOnce(Return(pmBufferOverflow));
    expectPoll(&sequence, static_cast<PmError>(1));
    expectRead(&sequence, {event(0x332211F0, 1)});
    expectPoll(&sequence, static_cast<PmError>(1));
    // The message is begun by the third poll and finished by the fourth, so the bytes collected so
    // far have to survive from one poll to the next.
    expectRead(&sequence, {event(static_cast<PmMessage>(0xF7665544), 2)});
    EXPECT_CALL(*m_pController,
            receive(bytesOf({0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xF7}), _))
            .InSequence(sequence);
    pollTimes(4);
}

} // anonymous namespace
