#pragma once

#include <QKeySequence>
#include <QString>

// One keyboard mapping: the stored text and the shortcut parsed from it.
class ConfigValueKeyboard {
  public:
    ConfigValueKeyboard() = default;
    explicit ConfigValueKeyboard(const QString& value);
    explicit ConfigValueKeyboard(const QKeySequence& keySequence);

    bool operator==(const ConfigValueKeyboard& other) const {
        return value == other.value;
    }

    QString value;
    QKeySequence keySequence;
};
