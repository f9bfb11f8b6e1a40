#pragma once

#include <QList>

#include "controllers/controllerenumerator.h"
#include "controllers/hid/hidapi.h"

class HidController;

// Whether a device interface is on the fixed list of HID devices that
// are no controllers (keyboards, remote receivers).
bool isHidDeviceDenied(const hid_device_info& deviceInfo);

// Makes one controller per HID device interface that hidapi lists, past
// the deny list. A rescan keeps the controller of each interface still
// present (same identity and path), makes new ones for new interfaces and
// deletes those of interfaces gone. Deleting the enumerator deletes them.
class HidEnumerator : public ControllerEnumerator {
  public:
    explicit HidEnumerator(HidApi* pHidApi = HidApi::system());
    ~HidEnumerator() override;

    QList<Controller*> queryDevices() override;

  private:
    HidApi* const m_pHidApi;
    QList<HidController*> m_devices; // owned, in hidapi's order
};
