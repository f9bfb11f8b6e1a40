/*
 * Checks the conversions between a control's value, its parameter from 0 to 1 and MIDI numbers
 * from 0 to 127, and then the same conversions and button modes through whole controls. The first
 * tests call behaviour objects directly with tables of inputs and outputs. The ControlMidiTest
 * cases send MIDI messages to a control and read its value back, which for buttons depends on the
 * mode, the number of states and the time between press and release.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <cmath>
#include <memory>

#include "control/control.h"
#include "control/controlaudiotaperpotbehavior.h"
#include "control/controlencoder.h"
#include "control/controlpotmeterbehavior.h"
#include "control/controlpushbutton.h"
#include "control/controlpushbuttonbehavior.h"
#include "control/controlttrotary.h"
#include "control/controlttrotarybehavior.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

// Enough for rounding in a single conversion; round trips through powers and logarithms use a
// wider 1e-9.
constexpr double kEpsilon = 1e-12;

// One mapping of a behaviour: the input and the expected output.
struct Mapping {
    double in;
    double out;
};

// The member pointer selects the conversion, so one helper serves every behaviour and direction.
// The trace adds the name and input to a failure, which would otherwise show only this shared
// line.
void expectMappings(const char* name,
        double (ControlNumericBehavior::*mapping)(double) const,
        const ControlNumericBehavior& behavior,
        std::initializer_list<Mapping> cases) {
    for (const Mapping c : cases) {
        SCOPED_TRACE(testing::Message() << name << "(" << c.in << ")");
        EXPECT_NEAR(c.out, (behavior.*mapping)(c.in), kEpsilon);
    }
}

TEST(ControlBehaviorTest, Potmeter) {
    const ControlPotmeterBehavior potmeter(0.0, 1.0, false);
    expectMappings("valueToParameter", &ControlNumericBehavior::valueToParameter, potmeter,
            {{2.0, 1.0}, {-1.0, 0.0}, {0.25, 0.25}});
    // MIDI has no exact middle, so the scale has two halves: up to 64 it is m / 128, above it (m -
    // 1) / 126. That makes 32 give 0.25, 64 give exactly 0.5, 65 give 64 / 126 and 127 give 1.
    expectMappings("midiToParameter", &ControlNumericBehavior::midiToParameter, potmeter,
            {{0.0, 0.0}, {64.0, 0.5}, {127.0, 1.0}, {65.0, 64.0 / 126.0}, {32.0, 0.25}});
    expectMappings("valueToMidi", &ControlNumericBehavior::valueToMidi, potmeter,
            {{0.0, 0.0}, {0.5, 64.0}, {1.0, 127.0}});
    expectMappings("parameterToValue", &ControlNumericBehavior::parameterToValue,
            ControlPotmeterBehavior(-1.0, 3.0, false), {{0.0, -1.0}, {0.5, 1.0}, {1.0, 3.0}});

    double value = 2.0;
    // The value is clamped in place and still accepted. The third constructor argument switches
    // the clamping off, as the next case shows.
    EXPECT_TRUE(potmeter.filterValue(&value));
    EXPECT_DOUBLE_EQ(1.0, value);
    value = 2.0;
    EXPECT_TRUE(ControlPotmeterBehavior(0.0, 1.0, true).filterValue(&value));
    EXPECT_DOUBLE_EQ(2.0, value);
    // NaN compares false with both bounds, so clamping does not replace it and callers can still
    // receive it.
    value = std::nan("");
    EXPECT_TRUE(potmeter.filterValue(&value));
    EXPECT_TRUE(std::isnan(value));

    // An empty range gives fixed parameters instead of a division by zero.
    EXPECT_DOUBLE_EQ(0.0, ControlPotmeterBehavior(1.0, 1.0, false).valueToParameter(1.0));
    // The inverse mirrors the linear result, so its fixed parameter is 1 where the plain one gives
    // 0.
    EXPECT_DOUBLE_EQ(1.0, ControlLinInvPotmeterBehavior(1.0, 1.0, false).valueToParameter(1.0));
}

TEST(ControlBehaviorTest, LinearInverse) {
    const ControlLinInvPotmeterBehavior inverse(0.0, 1.0, false);
    expectMappings("valueToParameter", &ControlNumericBehavior::valueToParameter, inverse,
            {{0.0, 1.0}, {1.0, 0.0}, {0.25, 0.75}});
    expectMappings("parameterToValue", &ControlNumericBehavior::parameterToValue, inverse,
            {{0.0, 1.0}, {1.0, 0.0}});
}

TEST(ControlBehaviorTest, LogarithmicRoundTripsAndEnds) {
    const ControlLogPotmeterBehavior log(0.0, 4.0, -40.0);
    const ControlLogInvPotmeterBehavior logInverse(0.0, 4.0, -40.0);
    expectMappings("log parameterToValue", &ControlNumericBehavior::parameterToValue, log,
            {{0.0, 0.0}, {1.0, 4.0}});
    expectMappings("inverse parameterToValue", &ControlNumericBehavior::parameterToValue,
            logInverse, {{0.0, 4.0}, {1.0, 0.0}});
    // The ends are checked above; these points inside the range show that the two directions undo
    // each other.
    for (double parameter : {0.1, 0.5, 0.9}) {
        SCOPED_TRACE(parameter);
        EXPECT_NEAR(parameter, log.valueToParameter(log.parameterToValue(parameter)), 1e-9);
        EXPECT_NEAR(parameter,
                logInverse.valueToParameter(logInverse.parameterToValue(parameter)), 1e-9);
    }
    // -20 dB at parameter 0.5 of a -40 dB scale: 10^(-1) above the floor.
    const double minOffset = std::pow(10.0, -2.0);
    // The floor of -40 dB is 0.01, which is subtracted and the rest rescaled so that parameter 0
    // gives exactly 0. At 0.5 this is 4 * (0.1 - 0.01) / 0.99, about 0.364.
    EXPECT_NEAR(4.0 * (0.1 - minOffset) / (1.0 - minOffset), log.parameterToValue(0.5), 1e-12);
}

TEST(ControlBehaviorTest, LogarithmicWithoutNegativeMinDbWarnsAndUsesMinusOne) {
    // The warning comes from the constructor, so the capture must be in place before the behaviour
    // is built.
    MessageCapture capture;
    const ControlLogPotmeterBehavior log(0.0, 1.0, 3.0);
    EXPECT_TRUE(capture.contains("minDB must be negative"));
    const ControlLogPotmeterBehavior reference(0.0, 1.0, -1.0);
    EXPECT_DOUBLE_EQ(reference.parameterToValue(0.3), log.parameterToValue(0.3));
}

TEST(ControlBehaviorTest, AudioTaper) {
    const ControlAudioTaperPotBehavior unity(-20.0, 0.0, 1.0);
    expectMappings("valueToParameter", &ControlNumericBehavior::valueToParameter, unity,
            {{1.0, 1.0}, {0.0, 0.0}, {-1.0, 0.0}, {2.0, 1.0}});
    // Halfway between -20 and 0 dB is -10 dB, a gain of 0.316. Less the floor of 0.1 and divided
    // by 0.9, that gives about 0.240.
    expectMappings("parameterToValue", &ControlNumericBehavior::parameterToValue, unity,
            {{0.5, (std::pow(10.0, -0.5) - 0.1) / 0.9}, {0.0, 0.0}, {1.0, 1.0}});

    // The third argument is the parameter at which the gain is 1. With 0.5, the MIDI centre 64
    // hits unity exactly in both directions.
    const ControlAudioTaperPotBehavior neutralHalf(-12.0, 12.0, 0.5);
    EXPECT_DOUBLE_EQ(0.5, neutralHalf.midiToParameter(64.0));
    EXPECT_DOUBLE_EQ(1.0, neutralHalf.parameterToValue(neutralHalf.midiToParameter(64.0)));
    EXPECT_DOUBLE_EQ(64.0, neutralHalf.valueToMidi(1.0));
    expectMappings("midiToParameter", &ControlNumericBehavior::midiToParameter, neutralHalf,
            {{0.0, 0.0}, {127.0, 1.0}});
    EXPECT_NEAR(std::pow(10.0, 12.0 / 20.0), neutralHalf.parameterToValue(1.0), kEpsilon);
    // Two values lie below unity and two above, so both sides of the neutral point are covered.
    // All stay under the maximum gain of about 3.98.
    for (double value : {0.1, 0.5, 2.0, 3.5}) {
        SCOPED_TRACE(value);
        EXPECT_NEAR(value, neutralHalf.parameterToValue(neutralHalf.valueToParameter(value)),
                1e-9);
    }
}

TEST(ControlBehaviorTest, TurntableRotary) {
    const ControlTTRotaryBehavior rotary;
    const auto fromMidi = [&rotary](double midi) {
        return rotary.parameterToValue(rotary.midiToParameter(midi));
    };
    // The parameter is midi / 127, stretched to -64..64 and then squared over 64 with its sign
    // kept. For 64, x is 64 / 127, about 0.504, and the result 0.003968, so the centre is close to
    // zero but not zero.
    const double x = 128.0 * 64.0 / 127.0 - 64.0;
    EXPECT_NEAR(x * x / 64.0, fromMidi(64.0), kEpsilon);
    EXPECT_NEAR(0.003968, fromMidi(64.0), 1e-6);
    EXPECT_NEAR(-64.0, fromMidi(0.0), kEpsilon);
    EXPECT_NEAR(64.0, fromMidi(127.0), kEpsilon);
    // Value 0 maps to the parameter of MIDI 64, not to 0.5.
    EXPECT_NEAR(64.0 / 127.0, rotary.valueToParameter(0.0), kEpsilon);
}

class ControlMidiTest : public TarvoTest {
  protected:
    void press(ControlObject* pControl) {
        pControl->setValueFromMidi(MIDI_NOTE_ON, 127);
    }
    // The 127 is deliberate: a control that looked only at the number would take this for a press.
    void release(ControlObject* pControl) {
        pControl->setValueFromMidi(MIDI_NOTE_OFF, 127);
    }
    // Really waits past the latching time, with 50 ms to spare, because the buttons measure
    // elapsed time. Call it between press() and release().
    static void holdLong() {
        QThread::msleep(ControlPushButtonBehavior::kLongPressLatchingTimeMillis + 50);
    }
    const ConfigKey m_key{"[Channel1]", "button"};
};

TEST_F(ControlMidiTest, EncoderReceivesRawMidiValue) {
    ControlEncoder encoder(m_key);
    encoder.setValueFromMidi(MIDI_CC, 65);
    // The number arrives unscaled; a potmeter over 0 to 1 would hold 64 / 126 here.
    EXPECT_DOUBLE_EQ(65.0, encoder.get());
    EXPECT_DOUBLE_EQ(65.0, encoder.getMidiParameter());
}

TEST_F(ControlMidiTest, TurntableRotaryFromMidi) {
    ControlTTRotary rotary(m_key);
    rotary.setValueFromMidi(MIDI_CC, 0);
    EXPECT_NEAR(-64.0, rotary.get(), kEpsilon);
}

TEST_F(ControlMidiTest, ControlWithoutBehaviourWarns) {
    ControlObject plain(m_key);
    MessageCapture log;
    plain.setValueFromMidi(MIDI_CC, 10);
    EXPECT_DOUBLE_EQ(0.0, plain.getParameterForMidi(10));
    EXPECT_DOUBLE_EQ(0.0, plain.getMidiParameter());
    // The key in its debug form, without a logger name in front.
    const QString keyText = m_key.group + QLatin1Char(',') + m_key.item;
    // setValueFromMidi() and getParameterForMidi() both convert from MIDI and log "set";
    // getMidiParameter() converts the other way and logs "get".
    EXPECT_EQ(2, log.countStartingWith("Cannot set " + keyText + " by Midi"));
    EXPECT_EQ(1, log.countStartingWith("Cannot get " + keyText + " by Midi"));
    EXPECT_DOUBLE_EQ(0.0, plain.get());
}

TEST_F(ControlMidiTest, PushAndTrigger) {
    for (const auto mode : {ControlPushButton::PUSH, ControlPushButton::TRIGGER}) {
        SCOPED_TRACE(mode);
        // Built anew for each mode, so no value or state carries over from the one before.
        ControlPushButton button(m_key);
        button.setButtonMode(mode);
        press(&button);
        EXPECT_DOUBLE_EQ(1.0, button.get());
        release(&button); // note-off with any value is a release
        EXPECT_DOUBLE_EQ(0.0, button.get());
        press(&button);
        button.setValueFromMidi(MIDI_NOTE_ON, 0); // note-on 0 is a release too
        EXPECT_DOUBLE_EQ(0.0, button.get());
        button.setValueFromMidi(MIDI_CC, 1);
        EXPECT_DOUBLE_EQ(1.0, button.get());
    }
}

TEST_F(ControlMidiTest, ToggleStepsThroughStatesOnPress) {
    ControlPushButton button(m_key);
    button.setButtonMode(ControlPushButton::TOGGLE);
    button.setStates(3);
    QList<double> seen;
    // Each press adds one and wraps at the number of states: 0 to 1, 1 to 2, 2 back to 0. The
    // release must leave the value alone.
    for (int i = 0; i < 3; ++i) {
        press(&button);
        seen.append(button.get());
        release(&button);
        EXPECT_DOUBLE_EQ(seen.last(), button.get());
    }
    EXPECT_EQ((QList<double>{1.0, 2.0, 0.0}), seen);

    button.setStates(1); // fewer than two states: nothing happens
    press(&button);
    EXPECT_DOUBLE_EQ(0.0, button.get());
}

TEST_F(ControlMidiTest, LongPressLatching) {
    ControlPushButton button(m_key);
    button.setButtonMode(ControlPushButton::LONGPRESSLATCHING);
    press(&button);
    EXPECT_DOUBLE_EQ(1.0, button.get());
    release(&button); // short: momentary
    EXPECT_DOUBLE_EQ(0.0, button.get());

    // The release decides by the time since the press: a long hold keeps the 1, and the next short
    // press and release clears it.
    press(&button);
    holdLong();
    release(&button); // long: latched
    EXPECT_DOUBLE_EQ(1.0, button.get());
    press(&button);
    release(&button);
    EXPECT_DOUBLE_EQ(0.0, button.get());
}

TEST_F(ControlMidiTest, PowerWindow) {
    ControlPushButton button(m_key);
    button.setButtonMode(ControlPushButton::POWERWINDOW);
    // The press toggles at once, and only a long hold makes the release undo it, the reverse of
    // the latching mode.
    press(&button);
    release(&button); // short: toggled and stays
    EXPECT_DOUBLE_EQ(1.0, button.get());
    press(&button);
    release(&button);
    EXPECT_DOUBLE_EQ(0.0, button.get());

    press(&button);
    EXPECT_DOUBLE_EQ(1.0, button.get());
    holdLong();
    release(&button); // long: momentary
    EXPECT_DOUBLE_EQ(0.0, button.get());

    // With other than two states it behaves like a push button.
    button.setStates(3);
    // The release that follows is short. With two states the 1 would stay, so the drop to 0 shows
    // the push behaviour.
    press(&button);
    EXPECT_DOUBLE_EQ(1.0, button.get());
    release(&button);
    EXPECT_DOUBLE_EQ(0.0, button.get());
}

} // namespace
