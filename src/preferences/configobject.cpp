/*
 * Holds settings in a sorted map under a read-write lock and moves them to and from a text file.
 * The constructor works out the paths, clears leftovers of an interrupted save and parses the
 * file; save writes the whole map back through a temporary file. Access to single entries goes
 * through set, get, exists and remove, which take the lock themselves, and the typed readers and
 * writers convert text on top of get and set. A null text means "absent" throughout, while an
 * empty text is a real value.
 */
#include "preferences/configobject.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "preferences/resourcepath.h"
#include "util/logger.h"
#include "util/ownerfiles.h"
#include "util/savefile.h"

// Hashes the text alone; transpose needs it to use values as keys.
uint qHash(const ConfigValue& value, uint seed) {
    return qHash(value.value, seed);
}

uint qHash(const ConfigValueKeyboard& value, uint seed) {
    return qHash(value.value, seed);
}

namespace {

// Without a name: the messages go out as their bare texts, gated by level.
const tarvo::Logger kLogger("");

// Splits a trimmed line inside a group into its item (the first word) and
// its value (the rest, trimmed; empty but never null).
void splitEntryLine(const QString& line, QString* pItem, QString* pValue) {
    // "crossfader  0.5 x" gives the item "crossfader" and the value "0.5 x": only the first run of
    // blanks separates, later ones stay in the value.
    int end = 0;
    while (end < line.size() && !line.at(end).isSpace()) {
        ++end;
    }
    *pItem = line.left(end);
    *pValue = line.mid(end).trimmed();
    // The readers take null for a missing entry, so an item written without a value has to come
    // out as empty text to count as present.
    if (pValue->isNull()) {
        *pValue = QString(QLatin1String(""));
    }
}

void logWriteFailure(const QString& fileName) {
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Could not write file" << fileName << ", don't worry.";
    }
}

} // namespace

template<class ValueType>
ConfigObject<ValueType>::ConfigObject(const QString& fileName)
        : m_fileName(fileName),
          m_resourcePath(computeResourcePath()) {
    // With an empty name the store lives in memory only: nothing is read, and save returns false.
    if (!fileName.isEmpty()) {
        m_settingsPath = QFileInfo(fileName).absolutePath();
        // What a save killed half-way left beside the file; the file itself
        // is the last complete one.
        tarvo::removeSaveLeftovers(fileName);
        parse();
    }
}

template<class ValueType>
bool ConfigObject<ValueType>::parse() {
    // Takes no lock of its own, since set locks for each entry. Another thread can therefore see a
    // partly read store. Entries missing from the file stay in the map, and when a key occurs
    // twice the later line wins.
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "ConfigObject: Could not read" << m_fileName;
        }
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString group;
    int groupCount = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty()) {
            continue;
        }
        // The brackets remain part of the group name, so keys must be asked for as "[Master]", not
        // "Master".
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line;
            ++groupCount;
            continue;
        }
        if (groupCount == 0) {
            continue; // lines before the first group carry no key
        }
        QString item;
        QString value;
        splitEntryLine(line, &item, &value);
        set(ConfigKey(group, item), ValueType(value));
    }
    return true;
}

template<class ValueType>
bool ConfigObject<ValueType>::save() {
    // Held until the file is replaced: other readers carry on, writers wait, and the file shows
    // the store at one moment.
    const TsanVisibleReadLocker locker(&m_lock);
    if (m_fileName.isEmpty()) {
        logWriteFailure(m_fileName);
        return false;
    }
    // The settings may hold keys and passwords: a folder made here and the
    // file are for their owner only, the file from before its first byte
    // is written. A folder that exists is the user's and keeps its mode.
    if (!tarvo::makeOwnerOnlyPath(QFileInfo(m_fileName).absolutePath())) {
        logWriteFailure(m_fileName);
        return false;
    }
    // Written into a temporary file that replaces the old one only when
    // complete, so a crash or a full disk never truncates the settings.
    QString error;
    // Set once the writer below runs. It tells a file that could not be opened from one that
    // failed during writing, and the two are logged differently.
    bool opened = false;
    const bool saved = tarvo::saveFileWholeOwnerOnly(
            m_fileName,
            [this, &opened](QIODevice* pDevice) {
                opened = true;
                QTextStream stream(pDevice);
                stream.setCodec("UTF-8");
                QString lastGroup(QLatin1String(""));
                // The map is sorted by group first, so a group's entries come in one run and its
                // heading is written once.
                for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
                    if (it.key().group != lastGroup) {
                        stream << "\n" << it.key().group << "\n";
                        lastGroup = it.key().group;
                    }
                    stream << it.key().item << " " << it.value().value << "\n";
                }
                // The stream buffers its text, so it has to be flushed before the status is read;
                // otherwise a write error could show up only after success was returned.
                stream.flush();
                return stream.status() == QTextStream::Ok;
            },
            &error);
    if (!saved && !opened) {
        logWriteFailure(m_fileName);
    } else if (!saved && kLogger.debugEnabled()) {
        kLogger.debug() << "Error while writing configuration file:" << error;
    }
    return saved;
}

