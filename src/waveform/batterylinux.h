#pragma once

#include <QString>
#include <QtGlobal>

#include "waveform/battery.h"

// The battery of this platform, read from the power-supply class of sysfs
// (the first supply of type "Battery"). The reading is turned into a
// system power status record, which one pure function maps to the state.
class BatteryLinux : public Battery {
    Q_OBJECT
  public:
    // The system power status, in the units of the battery flag record.
    struct PowerStatus {
        enum BatteryFlag {
            FLAG_NONE = 0,
            FLAG_HIGH = 1,
            FLAG_LOW = 2,
            FLAG_CRITICAL = 4,
            FLAG_CHARGING = 8,
            FLAG_NO_BATTERY = 128,
            FLAG_UNKNOWN = 255,
        };
        static constexpr int kUnknownPercent = 255;
        static constexpr quint32 kUnknownLifeTime = 0xFFFFFFFFu;

        int batteryFlag = FLAG_UNKNOWN;
        int lifePercent = kUnknownPercent;
        quint32 lifeTimeSeconds = kUnknownLifeTime;
    };

    explicit BatteryLinux(QObject* pParent,
            const QString& powerSupplyPath = QStringLiteral("/sys/class/power_supply"));

    // False when the folder holds no readable battery.
    static bool readPowerStatus(const QString& powerSupplyPath, PowerStatus* pStatus);

    // Exactly the flags high, low or critical mean discharging, exactly
    // charging means charging, anything else (combinations, no battery,
    // unknown) leaves the state unknown; above 99 percent it is charged.
    // An unknown percentage reads 0, an unknown life time -1 minutes.
    static void mapPowerStatus(const PowerStatus& status,
            ChargingState* pState,
            double* pPercentage,
            int* pMinutesLeft);

  protected:
    void read() override;

  private:
    const QString m_powerSupplyPath;
};
