#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "preferences/usersettings.h"

// Every entry of a settings store as "[Group] item" -> value.
inline QMap<QString, QString> settingsEntries(const UserSettingsPointer& pConfig) {
    QMap<QString, QString> entries;
    const auto transposed = pConfig->transpose();
    for (auto it = transposed.constBegin(); it != transposed.constEnd(); ++it) {
        entries.insert(it.value().group + QLatin1Char(' ') + it.value().item, it.key().value);
    }
    return entries;
}

// The entries added, removed or changed between two states, sorted.
inline QStringList changedSettings(
        const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    QStringList changed;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value()) {
            changed.append(it.key());
        }
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key())) {
            changed.append(it.key());
        }
    }
    changed.sort();
    return changed;
}

// The store written to its file and read back by a second store on the
// same file.
inline QMap<QString, QString> savedSettingsEntries(
        const UserSettingsPointer& pConfig, const QString& fileName) {
    if (!pConfig->save()) {
        return {};
    }
    return settingsEntries(UserSettingsPointer(new UserSettings(fileName)));
}
