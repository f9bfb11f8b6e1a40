#pragma once

#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "preferences/usersettings.h"

// The settings as their file holds them: the store is saved, and the file
// read back as "[Group] item" -> value. Comparing two snapshots tells
// which keys a step wrote to disk.
class SettingsFileSnapshot {
  public:
    explicit SettingsFileSnapshot(const UserSettingsPointer& pConfig, const QString& fileName) {
        pConfig->save();
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            return;
        }
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        QString group;
        while (!stream.atEnd()) {
            const QString line = stream.readLine().trimmed();
            if (line.isEmpty()) {
                continue;
            }
            if (line.startsWith('[') && line.endsWith(']')) {
                group = line;
                continue;
            }
            const int space = line.indexOf(' ');
            const QString item = space < 0 ? line : line.left(space);
            const QString value = space < 0 ? QString() : line.mid(space + 1);
            m_values.insert(group + ' ' + item, value);
        }
    }

    QString value(const QString& groupAndItem) const {
        return m_values.value(groupAndItem);
    }
    bool contains(const QString& groupAndItem) const {
        return m_values.contains(groupAndItem);
    }

    // The keys added, removed or changed since the earlier snapshot, sorted.
    QStringList changedSince(const SettingsFileSnapshot& earlier) const {
        QSet<QString> keys;
        for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
            if (!earlier.m_values.contains(it.key()) ||
                    earlier.m_values.value(it.key()) != it.value()) {
                keys.insert(it.key());
            }
        }
        for (auto it = earlier.m_values.constBegin(); it != earlier.m_values.constEnd(); ++it) {
            if (!m_values.contains(it.key())) {
                keys.insert(it.key());
            }
        }
        QStringList sorted = keys.values();
        sorted.sort();
        return sorted;
    }

  private:
    QMap<QString, QString> m_values;
};
