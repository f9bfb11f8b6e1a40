/*
 * Compares, orders, hashes and parses the two-part keys, so that they can serve in both sorted
 * maps and hash tables.
 */
#include "preferences/configkey.h"

ConfigKey::ConfigKey(const QString& group, const QString& item)
        : group(group),
          item(item) {
}

// static
ConfigKey ConfigKey::parseCommaSeparated(const QString& text) {
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0) {
        return ConfigKey(text, text);
    }
    // Only the first comma splits: "[Master],a,b" gives the group "[Master]" and the item "a,b".
    return ConfigKey(text.left(comma), text.mid(comma + 1));
}

bool operator==(const ConfigKey& lhs, const ConfigKey& rhs) {
    return lhs.group == rhs.group && lhs.item == rhs.item;
}

bool operator!=(const ConfigKey& lhs, const ConfigKey& rhs) {
    return !(lhs == rhs);
}

// Comparing the group first keeps a group's keys next to each other in a QMap, which
// ConfigObject::save relies on.
bool operator<(const ConfigKey& lhs, const ConfigKey& rhs) {
    const int groupOrder = QString::compare(lhs.group, rhs.group, Qt::CaseSensitive);
    if (groupOrder != 0) {
        return groupOrder < 0;
    }
    return QString::compare(lhs.item, rhs.item, Qt::CaseSensitive) < 0;
}

uint qHash(const ConfigKey& key, uint seed) {
    // Equal keys give equal hashes, as QHash requires.
    return qHash(key.group, seed) ^ qHash(key.item, seed);
}

QDebug operator<<(QDebug dbg, const ConfigKey& key) {
    QDebugStateSaver saver(dbg);
    dbg.nospace().noquote() << key.group << "," << key.item;
    return dbg;
}
