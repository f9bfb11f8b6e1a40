/*
 * Plays a MIDI device without hardware: a test pushes raw bytes into the controller and then looks
 * at control values, at the messageReceived signal or at the bytes the controller tried to send.
 * Mappings are first collected in a preset, which is then handed to the controller; simple input
 * mappings work from there on, script mappings also need an opened controller, and output rules
 * need the preset applied after opening. Outgoing data ends up in two lists that keep growing for
 * the life of a test. The last group switches error dialogs on, runs the output set-up and reads
 * the text of the message box while a timer closes it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <memory>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "controllers/controllerengine.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/midi/midicontroller.h"
#include "controllers/midi/midioutputhandler.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "util/controllerdebug.h"
#include "util/errordialoghandler.h"
#include "util/time.h"

namespace {

// Records what it sends; opens without a device.
class RecordingMidiController : public MidiController {
  public:
    using MidiController::receive;
    using MidiController::sendShortMsg;
    using MidiController::setDeviceName;

    struct ShortMessage {
        unsigned char status;
        unsigned char byte1;
        unsigned char byte2;
    };

    // Opening alone is enough for inline script mappings. Output rules also need applyPreset(),
    // which openAndApply() adds.
    int open() override {
        setOpen(true);
        startEngine();
        return 0;
    }
    // Can be called on a controller that was never opened or is closed already, because the engine
    // is stopped only if there is one. The fixture relies on this: its destructor closes after
    // every test, whether or not the test opened or closed the controller itself.
    int close() override {
        if (getEngine()) {
            stopEngine();
        }
        MidiController::close();
        setOpen(false);
        return 0;
    }
    void setOutput(bool output) {
        setOutputDevice(output);
    }
    void learn(bool learning) {
        if (learning) {
            startLearning();
        } else {
            stopLearning();
        }
    }
    // Qt looks the slot up by name and argument type at run time, so renaming either one still
    // compiles but the mappings no longer arrive. The direct connection runs the slot before this
    // method returns, so the next receive() already sees the mappings.
    void learnMappings(const MidiInputMappings& mappings) {
        QMetaObject::invokeMethod(this,
                "learnTemporaryInputMappings",
                Qt::DirectConnection,
                Q_ARG(MidiInputMappings, mappings));
    }
    void commitMappings() {
        QMetaObject::invokeMethod(this, "commitTemporaryInputMappings", Qt::DirectConnection);
    }
    // The const_cast is there to call preset() from a const method. The static_cast does no
    // run-time check and relies on the controller holding a MIDI preset.
    const MidiControllerPreset& currentPreset() const {
        return *static_cast<const MidiControllerPreset*>(
                const_cast<RecordingMidiController*>(this)->preset());
    }

    // Neither list is cleared, not even by close(), so the sizes a test expects are running totals
    // since the controller was made.
    QList<QByteArray> sent;
    QList<ShortMessage> shortMessages;

  protected:
    void send(const QByteArray& data) override {
        sent.append(data);
    }
    void sendShortMsg(unsigned char status, unsigned char byte1, unsigned char byte2) override {
        shortMessages.append({status, byte1, byte2});
    }
};

// The value of a 0..127 potmeter set from a MIDI value.
double potValueForMidi(double midi) {
    // Two straight pieces that meet at the centre: up to 64 the value is divided by 128, above it
    // (midi - 1) is divided by 126. So 64 gives exactly one half (63.5), 127 gives the full 127,
    // and 0x30 (48) gives 47.625 rather than 48.
    return 127.0 * (midi > 64 ? (midi - 1) / 126.0 : midi / 128.0);
}

class MidiControllerInputTest : public TarvoTest {
  protected:
    MidiControllerInputTest() {
        qRegisterMetaType<MidiInputMappings>("MidiInputMappings");
        m_controller.setDeviceName("Recorder");
    }
    // Closes while the object is still a complete RecordingMidiController. A call from a base
    // class destructor would no longer reach the overriding close().
    ~MidiControllerInputTest() override {
        m_controller.close();
    }

    // The preset can hold several mappings under one key, so a second call with the same status
    // and control adds to the first and does not replace it.
    void addMapping(const MidiInputMapping& mapping) {
        m_preset.inputMappings.insert(mapping.key.key(), mapping);
    }
    // The control sends the on byte while its value is within min and max, and the off byte
    // otherwise. With min and max both 1.0 only the value 1.0 counts as on. Status 0x90 and
    // control 0x21 are the same for every rule, and tests look for them in the recorded messages
    // and in the box text.
    void addOutput(const ConfigKey& key, double min, double max, unsigned char on,
            unsigned char off) {
        MidiOutputMapping mapping;
        mapping.controlKey = key;
        mapping.min = min;
        mapping.max = max;
        mapping.status = 0x90;
        mapping.control = 0x21;
        mapping.on = on;
        mapping.off = off;
        m_preset.outputMappings.insert(key, mapping);
    }
    void loadPreset() {
        m_controller.visit(&m_preset);
    }
    // Every message carries the same time stamp. A test that depends on time passing moves the
    // tarvo::Time test clock instead.
    void receive(unsigned char status, unsigned char control, unsigned char value) {
        m_controller.receive(status, control, value, tarvo::Duration::fromMillis(5));
    }
    // Opens the controller, applies the preset's scripts and output rules.
    void openAndApply() {
        // The order matters: applying the preset sends the current state of each output at once,
        // and a handler sends nothing while the controller is not open for output. A failing
        // ASSERT here leaves only this helper, and the calling test goes on.
        m_controller.setOutput(true);
        ASSERT_EQ(0, m_controller.open());
        m_controller.applyPreset({}, true);
    }

    // Declared before the controller and so destroyed after it.
    MidiControllerPreset m_preset;
    RecordingMidiController m_controller;
};

// computeValue() is static and needs no controller or control. Rot64 takes the distance from 64
// less one: 70 is 6 away, so 50 becomes 55, while a distance of exactly one moves only 1/16.
// Rot64fast multiplies the distance by 1.5: 74 is 10 away, so 50 becomes 65. Results are kept
// within 0 to 127, so 126 with 100 (a step of 35) stops at 127.
TEST(MidiControllerComputeValueTest, OptionArithmetic) {
    const struct {
        const char* what;
        // The raw option word, so that a case can combine bits and show which one wins or in which
        // order they apply. In the last case diff first gives 50 + 0 = 50, and button then turns
        // that non-zero value into 1.
        uint16_t options;
        double current;
        // Several options read the byte as a signed step: diff takes 127 as 127 - 128 = -1, so 50
        // becomes 49, and the jog option takes 65 as -63, so 10 becomes -53.
        double newValue;
        double expected;
    } cases[] = {
            {"no options", 0, 10, 33, 33},
            {"invert", 0x0001, 10, 27, 100},
            {"invert wins over every other option", 0x0001 | 0x0002 | 0x0010, 10, 27, 100},
            {"rot64 one step up is a sixteenth", 0x0002, 50, 65, 50.0625},
            {"rot64 one step down is a sixteenth", 0x0002, 50, 63, 49.9375},
            {"rot64 moves one unit towards zero", 0x0002, 50, 70, 55},
            {"rot64 at the centre adds one", 0x0002, 50, 64, 51},
            {"rot64 stays inside the range above", 0x0002, 126, 100, 127},
            {"rot64 stays inside the range below", 0x0002, 1, 10, 0},
            {"rot64inv reverses the direction", 0x0004, 50, 70, 45},
            {"rot64 wins over rot64inv", 0x0002 | 0x0004, 50, 70, 55},
            {"rot64fast", 0x0008, 50, 74, 65},
            {"rot64fast clamps", 0x0008, 120, 127, 127},
            {"diff below 64 adds", 0x0010, 50, 3, 53},
            {"diff from 64 subtracts", 0x0010, 50, 127, 49},
            {"select knob", 0x0200, 0, 65, -63},
            {"button pressed", 0x0020, 0, 0x7F, 1},
            {"button released", 0x0020, 0, 0, 0},
            {"switch", 0x0040, 0, 0, 1},
            {"spread64", 0x0080, 0, 70, 6},
            {"herc jog up", 0x0100, 10, 64, 74},
            {"herc jog down", 0x0100, 10, 65, -53},
            {"herc jog fast", 0x4000, 10, 2, 16},
            {"soft takeover leaves the value", 0x0400, 10, 33, 33},
            {"diff, then button", 0x0010 | 0x0020, 50, 0, 1},
    };
    // Soft takeover leaves the number alone here. Whether a value is dropped is decided later, on
    // the way to the control, as SoftTakeoverDropsAFarJump shows.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.expected,
                MidiController::computeValue(MidiOptions(c.options), c.current, c.newValue))
                << c.what;
    }
}

TEST_F(MidiControllerInputTest, TwoMsbHalvesInARowAreBothDropped) {
    const ConfigKey key("[Channel1]", "pot");
    ControlPotmeter pot(key, 0.0, 127.0);
    // Starts from a value that a completed pair would visibly change.
    pot.set(10.0);
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x11), MidiOptions(MidiOption::FourteenBitMsb), key));
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(MidiOption::FourteenBitLsb), key));
    loadPreset();

    MessageCapture capture;
    // The first MSB waits for its LSB. The second one cannot complete it, so both are thrown away
    // with a warning, and the later message is not kept as the new waiting half.
    receive(0xB0, 0x11, 0x40);
    receive(0xB0, 0x11, 0x7F);
    EXPECT_DOUBLE_EQ(10.0, pot.get());
    EXPECT_TRUE(capture.contains("mis-matched LSB/MSB"));
    // The queue is empty: a following LSB waits for a partner again.
    receive(0xB0, 0x10, 0x7F);
    // If the second MSB were still queued, this LSB would complete it (0x7F and 0x7F, full scale)
    // and the pot would leave 10.
    EXPECT_DOUBLE_EQ(10.0, pot.get());
}

TEST_F(MidiControllerInputTest, AHalfFollowedByAPlainMessageIsDropped) {
    const ConfigKey key("[Channel1]", "pot");
    ControlPotmeter pot(key, 0.0, 127.0);
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x11), MidiOptions(MidiOption::FourteenBitMsb), key));
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x12), MidiOptions(), key));
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(MidiOption::FourteenBitLsb), key));
    loadPreset();

    MessageCapture capture;
    receive(0xB0, 0x11, 0x40);
    // A message without a 14-bit option ends the wait but still does its own work: the pot goes to
    // 127.
    receive(0xB0, 0x12, 0x7F);
    EXPECT_TRUE(capture.contains("was waiting for the MSB/LSB"));
    EXPECT_DOUBLE_EQ(127.0, pot.get());
    // The waiting MSB is gone: this LSB starts a new pair.
    receive(0xB0, 0x10, 0x00);
    // Had the MSB 0x40 survived, joining it with the LSB 0x00 would have pulled the pot to about
    // the middle of its range.
    EXPECT_DOUBLE_EQ(127.0, pot.get());
}

// The Button option goes by the value byte alone: any non-zero value becomes 1 and zero becomes 0.
// The note off status does not make a release by itself, which is why 0x40 still presses the
// button.
TEST_F(MidiControllerInputTest, ButtonOptionTurnsANoteOffIntoARelease) {
    const ConfigKey key("[Channel1]", "button");
    ControlPushButton button(key);
    addMapping(MidiInputMapping(MidiKey(0x80, 0x10), MidiOptions(MidiOption::Button), key));
    addMapping(MidiInputMapping(MidiKey(0x90, 0x10), MidiOptions(MidiOption::Button), key));
    loadPreset();
    // A note off with a velocity: a press through the Button option's
    // note on, so 1.
    receive(0x80, 0x10, 0x40);
    EXPECT_DOUBLE_EQ(1.0, button.get());
    receive(0x80, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, button.get());
}

TEST_F(MidiControllerInputTest, SoftTakeoverDropsAFarJump) {
    tarvo::Time::setTestMode(true);
    // Soft takeover depends on the time between messages, so the clock is set by hand and the test
    // does not depend on how fast it runs.
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(10));
    const ConfigKey key("[Channel1]", "pot");
    ControlPotmeter pot(key, 0.0, 1.0);
    pot.set(0.5);
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(MidiOption::SoftTakeover), key));
    loadPreset();
    // The first value after enabling only arms the state.
    receive(0xB0, 0x10, 0x7F);
    EXPECT_DOUBLE_EQ(0.5, pot.get());
    // Late and far on the same side: dropped.
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(100));
    receive(0xB0, 0x10, 0x7F);
    EXPECT_DOUBLE_EQ(0.5, pot.get());
    // Near the control's value: taken over.
    receive(0xB0, 0x10, 0x42);
    // 0x42 is 66, above the centre, so the pot gets (66 - 1) / 126, about 0.516. That is close
    // enough to 0.5 to be accepted, whereas 0x7F asks for 1.0.
    EXPECT_NEAR(65.0 / 126.0, pot.get(), 1e-12);
    // The test clock is static state that later tests would inherit. The checks above are EXPECTs,
    // so a failing one still gets here.
    tarvo::Time::setTestMode(false);
}

TEST_F(MidiControllerInputTest, MappingsOfOneKeyAllRun) {
    const ConfigKey first("[Channel1]", "first");
    const ConfigKey second("[Channel1]", "second");
    ControlPotmeter firstPot(first, 0.0, 127.0);
    ControlPotmeter secondPot(second, 0.0, 127.0);
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(), first));
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(MidiOption::Invert), second));
    loadPreset();
    // One message, two results: the plain mapping gives 127 and the inverted one 127 - 127 = 0.
    receive(0xB0, 0x10, 0x7F);
    EXPECT_DOUBLE_EQ(127.0, firstPot.get());
    EXPECT_DOUBLE_EQ(0.0, secondPot.get());
}

TEST_F(MidiControllerInputTest, LearningUsesTemporaryMappingsFirstAndAnnouncesEveryMessage) {
    const ConfigKey learned("[Channel1]", "learned");
    const ConfigKey mapped("[Channel1]", "mapped");
    ControlPotmeter learnedPot(learned, 0.0, 127.0);
    ControlPotmeter mappedPot(mapped, 0.0, 127.0);
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(), mapped));
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x20), MidiOptions(), mapped));
    loadPreset();

    QSignalSpy announced(&m_controller, &MidiController::messageReceived);
    m_controller.learn(true);
    // Both temporary mappings have the same key, and the later one replaces the earlier. If the
    // inverted one ran, mappedPot would be set from 127 - 48 = 79 and would not keep its default.
    // The preset mapping of this key is passed over as well while learning.
    m_controller.learnMappings({
            MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(MidiOption::Invert), mapped),
            MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(), learned),
    });
    receive(0xB0, 0x10, 0x30);
    EXPECT_DOUBLE_EQ(potValueForMidi(0x30), learnedPot.get());
    EXPECT_DOUBLE_EQ(mappedPot.defaultValue(), mappedPot.get());
    // A key without temporary mapping goes to the preset.
    receive(0xB0, 0x20, 0x11);
    EXPECT_DOUBLE_EQ(potValueForMidi(0x11), mappedPot.get());
    // Both messages are announced, the one taken by a temporary mapping and the one that went to
    // the preset. Argument 1 of the signal is the control byte.
    ASSERT_EQ(2, announced.count());
    EXPECT_EQ(0x10, announced.at(0).at(1).value<unsigned char>());

    // Not learning: the temporary mapping is not consulted.
    m_controller.learn(false);
    // The temporary mapping still exists but is skipped: 0x22 reaches the preset's control,
    // learnedPot keeps the value from 0x30, and nothing more is announced.
    receive(0xB0, 0x10, 0x22);
    EXPECT_DOUBLE_EQ(potValueForMidi(0x22), mappedPot.get());
    EXPECT_DOUBLE_EQ(potValueForMidi(0x30), learnedPot.get());
    EXPECT_EQ(2, announced.count());

    // Committing replaces every preset mapping of the key.
    m_controller.commitMappings();
    const QList<MidiInputMapping> mappings =
            m_controller.currentPreset().inputMappings.values(MidiKey(0xB0, 0x10).key());
    // The preset had this key mapped to the other control. That mapping is gone, not joined by the
    // new one. The commit comes after learning was stopped, so stopping does not discard the
    // temporary mappings.
    ASSERT_EQ(1, mappings.size());
    EXPECT_EQ(learned, mappings.first().control);
    receive(0xB0, 0x10, 0x05);
    EXPECT_DOUBLE_EQ(potValueForMidi(0x05), learnedPot.get());
}

// No mapping is needed for the announcement. A sysex has no control byte, so 0xFF stands in its
// place as in MidiKey, and the value is a fixed 0x7F: the payload bytes 0x01 and 0x02 appear
// nowhere in the signal.
TEST_F(MidiControllerInputTest, SysexWhileLearningIsAnnouncedAsOneKey) {
    QSignalSpy announced(&m_controller, &MidiController::messageReceived);
    m_controller.learn(true);
    m_controller.receive(QByteArray("\xF0\x01\x02\xF7", 4), tarvo::Duration::fromMillis(1));
    ASSERT_EQ(1, announced.count());
    EXPECT_EQ(0xF0, announced.at(0).at(0).value<unsigned char>());
    EXPECT_EQ(0xFF, announced.at(0).at(1).value<unsigned char>());
    EXPECT_EQ(0x7F, announced.at(0).at(2).value<unsigned char>());
    // An empty array is never indexed.
    m_controller.receive(QByteArray(), tarvo::Duration::fromMillis(1));
    EXPECT_EQ(1, announced.count());
}

TEST_F(MidiControllerInputTest, SysexReachesOnlyScriptMappings) {
    // Both mappings share the sysex key. The script gets the whole message and its length, so
    // data[1] is 0x2A and length is 4, which it sends back as two bytes. The plain mapping has no
    // function to call and only causes the warning.
    addMapping(MidiInputMapping(MidiKey(0xF0, 0xFF),
            MidiOptions(MidiOption::Script),
            ConfigKey("[Channel1]",
                    "function (data, length) { controller.send([data[1], length]); }")));
    addMapping(MidiInputMapping(
            MidiKey(0xF0, 0xFF), MidiOptions(), ConfigKey("[Channel1]", "not_a_script")));
    loadPreset();
    ASSERT_EQ(0, m_controller.open());

    MessageCapture capture;
    m_controller.receive(QByteArray("\xF0\x2A\x01\xF7", 4), tarvo::Duration::fromMillis(1));
    ASSERT_EQ(1, m_controller.sent.size());
    EXPECT_EQ(QByteArray("\x2A\x04", 2), m_controller.sent.first());
    EXPECT_TRUE(capture.contains("No script function specified for"));
}

TEST_F(MidiControllerInputTest, ScriptMappingsGetChannelControlValueStatusAndGroup) {
    // The group of the ConfigKey becomes the script's last argument, and its item holds the
    // function text. Status 0x93 gives channel 3, so the script sends 3, 0x3C, 0x7F, 0x93 and a 1
    // for the matching group.
    addMapping(MidiInputMapping(MidiKey(0x93, 0x3C),
            MidiOptions(MidiOption::Script),
            ConfigKey("[Channel2]",
                    "function (channel, control, value, status, group) {"
                    "  controller.send([channel, control, value, status,"
                    "      group == '[Channel2]' ? 1 : 0]); }")));
    loadPreset();
    // Without a running engine the mapping is dropped.
    receive(0x93, 0x3C, 0x7F);
    EXPECT_TRUE(m_controller.sent.isEmpty());

    ASSERT_EQ(0, m_controller.open());
    receive(0x93, 0x3C, 0x7F);
    // One message, not two: the one received before opening was dropped and not kept for later.
    ASSERT_EQ(1, m_controller.sent.size());
    EXPECT_EQ(QByteArray("\x03\x3C\x7F\x93\x01", 5), m_controller.sent.first());
}

TEST_F(MidiControllerInputTest, HidPresetIsRefused) {
    addMapping(MidiInputMapping(MidiKey(0xB0, 0x10), MidiOptions(), ConfigKey("[A]", "b")));
    loadPreset();
    MessageCapture capture;
    HidControllerPreset hidPreset;
    hidPreset.setName("hid");
    // The preset picks the visit() overload for its own type, so this takes the same route as a
    // real load. The controller only warns and keeps the MIDI preset it already has.
    hidPreset.accept(static_cast<ConstControllerPresetVisitor*>(&m_controller));
    EXPECT_TRUE(capture.contains("Attempting to load an HidControllerPreset"));
    EXPECT_EQ(1, m_controller.currentPreset().inputMappings.size());
}

// Counts along the way: the set-up sends 0x00 for the released button, the press sends 0x7F,
// release and press send one each, which makes four. Setting the pressed button to 1.0 once more
// adds nothing.
TEST_F(MidiControllerInputTest, OutputHandlersSendOnlyChangesOfTheirByte) {
    const ConfigKey key("[Channel1]", "play");
    ControlPushButton button(key);
    addOutput(key, 1.0, 1.0, 0x7F, 0x00);
    loadPreset();
    openAndApply();
    ASSERT_EQ(1, m_controller.outputHandlerCount());
    // Primed with the current state.
    ASSERT_EQ(1, m_controller.shortMessages.size());
    EXPECT_EQ(0x00, m_controller.shortMessages.last().byte2);

    button.set(1.0);
    ASSERT_EQ(2, m_controller.shortMessages.size());
    EXPECT_EQ(0x90, m_controller.shortMessages.last().status);
    EXPECT_EQ(0x21, m_controller.shortMessages.last().byte1);
    EXPECT_EQ(0x7F, m_controller.shortMessages.last().byte2);
    // The same byte again sends nothing.
    button.set(0.0);
    button.set(1.0);
    EXPECT_EQ(4, m_controller.shortMessages.size());
    ControlObject::set(key, 1.0);
    EXPECT_EQ(4, m_controller.shortMessages.size());
}

TEST_F(MidiControllerInputTest, OutputWindowBoundsAndTheNoMessageByte) {
    const ConfigKey key("[Channel1]", "pot");
    ControlPotmeter pot(key, 0.0, 10.0);
    pot.set(0.0);
    // 0xFF as the on byte: entering the window sends nothing.
    addOutput(key, 2.0, 4.0, 0xFF, 0x05);
    loadPreset();
    // 0.0 lies below the window from 2 to 4, so the set-up sends the off byte 0x05, and that stays
    // the last byte sent for the rest of the test.
    openAndApply();
    ASSERT_EQ(1, m_controller.shortMessages.size());
    EXPECT_EQ(0x05, m_controller.shortMessages.last().byte2);

    for (double inside : {2.0, 3.0, 4.0}) {
        pot.set(inside);
    }
    EXPECT_EQ(1, m_controller.shortMessages.size());
    // Leaving the window: off equals the byte sent last, nothing again.
    pot.set(4.5);
    EXPECT_EQ(1, m_controller.shortMessages.size());
}

TEST_F(MidiControllerInputTest, OutputWhileClosedWarnsAndRetriesAfterReopening) {
    const ConfigKey key("[Channel1]", "play");
    ControlPushButton button(key);
    addOutput(key, 1.0, 1.0, 0x7F, 0x00);
    loadPreset();
    openAndApply();
    ASSERT_EQ(1, m_controller.shortMessages.size());

    // A handler of the test's own, because close() drops those of the controller. It keeps
    // watching the same control while nothing can be sent.
    MidiOutputHandler handler(&m_controller, m_preset.outputMappings.values().first());
    m_controller.close();
    EXPECT_EQ(0, m_controller.outputHandlerCount());
    MessageCapture capture;
    button.set(1.0);
    handler.update();
    EXPECT_TRUE(capture.contains("not open for output!"));
    // -1 means that nothing was sent yet. A refused message must not be noted as sent, or the
    // handler would take the byte for known and leave it out later.
    EXPECT_EQ(-1, handler.lastSentValue());
    EXPECT_EQ(1, m_controller.shortMessages.size());

    openAndApply();
    // The set-up makes new handlers, and their first message carries the state the button took on
    // while the controller was closed.
    ASSERT_EQ(2, m_controller.shortMessages.size());
    EXPECT_EQ(0x7F, m_controller.shortMessages.last().byte2);
}

// Notes the details of every output-control box when it is shown.
class BoxWatcher : public QObject {
  public:
    // Installed on the application, this sees the events of every widget, so the type is checked
    // first. The text is read on Show because the box may be gone once the set-up returns.
    // Returning false lets each event go on to its receiver.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Show) {
            auto* pBox = qobject_cast<QMessageBox*>(pObject);
            if (pBox && pBox->windowTitle().endsWith("TarvoControl(s) not found")) {
                details += pBox->detailedText();
            }
        }
        return false;
    }
    QString details;
};

// Runs the output set-up and returns the details of the box it shows, or
// an empty text when it shows none.
class MidiOutputBoxTest : public MidiControllerInputTest {
  protected:
    // Static, so that it can serve as a timer callback without an object. done() ends the modal
    // loop of the box, which lets the set-up that opened it continue.
    static void closeBoxes() {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            auto* pBox = qobject_cast<QMessageBox*>(pWidget);
            if (pBox && pBox->isVisible() &&
                    pBox->windowTitle().endsWith("TarvoControl(s) not found")) {
                pBox->done(QMessageBox::Close);
            }
        }
    }

    // Swaps the thread name, the dialog switch and the event filter for the length of the call and
    // puts them back at the end. The controller is closed again too, so a test can call this
    // several times.
    QString detailsOfBoxShownBySetUp() {
        const QString previousName = QThread::currentThread()->objectName();
        QThread::currentThread()->setObjectName("Main");
        ErrorDialogHandler::setEnabled(true);
        EXPECT_EQ(QThread::currentThread(), ErrorDialogHandler::instance()->thread());
        BoxWatcher watcher;
        qApp->installEventFilter(&watcher);
        // A box left open (its loop ended from outside) would keep its
        // key and drop the next request.
        closeBoxes();
        // The box is modal: close it from inside its own loop.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &closeBoxes);
        // Has to run before openAndApply(): a modal box blocks that call, and then only the timer
        // can still act.
        closer.start(10);
        openAndApply();
        // Gives a box that is requested through the event queue a few rounds in which to appear.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        closer.stop();
        closeBoxes();
        qApp->removeEventFilter(&watcher);
        m_controller.close();
        ErrorDialogHandler::setEnabled(false);
        QThread::currentThread()->setObjectName(previousName);
        return watcher.details;
    }
};

// With two decks [Channel3] does not exist and its broken mapping stays out of the box; with four
// decks it is listed. [Other] is no deck and is never listed here, yet both mappings are logged
// and neither gets a handler.
TEST_F(MidiOutputBoxTest, InvalidDeckControlsAreListedOnlyForExistingDecks) {
    addOutput(ConfigKey("[Channel3]", "missing"), 1.0, 1.0, 0x7F, 0x00);
    addOutput(ConfigKey("[Other]", "missing"), 1.0, 1.0, 0x7F, 0x00);
    loadPreset();
    ControlObject numDecks(ConfigKey("[Master]", "num_decks"));

    const struct {
        double decks;
        bool listed;
    } cases[] = {{2, false}, {4, true}};
    for (const auto& c : cases) {
        numDecks.set(c.decks);
        MessageCapture capture;
        const QString details = detailsOfBoxShownBySetUp();
        EXPECT_EQ(c.listed, details.contains("[Channel3], missing")) << c.decks << " decks";
        EXPECT_FALSE(details.contains("[Other]")) << c.decks << " decks";
        // Every invalid mapping is warned about.
        EXPECT_TRUE(capture.contains("has invalid TarvoControl [Channel3], missing"));
        EXPECT_TRUE(capture.contains("has invalid TarvoControl [Other], missing"));
        EXPECT_EQ(0, m_controller.outputHandlerCount());
    }
}

TEST_F(MidiOutputBoxTest, DetailsSayWhereTheControlsAreListedWithoutALink) {
    addOutput(ConfigKey("[Channel1]", "missing"), 1.0, 1.0, 0x7F, 0x00);
    loadPreset();
    ControlObject numDecks(ConfigKey("[Master]", "num_decks"));
    // Makes [Channel1] an existing deck; without that the missing control would not be listed and
    // there would be no text to check.
    numDecks.set(2);
    const QString details = detailsOfBoxShownBySetUp();
    EXPECT_TRUE(details.contains("README of the controller preset folder (res/controllers)"))
            << details.toStdString();
    EXPECT_FALSE(details.contains("://")) << details.toStdString();
    EXPECT_FALSE(details.contains("example")) << details.toStdString();
    // A relative path, so the tests have to run from the directory that contains res.
    EXPECT_TRUE(QFile::exists("res/controllers/README.md"));
}

TEST_F(MidiOutputBoxTest, WithControllerDebuggingEveryInvalidControlIsListed) {
    addOutput(ConfigKey("[Other]", "missing"), 1.0, 1.0, 0x7F, 0x00);
    loadPreset();
    controllerDebugSwitch.store(true);
    const QString details = detailsOfBoxShownBySetUp();
    // The switch is global, so it is reset before the check, whatever the check gives. While it is
    // on, even a group that is no deck is listed.
    controllerDebugSwitch.store(false);
    EXPECT_TRUE(details.contains("MIDI output message 0x90 0x21 has invalid TarvoControl [Other], missing"));
}

} // anonymous namespace