template<class ValueType>
void ConfigObject<ValueType>::set(const ConfigKey& key, const ValueType& value) {
    const TsanVisibleWriteLocker locker(&m_lock);
    m_values.insert(key, value);
}

template<class ValueType>
ValueType ConfigObject<ValueType>::get(const ConfigKey& key) const {
    const TsanVisibleReadLocker locker(&m_lock);
    // Returns a copy, so the caller can use the value after the lock is released.
    return m_values.value(key, ValueType());
}

template<class ValueType>
bool ConfigObject<ValueType>::exists(const ConfigKey& key) const {
    const TsanVisibleReadLocker locker(&m_lock);
    return m_values.contains(key);
}

template<class ValueType>
bool ConfigObject<ValueType>::remove(const ConfigKey& key) {
    const TsanVisibleWriteLocker locker(&m_lock);
    return m_values.remove(key) > 0;
}

template<class ValueType>
QString ConfigObject<ValueType>::getValueString(const ConfigKey& key) const {
    return get(key).value;
}

template<class ValueType>
QString ConfigObject<ValueType>::getValue(
        const ConfigKey& key, const char* defaultValue) const {
    const QString value = getValueString(key);
    // Only null brings in the default; a setting stored as empty text is returned as empty. A null
    // default pointer is allowed and gives a null string.
    if (value.isNull()) {
        return defaultValue ? QString::fromUtf8(defaultValue) : QString();
    }
    return value;
}

template<class ValueType>
QMultiHash<ValueType, ConfigKey> ConfigObject<ValueType>::transpose() const {
    const TsanVisibleReadLocker locker(&m_lock);
    QMultiHash<ValueType, ConfigKey> transposed;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        // Several keys may hold the same value, such as one shortcut for two actions; the
        // multi-hash keeps them all.
        transposed.insert(it.value(), it.key());
    }
    return transposed;
}

template<>
template<>
QString ConfigObject<ConfigValue>::getValue(
        const ConfigKey& key, const QString& defaultValue) const {
    const QString value = getValueString(key);
    return value.isNull() ? defaultValue : value;
}

template<>
template<>
int ConfigObject<ConfigValue>::getValue(
        const ConfigKey& key, const int& defaultValue) const {
    const QString value = getValueString(key);
    bool ok = false;
    // The whole text has to be a decimal number in the range of int: "1.5", "0x10" and empty text
    // all give the default.
    const int result = value.toInt(&ok, 10);
    return ok ? result : defaultValue;
}

template<>
template<>
double ConfigObject<ConfigValue>::getValue(
        const ConfigKey& key, const double& defaultValue) const {
    const QString value = getValueString(key);
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? result : defaultValue;
}

template<>
template<>
bool ConfigObject<ConfigValue>::getValue(
        const ConfigKey& key, const bool& defaultValue) const {
    const QString value = getValueString(key);
    bool ok = false;
    const int result = value.toInt(&ok, 10);
    // Any whole number but 0 is true, so "2" reads as true; a word such as "true" does not convert
    // and gives the default.
    return ok ? result != 0 : defaultValue;
}

template<>
template<>
void ConfigObject<ConfigValue>::setValue(const ConfigKey& key, const QString& value) {
    set(key, ConfigValue(value));
}

template<>
template<>
void ConfigObject<ConfigValue>::setValue(const ConfigKey& key, const int& value) {
    set(key, ConfigValue(value));
}

template<>
template<>
void ConfigObject<ConfigValue>::setValue(const ConfigKey& key, const double& value) {
    set(key, ConfigValue(value));
}

// Written as digits because the bool reader parses a number.
template<>
template<>
void ConfigObject<ConfigValue>::setValue(const ConfigKey& key, const bool& value) {
    set(key, ConfigValue(QString(value ? QLatin1String("1") : QLatin1String("0"))));
}

// The template bodies are in this file, so a further value type needs its own line here and an
// extern declaration in the header. The typed getValue and setValue are specialised for
// ConfigValue only.
template class ConfigObject<ConfigValue>;
template class ConfigObject<ConfigValueKeyboard>;
