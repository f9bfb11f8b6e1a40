/*
 * Runs one HID device: it identifies the device from hidapi's enumeration data, matches presets to
 * it, and moves reports in both directions. Opening obtains the device handle, starts the script
 * engine and then a reader thread whose signal delivers incoming reports; closing undoes this in
 * an order that keeps the handle valid for as long as the reader or the engine may use it.
 * Outgoing data ends in one send method that puts the report id in front. The preset is guarded by
 * a mutex and handed out as a copy.
 */
#include "controllers/hid/hidcontroller.h"

#include <QtDebug>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "controllers/controllervisitor.h"
#include "controllers/hid/hidcontrollerscriptapi.h"
#include "controllers/hid/hidreader.h"
#include "controllers/hidcontrollerpresetfilehandler.h"
#include "controllers/presetinfo.h"
#include "util/controllerdebug.h"

namespace {

// A number written in hex, with or without "0x".
bool parseHex(const QString& text, int* pValue) {
    // Base 16 accepts the "0x" prefix, so "0x05ac" and "05ac" both give 1452. Empty or malformed
    // text returns false and sets the value to 0, so callers must test the result before
    // comparing.
    bool ok = false;
    *pValue = text.toInt(&ok, 16);
    return ok;
}

} // anonymous namespace

QString HidController::deviceText(const wchar_t* pText) {
    if (!pText) {
        return QString();
    }
    // Counts at most kSerialLength characters, so a text without a terminator is not read past
    // that bound. Names, serial numbers and hidapi's error texts all pass through here.
    size_t length = 0;
    while (length < static_cast<size_t>(kSerialLength) && pText[length] != 0) {
        ++length;
    }
    return QString::fromWCharArray(pText, static_cast<int>(length));
}

HidController::HidController(const hid_device_info& deviceInfo, HidApi* pHidApi)
        : Controller(),
          m_interfaceNumber(deviceInfo.interface_number),
          m_vendorId(deviceInfo.vendor_id),
          m_productId(deviceInfo.product_id),
          m_usagePage(0),
          m_usage(0),
          m_path(),
          m_pHidApi(pHidApi),
          m_pDevice(nullptr),
          m_pReader(nullptr) {
    // Usage page and usage are kept only for a device without an interface number; otherwise they
    // stay 0 and the interface number tells the parts of a device apart.
    if (m_interfaceNumber == -1) {
        m_usagePage = deviceInfo.usage_page;
        m_usage = deviceInfo.usage;
    }
    if (deviceInfo.path) {
        std::strncpy(m_path.data(), deviceInfo.path, kPathLength);
    }
    // strncpy writes no terminator when the path fills the whole length, so the end is set by
    // hand.
    m_path[kPathLength] = '\0';
    // The wide serial is kept for hidapi's open call. Without a serial the pointer stays null,
    // which open() passes on as "any serial". The zero fill supplies the terminator that wcsncpy
    // omits for a long text.
    if (deviceInfo.serial_number) {
        m_pRawSerial = std::make_unique<std::array<wchar_t, kSerialLength + 1>>();
        m_pRawSerial->fill(0);
        std::wcsncpy(m_pRawSerial->data(), deviceInfo.serial_number, kSerialLength);
    }
    m_serial = deviceText(deviceInfo.serial_number);
    m_manufacturer = deviceText(deviceInfo.manufacturer_string);
    m_product = deviceText(deviceInfo.product_string);

    // The category is worked out from the ids and the interface number, which must be set by now.
    setDeviceCategory(categoryText());
    // The name ends in the last four characters of the serial: product "Pad", serial "AB12345" and
    // interface 2 give "Pad 2345_2".
    const QString serialEnd = m_serial.right(4);
    if (m_interfaceNumber < 0) {
        setDeviceName(QStringLiteral("%1 %2").arg(m_product, serialEnd));
    } else {
        setDeviceName(QStringLiteral("%1 %2_%3")
                              .arg(m_product, serialEnd, QString::number(m_interfaceNumber)));
    }
    setDeviceIdentity(deviceIdentity(deviceInfo));
    setInputDevice(true);
    setOutputDevice(true);
}

// static
QString HidController::deviceIdentity(const hid_device_info& deviceInfo) {
    // Pads to four hex digits in lower case, so 0x5AC becomes "05ac".
    const auto hex4 = [](unsigned short value) {
        return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
    };
    // Usage page 1 with usage 5 gives "usage0001.0005"; interface 2 gives "if2".
    const QString interfaceText = deviceInfo.interface_number == -1
            ? QStringLiteral("usage%1.%2").arg(hex4(deviceInfo.usage_page), hex4(deviceInfo.usage))
            : QStringLiteral("if%1").arg(deviceInfo.interface_number);
    const QString serial = deviceText(deviceInfo.serial_number);
    const QString path = deviceInfo.path
            ? QString::fromLocal8Bit(
                      deviceInfo.path, static_cast<int>(qstrnlen(deviceInfo.path, kPathLength)))
            : QString();
    // With a serial the path is left out, so the identity stays the same when the system gives the
    // device another path. The word "serial" or "path" before the last part keeps the two kinds
    // from being confused.
    return makeDeviceIdentity({QStringLiteral("hid"),
            hex4(deviceInfo.vendor_id),
            hex4(deviceInfo.product_id),
            interfaceText,
            serial.isEmpty() ? QStringLiteral("path") : QStringLiteral("serial"),
            serial.isEmpty() ? path : serial});
}

