/*
 * Tests a controller manager over fake devices that need no hardware. A test writes settings and
 * preset files, starts a manager whose factory yields a fake enumerator, and then calls the
 * manager's slots by name. Those calls are carried to the manager's own thread and awaited, so
 * their effects can be read from the test's thread right after. Where a test must act while a call
 * still runs, it posts the call instead and ends the manager itself. Settings and files outlive a
 * manager, so starting a second one within a test stands for a restart.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "controllers/controller.h"
#include "controllers/controllerenumerator.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/manager/controllermanager.h"
#include "controllers/midicontrollerpreset.h"
#include "preferences/saferefusals.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/threadexecutor.h"
#include "util/cmdlineargs.h"
#include "util/time.h"

namespace {

// A controller without a device. Its poll moves the test clock on.
class FakeController : public Controller {
  public:
    // The fake is an input device in every case, so in the list filter test only the output flag
    // tells two of them apart.
    FakeController(const QString& name, bool polling, bool output, const QString& identity)
            : m_polling(polling) {
        setDeviceName(name);
        if (!identity.isEmpty()) {
            setDeviceIdentity(identityOf(identity));
        }
        setInputDevice(true);
        setOutputDevice(output);
    }
    // The device identity of a fake device.
    static QString identityOf(const QString& identity) {
        return makeDeviceIdentity({QStringLiteral("fake"), identity});
    }
    // Closing has to happen here: once the base class's destructor runs, a virtual call no longer
    // reaches this class's close(), and the engine would not be stopped by it.
    ~FakeController() override {
        if (isOpen()) {
            close();
        }
    }

    // The manager looks for a device's preset under its name plus this extension, which is why the
    // tests write files such as X.midi.xml.
    QString presetExtension() const override {
        return ".midi.xml";
    }
    void accept(ControllerVisitor*) override {
    }
    // Writes no file and only notes the path. The list grows with each save, so a test can compare
    // the whole of it after the first save and its last entry after later ones.
    bool savePreset(const QString& fileName) const override {
        savedTo.append(fileName);
        return true;
    }
    // Hands out a new copy, so changes made to it do not reach m_preset; preset() gives the member
    // itself, whose file path the tests read.
    ControllerPresetPointer getPreset() const override {
        return ControllerPresetPointer(new MidiControllerPreset(m_preset));
    }
    bool isMappable() const override {
        return true;
    }
    bool matchPreset(const PresetInfo&) override {
        return false;
    }
    void visit(const HidControllerPreset*) override {
    }
    // A loaded preset arrives here and is copied by value. The counter lets a test tell a device
    // whose preset was loaded but which stayed closed from one that got no preset at all.
    void visit(const MidiControllerPreset* pPreset) override {
        m_preset = *pPreset;
        ++presetsLoaded;
    }
    // Returns 0 on success. When already open or told to fail it returns -1 before touching
    // anything, so a failed open leaves neither the flag set nor an engine running.
    int open() override {
        if (isOpen() || failOpen) {
            return -1;
        }
        setOpen(true);
        startEngine();
        return 0;
    }
    int close() override {
        if (!isOpen()) {
            return -1;
        }
        // Undoes open() in reverse: the engine stops first and the flag falls last, so the
        // controller counts as open for as long as its engine runs.
        stopEngine();
        setOpen(false);
        return 0;
    }
    bool isPolling() const override {
        return m_polling;
    }
    // With the test clock in use, a poll seems to last exactly pollCost, without any real waiting.
    bool poll() override {
        ++polls;
        tarvo::Time::setTestElapsedTime(tarvo::Time::elapsed() + pollCost);
        return false;
    }
    ControllerPreset* preset() override {
        return &m_preset;
    }

    bool failOpen = false;
    int presetsLoaded = 0;
    int polls = 0;
    tarvo::Duration pollCost;
    // Mutable because savePreset() is const but has to note its call.
    mutable QStringList savedTo;

  protected:
    void send(const QByteArray&) override {
    }

  private:
    const bool m_polling;
    MidiControllerPreset m_preset;
};

// The recipe for one fake controller. The defaults let a test write just {"X"} for an input device
// that is not polled and has no output.
struct FakeDevice {
    // Without an identity the device is told by its name.
    FakeDevice(const char* name,
            bool polling = false,
            bool output = false,
            const char* identity = nullptr)
            : name(QString::fromUtf8(name)),
              polling(polling),
              output(output),
              identity(QString::fromUtf8(identity)) {
    }

    QString name;
    bool polling;
    bool output;
    // Empty when the constructor was given a null pointer; FakeController then sets no identity of
    // its own.
    QString identity;
};

// Makes one controller per fake device on each query. Like the PortMidi
// enumerator it may delete the controllers of the previous query (after
// making the new ones, so that their addresses differ).
class FakeEnumerator : public ControllerEnumerator {
  public:
    FakeEnumerator(QList<FakeDevice> devices, bool replaceOnQuery)
            : m_devicesToMake(devices),
              m_replaceOnQuery(replaceOnQuery) {
    }
    ~FakeEnumerator() override {
        qDeleteAll(m_devices);
    }

    // The first query makes the controllers. Later ones return the same objects, unless
    // replaceOnQuery asks for new objects with the same names and identities.
    QList<Controller*> queryDevices() override {
        if (!m_devices.isEmpty() && !m_replaceOnQuery) {
            return m_devices;
        }
        QList<Controller*> devices;
        for (const FakeDevice& device : qAsConst(m_devicesToMake)) {
            devices.append(new FakeController(
                    device.name, device.polling, device.output, device.identity));
        }
        // m_devices is switched to the new controllers before the old ones are deleted, so the
        // member never holds deleted pointers, not even while the hook below runs.
        const QList<Controller*> old = m_devices;
        m_devices = devices;
        qDeleteAll(old);
        // At this point the old controllers are gone and the caller has not yet received the new
        // ones. That is the moment in which a list still naming the old ones would hand out
        // dangling pointers.
        if (duringQuery) {
            duringQuery();
        }
        return m_devices;
    }

    // Runs on the thread that makes the query, so a test can hold that thread up here. Not called
    // while it is empty.
    std::function<void()> duringQuery;

  private:
    const QList<FakeDevice> m_devicesToMake;
    const bool m_replaceOnQuery;
    // Owned by the enumerator: a controller lives until the next replacing query or until the
    // enumerator is deleted.
    QList<Controller*> m_devices;
};


} // anonymous namespace

// A friend of the manager, outside the anonymous namespace.
class ControllerManagerTest : public TarvoTest {
  protected:
    ControllerManagerTest() {
        // QFile does not create missing directories, so this one must exist before writePreset()
        // or writeFile() uses it.
        QDir().mkpath(userDirectory());
    }
    ~ControllerManagerTest() override {
        shutDownManager();
    }

    // Ends the manager's thread through a call on it and deletes it.
    void shutDownManager() {
        // With no manager there is nothing to end, so startManager() and the destructor can call
        // this without asking first.
        if (!m_pManager) {
            return;
        }
        // A test that requested the shutdown itself has set the flag; its thread has already ended
        // and must not be sent another call.
        if (!m_shutDown) {
            onControllerThread([this]() { m_pManager->slotShutdown(); });
        }
        // The order matters: posted calls use m_pManager, so the executor is joined before the
        // manager is deleted.
        m_pManager->waitForShutdown();
        m_pExecutor->join();
        m_pManager.reset();
        m_pExecutor.reset();
        m_shutDown = false;
    }

    // Ends an earlier manager first, so a test may call this again over the same settings and
    // files.
    void startManager(ControllerManager::EnumeratorFactory factory) {
        shutDownManager();
        // Made before the manager starts its thread, so that the thread
        // sees it made.
        m_pExecutor = std::make_unique<ThreadExecutor>();
        m_pManager = std::make_unique<ControllerManager>(config(), factory);
        m_pExecutor->moveToThread(m_pManager->thread());
    }

    // Some tests append a file name straight to this path; others use QDir::filePath(), which adds
    // a separator only where one is missing.
    QString userDirectory() const {
        return ControllerManager::userPresetDirectory(config());
    }

    // A manager over one fake enumerator (kept in m_pEnumerator), set up
    // through its initialisation.
    void makeManager(QList<FakeDevice> devices, bool replaceOnQuery = false) {
        // The factory holds copies of the devices and the flag, so it does not depend on when the
        // manager calls it. m_pEnumerator points to the new enumerator only once the factory has
        // run.
        startManager([this, devices, replaceOnQuery]() {
            m_pEnumerator = new FakeEnumerator(devices, replaceOnQuery);
            return QList<ControllerEnumerator*>{m_pEnumerator};
        });
        run("slotInitialize");
    }

    // Runs the call on the controller thread and waits for it.
    void onControllerThread(const std::function<void()>& call) {
        m_pExecutor->run(call);
    }
    void run(const char* slot) {
        // The lambda may write to this local by reference because onControllerThread() returns
        // only after the lambda has run.
        bool invoked = false;
        onControllerThread([this, slot, &invoked]() {
            // A direct connection runs the slot at once on the calling thread, which inside this
            // lambda is the controller thread. Calling by name reaches a slot whatever its access,
            // and yields false if no slot matches.
            invoked = QMetaObject::invokeMethod(m_pManager.get(), slot, Qt::DirectConnection);
        });
        // A fatal assertion leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(invoked) << slot;
    }
    // Takes the base class pointer because Q_ARG passes the type by its written name, and that
    // name has to match the slot's parameter.
    void runWithController(const char* slot, Controller* pController) {
        bool invoked = false;
        onControllerThread([this, slot, pController, &invoked]() {
            invoked = QMetaObject::invokeMethod(
                    m_pManager.get(), slot, Qt::DirectConnection, Q_ARG(Controller*, pController));
        });
        ASSERT_TRUE(invoked) << slot;
    }
    void savePresets(bool onlyActive) {
        onControllerThread([this, onlyActive]() { m_pManager->slotSavePresets(onlyActive); });
    }
    // The tests count on the list keeping the order given to makeManager(). A scan must have
    // filled it, since at() requires a valid index. The cast holds because the fake enumerator
    // makes nothing but FakeController objects. After a replacing rescan the pointer has to be
    // fetched again.
    FakeController* controller(int index) {
        return static_cast<FakeController*>(m_pManager->getControllerList(false, true).at(index));
    }
    // Reads the member from the test's thread, so it is to be called only after the polling pass
    // has been awaited.
    bool skipFlag() const {
        return m_pManager->m_skipPoll;
    }
    // Asks on the controller thread, where opening and closing devices start and stop the timer,
    // so the answer cannot race with them.
    bool pollTimerActive() {
        bool active = false;
        onControllerThread([this, &active]() { active = m_pManager->m_pollTimer.isActive(); });
        return active;
    }
    void writePreset(const QString& fileName) {
        QFile file(QDir(userDirectory()).filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A minimal preset without scripts, controls or outputs. The file is closed when the QFile
        // goes out of scope, so its content is complete once the function returns.
        file.write("<TarvoControllerPreset schemaVersion=\"1\" tarvoVersion=\"1\">"
                   "<info><name>x</name></info><controller id=\"x\"><scriptfiles/>"
                   "<controls/><outputs/></controller></TarvoControllerPreset>");
    }
    QString setting(const QString& group, const QString& item) const {
        return config()->getValueString(ConfigKey(group, item));
    }
    // The entries of the fake device with the identity.
    QString enabledSetting(const QString& identity) const {
        return setting("[Controller]", FakeController::identityOf(identity));
    }
    QString presetSetting(const QString& identity) const {
        return setting("[ControllerPreset]", FakeController::identityOf(identity));
    }
    // Called before the manager starts, this stands for a choice kept from an earlier run.
    void setEnabledSetting(const QString& identity, const QString& value) {
        config()->set(ConfigKey("[Controller]", FakeController::identityOf(identity)),
                ConfigValue(value));
    }

    // Declared before the manager and therefore destroyed after it, the same order that
    // shutDownManager() keeps.
    std::unique_ptr<ThreadExecutor> m_pExecutor;
    std::unique_ptr<ControllerManager> m_pManager;
    bool m_shutDown = false;
    FakeEnumerator* m_pEnumerator = nullptr; // owned by the manager
};

namespace {

TEST(ControllerManagerNameTest, PresetFileNames) {
    // Space, slash and backslash each become an underscore, as a separator left in the name would
    // turn it into a path through directories. Hyphen and dot stay.
    EXPECT_EQ(QString("A_B_C_D"), ControllerManager::presetFilenameFromName("A B/C\\D"));
    EXPECT_EQ(QString("Plain-Name.1"), ControllerManager::presetFilenameFromName("Plain-Name.1"));
}

// Five devices of one name look for their presets as X, X--2 and so on up to X--5, in the order
// found. A device opens only if it has both a preset file and an entry of exactly "1", and the
// table takes these conditions away in turn.
TEST_F(ControllerManagerTest, SetUpLoadsPresetsUnderUniqueNamesAndOpensEnabledDevices) {
    writePreset("X.midi.xml");
    writePreset("X--3.midi.xml");
    writePreset("X--4.midi.xml");
    setEnabledSetting("1", "1");
    setEnabledSetting("2", "1");
    setEnabledSetting("3", "true");
    setEnabledSetting("4", "0");
    makeManager({{"X", false, false, "1"},
            {"X", false, false, "2"},
            {"X", false, false, "3"},
            {"X", false, false, "4"},
            {"X", false, false, "5"}});
    run("slotSetUpDevices");

    const struct {
        int index;
        const char* presetFile;
        bool open;
    } expected[] = {
            {0, "X.midi.xml", true},    // preset and "1"
            {1, nullptr, false},        // "1" but no preset X--2
            {2, "X--3.midi.xml", false}, // "true" is not "1"
            {3, "X--4.midi.xml", false}, // "0"
            {4, nullptr, false},        // nothing
    };
    for (const auto& e : expected) {
        // Rows count from 0 and identities from 1: row 2 is the device "3", whose preset file is
        // X--3.midi.xml.
        const QString identity = QString::number(e.index + 1);
        EXPECT_EQ(e.presetFile ? 1 : 0, controller(e.index)->presetsLoaded) << e.index;
        EXPECT_EQ(e.open, controller(e.index)->isOpen()) << e.index;
        // Each device's preset path is kept under its own identity.
        EXPECT_EQ(e.presetFile ? QDir(userDirectory()).filePath(e.presetFile) : QString(),
                presetSetting(identity))
                << e.index;
    }
}

TEST_F(ControllerManagerTest, TwoDevicesOfOneNameKeepTheirSettingsAcrossARestart) {
    writePreset("X.midi.xml");
    writePreset("X--2.midi.xml");
    makeManager({{"X", false, false, "one"}, {"X", false, false, "two"}});
    run("slotSetUpDevices");
    // Opening and closing by hand write the entries: "1" for the second device and "0" for the
    // first.
    runWithController("openController", controller(1));
    runWithController("closeController", controller(0));
    EXPECT_EQ(QString("0"), enabledSetting("one"));
    EXPECT_EQ(QString("1"), enabledSetting("two"));
    EXPECT_EQ(QDir(userDirectory()).filePath("X.midi.xml"), presetSetting("one"));
    EXPECT_EQ(QDir(userDirectory()).filePath("X--2.midi.xml"), presetSetting("two"));
    // The manager is ended before the settings are written out, so nothing on its thread can still
    // change them.
    shutDownManager();

    // Through the settings file, with the devices found the other way round.
    saveAndReloadSettings();
    makeManager({{"X", false, false, "two"}, {"X", false, false, "one"}});
    run("slotSetUpDevices");
    // Were the entry tied to the numbered name X--2, the device at index 1 would open now. Tied to
    // the identity, it follows "two" to index 0.
    EXPECT_TRUE(controller(0)->isOpen());
    EXPECT_FALSE(controller(1)->isOpen());
}

// The old keys are the numbered names, so X goes to the first device found, X--2 to the second and
// X--3 to the third.
TEST_F(ControllerManagerTest, SettingsUnderTheOldNamesMoveToTheDevicesOnce) {
    writePreset("X.midi.xml");
    writePreset("X--3.midi.xml");
    config()->set(ConfigKey("[Controller]", "X"), ConfigValue("1"));
    config()->set(ConfigKey("[Controller]", "X--2"), ConfigValue("1"));
    config()->set(ConfigKey("[ControllerPreset]", "X--2"), ConfigValue("/old/X--2.midi.xml"));
    config()->set(ConfigKey("[Controller]", "X--3"), ConfigValue("1"));
    // The device's own entry wins over the old one.
    setEnabledSetting("three", "0");
    makeManager({{"X", false, false, "one"},
            {"X", false, false, "two"},
            {"X", false, false, "three"}});
    run("slotSetUpDevices");

    EXPECT_TRUE(controller(0)->isOpen());
    EXPECT_EQ(QString("1"), enabledSetting("one"));
    // No preset file: not opened, but the old entries moved all the same.
    EXPECT_FALSE(controller(1)->isOpen());
    EXPECT_EQ(QString("1"), enabledSetting("two"));
    EXPECT_EQ(QString("/old/X--2.midi.xml"), presetSetting("two"));
    EXPECT_FALSE(controller(2)->isOpen());
    EXPECT_EQ(QString("0"), enabledSetting("three"));
    // X--3 is gone as well, although its value was not used because the third device had an entry
    // of its own.
    for (const char* oldItem : {"X", "X--2", "X--3"}) {
        EXPECT_FALSE(config()->exists(ConfigKey("[Controller]", oldItem))) << oldItem;
        EXPECT_FALSE(config()->exists(ConfigKey("[ControllerPreset]", oldItem))) << oldItem;
    }

    // Read once: another device of the name, found first later, does not
    // take the first one's entry.
    shutDownManager();
    makeManager({{"X", false, false, "four"}});
    run("slotSetUpDevices");
    // The file X.midi.xml is still there, so it is the missing entry that keeps this device
    // closed: the old key X went to the first device and no longer exists.
    EXPECT_FALSE(controller(0)->isOpen());
    EXPECT_TRUE(enabledSetting("four").isNull());
}

// Devices that cannot be told apart (PortMidi ports of one name) are
// numbered in the order found; a rescan keeps each one's key.
TEST_F(ControllerManagerTest, DevicesOfOneIdentityAreNumbered) {
    // Without replacement a rescan meets the same controller objects, with it new ones at other
    // addresses. The numbering has to come out the same either way.
    for (bool replaceOnQuery : {false, true}) {
        SCOPED_TRACE(replaceOnQuery);
        makeManager({{"Y", false, false, "same"}, {"Y", false, false, "same"}}, replaceOnQuery);
        run("updateControllerList");
        runWithController("closeController", controller(0));
        runWithController("openController", controller(1));
        const QString key = FakeController::identityOf("same");
        EXPECT_EQ(QString("0"), setting("[Controller]", key));
        // The first device of an identity uses the bare key and the second gets the suffix --2.
        EXPECT_EQ(QString("1"), setting("[Controller]", key + "--2"));

        writePreset("Y.midi.xml");
        writePreset("Y--2.midi.xml");
        run("slotSetUpDevices");
        // The set-up scanned again, so the controllers are fetched anew; in the replacing round
        // the earlier pointers are no longer valid.
        EXPECT_FALSE(controller(0)->isOpen());
        EXPECT_TRUE(controller(1)->isOpen());
    }
}

TEST_F(ControllerManagerTest, SafeModeLoadsPresetsButOpensNothing) {
    writePreset("X.midi.xml");
    // Together with the preset file this entry would open the device in a normal run, so only the
    // option keeps it closed.
    config()->set(ConfigKey("[Controller]", "X"), ConfigValue("1"));
    ASSERT_TRUE(CommandLineArgs::instance().parse({"tarvo", "--safeMode"}));
    makeManager({{"X"}});
    run("slotSetUpDevices");
    // The arguments object is shared by the whole process. It is parsed again without the option
    // before the expectations, so that later tests do not run in safe mode.
    CommandLineArgs::instance().parse({"tarvo"});
    EXPECT_EQ(1, controller(0)->presetsLoaded);
    EXPECT_FALSE(controller(0)->isOpen());
}

TEST_F(ControllerManagerTest, OpenAndCloseWriteTheEnabledFlag) {
    // Without an identity of its own the device is told by its name.
    makeManager({{"Pad One", true}});
    run("updateControllerList");
    FakeController* pController = controller(0);
    const QString key = pController->getDeviceIdentity();
    // The name has a space but the key made from it must not.
    EXPECT_FALSE(key.contains(QLatin1Char(' ')));

    runWithController("closeController", pController);
    EXPECT_EQ(QString("0"), setting("[Controller]", key));
    runWithController("openController", pController);
    EXPECT_EQ(QString("1"), setting("[Controller]", key));
    EXPECT_TRUE(pController->isOpen());
    // The device is a polled one, so opening it starts the timer, and closing it, the only open
    // device, stops the timer again.
    EXPECT_TRUE(pollTimerActive());

    runWithController("closeController", pController);
    EXPECT_EQ(QString("0"), setting("[Controller]", key));
    EXPECT_FALSE(pollTimerActive());

    // A failing open writes nothing.
    pController->failOpen = true;
    runWithController("openController", pController);
    // Still the "0" from the close before: the flag is written only after an open that worked.
    EXPECT_EQ(QString("0"), setting("[Controller]", key));
    // A null controller must be borne too; the test asks no more than that the call returns.
    runWithController("openController", nullptr);
}

// A preset that an earlier run ended in (its load or init) is loaded but
// its controller is not opened; the user enabling it takes it back. An
// open that ends leaves no mark.
TEST_F(ControllerManagerTest, APresetARunEndedInIsNotOpenedUntilEnabledAgain) {
    using saferefusals::Kind;
    writePreset("X.midi.xml");
    writePreset("Y.midi.xml");
    setEnabledSetting("1", "1");
    setEnabledSetting("2", "1");
    const QString refused = QDir(userDirectory()).filePath(QStringLiteral("X.midi.xml"));
    const tarvo::LoadMark mark(config()->getSettingsPath(), Kind::Preset);
    // The mark stands for a run that ended inside the preset. takeMark() gives the path back, and
    // from then on the preset counts as refused.
    ASSERT_TRUE(mark.set(refused));
    ASSERT_EQ(refused, saferefusals::takeMark(config(), Kind::Preset));
    makeManager({{"X", false, false, "1"}, {"Y", false, false, "2"}});
    run("slotSetUpDevices");
    EXPECT_EQ(1, controller(0)->presetsLoaded);
    EXPECT_FALSE(controller(0)->isOpen());
    // Y is enabled in the same way but was never marked, which shows that a refusal holds for one
    // preset file and not for all.
    EXPECT_TRUE(controller(1)->isOpen());
    EXPECT_TRUE(mark.found().isEmpty());

    runWithController("openController", controller(0));
    EXPECT_TRUE(controller(0)->isOpen());
    EXPECT_FALSE(saferefusals::isRefused(config(), Kind::Preset, refused));
    EXPECT_EQ(QString("1"), enabledSetting("1"));
    EXPECT_TRUE(mark.found().isEmpty());
}

TEST_F(ControllerManagerTest, ControllerListFilter) {
    makeManager({{"in and out", false, true}, {"in only", false, false}});
    // Before the first scan the list is empty, even though the manager is initialised.
    EXPECT_TRUE(m_pManager->getControllerList(false, true).isEmpty());
    run("updateControllerList");
    // The first argument asks for outputs, the second for inputs. Both fakes are inputs, so any
    // row with input set lists both; with output alone only the first fits, and with neither only
    // the one without output.
    const struct {
        bool output;
        bool input;
        QStringList names;
    } cases[] = {
            {false, true, {"in and out", "in only"}},
            {true, true, {"in and out", "in only"}},
            {true, false, {"in and out"}},
            {false, false, {"in only"}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (Controller* pController : m_pManager->getControllerList(c.output, c.input)) {
            names.append(pController->getName());
        }
        EXPECT_EQ(c.names, names) << c.output << c.input;
    }
}

TEST_F(ControllerManagerTest, DevicesChangedOnlyWhenTheControllersDiffer) {
    for (bool replaceOnQuery : {false, true}) {
        makeManager({{"A"}, {"B"}}, replaceOnQuery);
        // The spy records on the thread that emits, and run() waits for the scan to end, so the
        // count is complete when it is read.
        QSignalSpy changed(m_pManager.get(), &ControllerManager::devicesChanged);
        run("updateControllerList");
        run("updateControllerList");
        // The names are equal in both rounds. Kept objects give one signal, for the first scan;
        // replaced ones give one for each scan, so it is the objects that are compared and not
        // their names.
        EXPECT_EQ(replaceOnQuery ? 2 : 1, changed.count()) << replaceOnQuery;
    }
}

TEST_F(ControllerManagerTest, UpdateBeforeInitialisationWarns) {
    // Uses startManager() because makeManager() would already run the initialisation.
    startManager([]() { return QList<ControllerEnumerator*>(); });
    MessageCapture capture;
    QSignalSpy changed(m_pManager.get(), &ControllerManager::devicesChanged);
    run("updateControllerList");
    EXPECT_TRUE(capture.contains("no enumerators have been added"));
    EXPECT_EQ(0, changed.count());

    // Initialised without any enumerator: there is just no device.
    run("slotInitialize");
    // A fresh capture is needed, as the first one already holds the warning.
    MessageCapture afterInitialisation;
    run("slotSetUpDevices");
    EXPECT_FALSE(afterInitialisation.contains("no enumerators have been added"));
    EXPECT_TRUE(m_pManager->getControllerList(false, true).isEmpty());
    EXPECT_EQ(0, changed.count());
}

TEST_F(ControllerManagerTest, SavingOnlyActiveNumbersOnlyTheSavedDevices) {
    makeManager({{"Y"}, {"Y"}});
    run("updateControllerList");
    runWithController("openController", controller(1));
    // Only the second device is open. Closed devices take no number, so it gets Y.midi.xml and not
    // Y--2.midi.xml.
    savePresets(true);
    EXPECT_TRUE(controller(0)->savedTo.isEmpty());
    EXPECT_EQ(QStringList{userDirectory() + "Y.midi.xml"}, controller(1)->savedTo);

    // The saved device keeps its file; the other takes the next.
    savePresets(false);
    EXPECT_EQ(userDirectory() + "Y--2.midi.xml", controller(0)->savedTo.last());
    EXPECT_EQ(userDirectory() + "Y.midi.xml", controller(1)->savedTo.last());
}

TEST_F(ControllerManagerTest, TwoDevicesOfOneNameKeepTheirPresetFilesInAnyOrder) {
    writePreset("X.midi.xml");
    writePreset("X--2.midi.xml");
    makeManager({{"X", false, false, "one"}, {"X", false, false, "two"}});
    run("slotSetUpDevices");
    EXPECT_EQ(QDir(userDirectory()).filePath("X.midi.xml"), controller(0)->preset()->filePath());
    EXPECT_EQ(QDir(userDirectory()).filePath("X--2.midi.xml"), controller(1)->preset()->filePath());
    shutDownManager();

    saveAndReloadSettings();
    makeManager({{"X", false, false, "two"}, {"X", false, false, "one"}});
    run("slotSetUpDevices");
    // Going by the order found, this device would now get X.midi.xml. The path kept under its
    // identity wins.
    EXPECT_EQ(QDir(userDirectory()).filePath("X--2.midi.xml"), controller(0)->preset()->filePath());
    EXPECT_EQ(QDir(userDirectory()).filePath("X.midi.xml"), controller(1)->preset()->filePath());

    // Saving only the open one leaves the other's file alone.
    runWithController("openController", controller(0));
    savePresets(true);
    // Being the only one saved does not earn it the bare name here: a device with a file of its
    // own keeps that file, whatever the numbering would give.
    EXPECT_EQ(QStringList{userDirectory() + "X--2.midi.xml"}, controller(0)->savedTo);
    EXPECT_TRUE(controller(1)->savedTo.isEmpty());
    savePresets(false);
    EXPECT_EQ(userDirectory() + "X--2.midi.xml", controller(0)->savedTo.last());
    EXPECT_EQ(userDirectory() + "X.midi.xml", controller(1)->savedTo.last());
}

TEST_F(ControllerManagerTest, ASlowPollPassSkipsTheNextTick) {
    // On the test clock only the fake's poll moves time on, so the length of a pass is exact to
    // the nanosecond.
    tarvo::Time::setTestMode(true);
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(1));
    makeManager({{"P", true}});
    run("updateControllerList");
    FakeController* pController = controller(0);
    runWithController("openController", pController);
    ASSERT_TRUE(pController->isOpen());
    // The passes below are run by hand.
    run("stopPolling");

    // The limit is 1000000 ns, one millisecond: a pass of just that length is still in time, while
    // one of 1000001 ns makes the next tick fall out.
    const struct {
        qint64 costNanos;
        bool skipsNext;
    } cases[] = {{1000000, false}, {1000001, true}, {0, false}};
    for (const auto& c : cases) {
        pController->pollCost = tarvo::Duration::fromNanos(c.costNanos);
        const int before = pController->polls;
        run("pollDevices");
        EXPECT_EQ(before + 1, pController->polls);
        EXPECT_EQ(c.skipsNext, skipFlag()) << c.costNanos;
        // In the slow case this pass polls nothing, so the count stays at before + 1. It also uses
        // up the skip, without which the first pass of the next row would not poll.
        run("pollDevices");
        EXPECT_EQ(c.skipsNext ? before + 1 : before + 2, pController->polls) << c.costNanos;
        if (!c.skipsNext) {
            pController->pollCost = tarvo::Duration();
        }
    }
    runWithController("closeController", pController);
    // The test clock is global and would otherwise stay in force for the tests that follow.
    tarvo::Time::setTestMode(false);
}

TEST_F(ControllerManagerTest, ShutdownWhileARescanRunsLeavesNoDanglingController) {
    makeManager({{"A"}, {"B"}}, true);
    run("updateControllerList");
    ASSERT_EQ(2, m_pManager->getControllerList().size());
    runWithController("openController", controller(0));

    std::promise<void> inQuery;
    std::promise<void> release;
    // Shared because a std::function needs a callable that can be copied, which a lambda holding a
    // plain future is not.
    std::shared_future<void> released = release.get_future().share();
    m_pEnumerator->duringQuery = [&inQuery, released]() {
        // A promise can be fulfilled only once, so this hook serves a single query.
        inQuery.set_value();
        released.wait();
    };
    // Posted and not run: the scan blocks in the hook until the test lets it go, so waiting for it
    // here would never end.
    m_pExecutor->post([this]() { m_pManager->updateControllerList(); });
    // The wait has a limit, so a scan that never reaches the hook fails the test and does not hang
    // it.
    ASSERT_EQ(std::future_status::ready,
            inQuery.get_future().wait_for(std::chrono::seconds(5)));
    // The old controllers are gone; the list must not hand them out.
    for (Controller* pController : m_pManager->getControllerList(false, true)) {
        EXPECT_FALSE(pController->getName().isEmpty());
    }
    EXPECT_TRUE(m_pManager->getControllerList(false, true).isEmpty());

    // The request is sent while the thread is still held in the query. The scan then goes on with
    // new controllers in hand, and the list must still be empty after the shutdown.
    emit m_pManager->requestShutdown();
    release.set_value();
    m_pManager->waitForShutdown();
    m_shutDown = true;
    EXPECT_TRUE(m_pManager->getControllerList(false, true).isEmpty());
    EXPECT_TRUE(m_pManager->getControllerList(true, false).isEmpty());
}

TEST_F(ControllerManagerTest, QuittingStopsTheScriptThatRuns) {
    makeManager({{"A"}});
    run("updateControllerList");
    QFile script(QDir(userDirectory()).filePath("loop.js"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The loop has no way out of its own, so only a stop from outside can end init().
    script.write("var Loop = { init: function () { while (true) {} } };");
    script.close();
    auto pPreset = ControllerPresetPointer(new MidiControllerPreset());
    // The second argument names the script object, so opening the controller calls Loop.init, the
    // name expected in the message below.
    pPreset->addScriptFile(QStringLiteral("loop.js"), QStringLiteral("Loop"));
    FakeController* pController = controller(0);
    bool loaded = false;
    // The general helpers neither pass a preset nor bring back a result, so this call is spelled
    // out.
    onControllerThread([this, pController, pPreset, &loaded]() {
        QMetaObject::invokeMethod(m_pManager.get(),
                "loadPreset",
                Qt::DirectConnection,
                Q_RETURN_ARG(bool, loaded),
                Q_ARG(Controller*, pController),
                Q_ARG(ControllerPresetPointer, pPreset));
    });
    ASSERT_TRUE(loaded);

    MessageCapture capture;
    // The request reaches the thread while the script loops, long before
    // the script's own time limit.
    m_pExecutor->post([this, pController]() { m_pManager->openController(pController); });
    emit m_pManager->requestShutdown();
    m_pManager->waitForShutdown();
    m_shutDown = true;
    EXPECT_TRUE(capture.contains(QStringLiteral("Script stopped as the program quits: A: Loop.init")))
            << capture.messages().join('\n').toStdString();
    EXPECT_TRUE(m_pManager->getControllerList(false, true).isEmpty());
}

TEST_F(ControllerManagerTest, FindFileInDirectories) {
    QTemporaryDir user;
    QTemporaryDir system;
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(QDir(user.path()).filePath("both.js")).open(QIODevice::WriteOnly);
    QFile(QDir(system.path()).filePath("both.js")).open(QIODevice::WriteOnly);
    QFile(QDir(system.path()).filePath("system.js")).open(QIODevice::WriteOnly);
    const QStringList directories = {user.path(), system.path()};
    // Both directories hold both.js; the one listed first wins.
    EXPECT_EQ(QDir(user.path()).filePath("both.js"),
            ControllerManager::findFileInDirectories("both.js", directories));
    EXPECT_EQ(QDir(system.path()).filePath("system.js"),
            ControllerManager::findFileInDirectories("system.js", directories));
    EXPECT_TRUE(ControllerManager::findFileInDirectories("none.js", directories).isNull());
    // An absolute path comes back unchanged, without a look at whether the file exists.
    EXPECT_EQ(QString("/no/such/file.js"),
            ControllerManager::findFileInDirectories("/no/such/file.js", directories));
}

class ControllerManagerImportTest : public ControllerManagerTest {
  protected:
    ControllerManagerImportTest() {
        // Importing needs no device, only the manager and the user's preset directory.
        makeManager({});
    }
    // Opening with WriteOnly empties an existing file, so a test can write one name again with
    // other content.
    QString writeFile(const QString& directory, const QString& name, const QByteArray& content) {
        const QString path = QDir(directory).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QByteArray readUserFile(const QString& name) {
        QFile file(QDir(userDirectory()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Holds the scripts to be imported, apart from the user's directory, and is removed with the
    // test.
    QTemporaryDir m_source;
};

TEST_F(ControllerManagerImportTest, IdenticalTwinIsReusedOtherContentGetsANumber) {
    writeFile(userDirectory(), "script.js", "same");
    writeFile(userDirectory(), "script.1.js", "other");
    writeFile(userDirectory(), "a.b.js", "other");
    // For script.js with "new", both script.js and script.1.js are taken by other content, so it
    // becomes script.2.js. The number goes before the last extension only: a.b.js becomes
    // a.b.1.js.
    const struct {
        const char* name;
        QByteArray content;
        const char* imported;
    } cases[] = {
            {"script.js", "same", "script.js"},
            {"script.js", "new", "script.2.js"},
            {"a.b.js", "new", "a.b.1.js"},
            {"fresh.js", "new", "fresh.js"},
    };
    for (const auto& c : cases) {
        const QString source = writeFile(m_source.path(), c.name, c.content);
        QString imported;
        EXPECT_TRUE(m_pManager->importScript(source, &imported)) << c.name;
        EXPECT_EQ(QString(c.imported), imported);
        EXPECT_EQ(c.content, readUserFile(imported));
    }
}

TEST_F(ControllerManagerImportTest, EqualChecksumOfDifferentContentIsNotReused) {
    // Two different texts with one CRC-16, found by search.
    QHash<quint16, QByteArray> seen;
    QByteArray first;
    QByteArray second;
    // There are 65536 possible checksums and every text differs, so a pair turns up by the 65537th
    // text at the latest.
    for (int i = 0; second.isEmpty(); ++i) {
        const QByteArray text = "var x = " + QByteArray::number(i) + ";";
        const quint16 checksum = qChecksum(text.constData(), static_cast<size_t>(text.size()));
        if (seen.contains(checksum)) {
            first = seen.value(checksum);
            second = text;
        }
        seen.insert(checksum, text);
    }
    writeFile(userDirectory(), "twin.js", first);
    const QString source = writeFile(m_source.path(), "twin.js", second);
    QString imported;
    ASSERT_TRUE(m_pManager->importScript(source, &imported));
    // The new name shows that the contents are compared and not just the checksums; reusing
    // twin.js would have given the user the wrong script.
    EXPECT_EQ(QString("twin.1.js"), imported);
    EXPECT_EQ(second, readUserFile("twin.1.js"));
    EXPECT_EQ(first, readUserFile("twin.js"));
}

TEST_F(ControllerManagerImportTest, MissingScriptOrDirectoryFails) {
    // A marker value: a failed import must leave the output argument as it was.
    QString imported = "unchanged";
    MessageCapture capture;
    EXPECT_FALSE(m_pManager->importScript(m_source.path() + "/none.js", &imported));
    EXPECT_TRUE(capture.contains("does not exist"));
    EXPECT_EQ(QString("unchanged"), imported);

    // Without the target directory the copy cannot be written, although the source exists this
    // time.
    QDir(userDirectory()).removeRecursively();
    const QString source = writeFile(m_source.path(), "s.js", "x");
    EXPECT_FALSE(m_pManager->importScript(source, &imported));
    EXPECT_TRUE(capture.contains("could not copy script to"));
    EXPECT_EQ(QString("unchanged"), imported);
}

} // anonymous namespace
