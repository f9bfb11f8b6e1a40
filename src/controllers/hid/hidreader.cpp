#include "controllers/hid/hidreader.h"

#include <QtDebug>
#include <array>

#include "util/time.h"
#include "util/trace.h"

HidReader::HidReader(hid_device* pDevice, HidApi* pHidApi)
        : QThread(),
          m_pDevice(pDevice),
          m_pHidApi(pHidApi),
          m_stop(0) {
}

HidReader::~HidReader() {
    // After wait(): the end of run() is ordered before the destruction.
    const std::lock_guard<std::mutex> lock(m_runEnded);
}

void HidReader::run() {
    std::array<unsigned char, kBufferSize> buffer;
    while (m_stop.load() == 0) {
        Trace timeout("HidReader timeout");
        const int result =
                m_pHidApi->readTimeout(m_pDevice, buffer.data(), kBufferSize, kReadTimeoutMillis);
        if (result > 0) {
            Trace process("HidReader process packet");
            const QByteArray report(reinterpret_cast<const char*>(buffer.data()), result);
            emit incomingData(report, tarvo::Time::elapsed());
        } else if (result < 0) {
            // A failing read returns at once; trying again would spin.
            qWarning() << "HidReader: reading" << objectName()
                       << "failed, the device is gone; stopping the reader";
            break;
        }
    }
    // The last step of the thread (see the destructor).
    const std::lock_guard<std::mutex> lock(m_runEnded);
}
