/*
 * Turns numbers into setting text that does not vary with the locale.
 */
#include "preferences/configvalue.h"

ConfigValue::ConfigValue(int value)
        : value(QString::number(value)) {
}

ConfigValue::ConfigValue(double value)
        : value(QString::number(value, 'g', 6)) {
}
