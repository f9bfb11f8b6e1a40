#pragma once

#include <QList>
#include <QString>

#include "soundio/sounddevice.h"

// What the sound configuration asks of the sound manager: the host APIs,
// their devices and the sample rates they offer. Main thread.
class SoundDeviceCatalog {
  public:
    // Host API names in the library's order.
    virtual QList<QString> getHostAPIList() const = 0;
    // The devices of one host API; empty for "None".
    virtual QList<SoundDevicePointer> getDeviceList(
            const QString& filterAPI, bool bOutputDevices, bool bInputDevices) const = 0;
    virtual QList<unsigned int> getSampleRates(const QString& api) const = 0;

  protected:
    ~SoundDeviceCatalog() = default;
};