bool HidController::isDevice(const hid_device_info& deviceInfo) const {
    const char* pPath = deviceInfo.path ? deviceInfo.path : "";
    // The path is compared as well, because an identity built from a serial does not contain it.
    // Only kPathLength characters count, as m_path was cut to that length.
    return std::strncmp(m_path.data(), pPath, kPathLength) == 0 &&
            getDeviceIdentity() == deviceIdentity(deviceInfo);
}

HidController::~HidController() {
    // Closing has to happen here, while the reader, the handle and this class's close() still
    // exist; the base destructor could no longer reach them.
    if (isOpen()) {
        close();
    }
}

QString HidController::categoryText() const {
    const QString usageText = QStringLiteral(" 0x%1/0x%2")
                                      .arg(QString::number(m_usagePage, 16),
                                              QString::number(m_usage, 16));
    if (m_interfaceNumber != -1) {
        return tr("HID Interface Number") +
                QStringLiteral(" 0x%1").arg(QString::number(m_interfaceNumber, 16));
    }
    // Usage page 1 is tested before the vendor, so a keyboard of any vendor gets the generic name.
    // The usage text is added only where the name alone says too little, for example "
    // 0xff00/0x1".
    if (m_usagePage == 1) {
        switch (m_usage) {
        case 2:
            return tr("Generic HID Mouse");
        case 4:
            return tr("Generic HID Joystick");
        case 5:
            return tr("Generic HID Gamepad");
        case 6:
            return tr("Generic HID Keyboard");
        case 8:
            return tr("Generic HID Multiaxis Controller");
        default:
            return tr("Unknown HID Desktop Device") + usageText;
        }
    }
    if (m_vendorId == 0x05AC) {
        if (m_productId == 0x8242) {
            return tr("HID Infrared Control");
        }
        return tr("Unknown Apple HID Device") + usageText;
    }
    return tr("HID Unknown Device") + usageText;
}

QString HidController::presetExtension() const {
    return QStringLiteral(".hid.xml");
}

void HidController::accept(ControllerVisitor* pVisitor) {
    if (pVisitor) {
        pVisitor->visit(this);
    }
}

bool HidController::savePreset(const QString& fileName) const {
    HidControllerPresetFileHandler handler;
    // Held until the file is written, so that visit() cannot replace the preset halfway through.
    const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
    return handler.save(m_preset, getName(), fileName);
}

ControllerPresetPointer HidController::getPreset() const {
    const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
    // The copy lets the caller read or edit the preset without the lock and without changing the
    // one in use.
    return ControllerPresetPointer(new HidControllerPreset(m_preset));
}

bool HidController::isMappable() const {
    const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
    return m_preset.isMappable();
}

// One product entry must match in full: vendor, product, and then the usage pair or the interface
// number. A field that does not parse rules out its entry only, and the search goes on with the
// next.
bool HidController::matchPreset(const PresetInfo& preset) {
    const QList<PresetProduct> products = preset.getProducts();
    for (const PresetProduct& product : products) {
        int vendorId = 0;
        if (!parseHex(product.vendor_id, &vendorId) || vendorId != m_vendorId) {
            continue;
        }
        int productId = 0;
        if (!parseHex(product.product_id, &productId) || productId != m_productId) {
            continue;
        }
        if (m_interfaceNumber == -1) {
            int usagePage = 0;
            int usage = 0;
            if (parseHex(product.usage_page, &usagePage) && usagePage == m_usagePage &&
                    parseHex(product.usage, &usage) && usage == m_usage) {
                return true;
            }
        } else {
            int interfaceNumber = 0;
            // The interface number is read as hex too, so "10" in a preset means interface 16.
            if (parseHex(product.interface_number, &interfaceNumber) &&
                    interfaceNumber == m_interfaceNumber) {
                return true;
            }
        }
    }
    return false;
}

void HidController::visit(const MidiControllerPreset*) {
    qWarning() << "ERROR: Attempting to load a MidiControllerPreset to an HidController!";
}

void HidController::visit(const HidControllerPreset* pPreset) {
    if (!pPreset) {
        return;
    }
    {
        // The block ends the lock before the signal is sent, because getPreset() locks the same
        // mutex again, and so may slots that run directly.
        const std::lock_guard<TsanVisibleMutex> locker(m_presetMutex);
        m_preset = *pPreset;
    }
    emit presetLoaded(getPreset());
}

