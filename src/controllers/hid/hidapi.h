#pragma once

#include <hidapi/hidapi.h>

#include <cstddef>

// The hidapi calls of the HID controllers, virtual so that a test can
// stand in for the library and its devices. The default forwards to
// hidapi. Stateless; any thread.
class HidApi {
  public:
    virtual ~HidApi() = default;

    // The object that calls hidapi itself.
    static HidApi* system();

    virtual hid_device_info* enumerate(unsigned short vendorId, unsigned short productId);
    virtual void freeEnumeration(hid_device_info* pDevices);
    virtual int exit();
    virtual hid_device* openPath(const char* path);
    virtual hid_device* open(unsigned short vendorId,
            unsigned short productId,
            const wchar_t* serialNumber);
    virtual int readTimeout(hid_device* pDevice, unsigned char* pData, size_t length, int millis);
    virtual int write(hid_device* pDevice, const unsigned char* pData, size_t length);
    virtual int setNonblocking(hid_device* pDevice, int nonblock);
    virtual const wchar_t* error(hid_device* pDevice);
    virtual void close(hid_device* pDevice);
};
