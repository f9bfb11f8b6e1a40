#pragma once

#include <QString>

// One stored setting: its text. A default-constructed value holds a null
// string, which readers treat like a missing entry.
class ConfigValue {
  public:
    ConfigValue() = default;
    explicit ConfigValue(const QString& value)
            : value(value) {
    }
    // Decimal text.
    explicit ConfigValue(int value);
    // General format, 6 significant digits ("0.333333", "1e+06").
    explicit ConfigValue(double value);

    bool operator==(const ConfigValue& other) const {
        return value == other.value;
    }

    QString value;
};
