/*
 * Hands each call straight to the hidapi library and returns its result unchanged, so the
 * library's rules on ownership and errors hold for callers.
 */
#include "controllers/hid/hidapi.h"

HidApi* HidApi::system() {
    // Created on the first call, once even with several threads, and kept until the program ends;
    // callers must not delete it.
    static HidApi s_system;
    return &s_system;
}

// The returned list belongs to the caller and must go back through freeEnumeration; an id of 0
// matches every device.
hid_device_info* HidApi::enumerate(unsigned short vendorId, unsigned short productId) {
    return hid_enumerate(vendorId, productId);
}

void HidApi::freeEnumeration(hid_device_info* pDevices) {
    hid_free_enumeration(pDevices);
}

int HidApi::exit() {
    return hid_exit();
}

hid_device* HidApi::openPath(const char* path) {
    return hid_open_path(path);
}

hid_device* HidApi::open(
        unsigned short vendorId, unsigned short productId, const wchar_t* serialNumber) {
    return hid_open(vendorId, productId, serialNumber);
}

int HidApi::readTimeout(hid_device* pDevice, unsigned char* pData, size_t length, int millis) {
    return hid_read_timeout(pDevice, pData, length, millis);
}

int HidApi::write(hid_device* pDevice, const unsigned char* pData, size_t length) {
    return hid_write(pDevice, pData, length);
}

int HidApi::setNonblocking(hid_device* pDevice, int nonblock) {
    return hid_set_nonblocking(pDevice, nonblock);
}

const wchar_t* HidApi::error(hid_device* pDevice) {
    return hid_error(pDevice);
}

void HidApi::close(hid_device* pDevice) {
    hid_close(pDevice);
}
