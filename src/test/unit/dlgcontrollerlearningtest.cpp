/*
 * Walks a MIDI learning wizard through its three pages, with raw MIDI bytes fed into a controller
 * object that has no device behind it. The fixture owns two controls to learn, the controller and
 * the wizard. A typical test chooses a control, presses Learn, feeds messages, lets the wizard's
 * real timers run out and then checks the page shown, the emitted mappings and the controller's
 * preset. Temporary mappings and handed-on mappings arrive through separate signals, so the tests
 * can tell the two stages apart. A second, smaller fixture checks that other kinds of controller
 * are turned away with a log line.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "controllers/bulk/bulkcontroller.h"
#include "controllers/hid/hidcontroller.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/learning/dlgcontrollerlearning.h"
#include "controllers/midi/midicontroller.h"
#include "controllers/picker/controlpickermenu.h"
#include "test/tarvotest.h"
#include "test/unit/devicelessmidicontroller.h"
#include "test/unit/pickercounts.h"
#include "test/unit/messagecapture.h"
#include "test/unit/screenshot.h"
#include "util/time.h"

namespace {

// choose() looks these keys up in the wizard's combo box, and the fixture creates a real control
// under each, so a learned message has something to move.
const ConfigKey kVolumeKey(QStringLiteral("[Channel1]"), QStringLiteral("volume"));
const ConfigKey kPlayKey(QStringLiteral("[Channel1]"), QStringLiteral("play"));

// A bulk controller without a device; its presets are HID presets.
class DevicelessBulkController : public BulkController {
  public:
    QString presetExtension() const override {
        return QStringLiteral(".bulk.xml");
    }
    bool savePreset(const QString&) const override {
        return false;
    }
    // Hands out a heap copy of m_preset, so changes made through the returned pointer do not reach
    // this controller. preset() below gives access to the member itself.
    ControllerPresetPointer getPreset() const override {
        return ControllerPresetPointer(new HidControllerPreset(m_preset));
    }
    bool isMappable() const override {
        return false;
    }
    bool matchPreset(const PresetInfo&) override {
        return false;
    }
    // Takes a copy, so the caller's preset need not outlive the call. The MIDI overload below
    // leaves m_preset as it was.
    void visit(const HidControllerPreset* pPreset) override {
        m_preset = *pPreset;
    }
    void visit(const MidiControllerPreset*) override {
    }
    // Opening touches no hardware: it sets the open flag and returns 0, and close() clears the
    // flag in the same way.
    int open() override {
        setOpen(true);
        return 0;
    }
    int close() override {
        setOpen(false);
        return 0;
    }
    ControllerPreset* preset() override {
        return &m_preset;
    }

  protected:
    void send(const QByteArray&) override {
    }

  private:
    HidControllerPreset m_preset;
};

// The returned struct holds bare pointers to the path and the product name. Both arrays are static
// so that these pointers stay valid after the return; plain local arrays would leave them
// dangling.
hid_device_info idleHidInfo() {
    static wchar_t product[] = L"Idle";
    static char path[] = "idle-path";
    // The empty braces zero the fields not set below, so the remaining pointers in the struct are
    // null rather than garbage.
    hid_device_info info{};
    info.path = path;
    info.vendor_id = 0x1234;
    info.product_id = 0x5678;
    info.product_string = product;
    info.interface_number = -1;
    return info;
}

// Gives each test a wizard that is already shown on its first page. Helpers that contain ASSERT or
// FAIL end just themselves on failure; the calling test runs on.
class DlgControllerLearningTest : public TarvoTest {
  protected:
    DlgControllerLearningTest()
            : m_volume(kVolumeKey, 0.0, 1.0),
              m_play(kPlayKey) {
        m_pWizard = new DlgControllerLearning(nullptr, &m_controller);
        m_pWizard->show();
    }
    // The pointer is null when a test has closed the wizard, and deleting null does nothing. Test
    // mode of the clock is global state, so it is switched off here, where it also happens after a
    // test that a failed assertion ended early.
    ~DlgControllerLearningTest() override {
        delete m_pWizard.data();
        tarvo::Time::setTestMode(false);
    }

    // Chooses the control in the combo box, as the user does.
    void choose(const ConfigKey& key) {
        // The search starts at 1 because item 0 is the empty entry. It compares the key stored
        // with the item, not the title the user sees.
        QComboBox* pBox = m_pWizard->comboBoxChosenControl;
        for (int index = 1; index < pBox->count(); ++index) {
            if (pBox->itemData(index).value<ConfigKey>() == key) {
                pBox->setCurrentIndex(index);
                return;
            }
        }
        FAIL() << "not offered: " << qPrintable(key.group) << "," << qPrintable(key.item);
    }
    void chooseAndLearn(const ConfigKey& key) {
        choose(key);
        // Clicking a disabled button does nothing, so without this check a missing choice would
        // first show up later, as a wrong page or a stopped timer.
        ASSERT_TRUE(m_pWizard->pushButtonStartLearn->isEnabled());
        m_pWizard->pushButtonStartLearn->click();
    }
    // Waits for the quiet period after the last message to end.
    void waitForGuess() {
        // The timer must already be running, which means a message has been fed since Learn was
        // pressed; otherwise the wait below would use up its whole limit. When wait() returns, the
        // slots directly connected to the timeout have run too, so callers can check the page at
        // once.
        QTimer* pTimer = timer("lastMessageTimer");
        ASSERT_TRUE(pTimer->isActive());
        QSignalSpy spy(pTimer, &QTimer::timeout);
        ASSERT_TRUE(spy.wait(5000));
    }
    // Brings the wizard to its third page with a temporary mapping installed, the starting point
    // of several tests. Callers that want to count the signals of the guess must create their
    // spies before this call.
    void learnKnob() {
        chooseAndLearn(kVolumeKey);
        // A sweep up to 120 and back down to 40 on one status and one control number, as a single
        // turned knob would send it.
        for (unsigned char value : {10, 30, 60, 90, 120, 90, 40}) {
            m_controller.feed(0xB0, 0x07, value);
        }
        waitForGuess();
        ASSERT_EQ(m_pWizard->page3Confirm, m_pWizard->stackedWidget->currentWidget());
    }
    // Finds a timer by its object name, as the wizard has no accessor used here. The result is
    // null if no child timer has that name.
    QTimer* timer(const char* name) {
        return m_pWizard->findChild<QTimer*>(QString::fromLatin1(name));
    }
    QWidget* page() {
        return m_pWizard->stackedWidget->currentWidget();
    }
    // Closes the wizard as its Done button does and lets it delete itself.
    void closeWizard() {
        // Closing schedules the deletion for later. Sending the pending DeferredDelete events
        // carries it out here without a running event loop, so m_pWizard is null afterwards and a
        // test that goes on needs a new wizard.
        m_pWizard->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_pWizard.isNull());
    }

    // Members are built in this order and destroyed in reverse. The controls and the controller
    // therefore exist before the constructor body creates the wizard, and the destructor deletes
    // the wizard before they go.
    PickerCountControls m_counts{PickerCounts::oneDeck()};
    ControlPotmeter m_volume;
    ControlPushButton m_play;
    DevicelessMidiController m_controller{QStringLiteral("Learner")};
    // Becomes null by itself when the wizard is deleted, whoever deletes it. That lets the tests
    // notice the self-deletion and keeps the destructor from deleting twice.
    QPointer<DlgControllerLearning> m_pWizard;
};

TEST_F(DlgControllerLearningTest, StartsOnTheFirstPageListeningAndLearning) {
    EXPECT_TRUE(m_controller.isLearning());
    EXPECT_EQ(m_pWizard->page1Choose, page());
    EXPECT_FALSE(m_pWizard->pushButtonStartLearn->isEnabled());
    // The empty first item, then every control of the picker sorted by title.
    QComboBox* pBox = m_pWizard->comboBoxChosenControl;
    EXPECT_TRUE(pBox->itemText(0).isEmpty());
    EXPECT_TRUE(pBox->itemData(0).value<ConfigKey>().isNull());
    // Starting at 2 makes the first comparison items 1 and 2, which leaves out the empty item 0.
    // Equal neighbouring titles are allowed.
    for (int i = 2; i < pBox->count(); ++i) {
        ASSERT_LE(pBox->itemText(i - 1), pBox->itemText(i)) << i;
    }
    // Guards the loop above, which would compare nothing and pass if the box held fewer than three
    // items.
    EXPECT_GT(pBox->count(), 10);
    saveScreenshot(m_pWizard->grab().toImage(), QStringLiteral("DlgControllerLearning-choose"));
}

TEST_F(DlgControllerLearningTest, ChoosingAndClearingTheControl) {
    // A second picker supplies the expected title and description, so the test does not repeat
    // those texts and keeps working when they change.
    ControlPickerMenu picker(nullptr);
    choose(kVolumeKey);
    EXPECT_TRUE(m_pWizard->pushButtonStartLearn->isEnabled());
    EXPECT_QSTRING_EQ(QStringLiteral("<i>Ready to learn %1</i>")
                      .arg(picker.descriptionForConfigKey(kVolumeKey)),
            m_pWizard->labelDescription->text());
    EXPECT_QSTRING_EQ(QStringLiteral("Learning: %1. Now move a control on your controller.")
                      .arg(picker.controlTitleForConfigKey(kVolumeKey)),
            m_pWizard->controlToMapMessage->text());

    // The empty item disables Learn; pressing it then does nothing.
    m_pWizard->comboBoxChosenControl->setCurrentIndex(0);
    EXPECT_FALSE(m_pWizard->pushButtonStartLearn->isEnabled());
    EXPECT_TRUE(m_pWizard->labelDescription->text().isEmpty());
}

TEST_F(DlgControllerLearningTest, TimingClockIsIgnored) {
    chooseAndLearn(kVolumeKey);
    EXPECT_EQ(m_pWizard->page2Learn, page());
    // These two timers mark the phases of learning: the first runs until a message arrives, the
    // last runs from a message until the guess.
    QTimer* pFirst = timer("firstMessageTimer");
    QTimer* pLast = timer("lastMessageTimer");
    ASSERT_TRUE(pFirst && pLast);
    EXPECT_TRUE(pFirst->isActive());
    EXPECT_EQ(7000, pFirst->interval());

    // 0xF8 is the MIDI timing clock, which a device may send steadily without being touched. If it
    // counted as input, it would end the first period and lead to a guess with no control moved.
    for (int i = 0; i < 20; ++i) {
        m_controller.feed(0xF8, 0x00, 0x00);
    }
    EXPECT_TRUE(pFirst->isActive());
    EXPECT_FALSE(pLast->isActive());
    EXPECT_FALSE(m_pWizard->progressBarWiggleFeedback->isVisible());

    // A real message stops the first timer and starts the quiet period.
    m_controller.feed(0x90, 0x24, 0x7F);
    EXPECT_FALSE(pFirst->isActive());
    EXPECT_TRUE(pLast->isActive());
    EXPECT_EQ(1500, pLast->interval());
}

TEST_F(DlgControllerLearningTest, GuessAfterTheQuietPeriodInstallsTemporaryMappings) {
    // The spy is in place before Learn is pressed, so its count covers the whole learning round.
    QSignalSpy learned(m_pWizard.data(), &DlgControllerLearning::learnTemporaryInputMappings);
    chooseAndLearn(kVolumeKey);
    m_controller.feed(0xB0, 0x07, 10);
    m_controller.feed(0xB0, 0x07, 100);
    // Nothing is guessed while messages keep the quiet timer running.
    QTest::qWait(700);
    m_controller.feed(0xB0, 0x07, 60);
    // The two waits add up to 1700 ms, longer than the 1500 ms quiet period, yet nothing is
    // guessed: the message after 700 ms started the period again, and about 500 ms of it are left
    // after this wait.
    QTest::qWait(1000);
    EXPECT_EQ(0, learned.count());
    EXPECT_EQ(m_pWizard->page2Learn, page());

    waitForGuess();
    ASSERT_EQ(1, learned.count());
    EXPECT_EQ(m_pWizard->page3Confirm, page());
    // The first index picks the emission, the second its argument. The list holds one mapping
    // because the messages shared one status and one control number.
    const auto mappings = learned.at(0).at(0).value<MidiInputMappings>();
    ASSERT_EQ(1, mappings.size());
    EXPECT_EQ(kVolumeKey, mappings.at(0).control);
    EXPECT_QSTRING_EQ(QStringLiteral("<i>Successfully mapped control: Status: 0xB0 Control: 0x07 "
                             "Options: 0x%1</i>")
                      .arg(QString::number(mappings.at(0).options.all, 16)
                                      .toUpper()
                                      .rightJustified(2, QLatin1Char('0'))),
            m_pWizard->labelMappedTo->text());

    // The temporary mapping works at once: the knob moves the volume.
    m_controller.feed(0xB0, 0x07, 127);
    // 127 is the highest value of a 7-bit data byte and lands on the top of the volume's range
    // from 0.0 to 1.0.
    EXPECT_DOUBLE_EQ(1.0, m_volume.get());
    // Not committed before the wizard moves on.
    EXPECT_TRUE(m_controller.currentPreset().inputMappings.isEmpty());
    saveScreenshot(m_pWizard->grab().toImage(), QStringLiteral("DlgControllerLearning-learned"));
}

TEST_F(DlgControllerLearningTest, NoMessageWithinTheFirstPeriodReturnsToTheFirstPage) {
    chooseAndLearn(kVolumeKey);
    QTimer* pFirst = timer("firstMessageTimer");
    ASSERT_TRUE(pFirst->isActive());
    // More than 6000 of the 7000 ms must be left, which shows that pressing Learn started a full
    // period.
    EXPECT_GT(pFirst->remainingTime(), 6000);
    QSignalSpy spy(pFirst, &QTimer::timeout);
    // The limit lies 2000 ms above the timer's period, which leaves room for a slow machine
    // without hiding a timer that does not fire.
    ASSERT_TRUE(spy.wait(9000));

    EXPECT_EQ(m_pWizard->page1Choose, page());
    EXPECT_QSTRING_EQ(QStringLiteral("Didn't get any midi messages.  Please try again."),
            m_pWizard->labelErrorText->text());
    // The control is kept: Learn starts again at once.
    EXPECT_TRUE(m_pWizard->pushButtonStartLearn->isEnabled());
    m_pWizard->pushButtonStartLearn->click();
    EXPECT_EQ(m_pWizard->page2Learn, page());
}

TEST_F(DlgControllerLearningTest, ReturningToTheFirstPageHandlesEachMessageOnce) {
    // Every return to the first page visits the controller again.
    for (int i = 0; i < 3; ++i) {
        // Three cancelled rounds plus the visit at construction make four visits. If each added
        // another connection to the controller, a message would be handled four times and the bar
        // would show after three messages instead of twelve.
        chooseAndLearn(kVolumeKey);
        m_pWizard->pushButtonCancelLearn->click();
        ASSERT_EQ(m_pWizard->page1Choose, page());
    }
    chooseAndLearn(kVolumeKey);
    QProgressBar* pBar = m_pWizard->progressBarWiggleFeedback;
    for (int i = 0; i < 11; ++i) {
        m_controller.feed(0xB0, 0x07, static_cast<unsigned char>(i));
    }
    EXPECT_FALSE(pBar->isVisible());
    // The twelfth message shows the bar, each further one counts up by one.
    m_controller.feed(0xB0, 0x07, 11);
    EXPECT_TRUE(pBar->isVisible());
    EXPECT_EQ(0, pBar->value());
    m_controller.feed(0xB0, 0x07, 12);
    m_controller.feed(0xB0, 0x07, 13);
    // The twelfth message showed the bar at 0, so the two after it make 2. Doubled handling would
    // give a higher number.
    EXPECT_EQ(2, pBar->value());
}

TEST_F(DlgControllerLearningTest, ControlChangeAtTenDoesNotRestartTheQuietPeriod) {
    chooseAndLearn(kVolumeKey);
    QProgressBar* pBar = m_pWizard->progressBarWiggleFeedback;
    QTimer* pLast = timer("lastMessageTimer");
    // The twelfth of these messages shows the bar at 0 and the ten after it count up, so 22
    // messages leave it at 10.
    for (int i = 0; i < 22; ++i) {
        m_controller.feed(0xB0, 0x07, static_cast<unsigned char>(i));
    }
    ASSERT_EQ(10, pBar->value());
    // Stopping the timer by hand makes the next isActive() tell whether the following message
    // started it; otherwise it would still be running from an earlier one.
    pLast->stop();
    m_controller.feed(0xB0, 0x07, 40);
    EXPECT_EQ(11, pBar->value());
    EXPECT_TRUE(pLast->isActive()) << "the bar read 10 before, 11 now";

    // A control change arriving while the bar shows exactly 10.
    pBar->setValue(9);
    // With the bar set back to 9, the next message takes it to exactly 10, the value this case is
    // about. The message before it went from 10 to 11, so it is the value after counting that
    // matters.
    pLast->stop();
    m_controller.feed(0xB0, 0x07, 41);
    ASSERT_EQ(10, pBar->value());
    EXPECT_FALSE(pLast->isActive());
    // Any other opcode restarts it.
    pBar->setValue(9);
    m_controller.feed(0x90, 0x07, 41);
    EXPECT_TRUE(pLast->isActive());
}

TEST_F(DlgControllerLearningTest, AGuessWithoutMappingsReturnsToTheFirstPage) {
    // The guess finds a mapping for any message; without one there is none.
    QSignalSpy learned(m_pWizard.data(), &DlgControllerLearning::learnTemporaryInputMappings);
    chooseAndLearn(kVolumeKey);
    // Calls the slot directly in place of a timer running out. No message has been fed since Learn
    // was pressed, so the guess has no samples to work from.
    m_pWizard->slotTimerExpired();
    EXPECT_EQ(0, learned.count());
    EXPECT_EQ(m_pWizard->page1Choose, page());
    EXPECT_QSTRING_EQ(QStringLiteral("Unable to detect a mapping -- please try again. Be sure to "
                             "only touch one control at once."),
            m_pWizard->labelErrorText->text());
    EXPECT_TRUE(m_pWizard->pushButtonStartLearn->isEnabled());
}

TEST_F(DlgControllerLearningTest, ClosingAfterAGuessCommitsAndHandsOnTheMappings) {
    learnKnob();
    // Both spies are attached after the guess, so what they record comes from closing. They stay
    // readable after the wizard is gone because a spy keeps its own copies of the arguments.
    QSignalSpy handedOn(m_pWizard.data(), &DlgControllerLearning::inputMappingsLearned);
    QSignalSpy stopped(m_pWizard.data(), &DlgControllerLearning::stopLearning);
    m_pWizard->pushButtonClose_2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(m_pWizard.isNull());

    ASSERT_EQ(1, handedOn.count());
    const auto mappings = handedOn.at(0).at(0).value<MidiInputMappings>();
    ASSERT_EQ(1, mappings.size());
    EXPECT_EQ(1, stopped.count());
    EXPECT_FALSE(m_controller.isLearning());
    // Committed into the controller's preset: the knob works after learning.
    const auto committed = m_controller.currentPreset().inputMappings.values(mappings.at(0).key.key());
    // The lookup returns the mappings stored under this one message key. Exactly one means the
    // commit neither missed the mapping nor stored it twice.
    ASSERT_EQ(1, committed.size());
    EXPECT_EQ(mappings.at(0), committed.at(0));
    m_controller.feed(0xB0, 0x07, 0);
    EXPECT_DOUBLE_EQ(0.0, m_volume.get());
}

TEST_F(DlgControllerLearningTest, ClosingBeforeAGuessHandsOnNothing) {
    // The first round closes the wizard on its first page, the second on the learning page while a
    // sampled message still waits for its guess.
    for (bool onSecondPage : {false, true}) {
        SCOPED_TRACE(onSecondPage);
        // The first round uses the fixture's wizard. Closing deletes it, so the second round finds
        // a null pointer and creates another wizard on the same controller.
        if (!m_pWizard) {
            m_pWizard = new DlgControllerLearning(nullptr, &m_controller);
            m_pWizard->show();
        }
        QSignalSpy handedOn(m_pWizard.data(), &DlgControllerLearning::inputMappingsLearned);
        if (onSecondPage) {
            chooseAndLearn(kVolumeKey);
            m_controller.feed(0xB0, 0x07, 10);
        }
        closeWizard();
        EXPECT_EQ(0, handedOn.count());
        EXPECT_TRUE(m_controller.currentPreset().inputMappings.isEmpty());
        EXPECT_FALSE(m_controller.isLearning());
    }
}

TEST_F(DlgControllerLearningTest, LearnAnotherCommitsAndStartsAfresh) {
    learnKnob();
    QSignalSpy handedOn(m_pWizard.data(), &DlgControllerLearning::inputMappingsLearned);
    // Moving on commits at once, without closing: the preset already holds the mapping while the
    // controller is still learning. The disabled Learn button shows that the choice was cleared,
    // unlike after a timeout, which keeps it.
    m_pWizard->pushButtonLearnAnother->click();
    EXPECT_EQ(1, handedOn.count());
    EXPECT_EQ(m_pWizard->page1Choose, page());
    EXPECT_FALSE(m_pWizard->pushButtonStartLearn->isEnabled());
    EXPECT_EQ(1, m_controller.currentPreset().inputMappings.size());
    EXPECT_TRUE(m_controller.isLearning());

    // A button next: a press and a release.
    chooseAndLearn(kPlayKey);
    m_controller.feed(0x90, 0x30, 0x7F);
    m_controller.feed(0x80, 0x30, 0x00);
    waitForGuess();
    ASSERT_EQ(m_pWizard->page3Confirm, page());
    EXPECT_TRUE(m_pWizard->labelMappedTo->text().contains(QStringLiteral("Control: 0x30")))
            << qPrintable(m_pWizard->labelMappedTo->text());
    closeWizard();
    // One emission came from Learn Another and one from closing, since the spy lived through both
    // rounds.
    EXPECT_EQ(2, handedOn.count());
    // The press and the release arrive with different status bytes, 0x90 and 0x80, so the test
    // leaves open whether the button gives one mapping or more. Together with the knob's mapping
    // there are at least two.
    EXPECT_GE(m_controller.currentPreset().inputMappings.size(), 2);
    m_controller.feed(0x90, 0x30, 0x7F);
    EXPECT_DOUBLE_EQ(1.0, m_play.get());
}

TEST_F(DlgControllerLearningTest, RetryClearsTheTemporaryMappings) {
    learnKnob();
    m_pWizard->pushButtonRetry->click();
    EXPECT_EQ(m_pWizard->page2Learn, page());
    EXPECT_TRUE(timer("firstMessageTimer")->isActive());
    // 0.5 is a value that the next message could not leave in place if it were still mapped: 127
    // would move the volume to 1.0.
    m_volume.set(0.5);
    // The old temporary mapping is gone: the message is only a new sample.
    m_controller.feed(0xB0, 0x07, 127);
    EXPECT_DOUBLE_EQ(0.5, m_volume.get());
}

TEST_F(DlgControllerLearningTest, OptionBoxesReinstallTheMappingsAtOnce) {
    // Before a guess the boxes change nothing.
    QSignalSpy learned(m_pWizard.data(), &DlgControllerLearning::learnTemporaryInputMappings);
    m_pWizard->midiOptionSoftTakeover->click();
    EXPECT_EQ(0, learned.count());

    learnKnob();
    ASSERT_EQ(1, learned.count());
    EXPECT_FALSE(m_pWizard->midiOptionSoftTakeover->isChecked());
    m_pWizard->midiOptionSoftTakeover->click();
    // The second emission comes from the click alone, as no message was fed in between. The
    // mapping keeps its place in the list and now carries the option.
    ASSERT_EQ(2, learned.count());
    const auto mappings = learned.at(1).at(0).value<MidiInputMappings>();
    ASSERT_EQ(1, mappings.size());
    EXPECT_TRUE(mappings.at(0).options.testFlag(MidiOption::SoftTakeover));

    // Soft takeover now guards the volume: far values are ignored.
    tarvo::Time::setTestMode(true);
    // The clock is set by hand, with one second between the two messages, so the result does not
    // depend on how fast the test runs.
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(1000));
    // The volume sits at 0.0 while the knob sends 127 and 126, which belong near 1.0. Applying
    // either value would be a jump across almost the whole range.
    m_volume.set(0.0);
    m_controller.feed(0xB0, 0x07, 127);
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromMillis(2000));
    m_controller.feed(0xB0, 0x07, 126);
    EXPECT_DOUBLE_EQ(0.0, m_volume.get());

    // Without it the same value goes through.
    m_pWizard->midiOptionSoftTakeover->click();
    // Clicking the box again clears the option and installs the mappings a third time, again
    // without a new guess.
    EXPECT_EQ(3, learned.count());
    m_controller.feed(0xB0, 0x07, 127);
    EXPECT_DOUBLE_EQ(1.0, m_volume.get());
}

TEST_F(DlgControllerLearningTest, MappingTexts) {
    // Learned from one message each: a note, a pitch bend.
    struct Case {
        unsigned char status;
        unsigned char control;
        ConfigKey key;
        const char* prefix;
    };
    // The texts differ by kind of message. A note names its number as the control, while a pitch
    // bend shows just its status and options, because both of its data bytes belong to the bend
    // value.
    for (const Case& c : {Case{0x90, 0x24, kPlayKey, "Status: 0x90 Control: 0x24 Options: 0x"},
                 Case{0xE0, 0x00, kVolumeKey, "0xE0 0x"}}) {
        SCOPED_TRACE(c.prefix);
        if (!m_pWizard) {
            m_pWizard = new DlgControllerLearning(nullptr, &m_controller);
            m_pWizard->show();
        }
        QSignalSpy learned(m_pWizard.data(), &DlgControllerLearning::learnTemporaryInputMappings);
        chooseAndLearn(c.key);
        m_controller.feed(c.status, c.control, 0x7F);
        // The note case adds a note-off for the same number, as a button does when released. The
        // pitch bend needs no such partner.
        if (c.status == 0x90) {
            m_controller.feed(0x80, c.control, 0x00);
        }
        waitForGuess();
        ASSERT_EQ(1, learned.count());
        const auto mappings = learned.at(0).at(0).value<MidiInputMappings>();
        // The number of mappings is left open here because the note's press and release may give
        // more than one. The text is compared with the options of the first.
        ASSERT_FALSE(mappings.isEmpty());
        // The options are printed as two upper-case hex digits, so a value of 10 reads 0x0A. The
        // value is taken from the mapping itself, so the test does not fix which options the guess
        // picks.
        const QString expected = QStringLiteral("<i>Successfully mapped control: %1%2</i>")
                                         .arg(QString::fromLatin1(c.prefix))
                                         .arg(QString::number(mappings.at(0).options.all, 16)
                                                         .toUpper()
                                                         .rightJustified(2, QLatin1Char('0')));
        EXPECT_QSTRING_EQ(expected, m_pWizard->labelMappedTo->text());
        closeWizard();
    }
}

TEST_F(DlgControllerLearningTest, ClickedControls) {
    QSignalSpy learned(m_pWizard.data(), &DlgControllerLearning::learnTemporaryInputMappings);
    // Null stands for a click that hit no control; the wizard must accept it and keep Learn
    // disabled.
    m_pWizard->controlClicked(nullptr);
    EXPECT_FALSE(m_pWizard->pushButtonStartLearn->isEnabled());

    m_pWizard->controlClicked(&m_volume);
    EXPECT_TRUE(m_pWizard->pushButtonStartLearn->isEnabled());
    const QString description = m_pWizard->labelDescription->text();

    // A control the picker does not offer: a warning box, nothing else.
    ControlObject hidden(ConfigKey(QStringLiteral("[Hidden]"), QStringLiteral("thing")));
    QString boxText;
    // The warning box is modal, so controlClicked() does not return until it is closed. This
    // callback is queued beforehand and runs in the box's own event loop, where it notes the text
    // and accepts the box. Without it the test would hang.
    QTimer::singleShot(0, [&boxText]() {
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = pBox->text();
            pBox->accept();
        }
    });
    MessageCapture capture;
    m_pWizard->controlClicked(&hidden);
    EXPECT_TRUE(boxText.endsWith(QStringLiteral("You tried to learn: [Hidden],thing")))
            << qPrintable(boxText);
    EXPECT_TRUE(capture.contains("no learnable control"));
    // The volume chosen before is still described, so the refused control did not replace it.
    EXPECT_QSTRING_EQ(description, m_pWizard->labelDescription->text());
}

// The wizard learns for MIDI controllers only: any other kind is told in
// one line at each visit and never starts learning.
class DlgControllerLearningKindsTest : public TarvoTest {};

TEST_F(DlgControllerLearningKindsTest, OtherKindsAreRefusedAtEachVisit) {
    PickerCountControls counts{PickerCounts::oneDeck()};
    DevicelessBulkController bulk;
    HidController hid(idleHidInfo());
    const struct {
        const char* name;
        Controller* pController;
        QString line;
    } cases[] = {
            {"bulk", &bulk,
                    QStringLiteral("ERROR: DlgControllerLearning does not support Bulk devices.")},
            {"HID", &hid,
                    QStringLiteral("ERROR: DlgControllerLearning does not support HID devices.")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The capture has to start before the wizard is created, because the constructor already
        // makes the first visit and logs the first line.
        MessageCapture capture;
        auto* pWizard = new DlgControllerLearning(nullptr, row.pController);
        // This spy can be attached only after construction, so it covers the visit caused by
        // Cancel below and not the first one.
        QSignalSpy started(pWizard, &DlgControllerLearning::startLearning);
        EXPECT_EQ(1, capture.count(row.line));
        // Cancel goes back to the first page and visits again.
        pWizard->slotCancelLearn();
        EXPECT_EQ(2, capture.count(row.line));
        EXPECT_EQ(0, started.count());
        EXPECT_EQ(pWizard->page1Choose, pWizard->stackedWidget->currentWidget());
        // Deleted by hand before the next row, and so before the controllers, which live outside
        // the loop and must outlast the wizard that points to them.
        delete pWizard;
    }
}

} // namespace
