#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

// Names one sound device: its name, the ALSA hardware device text (empty
// unless the name carries one) and its PortAudio index (-1 when unset).
class SoundDeviceId {
  public:
    SoundDeviceId() = default;
    SoundDeviceId(const QString& name, const QString& alsaHwDevice, int portAudioIndex)
            : name(name),
              alsaHwDevice(alsaHwDevice),
              portAudioIndex(portAudioIndex) {
    }

    // "name, [hw device, ]index".
    QString debugName() const;

    bool operator==(const SoundDeviceId& other) const {
        return name == other.name && alsaHwDevice == other.alsaHwDevice &&
                portAudioIndex == other.portAudioIndex;
    }
    bool operator!=(const SoundDeviceId& other) const {
        return !(*this == other);
    }
    // By name, then hardware device, then index.
    bool operator<(const SoundDeviceId& other) const;

    QString name;
    QString alsaHwDevice;
    int portAudioIndex = -1;
};

uint qHash(const SoundDeviceId& id, uint seed = 0);
QDebug operator<<(QDebug dbg, const SoundDeviceId& id);

Q_DECLARE_METATYPE(SoundDeviceId)
