/*
 * Checks battery reporting in three stages: mapping a raw power status to state, percentage and
 * minutes, filling that status from power-supply folders, and announcing changes from the Battery
 * base class. The first is a table run through mapPowerStatus. The second writes attribute files
 * into a temporary folder and sends what readPowerStatus finds through the same mapping. The third
 * puts a fake reader behind Battery and counts signals and reads, by direct update() calls and by
 * the GUI tick under a test clock. That clock is static state, switched on before the battery
 * exists and off after it is gone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "control/controlobject.h"
#include "util/time.h"
#include "waveform/batterylinux.h"

namespace {

using PowerStatus = BatteryLinux::PowerStatus;

TEST(BatteryMappingTest, FlagsPercentAndLifeTime) {
    struct Case {
        int flag;
        int percent;
        quint32 seconds;
        Battery::ChargingState state;
        double percentage;
        // Whole minutes, rounded down: 119 seconds give 1. -1 means unknown, which differs from 0
        // minutes left.
        int minutes;
    };
    const Case cases[] = {
            {PowerStatus::FLAG_HIGH, 80, 3600, Battery::DISCHARGING, 80, 60},
            {PowerStatus::FLAG_LOW, 20, 119, Battery::DISCHARGING, 20, 1},
            {PowerStatus::FLAG_CRITICAL, 3, 0, Battery::DISCHARGING, 3, 0},
            {PowerStatus::FLAG_CHARGING, 50, PowerStatus::kUnknownLifeTime, Battery::CHARGING, 50, -1},
            // Negative as a signed value: unknown as well.
            {PowerStatus::FLAG_HIGH, 70, 0x80000000u, Battery::DISCHARGING, 70, -1},
            // Charging and high together is no single flag: unknown ...
            {PowerStatus::FLAG_CHARGING | PowerStatus::FLAG_HIGH, 80, 0, Battery::UNKNOWN, 80, 0},
            // ... until full.
            {PowerStatus::FLAG_CHARGING | PowerStatus::FLAG_HIGH, 100, 0, Battery::CHARGED, 100, 0},
            {PowerStatus::FLAG_HIGH, 100, 600, Battery::CHARGED, 100, 10},
            {PowerStatus::FLAG_NONE, 60, 0, Battery::UNKNOWN, 60, 0},
            {PowerStatus::FLAG_NO_BATTERY, PowerStatus::kUnknownPercent,
                    PowerStatus::kUnknownLifeTime, Battery::UNKNOWN, 0, -1},
            {PowerStatus::FLAG_UNKNOWN, PowerStatus::kUnknownPercent, 0, Battery::UNKNOWN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << " at " << c.percent);
        PowerStatus status;
        status.batteryFlag = c.flag;
        status.lifePercent = c.percent;
        status.lifeTimeSeconds = c.seconds;
        Battery::ChargingState state = Battery::CHARGED;
        double percentage = -1;
        // The percentage starts at -1, which no row expects, so a mapping that leaves it unwritten
        // fails.
        int minutes = -1;
        BatteryLinux::mapPowerStatus(status, &state, &percentage, &minutes);
        EXPECT_EQ(c.state, state);
        EXPECT_EQ(c.percentage, percentage);
        EXPECT_EQ(c.minutes, minutes);
    }
}

// A power-supply folder made up for one test.
class BatterySysfsTest : public testing::Test {
  protected:
    // Turns each attribute into a small file ending in a newline, the way sysfs presents them.
    // Calling it again with the same name overwrites the files given and leaves the others in
    // place, so a test can change a supply step by step. A failed ASSERT ends this helper, not the
    // test that called it.
    void addSupply(const QString& name, const QMap<QString, QString>& attributes) {
        QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath(name));
        for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
            QFile file(root.filePath(name + QChar('/') + it.key()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(it.value().toUtf8() + '\n');
        }
    }

    // Mapped the way the battery widget sees it.
    void expectState(Battery::ChargingState state, double percentage, int minutes) {
        PowerStatus status;
        Battery::ChargingState actualState = Battery::UNKNOWN;
        double actualPercentage = 0;
        int actualMinutes = 0;
        // When no battery is read the mapping is skipped, and the starting values UNKNOWN, 0 and 0
        // are what gets compared.
        if (BatteryLinux::readPowerStatus(m_dir.path(), &status)) {
            BatteryLinux::mapPowerStatus(status, &actualState, &actualPercentage, &actualMinutes);
        }
        EXPECT_EQ(state, actualState);
        EXPECT_EQ(percentage, actualPercentage);
        EXPECT_EQ(minutes, actualMinutes);
    }

    // Each test gets a new folder, which is removed with the fixture, so supplies never carry over
    // between tests.
    QTemporaryDir m_dir;
};

// Three ways to have no battery: an empty folder, one that holds just a mains supply, and a folder
// that does not exist. The read reports false for them instead of a status.
TEST_F(BatterySysfsTest, NoBatteryIsUnknown) {
    PowerStatus status;
    EXPECT_FALSE(BatteryLinux::readPowerStatus(m_dir.path(), &status));
    addSupply(QStringLiteral("AC"), {{"type", "Mains"}, {"online", "1"}});
    EXPECT_FALSE(BatteryLinux::readPowerStatus(m_dir.path(), &status));
    EXPECT_FALSE(BatteryLinux::readPowerStatus(m_dir.filePath("missing"), &status));
    expectState(Battery::UNKNOWN, 0, 0);
}

TEST_F(BatterySysfsTest, DischargingWithTimeFromEnergyAndPower) {
    addSupply(QStringLiteral("AC"), {{"type", "Mains"}});
    // 21 Wh at 10.5 W: two hours.
    addSupply(QStringLiteral("BAT0"),
            {{"type", "Battery"},
                    {"status", "Discharging"},
                    {"capacity", "42"},
                    {"energy_now", "21000000"},
                    {"power_now", "10500000"}});
    // 21000000 / 10500000 is 2 hours, so 120 minutes. The mains supply next to the battery must
    // not disturb the reading.
    expectState(Battery::DISCHARGING, 42, 120);
}

TEST_F(BatterySysfsTest, DischargingAtAnyLevel) {
    // Low and critical levels, time from charge and current.
    addSupply(QStringLiteral("BAT1"),
            {{"type", "Battery"},
                    {"status", "Discharging"},
                    {"capacity", "4"},
                    {"charge_now", "100000"},
                    {"current_now", "1000000"}});
    // 100000 / 1000000 is a tenth of an hour, so 6 minutes. The supply is BAT1 here, so the
    // battery is not tied to one folder name.
    expectState(Battery::DISCHARGING, 4, 6);
}

// The steps build on one BAT0 folder: the type is written once and stays, while status and
// capacity are replaced before every check.
TEST_F(BatterySysfsTest, ChargingFullAndMalformed) {
    addSupply(QStringLiteral("BAT0"),
            {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "63"}});
    // No time given: unknown.
    expectState(Battery::CHARGING, 63, -1);

    addSupply(QStringLiteral("BAT0"), {{"status", "Full"}, {"capacity", "100"}});
    expectState(Battery::CHARGED, 100, -1);

    addSupply(QStringLiteral("BAT0"), {{"status", "Discharging"}, {"capacity", "garbage"},
                                              {"time_to_empty_now", "-5"}});
    // A capacity that is no number counts as 0, and a negative time as unknown, yet the
    // discharging state is still reported.
    expectState(Battery::DISCHARGING, 0, -1);

    addSupply(QStringLiteral("BAT0"), {{"status", "Unknown"}, {"capacity", "250"}});
    // 250 percent is out of range and becomes 0, not 100.
    expectState(Battery::UNKNOWN, 0, -1);
}

// Reports whatever the test sets.
class FakeBattery : public Battery {
  public:
    FakeBattery()
            : Battery(nullptr) {
    }
    ChargingState nextState = UNKNOWN;
    double nextPercentage = 0;
    int nextMinutes = 0;
    int reads = 0;

  protected:
    // Stands in for the hardware query: copies the next values into the fields that Battery
    // compares and publishes, and counts the call.
    void read() override {
        ++reads;
        m_chargingState = nextState;
        m_dPercentage = nextPercentage;
        m_iMinutesLeft = nextMinutes;
    }
};

TEST(BatteryUpdateTest, SignalsOnlyNoticeableChanges) {
    FakeBattery battery;
    QSignalSpy changed(&battery, &Battery::stateChanged);
    battery.nextState = Battery::DISCHARGING;
    battery.nextPercentage = 50.0;
    battery.update();
    EXPECT_EQ(1, changed.size());

    // 0.05 percent more is too small a step to signal; the 0.2 above the first value, further
    // down, is enough. Minutes and state each signal on their own, with the percentage unchanged.
    battery.nextPercentage = 50.05;
    battery.update();
    EXPECT_EQ(1, changed.size());

    battery.nextPercentage = 50.2;
    battery.update();
    EXPECT_EQ(2, changed.size());

    battery.nextMinutes = 30;
    battery.update();
    EXPECT_EQ(3, changed.size());

    battery.nextState = Battery::CHARGING;
    battery.update();
    EXPECT_EQ(4, changed.size());
}

TEST(BatteryUpdateTest, PollsEveryFiveSecondsOfTheGuiTick) {
    tarvo::Time::setTestMode(true);
    tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(100));
    auto pTick = std::make_unique<ControlObject>(ConfigKey("[Master]", "guiTickTime"));
    {
        // The inner scope destroys the battery before the tick control and before the clock
        // returns to normal.
        FakeBattery battery;
        pTick->set(1);
        // The first tick reads at once. 4.9 seconds later nothing is read, and at exactly 5
        // seconds the next read happens. The values 1, 2 and 3 just make the control change; the
        // time comes from the test clock.
        EXPECT_EQ(1, battery.reads);
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(104.9));
        pTick->set(2);
        EXPECT_EQ(1, battery.reads);
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(105));
        pTick->set(3);
        EXPECT_EQ(2, battery.reads);
    }
    tarvo::Time::setTestMode(false);
}

} // namespace
