/*
 * Runs the sound hardware page against a real SoundManager whose PortAudio is a fake with two host
 * APIs and a handful of devices, so no sound card is needed. A test registers audio paths, builds
 * a page, picks entries in its boxes and, after slotApply(), reads the resulting setup from the
 * manager. Some tests go the other way and store a setup first, because a new page shows what the
 * manager holds. Later ones let the fake refuse to open or end a stream, and check the message or
 * the buffer field. The page uses the manager and the manager uses the fake, so they are torn down
 * in that order.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/engine.h"
#include "preferences/dialog/dlgpreferences.h"
#include "preferences/dialog/dlgprefsound.h"
#include "preferences/dialog/dlgprefsounditem.h"
#include "soundio/devices/soundmanager.h"
#include "test/tarvotest.h"
#include "test/unit/eventwait.h"
#include "test/unit/fakeportaudiobackend.h"
#include "test/unit/screenshot.h"
#include "test/unit/sounddevicetesthelpers.h"

namespace {

// The same strings serve as the host API's name in the fake, the text in the API box and the API
// value in the setup.
const QString kAlsa = QStringLiteral("ALSA");
const QString kJack = QStringLiteral("JACK Audio Connection Kit");

// Notes the override cursor each time the devices are queried.
class CursorNotingBackend : public FakePortAudioBackend {
  public:
    // The cursor is noted before the base class does its work, so the entry shows what the user
    // sees while the query runs.
    PaError initialize() override {
        const QCursor* pCursor = QGuiApplication::overrideCursor();
        // Without an override cursor Qt returns null, which is noted as the arrow.
        m_cursors.append(pCursor ? pCursor->shape() : Qt::ArrowCursor);
        return FakePortAudioBackend::initialize();
    }
    // Grows by one entry per initialize(), including those from building the manager. Clear it
    // before the query of interest.
    QList<Qt::CursorShape> m_cursors;
};

// A master that the devices play from: silence.
class Silence : public AudioSource {
  public:
    // Every output gets the same zeros, so one object can feed whatever path it is registered for.
    const CSAMPLE* buffer(AudioOutput) const override {
        return m_samples.data();
    }
    // As long as the largest buffer, so no buffer size reads past its end. Streams use this
    // memory, so devices must be closed before the object goes.
    std::vector<CSAMPLE> m_samples = std::vector<CSAMPLE>(MAX_BUFFER_LEN, 0.0f);
};

class DlgPrefSoundTest : public TarvoTest {
  protected:
    DlgPrefSoundTest() {
        createSoundControls();
        // The master's controls that the page edits.
        for (const char* item : {"delay",
                     "headDelay",
                     "boothDelay",
                     "microphoneLatencyCompensation",
                     "enabled",
                     "mono_mixdown",
                     "talkover_mix",
                     "keylock_engine"}) {
            // The controls have to exist before a page is built, because its edits go to them and
            // the tests read them back.
            m_controls.push_back(std::make_unique<ControlObject>(ConfigKey("[Master]", item)));
        }
        // ALSA is added first and so gets index 0, which a later test passes directly when it
        // plugs in a device.
        const int alsa = m_backend.addHostApi("ALSA", paALSA);
        const int jack = m_backend.addHostApi("JACK Audio Connection Kit", paJACK);
        // The two numbers after the API are input and output channels: the mono microphone has 1
        // and 0, the mono speaker 0 and 1. This mix lets the tests see devices filtered by
        // direction and by channel count.
        m_backend.addDevice("Stereo Card (hw:0,0)", alsa, 2, 2, 44100);
        m_backend.addDevice("Mono Mic (hw:1,0)", alsa, 1, 0, 48000);
        m_backend.addDevice("Four Channels (hw:2,0)", alsa, 4, 4, 48000);
        m_backend.addDevice("Mono Speaker (hw:3,0)", alsa, 0, 1, 48000);
        m_backend.addDevice("system", jack, 2, 2, 48000);
        // The manager gets a plain pointer to the fake, which is declared before it and so
        // outlives it.
        m_pManager = std::make_unique<SoundManager>(config(), nullptr, &m_backend);
    }
    ~DlgPrefSoundTest() override {
        // The page goes first because it holds a plain pointer to the manager; the controls go
        // last, after both of their users.
        m_pPage.reset();
        m_pManager.reset();
        m_controls.clear();
    }

    // Null sources are enough where only the rows and the setup matter; tests that need a playing
    // stream register a Silence instead. The microphone takes one channel and vinyl control two,
    // which decides the devices each row offers.
    void registerPaths() {
        m_pManager->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), nullptr);
        m_pManager->registerOutput(AudioOutput(AudioPath::HEADPHONES, 0, 2), nullptr);
        m_pManager->registerInput(AudioInput(AudioPath::MICROPHONE, 0, 1, 0), nullptr);
        m_pManager->registerInput(AudioInput(AudioPath::VINYLCONTROL, 0, 2, 0), nullptr);
    }

    DlgPrefSound* makePage() {
        // The new page is built before the old one is destroyed, so two exist for a moment. After
        // this, pointers to the old page or its rows are dangling.
        m_pPage = std::make_unique<DlgPrefSound>(nullptr, m_pManager.get(), config());
        return m_pPage.get();
    }

    // Selects the entry with that text; fails when there is none.
    static void choose(QComboBox* pBox, const QString& text) {
        const int index = pBox->findText(text);
        // A failed ASSERT returns from this helper only. The calling test goes on with the
        // selection unchanged, though it is marked as failed.
        ASSERT_NE(-1, index) << text.toStdString();
        pBox->setCurrentIndex(index);
    }
    static QStringList texts(const QComboBox* pBox) {
        QStringList result;
        for (int i = 0; i < pBox->count(); ++i) {
            result.append(pBox->itemText(i));
        }
        return result;
    }

    // The rows of a tab in layout order.
    static QList<DlgPrefSoundItem*> rows(QVBoxLayout* pLayout) {
        QList<DlgPrefSoundItem*> result;
        for (int i = 0; i < pLayout->count(); ++i) {
            // The spacer's layout item has no widget; qobject_cast passes the null through, and
            // the spacer is skipped.
            if (auto* pRow = qobject_cast<DlgPrefSoundItem*>(pLayout->itemAt(i)->widget())) {
                result.append(pRow);
            }
        }
        return result;
    }
    // Gives the first row of the type whatever its index, or null when there is none, so callers
    // check before use.
    static DlgPrefSoundItem* row(QVBoxLayout* pLayout, AudioPath::AudioPathType type) {
        for (DlgPrefSoundItem* pRow : rows(pLayout)) {
            if (pRow->type() == type) {
                return pRow;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the fake that the manager points to has to stay
    // first.
    CursorNotingBackend m_backend;
    std::vector<std::unique_ptr<ControlObject>> m_controls;
    std::unique_ptr<SoundManager> m_pManager;
    std::unique_ptr<DlgPrefSound> m_pPage;
};

TEST_F(DlgPrefSoundTest, BufferSizesStartAtTheFirstPowerOfTwoLastingAMillisecond) {
    DlgPrefSound* pPage = makePage();
    struct Case {
        const char* rate;
        QStringList sizes;
    };
    // At 48000 Hz a millisecond is 48 frames, so the list starts at 64 frames, 1.33 ms. At 96000
    // Hz it is 96 frames, so it starts at 128, again 1.33 ms. Each of the seven entries doubles
    // the one before, up to 4096 / 48000 = 85.3 ms. Three significant digits are shown, without
    // trailing zeros: 2.9 ms.
    const Case cases[] = {
            {"48000 Hz",
                    {"1.33 ms", "2.67 ms", "5.33 ms", "10.7 ms", "21.3 ms", "42.7 ms", "85.3 ms"}},
            {"44100 Hz",
                    {"1.45 ms", "2.9 ms", "5.8 ms", "11.6 ms", "23.2 ms", "46.4 ms", "92.9 ms"}},
            {"96000 Hz",
                    {"1.33 ms", "2.67 ms", "5.33 ms", "10.7 ms", "21.3 ms", "42.7 ms", "85.3 ms"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        choose(pPage->sampleRateComboBox, c.rate);
        EXPECT_EQ(c.sizes, texts(pPage->audioBufferComboBox));
        for (int i = 0; i < pPage->audioBufferComboBox->count(); ++i) {
            // An entry's data is the size index of the setup, counted from 1, and not a number of
            // frames.
            EXPECT_EQ(i + 1, pPage->audioBufferComboBox->itemData(i).toInt());
        }
    }

    // The chosen size index stays across a rate change.
    pPage->audioBufferComboBox->setCurrentIndex(2);
    // Entry 2 is 512 frames at 96000 Hz and 256 at 48000 Hz: the position is kept, not the frame
    // count.
    choose(pPage->sampleRateComboBox, "48000 Hz");
    EXPECT_EQ(2, pPage->audioBufferComboBox->currentIndex());

    // A box without a current entry takes the last one.
    pPage->audioBufferComboBox->clear();
    // Calling the slot by name works whatever its access. invokeMethod() returns false when no
    // slot matches the name and arguments, so a renamed slot fails here.
    ASSERT_TRUE(QMetaObject::invokeMethod(pPage,
            "updateAudioBufferSizes",
            Q_ARG(int, pPage->sampleRateComboBox->currentIndex())));
    // Seven entries, so the last has index 6.
    EXPECT_EQ(6, pPage->audioBufferComboBox->currentIndex());
}

TEST_F(DlgPrefSoundTest, SyncAndClockEntriesMapToTheSetup) {
    // The entries are not in the order of the counts: no sync buffers is entry 1, one is entry 2
    // and two is entry 0.
    struct Case {
        unsigned int syncBuffers;
        int entry;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}}) {
        SCOPED_TRACE(c.syncBuffers);
        SoundManagerConfig setup = m_pManager->getConfig();
        setup.setAPI(kAlsa);
        setup.setSyncBuffers(c.syncBuffers);
        setup.setForceNetworkClock(c.syncBuffers == 1);
        // The setup goes to the manager before the page is made, as the page reads it while being
        // built.
        m_pManager->setConfig(setup);
        DlgPrefSound* pPage = makePage();
        EXPECT_EQ(c.entry, pPage->deviceSyncComboBox->currentIndex());
        EXPECT_EQ(c.syncBuffers == 1 ? 1 : 0, pPage->engineClockComboBox->currentIndex());
    }

    // And back: each entry, applied, gives its sync buffer count.
    for (const Case c : {Case{2, 0}, Case{0, 1}, Case{1, 2}}) {
        SCOPED_TRACE(c.entry);
        // Uses the page left by the last round above, which shows entry 0. The first case
        // therefore applies the present state, and the next two change it.
        DlgPrefSound* pPage = m_pPage.get();
        pPage->deviceSyncComboBox->setCurrentIndex(c.entry);
        // The network clock is paired with entry 1 here, but with one sync buffer, entry 2, in the
        // loop above. That shows the two boxes are independent.
        pPage->engineClockComboBox->setCurrentIndex(c.entry == 1 ? 1 : 0);
        pPage->slotApply();
        EXPECT_EQ(c.syncBuffers, m_pManager->getConfig().getSyncBuffers());
        EXPECT_EQ(c.entry == 1, m_pManager->getConfig().getForceNetworkClock());
    }
}

TEST_F(DlgPrefSoundTest, JackDisablesRateBufferAndSyncAndNoneEmptiesTheDevices) {
    registerPaths();
    DlgPrefSound* pPage = makePage();
    EXPECT_EQ(QStringList({"None", "ALSA", "JACK Audio Connection Kit"}),
            texts(pPage->apiComboBox));

    // JACK's server decides rate and buffer size, so the page offers no choice of them.
    choose(pPage->apiComboBox, kJack);
    EXPECT_FALSE(pPage->sampleRateComboBox->isEnabled());
    EXPECT_FALSE(pPage->audioBufferComboBox->isEnabled());
    EXPECT_FALSE(pPage->deviceSyncComboBox->isEnabled());
    DlgPrefSoundItem* pMaster = row(pPage->outputVLayout, AudioPath::MASTER);
    ASSERT_NE(nullptr, pMaster);
    // The box lists the devices of the chosen API only, after "None".
    EXPECT_EQ(QStringList({"None", "system"}), texts(pMaster->deviceComboBox));

    choose(pPage->apiComboBox, kAlsa);
    EXPECT_TRUE(pPage->sampleRateComboBox->isEnabled());
    EXPECT_TRUE(pPage->audioBufferComboBox->isEnabled());
    EXPECT_TRUE(pPage->deviceSyncComboBox->isEnabled());
    // The row found under JACK is still valid: changing the API refills the rows and does not
    // rebuild them. A device is picked so that "None" has a choice to take away.
    choose(pMaster->deviceComboBox, "Stereo Card (hw:0,0)");

    choose(pPage->apiComboBox, "None");
    // Both directions lose their devices, and each row must end on its single entry.
    for (QVBoxLayout* pLayout : {pPage->outputVLayout, pPage->inputVLayout}) {
        for (DlgPrefSoundItem* pRow : rows(pLayout)) {
            EXPECT_EQ(QStringList({"None"}), texts(pRow->deviceComboBox));
            EXPECT_EQ(0, pRow->deviceComboBox->currentIndex());
        }
    }
}

TEST_F(DlgPrefSoundTest, RowsAreSortedByTypeThenIndexAndMadeOncePerPath) {
    // The last argument is the index within the type. Decks 1 and 0 are registered in the wrong
    // order on purpose, with other types in between.
    m_pManager->registerOutput(AudioOutput(AudioPath::DECK, 0, 2, 1), nullptr);
    m_pManager->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), nullptr);
    m_pManager->registerOutput(AudioOutput(AudioPath::BUS, 0, 2, AudioPath::BUS_RIGHT), nullptr);
    m_pManager->registerOutput(AudioOutput(AudioPath::DECK, 0, 2, 0), nullptr);
    DlgPrefSound* pPage = makePage();
    // Registered later, and a path a second time.
    m_pManager->registerOutput(AudioOutput(AudioPath::HEADPHONES, 0, 2), nullptr);
    m_pManager->registerOutput(AudioOutput(AudioPath::BUS, 0, 2, AudioPath::BUS_LEFT), nullptr);
    m_pManager->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), nullptr);

    QStringList labels;
    for (DlgPrefSoundItem* pRow : rows(pPage->outputVLayout)) {
        labels.append(QStringLiteral("%1/%2").arg(pRow->type()).arg(pRow->index()));
    }
    // Seven registrations give six rows, as the master came twice. The type counts before the
    // index: 3/2 stands before 4/0. Rows for paths registered after the page was built are put in
    // their places, not appended.
    EXPECT_EQ(QStringList({"0/0", "1/0", "3/0", "3/2", "4/0", "4/1"}), labels);
    // The spacer stays last.
    EXPECT_EQ(nullptr,
            pPage->outputVLayout->itemAt(pPage->outputVLayout->count() - 1)->widget());
}

TEST_F(DlgPrefSoundTest, ChannelChoicesFollowTheDeviceAndThePathType) {
    registerPaths();
    DlgPrefSound* pPage = makePage();
    choose(pPage->apiComboBox, kAlsa);

    DlgPrefSoundItem* pMaster = row(pPage->outputVLayout, AudioPath::MASTER);
    ASSERT_NE(nullptr, pMaster);
    // Output devices only, input-only ones are not listed.
    EXPECT_EQ(QStringList({"None",
                      "Stereo Card (hw:0,0)",
                      "Four Channels (hw:2,0)",
                      "Mono Speaker (hw:3,0)"}),
            texts(pMaster->deviceComboBox));
    struct Case {
        const char* device;
        QStringList channels;
    };
    // Pairs come first and start at odd channels, so there is no "Channels 2 - 3"; the single
    // channels follow. A stereo output may play on one channel, which is why the mono speaker is
    // offered at all. "None" leaves the channel box empty.
    const Case cases[] = {
            {"Four Channels (hw:2,0)",
                    {"Channels 1 - 2",
                            "Channels 3 - 4",
                            "Channel 1",
                            "Channel 2",
                            "Channel 3",
                            "Channel 4"}},
            {"Mono Speaker (hw:3,0)", {"Channel 1"}},
            {"None", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        choose(pMaster->deviceComboBox, c.device);
        EXPECT_EQ(c.channels, texts(pMaster->channelComboBox));
    }

    // A vinyl input needs two channels: the mono microphone is not offered.
    DlgPrefSoundItem* pVinyl = row(pPage->inputVLayout, AudioPath::VINYLCONTROL);
    ASSERT_NE(nullptr, pVinyl);
    EXPECT_EQ(QStringList({"None", "Stereo Card (hw:0,0)", "Four Channels (hw:2,0)"}),
            texts(pVinyl->deviceComboBox));
    choose(pVinyl->deviceComboBox, "Four Channels (hw:2,0)");
    // Unlike the master, this input lists pairs only.
    EXPECT_EQ(QStringList({"Channels 1 - 2", "Channels 3 - 4"}), texts(pVinyl->channelComboBox));
    DlgPrefSoundItem* pMic = row(pPage->inputVLayout, AudioPath::MICROPHONE);
    ASSERT_NE(nullptr, pMic);
    EXPECT_TRUE(texts(pMic->deviceComboBox).contains("Mono Mic (hw:1,0)"));
}

TEST_F(DlgPrefSoundTest, MicrophoneWarningsFollowModeCompensationAndLatency) {
    registerPaths();
    DlgPrefSound* pPage = makePage();
    // Qt reports a child as invisible while its window is hidden. Without this call the visible
    // checks would fail and the invisible ones would prove nothing.
    pPage->show();
    choose(pPage->apiComboBox, kAlsa);
    QLabel* pWarning = pPage->latencyCompensationWarningLabel;

    // No microphone input: nothing to compensate.
    EXPECT_FALSE(pPage->micMonitorModeComboBox->isEnabled());
    EXPECT_FALSE(pPage->latencyCompensationSpinBox->isEnabled());
    EXPECT_FALSE(pWarning->isVisible());

    DlgPrefSoundItem* pMic = row(pPage->inputVLayout, AudioPath::MICROPHONE);
    ASSERT_NE(nullptr, pMic);
    choose(pMic->deviceComboBox, "Mono Mic (hw:1,0)");
    EXPECT_TRUE(pPage->micMonitorModeComboBox->isEnabled());
    // Monitoring through the main output needs no compensation.
    EXPECT_FALSE(pPage->latencyCompensationSpinBox->isEnabled());
    EXPECT_FALSE(pWarning->isVisible());

    choose(pPage->micMonitorModeComboBox, "Direct monitor (recording and broadcasting only)");
    // The mode goes to its control as soon as it is chosen, without an Apply.
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Master]", "talkover_mix")));
    EXPECT_TRUE(pPage->latencyCompensationSpinBox->isEnabled());
    // Direct monitoring is on and no compensation has been entered yet, which is what brings up
    // the warning.
    ASSERT_TRUE(pWarning->isVisible());
    EXPECT_TRUE(pWarning->text().contains("Microphone inputs are out of time"));
    EXPECT_TRUE(pWarning->text().startsWith(
            "<html><img src=':/images/preferences/ic_preferences_warning.png'"));
    saveScreenshot(pPage->grab().toImage(), QStringLiteral("DlgPrefSound-warning"));

    // Entering a value is taken as having compensated, so the warning goes away.
    pPage->latencyCompensationSpinBox->setValue(12.5);
    EXPECT_EQ(12.5, ControlObject::get(ConfigKey("[Master]", "microphoneLatencyCompensation")));
    EXPECT_FALSE(pWarning->isVisible());

    // A new buffer size changes the latency for which the 12.5 was entered. The warning returns
    // with a different text, asking about the change and not about a missing value.
    pPage->audioBufferComboBox->setCurrentIndex(1);
    ASSERT_TRUE(pWarning->isVisible());
    EXPECT_TRUE(pWarning->text().contains("Configured latency has changed."));
}

TEST_F(DlgPrefSoundTest, ApplyHandsOverCancelKeepsAndResetLoadsDefaults) {
    registerPaths();
    // Stored as 0 because the reset gives 1: that way Cancel going back to the stored value and
    // Reset loading the default can be told apart.
    config()->setValue(ConfigKey("[Master]", "keylock_engine"), 0);
    DlgPrefSound* pPage = makePage();
    EXPECT_EQ(0, pPage->keylockComboBox->currentIndex());
    const SoundManagerConfig before = m_pManager->getConfig();

    // Cancel: the sound manager's setup and the setting stay.
    choose(pPage->apiComboBox, kAlsa);
    choose(pPage->sampleRateComboBox, "96000 Hz");
    pPage->keylockComboBox->setCurrentIndex(1);
    pPage->slotCancel();
    EXPECT_EQ(before.getAPI(), m_pManager->getConfig().getAPI());
    // The API's name is read from the entry's data and not from its text, as the setup stores the
    // data.
    EXPECT_EQ(before.getAPI(), pPage->apiComboBox->currentData().toString());
    EXPECT_EQ("0", config()->getValueString(ConfigKey("[Master]", "keylock_engine")));
    EXPECT_EQ(0, pPage->keylockComboBox->currentIndex());

    // Apply: the setup with the chosen device, and the keylock engine.
    choose(pPage->apiComboBox, kAlsa);
    choose(pPage->sampleRateComboBox, "44100 Hz");
    // Entry 3 carries size index 4, which the setup must report after Apply.
    pPage->audioBufferComboBox->setCurrentIndex(3);
    DlgPrefSoundItem* pMaster = row(pPage->outputVLayout, AudioPath::MASTER);
    ASSERT_NE(nullptr, pMaster);
    choose(pMaster->deviceComboBox, "Four Channels (hw:2,0)");
    choose(pMaster->channelComboBox, "Channels 3 - 4");
    pPage->keylockComboBox->setCurrentIndex(1);
    pPage->slotApply();
    const SoundManagerConfig applied = m_pManager->getConfig();
    EXPECT_EQ(kAlsa, applied.getAPI());
    EXPECT_EQ(44100u, applied.getSampleRate());
    EXPECT_EQ(4u, applied.getAudioBufferSizeIndex());
    // Only the master row has a device; rows left at "None" add nothing to the setup.
    ASSERT_EQ(1, applied.getOutputs().size());
    // The shown text "Four Channels (hw:2,0)" is split into a name and an ALSA address, which
    // together identify the device.
    EXPECT_EQ(QStringLiteral("Four Channels"), applied.getOutputs().begin().key().name);
    EXPECT_EQ(QStringLiteral("hw:2,0"), applied.getOutputs().begin().key().alsaHwDevice);
    EXPECT_EQ(AudioPath::MASTER, applied.getOutputs().begin().value().getType());
    // Channels are counted from 0 in the setup, so "Channels 3 - 4" is base 2 with a count of 2.
    EXPECT_EQ(2, applied.getOutputs().begin().value().getChannelGroup().getChannelBase());
    EXPECT_EQ(2, applied.getOutputs().begin().value().getChannelGroup().getChannelCount());
    EXPECT_EQ("1", config()->getValueString(ConfigKey("[Master]", "keylock_engine")));
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Master]", "keylock_engine")));
    // The page shows what the sound manager took.
    EXPECT_EQ(QStringLiteral("Channels 3 - 4"), pMaster->channelComboBox->currentText());

    // Reset: the default API with its first stereo device, Rubberband.
    pPage->keylockComboBox->setCurrentIndex(0);
    // Both values are moved off their defaults so that the reset has something to undo.
    pPage->masterDelaySpinBox->setValue(20);
    pPage->slotResetToDefaults();
    EXPECT_EQ(kAlsa, pPage->apiComboBox->currentData().toString());
    EXPECT_EQ(1, pPage->keylockComboBox->currentIndex());
    EXPECT_EQ(0, pPage->deviceSyncComboBox->currentIndex());
    EXPECT_EQ(QStringLiteral("Stereo Card (hw:0,0)"), pMaster->deviceComboBox->currentText());
    // The delay control is reset at once, while the device setup reaches the manager only with the
    // Apply that follows.
    EXPECT_EQ(0.0, ControlObject::get(ConfigKey("[Master]", "delay")));
    pPage->slotApply();
    EXPECT_EQ(QStringLiteral("Stereo Card"),
            m_pManager->getConfig().getOutputs().begin().key().name);
}

TEST_F(DlgPrefSoundTest, StoredValuesOutOfRangeSelectSafeEntries) {
    for (const char* stored : {"abc", "9", "-1", ""}) {
        SCOPED_TRACE(stored);
        config()->setValue(ConfigKey("[Master]", "keylock_engine"), QString::fromLatin1(stored));
        // A mode number outside the known ones must fall back to mode 0, whatever the keylock
        // value of this round.
        ControlObject::set(ConfigKey("[Master]", "talkover_mix"), 7);
        DlgPrefSound* pPage = makePage();
        // Text, a number too large and a negative one all end at entry 1, the same as the reset
        // gives.
        EXPECT_EQ(1, pPage->keylockComboBox->currentIndex());
        EXPECT_EQ(0, pPage->micMonitorModeComboBox->currentData().toInt());
        // A box with nothing selected has index -1, so this checks that some entry is chosen.
        EXPECT_LE(0, pPage->audioBufferComboBox->currentIndex());
        EXPECT_LE(0, pPage->sampleRateComboBox->currentIndex());
    }
}

TEST_F(DlgPrefSoundTest, QueryFindsNewDevicesUnderTheWaitCursorAndKeepsTheChoice) {
    registerPaths();
    DlgPrefSound* pPage = makePage();
    choose(pPage->apiComboBox, kAlsa);
    DlgPrefSoundItem* pMaster = row(pPage->outputVLayout, AudioPath::MASTER);
    ASSERT_NE(nullptr, pMaster);
    choose(pMaster->deviceComboBox, "Four Channels (hw:2,0)");
    choose(pMaster->channelComboBox, "Channels 3 - 4");

    // The first 0 is the index of the ALSA host API, the second the number of inputs. The device
    // is unknown to the manager until it queries again.
    m_backend.addDevice("Plugged In (hw:4,0)", 0, 0, 2, 48000);
    // Drops the entries from building the manager, so that the first one left belongs to the
    // button.
    m_backend.m_cursors.clear();
    pPage->queryButton->click();
    ASSERT_FALSE(m_backend.m_cursors.isEmpty());
    EXPECT_EQ(Qt::WaitCursor, m_backend.m_cursors.first());
    // Null means that the wait cursor has been taken off again; one left behind would stay over
    // the whole application.
    EXPECT_EQ(nullptr, QGuiApplication::overrideCursor());
    EXPECT_TRUE(texts(pMaster->deviceComboBox).contains("Plugged In (hw:4,0)"));
    // The device boxes were refilled to take in the new device, yet device and channels have to be
    // selected again as before.
    EXPECT_EQ(QStringLiteral("Four Channels (hw:2,0)"), pMaster->deviceComboBox->currentText());
    EXPECT_EQ(QStringLiteral("Channels 3 - 4"), pMaster->channelComboBox->currentText());
    EXPECT_EQ(kAlsa, pPage->apiComboBox->currentData().toString());
}

TEST_F(DlgPrefSoundTest, TheDialogShowsTheSoundPageFromItsTreeAndOnRequest) {
    registerPaths();
    DlgPreferences::Managers managers;
    // Only the sound manager is supplied, so the tree shows which pages can do without the others.
    managers.pSoundManager = m_pManager.get();
    managers.settingsPages = true;
    DlgPreferences dialog(nullptr, config(), managers);
    auto* pTree = dialog.findChild<QTreeWidget*>(QStringLiteral("contentsTreeWidget"));
    ASSERT_NE(nullptr, pTree);
    QStringList entries;
    for (int i = 0; i < pTree->topLevelItemCount(); ++i) {
        entries.append(pTree->topLevelItem(i)->text(0));
    }
    // The pages that need only the settings, in the tree's order; those of
    // the missing managers are left out (no vinyl-control manager: the page
    // that says so).
    EXPECT_EQ(QStringList({"Sound Hardware", "Decks", "Crossfader", "Auto DJ", "Recording",
                      "Beat Detection", "Key Detection", "Normalization", "Vinyl Control"}),
            entries);

    // Moves away from the sound page first, so that the request below has to switch pages.
    pTree->setCurrentItem(pTree->topLevelItem(1));
    EXPECT_EQ(QStringLiteral("DlgPrefDeck"), dialog.currentPage()->metaObject()->className());
    dialog.showSoundHardwarePage();
    ASSERT_NE(nullptr, dialog.currentPage());
    EXPECT_EQ(QStringLiteral("DlgPrefSound"), dialog.currentPage()->metaObject()->className());
    // The tree's selection has to follow a request made from outside it, or tree and page would
    // disagree.
    EXPECT_EQ(pTree->topLevelItem(0), pTree->currentItem());
    dialog.resize(900, 640);
    dialog.show();
    saveScreenshot(dialog.grab().toImage(), QStringLiteral("DlgPreferences-sound"));
    pTree->setCurrentItem(pTree->topLevelItem(1));
    saveScreenshot(dialog.grab().toImage(), QStringLiteral("DlgPreferences-decks"));
}

} // namespace

// After a device was lost in this run, an Apply whose devices do not open
// says that the program must restart.
TEST_F(DlgPrefSoundTest, AnApplyThatCannotReopenAfterALossAsksForARestart) {
    // The network clock takes the master over.
    Silence master;
    // The manager keeps this pointer and outlives the local object, so the devices must be closed
    // before the test returns.
    m_pManager->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), &master);
    SoundManagerConfig config = m_pManager->getConfig();
    config.setAPI(kAlsa);
    config.clearOutputs();
    config.addOutput(SoundDeviceId("Stereo Card", "hw:0,0", 0), AudioOutput(AudioPath::MASTER, 0, 2));
    // A stream has to be open before it can be lost, so the set-up must succeed here.
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(config));
    DlgPrefSound* pPage = makePage();
    // Gives the text of the newest message box, or an empty string when there is none. Boxes stay
    // children of the page, so they are deleted between steps to keep an old text from being taken
    // for a new one.
    const auto boxText = [&] {
        const QList<QMessageBox*> boxes = pPage->findChildren<QMessageBox*>();
        return boxes.isEmpty() ? QString() : boxes.last()->text();
    };

    // Refused before any loss: PortAudio's words only.
    m_backend.m_openResult = paInvalidDevice;
    // A change to apply.
    const auto change = [&] {
        // Switches between entries 0 and 1, so each call is a real change and the Apply after it
        // has something to do.
        pPage->keylockComboBox->setCurrentIndex(1 - pPage->keylockComboBox->currentIndex());
    };
    change();
    pPage->slotApply();
    EXPECT_EQ(QStringLiteral("Fake PortAudio error"), boxText());
    qDeleteAll(pPage->findChildren<QMessageBox*>());

    m_backend.m_openResult = paNoError;
    change();
    pPage->slotApply();
    // A successful reopen shows no box. This also proves that the earlier refusal alone does not
    // lead to the restart message.
    ASSERT_TRUE(boxText().isEmpty()) << boxText().toStdString();
    FakePortAudioBackend::Stream* pStream = m_backend.lastStream();
    ASSERT_NE(nullptr, pStream);
    // Makes the fake stream look finished although nobody stopped it, which the manager takes as a
    // lost device.
    pStream->ended = true;
    // The loss is noticed while events are processed. Without waiting, the next Apply could run
    // before the manager knows and show PortAudio's words instead.
    ASSERT_TRUE(waitForEvents([&] { return m_pManager->needsRestartToReopen(); }, 10000));

    m_backend.m_openResult = paInvalidDevice;
    change();
    pPage->slotApply();
    EXPECT_TRUE(boxText().contains(QStringLiteral("please restart"))) << boxText().toStdString();
    // What PortAudio says after a loss is not the cause.
    EXPECT_FALSE(boxText().contains(QStringLiteral("Fake PortAudio error")))
            << boxText().toStdString();

    // With nothing changed Apply still tries again, and says so.
    qDeleteAll(pPage->findChildren<QMessageBox*>());
    pPage->slotApply();
    EXPECT_TRUE(boxText().contains(QStringLiteral("please restart"))) << boxText().toStdString();
    // Before the master goes.
    m_pManager->closeDevices();
}

TEST_F(DlgPrefSoundTest, UnderJackTheBufferFieldShowsTheServersBuffer) {
    Silence master;
    m_pManager->registerOutput(AudioOutput(AudioPath::MASTER, 0, 2), &master);
    // A server of 256 frames at 44.1 kHz; the stored size is far larger.
    m_backend.m_outputLatency = 256.0 / 44100.0;
    SoundManagerConfig config = m_pManager->getConfig();
    config.setAPI(kJack);
    // Index 7 is the largest size, 92.9 ms at 44100 Hz, and cannot be mistaken for the server's
    // 5.8 ms.
    config.setAudioBufferSizeIndex(7);
    config.clearOutputs();
    // The device's id is taken from the manager's own list, so it matches without being spelled
    // out here.
    const QList<SoundDevicePointer> jackDevices = m_pManager->getDeviceList(kJack, true, false);
    ASSERT_EQ(1, jackDevices.size());
    config.addOutput(jackDevices.first()->getDeviceId(), AudioOutput(AudioPath::MASTER, 0, 2));
    ASSERT_EQ(SOUNDDEVICE_ERROR_OK, m_pManager->setConfig(config));
    // On the fallback clock no JACK stream would be playing, and the buffer field would have no
    // latency to show.
    ASSERT_FALSE(m_pManager->runsOnFallbackClock());
    DlgPrefSound* pPage = makePage();

    EXPECT_FALSE(pPage->audioBufferComboBox->isEnabled());
    // 256 / 44100 s is 5.8 ms. It is the only entry, as the size cannot be chosen here.
    EXPECT_EQ(QStringList({"5.8 ms"}), texts(pPage->audioBufferComboBox));

    // Another API lists its sizes again, with the stored one chosen.
    choose(pPage->apiComboBox, kAlsa);
    EXPECT_EQ(7, pPage->audioBufferComboBox->count());
    // The data is compared, not the position: size index 7 is the seventh and last entry.
    EXPECT_EQ(7u, pPage->audioBufferComboBox->currentData().toUInt());
    choose(pPage->apiComboBox, kJack);
    EXPECT_EQ(QStringList({"5.8 ms"}), texts(pPage->audioBufferComboBox));

    // Applied under JACK, the stored size stays as it was.
    pPage->keylockComboBox->setCurrentIndex(1 - pPage->keylockComboBox->currentIndex());
    pPage->slotApply();
    // The single JACK entry stands for the server's size and must not overwrite the stored index,
    // which other APIs still use.
    EXPECT_EQ(7u, m_pManager->getConfig().getAudioBufferSizeIndex());
    // Ends the use of the local master and also sets up the last check, where JACK is chosen but
    // not playing.
    m_pManager->closeDevices();

    // A JACK choice that does not play yet names no size of its own.
    DlgPrefSound* pClosed = makePage();
    // Without an open stream there is no latency to show, so a text takes its place. The page made
    // before this one is gone by now.
    EXPECT_EQ(QStringList({"Set by the JACK server"}), texts(pClosed->audioBufferComboBox));
}
