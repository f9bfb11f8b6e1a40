/*
 * Gives device ids their text form, sort order and hash over the same three fields that operator==
 * compares, so that ids can serve as container keys.
 */
#include "soundio/sounddeviceid.h"

#include <QHash>

QString SoundDeviceId::debugName() const {
    QString result = name + QStringLiteral(", ");
    if (!alsaHwDevice.isEmpty()) {
        result += alsaHwDevice + QStringLiteral(", ");
    }
    return result + QString::number(portAudioIndex);
}

bool SoundDeviceId::operator<(const SoundDeviceId& other) const {
    if (name != other.name) {
        return name < other.name;
    }
    if (alsaHwDevice != other.alsaHwDevice) {
        return alsaHwDevice < other.alsaHwDevice;
    }
    return portAudioIndex < other.portAudioIndex;
}

// Ids that compare equal must hash alike, or QSet and QMultiHash would miss entries.
uint qHash(const SoundDeviceId& id, uint seed) {
    return qHash(id.name, seed) ^ qHash(id.alsaHwDevice, seed) ^
            qHash(id.portAudioIndex, seed);
}

QDebug operator<<(QDebug dbg, const SoundDeviceId& id) {
    QDebugStateSaver saver(dbg);
    dbg.nospace().noquote() << "SoundDeviceId(" << id.debugName() << ")";
    return dbg;
}
