#pragma once

#include <QList>

#include "controllers/controllerenumerator.h"
#include "controllers/hid/hidapi.h"

// Whether a device interface is on the fixed list of HID devices that
// are no controllers (keyboards, remote receivers).
bool isHidDeviceDenied(const hid_device_info& deviceInfo);

// Makes one controller per HID device interface that hidapi lists, past
// the deny list. The list only grows: a second query appends controllers
// for the devices present then. Deleting the enumerator deletes them.
class HidEnumerator : public ControllerEnumerator {
  public:
    explicit HidEnumerator(HidApi* pHidApi = HidApi::system());
    ~HidEnumerator() override;

    QList<Controller*> queryDevices() override;

  private:
    HidApi* const m_pHidApi;
    QList<Controller*> m_devices; // owned
};
