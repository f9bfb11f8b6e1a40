#pragma once

#include <QDebug>
#include <QHash>
#include <QString>

// Names a setting or a control: a bracketed group ("[Master]") and an item
// inside it ("crossfader"). Plain value type.
class ConfigKey final {
  public:
    ConfigKey() = default; // both strings null
    ConfigKey(const QString& group, const QString& item);

    // Reads "group,item": the group is the text before the first comma,
    // the item the text after it. Without a comma both are the whole text.
    static ConfigKey parseCommaSeparated(const QString& text);

    // Both strings empty (null counts as empty).
    bool isEmpty() const {
        return group.isEmpty() && item.isEmpty();
    }
    // Both strings null.
    bool isNull() const {
        return group.isNull() && item.isNull();
    }

    QString group;
    QString item;
};

bool operator==(const ConfigKey& lhs, const ConfigKey& rhs);
bool operator!=(const ConfigKey& lhs, const ConfigKey& rhs);
// Group first, then item; both compared by UTF-16 code units.
bool operator<(const ConfigKey& lhs, const ConfigKey& rhs);
uint qHash(const ConfigKey& key, uint seed = 0);
// Writes "group,item".
QDebug operator<<(QDebug dbg, const ConfigKey& key);

Q_DECLARE_METATYPE(ConfigKey)
