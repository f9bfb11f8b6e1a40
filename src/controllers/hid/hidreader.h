#pragma once

#include <QByteArray>
#include <QThread>
#include <atomic>
#include <mutex>

#include "controllers/hid/hidapi.h"
#include "util/duration.h"

// Reads one open HID device on a thread of its own, at most 500 ms per
// read so that a stop request is seen, and hands every report on as a
// signal (queued to the controller thread). A read error (the device is
// gone) ends the thread.
class HidReader : public QThread {
    Q_OBJECT
  public:
    static constexpr int kBufferSize = 255;
    static constexpr int kReadTimeoutMillis = 500;

    HidReader(hid_device* pDevice, HidApi* pHidApi);
    ~HidReader() override;

    // Any thread; the reader never clears it.
    void stop() {
        m_stop.store(1);
    }

  signals:
    void incomingData(QByteArray data, tarvo::Duration timestamp);

  protected:
    void run() override;

  private:
    hid_device* const m_pDevice; // the controller's
    HidApi* const m_pHidApi;
    std::atomic<int> m_stop;
    // Taken last by run() and by the destructor, so that the destruction
    // is ordered after the thread's last step also where the thread end is
    // not visible (QThread::wait to the thread sanitizer).
    std::mutex m_runEnded;
};
