#pragma once

#include <QObject>

class GuiTickTimer;

// The battery state for the battery widget, read from the platform every
// five seconds of the GUI tick. stateChanged() tells when the percentage
// moved by more than 0.1 or the state or minutes changed.
class Battery : public QObject {
    Q_OBJECT
  public:
    enum ChargingState {
        UNKNOWN = 0,
        DISCHARGING = 1,
        CHARGING = 2,
        CHARGED = 3,
    };

    // A new battery of this platform, owned by the caller.
    static Battery* getBattery(QObject* pParent);

    ~Battery() override;

    ChargingState getChargingState() const {
        return m_chargingState;
    }
    double getPercentage() const {
        return m_dPercentage;
    }
    int getMinutesLeft() const {
        return m_iMinutesLeft;
    }

  public slots:
    void update();

  signals:
    void stateChanged();

  protected:
    explicit Battery(QObject* pParent);

    // Fills the three fields from the platform.
    virtual void read() = 0;

    ChargingState m_chargingState;
    double m_dPercentage;
    int m_iMinutesLeft;

  private:
    GuiTickTimer* m_pTimer; // child
};