int HidController::open() {
    if (isOpen()) {
        qDebug() << "HID device" << getName() << "already open";
        return -1;
    }
    controllerDebug("Opening HID device" << getName() << "by HID path" << m_path.data());
    // The path names one exact device and is tried first. If that fails, the ids with the serial
    // are tried, and last the ids alone, which may pick another device of the same model. Returns
    // 0 on success and -1 on failure or when already open.
    m_pDevice = m_pHidApi->openPath(m_path.data());
    if (!m_pDevice) {
        controllerDebug("Failed. Trying to open with make, model & serial no:" << m_vendorId
                                                                             << m_productId
                                                                             << m_serial);
        m_pDevice = m_pHidApi->open(
                m_vendorId, m_productId, m_pRawSerial ? m_pRawSerial->data() : nullptr);
    }
    if (!m_pDevice) {
        qWarning() << "Unable to open specific HID device" << getName()
                   << "Trying now with just make and model."
                   << "(This may only open the first of multiple identical devices.)";
        m_pDevice = m_pHidApi->open(m_vendorId, m_productId, nullptr);
        if (!m_pDevice) {
            qWarning() << "Unable to open HID device" << getName();
            return -1;
        }
    }
    setOpen(true);
    // The engine starts before the reader, so it is there when the first report arrives.
    startEngine();

    if (m_pReader) {
        qWarning() << "HidReader already present for" << getName();
        return 0;
    }
    m_pReader = new HidReader(m_pDevice, m_pHidApi);
    m_pReader->setObjectName(QStringLiteral("HidReader %1").arg(getName()));
    // Connected before the thread starts, so no early report is missed. A signal sent from the
    // reader's thread is queued, and receive() then runs on the controller's own thread.
    connect(m_pReader, &HidReader::incomingData, this, &HidController::receive);
    m_pReader->start(QThread::HighPriority);
    return 0;
}

int HidController::close() {
    if (!isOpen()) {
        qDebug() << "HID device" << getName() << "already closed";
        return -1;
    }
    qDebug() << "Shutting down HID device" << getName();
    if (m_pReader) {
        // Cuts the delivery first, so no report reaches the controller while it shuts down.
        disconnect(m_pReader, &HidReader::incomingData, this, &HidController::receive);
        m_pReader->stop();
        m_pHidApi->setNonblocking(m_pDevice, 1);
        controllerDebug("  Waiting on reader to finish");
        // The thread must have ended before the delete, since destroying a running QThread aborts
        // the program, and before the handle is closed.
        m_pReader->wait();
        delete m_pReader;
        m_pReader = nullptr;
    } else {
        qWarning() << "HidReader not present for" << getName() << "yet the device is open!";
    }
    // The engine stops while the handle is still open, so whatever scripts send during their
    // shutdown can still go out.
    stopEngine();
    controllerDebug("  Closing device");
    m_pHidApi->close(m_pDevice);
    // From here on send() refuses data, as it tests this pointer and not the open flag.
    m_pDevice = nullptr;
    setOpen(false);
    return 0;
}

QObject* HidController::createScriptApi(QObject* pParent) {
    return new HidControllerScriptApi(this, pParent);
}

void HidController::send(const QByteArray& data) {
    send(data, 0);
}

// The length argument is ignored; the list's own size counts. Each number keeps its low eight
// bits, so 300 is sent as 44 and -1 as 255.
void HidController::send(QList<int> data, unsigned int, unsigned int reportId) {
    QByteArray bytes(data.size(), '\0');
    for (int i = 0; i < data.size(); ++i) {
        bytes[i] = static_cast<char>(data.at(i) & 0xFF);
    }
    send(bytes, reportId);
}

void HidController::send(QByteArray data, unsigned int reportId) {
    if (!m_pDevice) {
        qWarning() << "Unable to send data to" << getName() << ": the device is not open";
        return;
    }
    // hidapi expects the report id as the first byte, with 0 for devices that do not number their
    // reports. Data 90 01 with id 2 goes out as 02 90 01. The array was passed by value, so the
    // caller's data stays unchanged.
    data.prepend(static_cast<char>(reportId & 0xFF));
    const int result = m_pHidApi->write(
            m_pDevice, reinterpret_cast<const unsigned char*>(data.constData()), data.size());
    if (result == -1) {
        // The error is fetched before any other call on the device could replace it; a null text
        // becomes an empty string. The serial number is logged only in debug mode.
        const QString error = deviceText(m_pHidApi->error(m_pDevice));
        if (controllerDebugEnabled()) {
            qWarning() << "Unable to send data to" << getName() << "serial #" << m_serial << ":"
                       << error;
        } else {
            qWarning() << "Unable to send data to" << getName() << ":" << error;
        }
        return;
    }
    controllerDebug(result << "bytes sent to" << getName() << "serial #" << m_serial
                           << "(including report ID of" << reportId << ")");
}
