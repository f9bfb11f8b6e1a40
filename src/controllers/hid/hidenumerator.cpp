/*
 * Scans the HID interfaces through hidapi and keeps one list of controllers in step with what it
 * finds. Each scan walks the enumeration, drops records that are on the deny list or have neither
 * serial nor product text, and pairs the rest with controllers from the scan before. Whatever
 * stays unpaired is deleted at the end, so pointers from an earlier scan may dangle after a new
 * one.
 */
#include "controllers/hid/hidenumerator.h"

#include <QtDebug>

#include "controllers/hid/hidcontroller.h"

namespace {

struct DeniedDevice {
    unsigned short vendorId;
    unsigned short productId;
    unsigned short usagePage; // 0: any
    unsigned short usage;     // 0: any
    int interfaceNumber;      // -1: any
};

const DeniedDevice kDeniedDevices[] = {
        {0x05AC, 0x0253, 0xFF00, 0x0001, -1},
        {0x05AC, 0x8242, 0x000C, 0x0001, -1},
        {0x1157, 0x0300, 0x0001, 0x0002, -1},
        {0x1157, 0x0300, 0x0000, 0x0000, 3},
};

// An entry matches on vendor and product, then on the fields it restricts. Example: the entry with
// interface 3 matches a 0x1157/0x0300 record with interface 3 whatever its usage, but not one with
// interface 1 or -1.
bool matches(const DeniedDevice& denied, const hid_device_info& deviceInfo) {
    if (denied.vendorId != deviceInfo.vendor_id || denied.productId != deviceInfo.product_id) {
        return false;
    }
    if (denied.interfaceNumber != -1 &&
            (deviceInfo.interface_number == -1 ||
                    deviceInfo.interface_number != denied.interfaceNumber)) {
        return false;
    }
    // One zero is enough to ignore both usage fields.
    if (denied.usagePage == 0 || denied.usage == 0) {
        return true;
    }
    if (deviceInfo.usage_page == 0 && deviceInfo.usage == 0) {
        return false;
    }
    return deviceInfo.usage_page == denied.usagePage && deviceInfo.usage == denied.usage;
}

} // anonymous namespace

bool isHidDeviceDenied(const hid_device_info& deviceInfo) {
    for (const DeniedDevice& denied : kDeniedDevices) {
        if (matches(denied, deviceInfo)) {
            return true;
        }
    }
    return false;
}

HidEnumerator::HidEnumerator(HidApi* pHidApi)
        : ControllerEnumerator(),
          m_pHidApi(pHidApi) {
}

HidEnumerator::~HidEnumerator() {
    qDebug() << "Deleting HID devices...";
    while (!m_devices.isEmpty()) {
        delete m_devices.takeLast();
    }
    // Shut down last, because the controllers deleted above hold the same HidApi.
    m_pHidApi->exit();
}

QList<Controller*> HidEnumerator::queryDevices() {
    qDebug() << "Scanning HID devices:";
    QList<HidController*> previous = m_devices;
    QList<HidController*> current;
    hid_device_info* pDevices = m_pHidApi->enumerate(0x0, 0x0);
    for (hid_device_info* pInfo = pDevices; pInfo; pInfo = pInfo->next) {
        const QString interfaceText = pInfo->interface_number == -1
                ? QStringLiteral("Usage Page %1 Usage %2")
                          .arg(QString::number(pInfo->usage_page), QString::number(pInfo->usage))
                : QStringLiteral("Interface %1").arg(pInfo->interface_number);
        const QString releaseText = QStringLiteral("r%1").arg(pInfo->release_number);
        const QString serial = HidController::deviceText(pInfo->serial_number);
        const QString manufacturer = HidController::deviceText(pInfo->manufacturer_string);
        const QString product = HidController::deviceText(pInfo->product_string);
        if (isHidDeviceDenied(*pInfo)) {
            qDebug() << "Blacklisting" << manufacturer << product << releaseText << "S/N"
                     << serial << interfaceText;
            continue;
        }
        qDebug() << "Found" << manufacturer << product << releaseText << "S/N" << serial
                 << interfaceText;
        // With neither text, the record is taken as a device this account may not open and gets no
        // controller; one of the two is enough to go on.
        if (!pInfo->serial_number && !pInfo->product_string) {
            qWarning() << "USB permissions problem (or device error.) Your account needs write "
                          "access to USB HID controllers.";
            continue;
        }
        // A device that is still there keeps its controller (which may be
        // open), so no two controllers ever open one device.
        HidController* pController = nullptr;
        // Taking the match out of the list keeps a second record from claiming the same
        // controller, and leaves in it just the devices that are gone.
        for (int i = 0; i < previous.size(); ++i) {
            if (previous.at(i)->isDevice(*pInfo)) {
                pController = previous.takeAt(i);
                break;
            }
        }
        current.append(pController ? pController : new HidController(*pInfo, m_pHidApi));
    }
    // No record may be touched after this.
    m_pHidApi->freeEnumeration(pDevices);
    // The devices that went away.
    while (!previous.isEmpty()) {
        delete previous.takeLast();
    }
    m_devices = current;
    return QList<Controller*>(m_devices.begin(), m_devices.end());
}
