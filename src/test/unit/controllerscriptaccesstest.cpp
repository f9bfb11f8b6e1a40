/*
 * Runs small scripts on the engines of three kinds of controller and checks what those scripts can
 * reach. A script's results come back through the controller: it calls controller.send, and the
 * test reads the bytes from the controller's sent list, or reads a control the script has set. One
 * test enumerates the properties of the script globals and compares them with fixed lists; the
 * other loads script files holding one forbidden statement each and expects the load to fail while
 * the engine goes on serving input. An engine must be started before getEngine is used, and sent
 * must be cleared before each measured step, since the list only grows.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include "control/controlobject.h"
#include "controllers/controller.h"
#include "controllers/controllerengine.h"
#include "controllers/hid/hidcontroller.h"
#include "controllers/hidcontrollerpreset.h"
#include "controllers/midi/midicontroller.h"
#include "controllers/midicontrollerpreset.h"
#include "test/tarvotest.h"
#include "test/unit/recordingcontroller.h"

namespace {

// Needs no device: open and close just return 0, and outgoing messages are stored in lists instead
// of being transmitted. The using declarations make the engine controls callable from the tests.
class RecordingMidiController : public MidiController {
  public:
    using Controller::receive;
    using Controller::startEngine;
    using Controller::stopEngine;

    int open() override {
        return 0;
    }
    int close() override {
        return 0;
    }

    QList<QByteArray> sent;
    QList<QByteArray> shortMessages;

  protected:
    void send(const QByteArray& data) override {
        sent.append(data);
    }
    void sendShortMsg(unsigned char status, unsigned char byte1, unsigned char byte2) override {
        // The explicit length of 3 keeps zero bytes: 0x90, 0x00, 0x7F is stored as three bytes,
        // where reading it as a C string would stop after the first.
        const char bytes[] = {static_cast<char>(status),
                static_cast<char>(byte1),
                static_cast<char>(byte2)};
        shortMessages.append(QByteArray(bytes, 3));
    }
};

// The returned struct holds bare pointers to the product name and path, so both buffers are static
// and outlive the call. The empty braces leave every field not set here null or zero.
hid_device_info hidInfo() {
    static wchar_t product[] = L"Probe";
    static char path[] = "probe-path";
    hid_device_info info{};
    info.path = path;
    info.vendor_id = 0x1234;
    info.product_id = 0x5678;
    info.product_string = product;
    info.interface_number = -1;
    return info;
}

// Never opened: scripts run on its engine alone.
class IdleHidController : public HidController {
  public:
    IdleHidController()
            : HidController(hidInfo()) {
    }
    using Controller::startEngine;
    using Controller::stopEngine;
};

// The names a script finds by enumerating the object, sorted and joined
// with commas, sent back as bytes through the controller. Methods are
// listed under their signatures ("send(QList<int>)"): each counts once by
// its name.
const QString kSendNamesOf = QStringLiteral(
        "function () {"
        "  var names = [];"
        "  for (var entry in %1) {"
        "    var name = entry.split('(')[0];"
        "    if (names.indexOf(name) < 0) { names.push(name); }"
        "  }"
        "  var text = names.sort().join(',');"
        "  var bytes = [];"
        "  for (var i = 0; i < text.length; ++i) { bytes.push(text.charCodeAt(i)); }"
        "  controller.send(bytes);"
        "}");

// Returns false when the script throws, which the callers use to detect a name that is out of
// reach. The snippets declare no parameters, so the empty data and zero time passed along go
// unused.
bool runOnEngine(ControllerEngine* pEngine, const QString& code) {
    return pEngine->execute(pEngine->wrapCodeInFunction(code, 2), QByteArray(), tarvo::Duration());
}

class ControllerScriptAccessTest : public TarvoTest {
  protected:
    ControllerScriptAccessTest()
            : m_control(ConfigKey("[Probe]", "value")) {
        m_controller.startEngine();
    }
    // A test may end with no engine running, so stopEngine is called only if there is one.
    ~ControllerScriptAccessTest() override {
        if (m_controller.getEngine()) {
            m_controller.stopEngine();
        }
    }

    // The preset's one script file: an incomingData function that echoes
    // the first byte, then the probe's top-level code.
    bool applyProbe(const QString& probe) {
        // False can mean that the file could not be written or that the preset failed to apply, so
        // a caller expecting a script failure must also ask the engine for errors recorded under
        // probeFilePath(). Truncating lets each call replace the previous probe.
        QFile file(probeFilePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        // Probe is defined before the probe's own code runs, so a statement that throws still
        // leaves incomingData in place to echo later input.
        file.write(QStringLiteral("var Probe = { incomingData: function (data, length) {"
                                  " controller.send([data[0]]); } };\n%1\n")
                           .arg(probe)
                           .toUtf8());
        // Closing flushes the text to disk before applyPreset has the script loaded.
        file.close();
        // Starting from an empty preset keeps script files from piling up over repeated calls.
        m_controller.m_preset = MidiControllerPreset();
        m_controller.m_preset.addScriptFile("probe.js", "Probe");
        return m_controller.applyPreset({m_dir.path()}, true);
    }
    QString probeFilePath() const {
        return QDir(m_dir.path()).absoluteFilePath("probe.js");
    }
    // Writes a script that, when run, sends the byte 0x66 and sets the
    // probe control: the sign that it ran.
    QString writeMarkerScript() const {
        const QString path = QDir(m_dir.path()).absoluteFilePath("marker.js");
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("controller.send([0x66]); engine.setValue('[Probe]', 'value', 66);\n");
        return path;
    }

    // Members are destroyed in reverse order, so the controller goes first, while the control and
    // the script directory still exist.
    QTemporaryDir m_dir;
    ControlObject m_control;
    RecordingController m_controller;
};

TEST_F(ControllerScriptAccessTest, GlobalsOfferOnlyTheScriptFunctions) {
    // Must stay in the order of JavaScript's default sort, without spaces, because the joined text
    // is compared as a whole. A function newly offered to scripts has to be inserted at its sorted
    // place.
    const std::string engineNames(
            "beginTimer,brake,connectControl,getDefaultParameter,getDefaultValue,"
            "getParameter,getParameterForValue,getValue,isScratching,log,makeConnection,"
            "reset,scratchDisable,scratchEnable,scratchTick,setParameter,setValue,"
            "softStart,softTakeover,softTakeoverIgnoreNextValue,spinback,stopTimer,"
            "trigger");
    RecordingMidiController midiController;
    midiController.startEngine();
    IdleHidController hidController;
    hidController.startEngine();

    struct Case {
        const char* object;
        Controller* pController;
        // Points at the list of the same controller, so that each case reads back what its own
        // script sent.
        QList<QByteArray>* pSent;
        std::string names;
    };
    // The HID kind is checked below: its device is not open, so it cannot
    // send the names back.
    const Case cases[] = {
            {"engine", &m_controller, &m_controller.sent, engineNames},
            {"controller", &m_controller, &m_controller.sent, "send"},
            {"midi", &m_controller, &m_controller.sent, "send"},
            {"controller", &midiController, &midiController.sent, "send,sendShortMsg,sendSysexMsg"},
            {"midi", &midiController, &midiController.sent, "send,sendShortMsg,sendSysexMsg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " of " +
                c.pController->metaObject()->className());
        // Several cases share one controller; without this the count of 1 below would fail from
        // the second case on.
        c.pSent->clear();
        ASSERT_TRUE(runOnEngine(c.pController->getEngine(), kSendNamesOf.arg(c.object)));
        ASSERT_EQ(1, c.pSent->size());
        EXPECT_EQ(c.names, c.pSent->front().toStdString());
    }

    // A connection object: its id, trigger and disconnect.
    m_controller.sent.clear();
    ASSERT_TRUE(runOnEngine(m_controller.getEngine(),
            kSendNamesOf.arg(
                    "engine.makeConnection('[Probe]', 'value', function () {})")));
    ASSERT_EQ(1, m_controller.sent.size());
    EXPECT_EQ("disconnect,id,trigger", m_controller.sent.front().toStdString());

    // The HID kind: only the forms of send, and no slot to open or close.
    EXPECT_TRUE(runOnEngine(hidController.getEngine(),
            "function () {"
            "  for (var entry in controller) {"
            "    if (entry.split('(')[0] !== 'send') { throw new Error('reached ' + entry); }"
            "  }"
            "  if (typeof controller.send !== 'function') { throw new Error('no send'); }"
            "}"));
    // A property that is not exposed reads as undefined, and calling it throws, so the run returns
    // false.
    EXPECT_FALSE(runOnEngine(hidController.getEngine(), "function () { controller.open(); }"));
    EXPECT_FALSE(runOnEngine(hidController.getEngine(), "function () { controller.close(); }"));
    EXPECT_FALSE(hidController.isOpen());

    // These two are local to the test, so the fixture's destructor does not stop their engines.
    midiController.stopEngine();
    hidController.stopEngine();
}

TEST_F(ControllerScriptAccessTest, ForbiddenCallsFailAndTheEngineKeepsWorking) {
    const QString marker = writeMarkerScript();
    // Each entry must throw when run as top-level code. That is why the property probes read
    // objectName.length: a hidden objectName alone would quietly give undefined, while reading
    // length of undefined throws.
    const QString forbidden[] = {
            QStringLiteral("engine.evaluate('%1');").arg(marker),
            QStringLiteral("engine.loadScriptFiles(['%1'], []);").arg(m_dir.path()),
            "engine.initializeScripts([]);",
            "engine.gracefulShutdown();",
            "engine.scriptHasChanged('probe.js');",
            "engine.execute(function () {}, [], 0);",
            "engine.deleteLater();",
            "engine.resetController();",
            "engine.initialized();",
            "engine.destroyed();",
            "engine.objectName.length;",
            "engine.findChild('');",
            "Object = undefined; engine.makeConnection('[Probe]', 'value', function () {})"
            "    .findChild('');",
            "engine.errorDialogButton('', 0);",
            "controller.applyPreset([], true);",
            "controller.deleteLater();",
            "midi.deleteLater();",
            "controller.receive([1], 0);",
            "controller.startLearning();",
            "controller.poll();",
            "controller.presetLoaded();",
            "controller.objectName.length;",
            "engine.makeConnection('[Probe]', 'value', function () {}).deleteLater();",
            // Nothing to read files, start processes or reach the network.
            "require('fs');",
            "importExtension('qt.core');",
            "new XMLHttpRequest();",
            "Qt.include('x.js');",
            "load('x.js');",
            "readFile('x.js');",
    };
    for (const QString& probe : forbidden) {
        SCOPED_TRACE(probe.toStdString());
        m_controller.sent.clear();
        // Back to zero, so that the 7 read later can only come from this pass.
        m_control.set(0.0);
        EXPECT_FALSE(applyProbe(probe));
        ControllerEngine* pEngine = m_controller.getEngine();
        ASSERT_NE(nullptr, pEngine);
        // Shows that the script itself failed, not the writing of its file.
        EXPECT_TRUE(pEngine->hasErrors(probeFilePath()));
        // A deletion requested from the script would happen now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(pEngine, m_controller.getEngine());

        // The engine and the controller still work.
        m_controller.receive(QByteArray("\x2A", 1), tarvo::Duration());
        // Exactly one message, the echo of 0x2A by incomingData: sent was cleared before the probe
        // loaded, so anything the probe had sent would raise the count.
        ASSERT_EQ(1, m_controller.sent.size());
        EXPECT_EQ(QByteArray("\x2A", 1), m_controller.sent.front());
        EXPECT_TRUE(runOnEngine(pEngine,
                "function () { engine.setValue('[Probe]', 'value', 7); }"));
        EXPECT_EQ(7.0, m_control.get());
        // The file named to evaluate never ran.
        EXPECT_FALSE(m_controller.sent.contains(QByteArray("\x66", 1)));

        // A fresh engine for the next case, as errors stay recorded.
        m_controller.stopEngine();
        m_controller.startEngine();
    }
}

} // anonymous namespace
