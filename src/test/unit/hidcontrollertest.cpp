/*
 * Tests the HID controller, its reader thread, the deny list and the enumerator against a fake of
 * the HID library, so no device is needed. makeInfo builds the device records, which go either
 * straight to a controller or through setDevices to the enumerator. Opening a controller starts a
 * reader that polls the fake from its own thread, while the test thread switches the fake's mode
 * and afterwards looks at what was recorded. Reports come back to the test thread through the
 * event loop, so a test that expects script output has to process events first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "controllers/controllerengine.h"
#include "controllers/hid/hidcontroller.h"
#include "controllers/hid/hidenumerator.h"
#include "controllers/hid/hidreader.h"
#include "controllers/midicontrollerpreset.h"
#include "controllers/presetinfo.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

// Stands in for hidapi: one fake device handle, scripted reads, recorded
// writes, and a list of device records for the enumeration.
class FakeHidApi : public HidApi {
  public:
    // Timeout gives no data, Error fails each read, and Reports hands out two-byte reports until
    // reportsLeft is used up.
    enum class ReadMode { Timeout, Error, Reports };

    // The list stays owned by the vector, so freeEnumeration has nothing to free and just counts
    // the call. The ids asked for are ignored.
    hid_device_info* enumerate(unsigned short, unsigned short) override {
        ++enumerations;
        return devices.empty() ? nullptr : &devices.front();
    }
    void freeEnumeration(hid_device_info*) override {
        ++freedEnumerations;
    }
    int exit() override {
        return 0;
    }
    // Failed attempts are recorded too, in order, so that a test can compare the whole fallback
    // sequence.
    hid_device* openPath(const char* path) override {
        opens.push_back(std::string("path ") + path);
        return openByPath ? handle() : nullptr;
    }
    // A null serial is recorded as a model open and answered by openByModel.
    hid_device* open(unsigned short, unsigned short, const wchar_t* serial) override {
        opens.push_back(serial ? "serial" : "model");
        if (serial) {
            return openBySerial ? handle() : nullptr;
        }
        return openByModel ? handle() : nullptr;
    }
    // Runs on the reader's thread while the test thread changes the settings, so it uses only the
    // atomic fields.
    int readTimeout(hid_device*, unsigned char* pData, size_t length, int millis) override {
        reads.fetch_add(1);
        switch (readMode.load()) {
        case ReadMode::Error:
            return -1;
        case ReadMode::Reports:
            // fetch_sub returns the count before the subtraction: with 3 left, three calls see 3,
            // 2 and 1 and deliver, the fourth sees 0 and leaves -1. A negative count thus tells
            // the test that the reader has come back after the last report. A buffer under two
            // bytes uses up no report.
            if (length >= 2 && reportsLeft.fetch_sub(1) > 0) {
                pData[0] = 0x01;
                pData[1] = 0x02;
                return 2;
            }
            // Keeps a reader that has run out of reports from looping at full speed.
            QThread::msleep(1);
            return 0;
        case ReadMode::Timeout:
            if (!nonblocking.load()) {
                // The cap of 20 ms keeps the reader from sitting long in one read, whatever
                // timeout it asks for, so that stopping it stays quick.
                QThread::msleep(static_cast<unsigned long>(std::min(millis, 20)));
            }
            return 0;
        }
        return 0;
    }
    int write(hid_device*, const unsigned char* pData, size_t length) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the result is chosen, so writes also holds the failed ones.
        writes.push_back(QByteArray(reinterpret_cast<const char*>(pData), static_cast<int>(length)));
        return writeFails ? -1 : static_cast<int>(length);
    }
    int setNonblocking(hid_device*, int nonblock) override {
        nonblocking.store(nonblock != 0);
        return 0;
    }
    // SendPutsTheReportIdFirst looks for this text in the log.
    const wchar_t* error(hid_device*) override {
        return L"device unplugged";
    }
    void close(hid_device*) override {
        ++closes;
    }

    // The address serves as a non-null token; the fake does not read through it.
    hid_device* handle() {
        return reinterpret_cast<hid_device*>(&m_handle);
    }

    // Links the records in order.
    void setDevices(std::vector<hid_device_info> infos) {
        devices = std::move(infos);
        // The links point into the vector, so they are set after the move, and the vector must not
        // grow afterwards.
        for (size_t i = 0; i + 1 < devices.size(); ++i) {
            devices[i].next = &devices[i + 1];
        }
        if (!devices.empty()) {
            devices.back().next = nullptr;
        }
    }

    bool openByPath = true;
    bool openBySerial = true;
    bool openByModel = true;
    bool writeFails = false;
    // These four are shared between the reader's thread and the test thread.
    std::atomic<ReadMode> readMode{ReadMode::Timeout};
    std::atomic<int> reads{0};
    std::atomic<int> reportsLeft{0};
    std::atomic<bool> nonblocking{false};
    std::vector<std::string> opens;
    std::vector<QByteArray> writes;
    int closes = 0;
    int enumerations = 0;
    int freedEnumerations = 0;
    std::vector<hid_device_info> devices;

  private:
    int m_handle = 0;
    std::mutex m_mutex;
};

// The record keeps pointers, not copies, so the strings must outlive it; the tests pass literals.
// The casts are there because hidapi declares the fields non-const. An interface number of -1
// means that there is none. All records get the same path, which a test replaces where it matters.
hid_device_info makeInfo(const wchar_t* product,
        const wchar_t* serial,
        int interfaceNumber,
        unsigned short usagePage = 0,
        unsigned short usage = 0,
        unsigned short vendorId = 0x06F8,
        unsigned short productId = 0xB105) {
    hid_device_info info{};
    info.path = const_cast<char*>("/dev/hidraw-test");
    info.vendor_id = vendorId;
    info.product_id = productId;
    info.serial_number = const_cast<wchar_t*>(serial);
    info.release_number = 0x0100;
    info.manufacturer_string = const_cast<wchar_t*>(L"Maker");
    info.product_string = const_cast<wchar_t*>(product);
    info.usage_page = usagePage;
    info.usage = usage;
    info.interface_number = interfaceNumber;
    info.next = nullptr;
    return info;
}

// Makes the send overloads callable from the tests. sendScript passes 0 as the second argument of
// the list overload; the bytes expected in SendPutsTheReportIdFirst show that the whole list is
// written all the same.
class TestHidController : public HidController {
  public:
    using HidController::HidController;
    using HidController::send;
    void sendScript(const QList<int>& data, unsigned int reportId) {
        send(data, 0, reportId);
    }
};

class HidControllerTest : public TarvoTest {
  protected:
    // Lives in the fixture, so it outlasts the controllers and enumerators that a test body
    // creates and that hold a pointer to it.
    FakeHidApi m_hidApi;
};

TEST_F(HidControllerTest, NamesAndCategories) {
    // The name takes the last four characters of the serial, ABC123456 giving 3456, and adds an
    // underscore and the interface number unless that is -1. With an interface number the category
    // shows it in hex; without one, usage page and usage decide, and the vendor can matter too:
    // page 0xFF00 of vendor 0x05AC has a text of its own.
    const struct {
        hid_device_info info;
        const char* name;
        const char* category;
    } cases[] = {
            {makeInfo(L"Pad", L"ABC123456", -1, 1, 5), "Pad 3456", "Generic HID Gamepad"},
            {makeInfo(L"Pad", L"ABC123456", 2), "Pad 3456_2", "HID Interface Number 0x2"},
            {makeInfo(L"Pad", L"12", -1, 1, 9), "Pad 12", "Unknown HID Desktop Device 0x1/0x9"},
            {makeInfo(L"Pad", nullptr, 3), "Pad _3", "HID Interface Number 0x3"},
            {makeInfo(L"Kbd", L"1", -1, 1, 6), "Kbd 1", "Generic HID Keyboard"},
            {makeInfo(L"IR", L"1", -1, 0xC, 1, 0x05AC, 0x8242), "IR 1", "HID Infrared Control"},
            {makeInfo(L"X", L"1", -1, 0xFF00, 1, 0x05AC, 0x0253),
                    "X 1",
                    "Unknown Apple HID Device 0xff00/0x1"},
            {makeInfo(L"Y", L"1", -1, 0xC, 2), "Y 1", "HID Unknown Device 0xc/0x2"},
    };
    for (const auto& c : cases) {
        const HidController controller(c.info, &m_hidApi);
        EXPECT_EQ(QString(c.name), controller.getName());
        EXPECT_EQ(QString(c.category), controller.getCategory());
        EXPECT_TRUE(controller.isInputDevice() && controller.isOutputDevice());
    }
}

TEST_F(HidControllerTest, DeviceTextsStopAtTheLimitOrTheFirstZero) {
    EXPECT_EQ(QString(), HidController::deviceText(nullptr));
    // 600 characters are cut to 512. The literal further down goes on after its zero, and that
    // rest must not show up.
    const std::wstring longText(600, L'x');
    EXPECT_EQ(512, HidController::deviceText(longText.c_str()).size());
    EXPECT_EQ(QString("ab"), HidController::deviceText(L"ab\0cd"));
}

TEST_F(HidControllerTest, MatchPresetByVendorProductAndInterfaceOrUsage) {
    // Writes a preset file with one product entry. The directory is removed when the lambda
    // returns, so PresetInfo has to read the file in its constructor; the isValid check below
    // depends on that.
    auto presetWith = [](const QString& vendor,
                              const QString& product,
                              const QString& interfaceNumber,
                              const QString& usagePage,
                              const QString& usage) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("p.hid.xml");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("<TarvoControllerPreset><info><name>x</name><devices>"
                                  "<product protocol=\"hid\" vendor_id=\"%1\" product_id=\"%2\" "
                                  "interface_number=\"%3\" usage_page=\"%4\" usage=\"%5\"/>"
                                  "</devices></info></TarvoControllerPreset>")
                           .arg(vendor, product, interfaceNumber, usagePage, usage)
                           .toUtf8());
        file.close();
        return PresetInfo(path);
    };
    HidController onInterface(makeInfo(L"Pad", L"1", 0), &m_hidApi);
    HidController byUsage(makeInfo(L"Pad", L"1", -1, 1, 5), &m_hidApi);
    // Ids are hex with or without 0x, and zz matches nothing. A device with an interface number is
    // matched by that number, one without by usage page and usage. Both of these are needed: page
    // 1 with an empty usage fails.
    const struct {
        HidController* pController;
        PresetInfo preset;
        bool matches;
    } cases[] = {
            {&onInterface, presetWith("0x06f8", "b105", "0", "", ""), true},
            {&onInterface, presetWith("0x06f8", "b105", "1", "", ""), false},
            {&onInterface, presetWith("zz", "b105", "0", "", ""), false},
            {&onInterface, presetWith("0x06f8", "b106", "0", "", ""), false},
            {&byUsage, presetWith("0x06f8", "0xb105", "", "1", "5"), true},
            {&byUsage, presetWith("0x06f8", "0xb105", "", "1", ""), false},
            {&byUsage, presetWith("0x06f8", "0xb105", "0", "", ""), false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.preset.isValid());
        EXPECT_EQ(c.matches, c.pController->matchPreset(c.preset))
                << c.pController->getName().toStdString() << " "
                << c.preset.getProducts().first().vendor_id.toStdString();
    }
}

TEST_F(HidControllerTest, SendPutsTheReportIdFirst) {
    TestHidController controller(makeInfo(L"Pad", L"1", 0), &m_hidApi);
    ASSERT_EQ(0, controller.open());
    // Only the low byte of the id is sent, so 0x105 goes out as 0x05.
    controller.send(QByteArray("\x0A\x0B\x0C", 3), 0x105);
    // List values are cut to one byte as well: 256 becomes 0x00 and -1 becomes 0xFF.
    controller.sendScript({1, 256, -1}, 7);
    controller.send(QByteArray("\x01", 1));
    ASSERT_EQ(3u, m_hidApi.writes.size());
    EXPECT_EQ(QByteArray("\x05\x0A\x0B\x0C", 4), m_hidApi.writes[0]);
    // The explicit length matters, since without it the expected array would end at its zero byte.
    EXPECT_EQ(QByteArray("\x07\x01\x00\xFF", 4), m_hidApi.writes[1]);
    // Without an id the packet starts with 0x00.
    EXPECT_EQ(QByteArray("\x00\x01", 2), m_hidApi.writes[2]);

    m_hidApi.writeFails = true;
    MessageCapture capture;
    controller.send(QByteArray("\x01", 1), 0);
    EXPECT_TRUE(capture.contains("device unplugged"));
    controller.close();
}

TEST_F(HidControllerTest, OpenFallsBackFromPathToSerialToModel) {
    // tries lists the attempts up to the first success. When all three fail, open gives -1 and
    // neither an engine nor a reader may be left.
    const struct {
        bool byPath;
        bool bySerial;
        bool byModel;
        int result;
        std::vector<std::string> tries;
    } cases[] = {
            {true, true, true, 0, {"path /dev/hidraw-test"}},
            {false, true, true, 0, {"path /dev/hidraw-test", "serial"}},
            {false, false, true, 0, {"path /dev/hidraw-test", "serial", "model"}},
            {false, false, false, -1, {"path /dev/hidraw-test", "serial", "model"}},
    };
    for (const auto& c : cases) {
        m_hidApi.opens.clear();
        m_hidApi.openByPath = c.byPath;
        m_hidApi.openBySerial = c.bySerial;
        m_hidApi.openByModel = c.byModel;
        HidController controller(makeInfo(L"Pad", L"1", 0), &m_hidApi);
        EXPECT_EQ(c.result, controller.open());
        EXPECT_EQ(c.tries, m_hidApi.opens);
        EXPECT_EQ(c.result == 0, controller.isOpen());
        EXPECT_EQ(c.result == 0, controller.getEngine() != nullptr);
        EXPECT_EQ(c.result == 0, controller.hasReader());
    }
    // Without a serial the second try has none either.
    m_hidApi.opens.clear();
    m_hidApi.openByPath = false;
    m_hidApi.openByModel = false;
    HidController noSerial(makeInfo(L"Pad", nullptr, 0), &m_hidApi);
    // Both attempts after the path are recorded as model, because the fake is given a null serial
    // twice.
    EXPECT_EQ(-1, noSerial.open());
    EXPECT_EQ((std::vector<std::string>{"path /dev/hidraw-test", "model", "model"}),
            m_hidApi.opens);
}

TEST_F(HidControllerTest, ReadErrorStopsTheReaderWithoutSpinning) {
    // Set before the start, so that the very first read fails.
    m_hidApi.readMode.store(FakeHidApi::ReadMode::Error);
    HidReader reader(m_hidApi.handle(), &m_hidApi);
    MessageCapture capture;
    reader.start();
    // A spinning reader would never end by itself.
    ASSERT_TRUE(reader.wait(5000));
    // Exactly one read: the reader ended at the error and did not try again.
    EXPECT_EQ(1, m_hidApi.reads.load());
    EXPECT_TRUE(capture.contains("the device is gone"));
}

TEST_F(HidControllerTest, CloseRightAfterOpenEndsTheReader) {
    QElapsedTimer timer;
    timer.start();
    // How far the reader has come when close is called depends on timing, so the pair is run
    // several times.
    for (int i = 0; i < 5; ++i) {
        HidController controller(makeInfo(L"Pad", L"1", 0), &m_hidApi);
        // The fake keeps this flag between rounds, so it is put back to blocking reads, the slower
        // case for close.
        m_hidApi.nonblocking.store(false);
        ASSERT_EQ(0, controller.open());
        EXPECT_EQ(0, controller.close());
        EXPECT_FALSE(controller.hasReader());
        // A second close fails and must not reach the device: closes ends at 5, one for each
        // round.
        EXPECT_EQ(-1, controller.close());
    }
    // Leaves 400 ms a round on average, many times the 20 ms that one read of the fake can take.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(5, m_hidApi.closes);
}

TEST_F(HidControllerTest, ReportsReachTheScriptsOnTheControllerThread) {
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("pad.js"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The handler sends back both data bytes and the length it was given, under report id 9. A
    // report of 01 02 therefore comes out as 09 01 02 02.
    file.write("var Pad = { incomingData: function (data, length) {"
               "  controller.send([data[0], data[1], length], 3, 9); } };");
    file.close();
    HidControllerPreset preset;
    preset.addScriptFile("pad.js", "Pad");
    TestHidController controller(makeInfo(L"Pad", L"1", 0), &m_hidApi);
    controller.visit(&preset);
    // The fake is still in Timeout mode here, so no report can arrive before the script is loaded.
    ASSERT_EQ(0, controller.open());
    ASSERT_TRUE(controller.applyPreset({dir.path()}, true));
    // The count is set before the mode, so the reader finds 3 when it first takes the Reports
    // branch.
    m_hidApi.reportsLeft.store(3);
    m_hidApi.readMode.store(FakeHidApi::ReadMode::Reports);

    // The reader has sent all three reports once it read a fourth time;
    // waiting for that also orders the threads for the thread sanitizer.
    QElapsedTimer timer;
    timer.start();
    while (m_hidApi.reportsLeft.load() >= 0 && timer.elapsed() < 5000) {
        QThread::msleep(1);
    }
    // The reports wait for this thread's event loop, and the handler runs inside this call. It has
    // to come before close, as the handler writes to the open device.
    QCoreApplication::processEvents();
    controller.close();
    ASSERT_EQ(3u, m_hidApi.writes.size());
    for (const QByteArray& write : m_hidApi.writes) {
        EXPECT_EQ(QByteArray("\x09\x01\x02\x02", 4), write);
    }
}

TEST_F(HidControllerTest, MidiPresetIsRefused) {
    HidController controller(makeInfo(L"Pad", L"1", 0), &m_hidApi);
    MidiControllerPreset preset;
    preset.setName("midi");
    MessageCapture capture;
    controller.visit(&preset);
    EXPECT_TRUE(capture.contains("Attempting to load a MidiControllerPreset"));
    // The refused preset leaves no trace: the controller's own preset still has an empty name, not
    // midi.
    EXPECT_EQ(QString(), controller.getPreset()->name());
}

TEST(HidDenyListTest, Entries) {
    // The 0x05AC rows need both usage page and usage to fit. For 0x1157/0x0300 interface 3 is
    // denied even with usage 5/9, and usage 1/2 is denied on interface 2 as well as without an
    // interface, while usage 1/6 passes in both of these places. Product 0x0301 passes although
    // its interface and usage would fit.
    const struct {
        unsigned short vendorId;
        unsigned short productId;
        unsigned short usagePage;
        unsigned short usage;
        int interfaceNumber;
        bool denied;
    } cases[] = {
            {0x05AC, 0x0253, 0xFF00, 0x0001, -1, true},
            {0x05AC, 0x0253, 0xFF00, 0x0002, -1, false},
            {0x05AC, 0x0253, 0x0000, 0x0000, -1, false},
            {0x05AC, 0x8242, 0x000C, 0x0001, -1, true},
            {0x05AC, 0x8242, 0x000C, 0x0002, -1, false},
            {0x1157, 0x0300, 0x0005, 0x0009, 3, true},
            {0x1157, 0x0300, 0x0001, 0x0002, 2, true},
            {0x1157, 0x0300, 0x0001, 0x0002, -1, true},
            {0x1157, 0x0300, 0x0001, 0x0006, -1, false},
            {0x1157, 0x0300, 0x0001, 0x0006, 2, false},
            {0x1157, 0x0301, 0x0001, 0x0002, 3, false},
    };
    for (const auto& c : cases) {
        hid_device_info info = makeInfo(L"X", L"1", c.interfaceNumber, c.usagePage, c.usage,
                c.vendorId, c.productId);
        EXPECT_EQ(c.denied, isHidDeviceDenied(info))
                << std::hex << c.vendorId << "/" << c.productId << " " << c.usagePage << "/"
                << c.usage << " if " << std::dec << c.interfaceNumber;
    }
}

TEST_F(HidControllerTest, EnumeratorMakesOneControllerPerInterface) {
    hid_device_info noStrings = makeInfo(nullptr, nullptr, 5);
    noStrings.manufacturer_string = const_cast<wchar_t*>(L"Maker");
    // Two interfaces of one device, a keyboard record that is on the deny list, and a record with
    // neither product nor serial. Only the first two become controllers.
    m_hidApi.setDevices({
            makeInfo(L"Pad", L"1", 0),
            makeInfo(L"Pad", L"1", 1),
            makeInfo(L"Kbd", L"1", -1, 1, 2, 0x1157, 0x0300),
            noStrings,
    });
    MessageCapture capture;
    HidEnumerator enumerator(&m_hidApi);
    const QList<Controller*> controllers = enumerator.queryDevices();
    ASSERT_EQ(2, controllers.size());
    EXPECT_EQ(QString("Pad 1_0"), controllers[0]->getName());
    EXPECT_EQ(QString("Pad 1_1"), controllers[1]->getName());
    EXPECT_NE(controllers[0]->getDeviceIdentity(), controllers[1]->getDeviceIdentity());
    // The record without strings leads to this warning, the denied one to the single Blacklisting
    // line.
    EXPECT_TRUE(capture.contains("USB permissions problem"));
    EXPECT_EQ(1, capture.count("Blacklisting"));
    // One query has to give its list back exactly once.
    EXPECT_EQ(1, m_hidApi.freedEnumerations);
}

// Interfaces of one model: told apart by serial, else by path; without an
// interface number by usage.
TEST_F(HidControllerTest, IdentityTellsInterfacesApart) {
    hid_device_info withSerial = makeInfo(L"Pad", L"SN 1", 0);
    hid_device_info otherSerial = makeInfo(L"Pad", L"SN 2", 0);
    hid_device_info otherInterface = makeInfo(L"Pad", L"SN 1", 1);
    hid_device_info movedWithSerial = withSerial;
    movedWithSerial.path = const_cast<char*>("/dev/hidraw-other");
    hid_device_info noSerial = makeInfo(L"Pad", nullptr, 0);
    hid_device_info noSerialElsewhere = noSerial;
    noSerialElsewhere.path = const_cast<char*>("/dev/hidraw-other");
    hid_device_info usage = makeInfo(L"Pad", L"SN 1", -1, 1, 5);
    hid_device_info otherUsage = makeInfo(L"Pad", L"SN 1", -1, 1, 4);
    // The path counts only where there is no serial: SN 1 keeps its identity on another path, a
    // device without a serial does not. The rows hold references, so the records above must stay
    // alive while the loop runs.
    const struct {
        const hid_device_info& first;
        const hid_device_info& second;
        bool same;
    } cases[] = {
            {withSerial, movedWithSerial, true},
            {withSerial, otherSerial, false},
            {withSerial, otherInterface, false},
            {noSerial, noSerialElsewhere, false},
            {usage, otherUsage, false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(cases[i].same,
                HidController::deviceIdentity(cases[i].first) ==
                        HidController::deviceIdentity(cases[i].second))
                << i;
    }
    // Usable as a settings item: no blanks, no brackets.
    const QString identity = HidController::deviceIdentity(makeInfo(L"Pad", L"[S N]", 0));
    EXPECT_FALSE(identity.contains(QLatin1Char(' ')));
    EXPECT_FALSE(identity.contains(QLatin1Char('[')));
    // The controller has to report the same identity as the static function gives for its record.
    EXPECT_EQ(identity, TestHidController(makeInfo(L"Pad", L"[S N]", 0), &m_hidApi).getDeviceIdentity());
}

TEST_F(HidControllerTest, RescanListsEachInterfaceOnceAndKeepsItsController) {
    hid_device_info first = makeInfo(L"Pad", L"1", 0);
    hid_device_info second = makeInfo(L"Pad", L"2", 0);
    second.path = const_cast<char*>("/dev/hidraw-second");
    m_hidApi.setDevices({first, second});
    {
        // The enumerator lives in a block of its own so that its destructor has run before the
        // last check of closes.
        HidEnumerator enumerator(&m_hidApi);
        const QList<Controller*> before = enumerator.queryDevices();
        ASSERT_EQ(2, before.size());
        ASSERT_EQ(0, before[0]->open());
        ASSERT_EQ(0, before[1]->open());
        // Forgets the two opens just made, so that the list shows only what the rescan opens.
        m_hidApi.opens.clear();

        // Same devices: the same controllers, still open, nothing opened again.
        EXPECT_EQ(before, enumerator.queryDevices());
        EXPECT_TRUE(before[0]->isOpen());
        EXPECT_TRUE(m_hidApi.opens.empty());

        // The first device unplugged, a third one plugged in, the second
        // one moved to another path: the first's and the second's
        // controllers go (closed), new ones come for the others.
        QPointer<Controller> pFirst(before[0]);
        // A QPointer turns null when its object is deleted. The plain pointers in before dangle
        // after the next rescan and must not be followed.
        QPointer<Controller> pSecond(before[1]);
        hid_device_info third = makeInfo(L"Pad", L"3", 0);
        third.path = const_cast<char*>("/dev/hidraw-third");
        hid_device_info movedSecond = second;
        movedSecond.path = const_cast<char*>("/dev/hidraw-moved");
        m_hidApi.setDevices({third, movedSecond});
        const QList<Controller*> after = enumerator.queryDevices();
        EXPECT_TRUE(pFirst.isNull());
        EXPECT_TRUE(pSecond.isNull());
        // Both old controllers were open, so each one closes its device on the way out.
        EXPECT_EQ(2, m_hidApi.closes);
        ASSERT_EQ(2, after.size());
        EXPECT_EQ(QString("Pad 3_0"), after[0]->getName());
        EXPECT_EQ(QString("Pad 2_0"), after[1]->getName());
        EXPECT_FALSE(after[1]->isOpen());
        // The moved device keeps its identity.
        EXPECT_EQ(HidController::deviceIdentity(second), after[1]->getDeviceIdentity());

        // An open controller is closed when the enumerator goes.
        ASSERT_EQ(0, after[1]->open());
    }
    // Two were closed by the rescan and one by the enumerator's destructor.
    EXPECT_EQ(3, m_hidApi.closes);
}

} // anonymous namespace
