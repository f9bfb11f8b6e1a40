/*
 * Checks how incoming MIDI messages change the value of a control. A test creates a control, maps
 * one or two status and control byte pairs to its key, loads the preset into the controller and
 * then feeds raw bytes through receive. The path from bytes to control runs through the controller
 * under test, and the test reads the result from the control itself. Buttons cover notes and
 * control changes in push and toggle mode, potentiometers cover 7-bit and 14-bit values. The
 * control must stay alive while messages arrive, so the tests hold it in a local pointer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QScopedPointer>
#include <memory>

#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "controllers/midi/midicontroller.h"
#include "controllers/midicontrollerpreset.h"
#include "test/tarvotest.h"
#include "util/time.h"

namespace {

// The using declaration makes receive public here, so that the fixture can call it. No test sets
// an expectation on the mocked methods: a call to one gives the default result, 0 or false, and
// does not fail the test.
class MockMidiController : public MidiController {
  public:
    using MidiController::receive;

    MOCK_METHOD0(open, int());
    MOCK_METHOD0(close, int());
    MOCK_METHOD1(send, void(const QByteArray& data));
    MOCK_METHOD3(sendShortMsg,
            void(unsigned char status, unsigned char byte1, unsigned char byte2));
    MOCK_CONST_METHOD0(isPolling, bool());
};

// The range is not centred on zero: its middle is (-1234.5 + 678.9) * 0.5 = -277.8. A control left
// at 0.0 can therefore not pass for one moved to the middle.
constexpr double kMinValue = -1234.5;
constexpr double kMaxValue = 678.9;
constexpr double kMiddleValue = (kMinValue + kMaxValue) * 0.5;

class MidiControllerTest : public TarvoTest {
  protected:
    void SetUp() override {
        m_pController.reset(new MockMidiController());
    }

    // Deletes the controller while m_preset, whose address it was given, still exists.
    void TearDown() override {
        m_pController.reset();
    }

    void addMapping(const MidiInputMapping& mapping) {
        m_preset.inputMappings.insert(mapping.key.key(), mapping);
    }

    // Call this after the last addMapping, so that the controller is given the complete preset.
    void loadPreset() {
        m_pController->visit(&m_preset);
    }

    void receive(unsigned char status, unsigned char control, unsigned char value) {
        m_pController->receive(status, control, value, tarvo::Time::elapsed());
    }

    // A push button (or toggle button) on one control byte, mapped by
    // two statuses with the same options.
    std::unique_ptr<ControlPushButton> makeButton(const ConfigKey& key,
            ControlPushButton::ButtonMode mode,
            const QList<unsigned char>& statuses,
            MidiOptions options) {
        auto pButton = std::make_unique<ControlPushButton>(key, false, 0.0);
        // PUSH is not set explicitly, so the push tests also rely on it being the mode of a new
        // button.
        if (mode != ControlPushButton::PUSH) {
            pButton->setButtonMode(mode);
        }
        for (unsigned char status : statuses) {
            addMapping(MidiInputMapping(MidiKey(status, 0x10), options, key));
        }
        loadPreset();
        return pButton;
    }

    std::unique_ptr<ControlPotmeter> makePotmeter(const ConfigKey& key) {
        return std::make_unique<ControlPotmeter>(
                key, kMinValue, kMaxValue, false, true, false, false, 0.0);
    }

    MidiControllerPreset m_preset;
    QScopedPointer<MockMidiController> m_pController;
};

const ConfigKey kPushKey("[Channel1]", "hotcue_1_activate");
const ConfigKey kToggleKey("[Channel1]", "keylock");

TEST_F(MidiControllerTest, ReceiveMessage_PushButtonCO_PushOnOff) {
    auto pButton = makeButton(kPushKey, ControlPushButton::PUSH, {0x91, 0x81}, MidiOptions());
    receive(0x91, 0x10, 0x7F);
    // Pressed is checked only as above zero, so the tests don't depend on the exact value.
    EXPECT_LT(0.0, pButton->get());
    receive(0x81, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
    receive(0x91, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    receive(0x81, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
}

// Only the note-on status is mapped. A note on with velocity 0 has to count as the release, as is
// usual in MIDI.
TEST_F(MidiControllerTest, ReceiveMessage_PushButtonCO_PushOnOn) {
    auto pButton = makeButton(kPushKey, ControlPushButton::PUSH, {0x91}, MidiOptions());
    receive(0x91, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    receive(0x91, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
    receive(0x91, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    receive(0x91, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
}

TEST_F(MidiControllerTest, ReceiveMessage_PushButtonCO_ToggleOnOff_ButtonMidiOption) {
    auto pButton = makeButton(
            kPushKey, ControlPushButton::PUSH, {0x91, 0x81}, MidiOptions(MidiOption::Button));
    receive(0x91, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    receive(0x81, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
}

// With the Switch option a message counts as a press whatever its status and value, so the control
// doesn't return to 0.
TEST_F(MidiControllerTest, ReceiveMessage_PushButtonCO_ToggleOnOff_SwitchMidiOption) {
    auto pButton = makeButton(
            kPushKey, ControlPushButton::PUSH, {0x91, 0x81}, MidiOptions(MidiOption::Switch));
    receive(0x91, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    // The note off presses again.
    receive(0x81, 0x10, 0x00);
    EXPECT_LT(0.0, pButton->get());
}

// A control change has no separate off status, so the value byte alone tells press (0x7F) from
// release (0x00).
TEST_F(MidiControllerTest, ReceiveMessage_PushButtonCO_PushCC) {
    auto pButton = makeButton(kPushKey, ControlPushButton::PUSH, {0xB1}, MidiOptions());
    receive(0xB1, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    receive(0xB1, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
    receive(0xB1, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    receive(0xB1, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
}

// A toggle changes on the press and ignores the release: the first pair leaves it on, the second
// leaves it off.
TEST_F(MidiControllerTest, ReceiveMessage_ToggleCO_PushOnOff) {
    auto pButton = makeButton(kToggleKey, ControlPushButton::TOGGLE, {0x91, 0x81}, MidiOptions());
    receive(0x91, 0x10, 0x7F);
    receive(0x81, 0x10, 0x00);
    EXPECT_LT(0.0, pButton->get());
    receive(0x91, 0x10, 0x7F);
    receive(0x81, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
}

// If velocity 0 were taken as another press, the first pair would switch on and off again, and the
// first check would find 0.
TEST_F(MidiControllerTest, ReceiveMessage_ToggleCO_PushOnOn) {
    auto pButton = makeButton(kToggleKey, ControlPushButton::TOGGLE, {0x91}, MidiOptions());
    receive(0x91, 0x10, 0x7F);
    receive(0x91, 0x10, 0x00);
    EXPECT_LT(0.0, pButton->get());
    receive(0x91, 0x10, 0x7F);
    receive(0x91, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
}

TEST_F(MidiControllerTest, ReceiveMessage_ToggleCO_ToggleOnOff_ButtonMidiOption) {
    auto pButton = makeButton(kToggleKey,
            ControlPushButton::TOGGLE,
            {0x91, 0x81},
            MidiOptions(MidiOption::Button));
    receive(0x91, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    receive(0x81, 0x10, 0x00);
    EXPECT_LT(0.0, pButton->get());
}

TEST_F(MidiControllerTest, ReceiveMessage_ToggleCO_ToggleOnOff_SwitchMidiOption) {
    auto pButton = makeButton(kToggleKey,
            ControlPushButton::TOGGLE,
            {0x91, 0x81},
            MidiOptions(MidiOption::Switch));
    receive(0x91, 0x10, 0x7F);
    EXPECT_LT(0.0, pButton->get());
    // The note off presses again, which toggles back.
    receive(0x81, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
    // Setting the control directly shows that the toggle starts from its current value: the next
    // press goes from 1 to 0, although the last message had already left it at 0.
    pButton->set(1.0);
    receive(0x91, 0x10, 0x7F);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
}

TEST_F(MidiControllerTest, ReceiveMessage_ToggleCO_PushCC) {
    auto pButton = makeButton(kToggleKey, ControlPushButton::TOGGLE, {0xB1}, MidiOptions());
    receive(0xB1, 0x10, 0x7F);
    receive(0xB1, 0x10, 0x00);
    EXPECT_LT(0.0, pButton->get());
    receive(0xB1, 0x10, 0x7F);
    receive(0xB1, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(0.0, pButton->get());
}

TEST_F(MidiControllerTest, ReceiveMessage_PotMeterCO_7BitCC) {
    const ConfigKey key("[Channel1]", "playposition");
    auto pPotmeter = makePotmeter(key);
    addMapping(MidiInputMapping(MidiKey(0xB1, 0x10), MidiOptions(), key));
    loadPreset();

    receive(0xB1, 0x10, 0x00);
    EXPECT_DOUBLE_EQ(kMinValue, pPotmeter->get());
    receive(0xB1, 0x10, 0x7F);
    EXPECT_DOUBLE_EQ(kMaxValue, pPotmeter->get());
    // 0x40 is 64, slightly more than half of 127. A plain linear scale would give about -270.3,
    // but the centre position must hit the middle, -277.8, exactly.
    receive(0xB1, 0x10, 0x40);
    EXPECT_DOUBLE_EQ(kMiddleValue, pPotmeter->get());
}

// Control 0x10 carries the low 7 bits and 0x11 the high 7 bits. Either half may arrive first, and
// the value must be the same.
TEST_F(MidiControllerTest, ReceiveMessage_PotMeterCO_14BitCC) {
    const ConfigKey key("[Channel1]", "playposition");
    auto pPotmeter = makePotmeter(key);
    pPotmeter->set(0.0);
    ASSERT_NE(0.0, kMiddleValue);
    addMapping(MidiInputMapping(MidiKey(0xB1, 0x10), MidiOptions(MidiOption::FourteenBitLsb), key));
    addMapping(MidiInputMapping(MidiKey(0xB1, 0x11), MidiOptions(MidiOption::FourteenBitMsb), key));
    loadPreset();

    enum class Half { Lsb, Msb };
    enum class Result { Min, Max, Middle, AboveMiddle };
    // The two bytes stand in order of arrival; firstHalf says which half the first one is.
    const struct {
        Half firstHalf;
        unsigned char first;
        unsigned char second;
        Result result;
    } pairs[] = {
            {Half::Lsb, 0x00, 0x00, Result::Min},
            {Half::Msb, 0x00, 0x00, Result::Min},
            {Half::Lsb, 0x7F, 0x7F, Result::Max},
            {Half::Msb, 0x7F, 0x7F, Result::Max},
            {Half::Lsb, 0x00, 0x40, Result::Middle},
            {Half::Msb, 0x40, 0x00, Result::Middle},
            {Half::Msb, 0x40, 0x01, Result::AboveMiddle},
            {Half::Lsb, 0x01, 0x40, Result::AboveMiddle},
    };
    // The value is high * 128 + low. High 0x40 with low 0x00 gives 8192, the middle; low 0x01
    // gives 8193, just above it. One controller serves all pairs, so a half wrongly kept from one
    // pair could show up in the next.
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << "first " << (pair.firstHalf == Half::Lsb ? "LSB" : "MSB")
                                        << " " << int(pair.first) << ", then "
                                        << int(pair.second));
        // Without this, a pair that has no effect could pass on the result of the pair before, as
        // neighbouring rows expect the same value.
        pPotmeter->set(0.0);
        const unsigned char firstControl = pair.firstHalf == Half::Lsb ? 0x10 : 0x11;
        const unsigned char secondControl = pair.firstHalf == Half::Lsb ? 0x11 : 0x10;
        receive(0xB1, firstControl, pair.first);
        receive(0xB1, secondControl, pair.second);
        switch (pair.result) {
        case Result::Min:
            EXPECT_DOUBLE_EQ(kMinValue, pPotmeter->get());
            break;
        case Result::Max:
            EXPECT_DOUBLE_EQ(kMaxValue, pPotmeter->get());
            break;
        case Result::Middle:
            EXPECT_DOUBLE_EQ(kMiddleValue, pPotmeter->get());
            break;
        case Result::AboveMiddle:
            EXPECT_LT(kMiddleValue, pPotmeter->get());
            break;
        }
    }
}

TEST_F(MidiControllerTest, ReceiveMessage_PotMeterCO_14BitPitchBend) {
    const ConfigKey key("[Channel1]", "rate");
    auto pPotmeter = makePotmeter(key);
    // Both data bytes of a pitch bend belong to the value, so none is left to name a control.
    // 0xFF, which can't occur as a data byte, fills that place in the key, and the message is
    // found by its status alone.
    addMapping(MidiInputMapping(MidiKey(0xE1, 0xFF), MidiOptions(), key));
    loadPreset();

    receive(0xE1, 0x00, 0x00);
    EXPECT_DOUBLE_EQ(kMinValue, pPotmeter->get());
    receive(0xE1, 0x7F, 0x7F);
    EXPECT_DOUBLE_EQ(kMaxValue, pPotmeter->get());
    // The low 7 bits come first: 0x00, 0x40 is 64 * 128 = 8192, the middle of the 14-bit range.
    receive(0xE1, 0x00, 0x40);
    EXPECT_DOUBLE_EQ(kMiddleValue, pPotmeter->get());
    receive(0xE1, 0x01, 0x40);
    EXPECT_LT(kMiddleValue, pPotmeter->get());
}

} // anonymous namespace
