/*
 * Finds the first present battery among the sysfs supplies and reduces its text attributes to a
 * status record, then to the fields of the base class. Missing or malformed attributes become -1
 * or the record's unknown values along the way, so a partly readable battery still yields a
 * result. read() ties the two steps together on each poll.
 */
#include "waveform/batterylinux.h"

#include <QDir>
#include <QFile>

namespace {

// An attribute that cannot be opened gives a null string, which fails the number conversion and
// compares unequal to the expected words. Trimming removes the newline that sysfs puts after a
// value.
QString readAttribute(const QDir& supply, const char* name) {
    QFile file(supply.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The attribute as a non-negative number; -1 when absent or malformed.
qint64 readNumber(const QDir& supply, const char* name) {
    bool ok = false;
    const qint64 value = readAttribute(supply, name).toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

// Seconds until empty while discharging; -1 when the supply cannot tell.
qint64 secondsToEmpty(const QDir& supply) {
    // The supply's own estimate is preferred; the quotients below serve only when it is absent.
    const qint64 timeToEmpty = readNumber(supply, "time_to_empty_now");
    if (timeToEmpty >= 0) {
        return timeToEmpty;
    }
    // Energy in µWh over power in µW, or charge in µAh over current in µA.
    const qint64 energy = readNumber(supply, "energy_now");
    const qint64 power = readNumber(supply, "power_now");
    if (energy >= 0 && power > 0) {
        // Multiplying first keeps fractions of an hour: 45000000 µWh at 10000000 µW gives 16200
        // seconds, or 4.5 hours. The divisor has to be above 0.
        return energy * 3600 / power;
    }
    const qint64 charge = readNumber(supply, "charge_now");
    const qint64 current = readNumber(supply, "current_now");
    if (charge >= 0 && current > 0) {
        return charge * 3600 / current;
    }
    return -1;
}

// 4 is critical, 5 to 32 low, 33 and up high. mapPowerStatus() turns all three into DISCHARGING.
int levelFlag(int percent) {
    if (percent < 5) {
        return BatteryLinux::PowerStatus::FLAG_CRITICAL;
    }
    if (percent < 33) {
        return BatteryLinux::PowerStatus::FLAG_LOW;
    }
    return BatteryLinux::PowerStatus::FLAG_HIGH;
}

} // namespace

BatteryLinux::BatteryLinux(QObject* pParent, const QString& powerSupplyPath)
        : Battery(pParent),
          m_powerSupplyPath(powerSupplyPath) {
}

// static
bool BatteryLinux::readPowerStatus(const QString& powerSupplyPath, PowerStatus* pStatus) {
    const QDir root(powerSupplyPath);
    // Sorting by name makes the choice repeatable when there are several batteries: BAT0 comes
    // before BAT1.
    const QStringList entries = root.entryList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        const QDir supply(root.filePath(entry));
        if (readAttribute(supply, "type") != QLatin1String("Battery")) {
            continue;
        }
        // Only an explicit "0" rules a battery out; one without this attribute is kept.
        if (readAttribute(supply, "present") == QLatin1String("0")) {
            continue;
        }
        PowerStatus status;
        const qint64 capacity = readNumber(supply, "capacity");
        status.lifePercent = capacity >= 0 && capacity <= 100
                ? static_cast<int>(capacity)
                : PowerStatus::kUnknownPercent;
        const QString chargingStatus = readAttribute(supply, "status");
        // Only the discharging branch fills in a life time. The others leave it unknown, which
        // later reads as -1 minutes.
        if (chargingStatus == QLatin1String("Charging")) {
            status.batteryFlag = PowerStatus::FLAG_CHARGING;
        } else if (chargingStatus == QLatin1String("Discharging")) {
            // A discharging battery reads as discharging at any level.
            status.batteryFlag = levelFlag(capacity >= 0 ? static_cast<int>(capacity) : 100);
            const qint64 seconds = secondsToEmpty(supply);
            // The upper bound matters because mapPowerStatus() reads the value as signed, where
            // anything above 0x7FFFFFFF would turn negative.
            if (seconds >= 0 && seconds < qint64(PowerStatus::kUnknownLifeTime) &&
                    seconds <= qint64(0x7FFFFFFF)) {
                status.lifeTimeSeconds = static_cast<quint32>(seconds);
            }
        } else if (chargingStatus == QLatin1String("Full")) {
            status.batteryFlag = PowerStatus::FLAG_HIGH;
        } else if (chargingStatus == QLatin1String("Not charging")) {
            // This flag and the unknown one both end as UNKNOWN, unless the percentage is above
            // 99.
            status.batteryFlag = PowerStatus::FLAG_NONE;
        } else {
            status.batteryFlag = PowerStatus::FLAG_UNKNOWN;
        }
        *pStatus = status;
        return true;
    }
    return false;
}

// static
void BatteryLinux::mapPowerStatus(const PowerStatus& status,
        ChargingState* pState,
        double* pPercentage,
        int* pMinutesLeft) {
    *pPercentage = status.lifePercent == PowerStatus::kUnknownPercent
            ? 0.0
            : static_cast<double>(status.lifePercent);
    switch (status.batteryFlag) {
    case PowerStatus::FLAG_HIGH:
    case PowerStatus::FLAG_LOW:
    case PowerStatus::FLAG_CRITICAL:
        *pState = DISCHARGING;
        break;
    case PowerStatus::FLAG_CHARGING:
        *pState = CHARGING;
        break;
    default:
        *pState = UNKNOWN;
        break;
    }
    // Comes after the switch to override it: "Full" at 100 percent is first mapped to DISCHARGING
    // and becomes CHARGED here. An unknown percentage is already 0.0, so its marker 255 cannot
    // pass this test.
    if (*pPercentage > 99) {
        *pState = CHARGED;
    }
    // Read as a signed value: all bits set (unknown) and any other negative
    // time mean the time left is unknown.
    const qint32 seconds = static_cast<qint32>(status.lifeTimeSeconds);
    *pMinutesLeft = seconds < 0 ? -1 : seconds / 60;
}

void BatteryLinux::read() {
    // Reset first, so a battery that disappears leaves no old values. Without a battery the
    // minutes are 0, whereas a battery with an unknown time gives -1.
    m_chargingState = UNKNOWN;
    m_dPercentage = 0.0;
    m_iMinutesLeft = 0;
    PowerStatus status;
    if (!readPowerStatus(m_powerSupplyPath, &status)) {
        return;
    }
    mapPowerStatus(status, &m_chargingState, &m_dPercentage, &m_iMinutesLeft);
}
