#pragma once

#include <QMap>
#include <QMultiHash>
#include <QString>

#include "preferences/configkey.h"
#include "preferences/configvalue.h"
#include "preferences/configvaluekeyboard.h"
#include "util/tsanvisiblemutex.h"

uint qHash(const ConfigValue& value, uint seed = 0);
uint qHash(const ConfigValueKeyboard& value, uint seed = 0);

// The settings store: text values under ConfigKeys, read from and written
// to one settings text file of bracketed groups with "item value" lines.
//
// Any thread may use it. Readers (and save) take the read lock, writers the
// write lock. The two computed paths are written only by the constructor.
template<class ValueType>
class ConfigObject {
  public:
    // Reads the file when the name is not empty.
    explicit ConfigObject(const QString& fileName);
    ~ConfigObject() = default;

    ConfigObject(const ConfigObject&) = delete;
    ConfigObject& operator=(const ConfigObject&) = delete;

    // Reads the settings file into the store. False when the name is empty
    // or the file cannot be opened; the store is then left as it was.
    bool parse();
    // Writes the whole store to the settings file, replacing it atomically,
    // so a failed write never leaves a half-written file. The file is for
    // its owner only, and so are the folders the save makes; a folder that
    // exists keeps its mode. False (with a log line) when the file cannot
    // be written.
    bool save();

    void set(const ConfigKey& key, const ValueType& value);
    // A default-constructed value when the key is absent.
    ValueType get(const ConfigKey& key) const;
    bool exists(const ConfigKey& key) const;
    // False when the key was absent.
    bool remove(const ConfigKey& key);
    // The stored text; null when the key is absent.
    QString getValueString(const ConfigKey& key) const;
    // The stored text, or the default when the stored text is null.
    QString getValue(const ConfigKey& key, const char* defaultValue) const;

    // Typed readers (QString, int, double, bool): the stored text converted,
    // or the default when it is null or does not convert. An empty stored
    // text is returned as empty by the QString reader.
    template<class ResultType>
    ResultType getValue(const ConfigKey& key, const ResultType& defaultValue) const;
    template<class ResultType>
    ResultType getValue(const ConfigKey& key) const {
        return getValue<ResultType>(key, ResultType());
    }

    // Typed writers (QString, int, double, bool): decimal text for int,
    // 6 significant digits for double, "1"/"0" for bool.
    template<class InputType>
    void setValue(const ConfigKey& key, const InputType& value);
    // Writes the value unless the typed reader with this default gives it
    // already, so that storing what a reader sees adds or changes no
    // entry. True when it wrote.
    template<class InputType>
    bool setValueIfChanged(
            const ConfigKey& key, const InputType& value, const InputType& defaultValue) {
        if (getValue<InputType>(key, defaultValue) == value) {
            return false;
        }
        setValue<InputType>(key, value);
        return true;
    }

    // Each stored value with the keys stored under it (keyboard shortcuts).
    QMultiHash<ValueType, ConfigKey> transpose() const;

    // Always ends with a slash.
    QString getResourcePath() const {
        return m_resourcePath;
    }
    // The settings file as named; empty without one.
    const QString& getFileName() const {
        return m_fileName;
    }
    // The absolute directory of the settings file; null without a file.
    QString getSettingsPath() const {
        return m_settingsPath;
    }

  private:
    QMap<ConfigKey, ValueType> m_values;
    mutable TsanVisibleReadWriteLock m_lock;
    const QString m_fileName;
    QString m_resourcePath;
    QString m_settingsPath;
};

template<>
template<>
QString ConfigObject<ConfigValue>::getValue(
        const ConfigKey& key, const QString& defaultValue) const;
template<>
template<>
int ConfigObject<ConfigValue>::getValue(
        const ConfigKey& key, const int& defaultValue) const;
template<>
template<>
double ConfigObject<ConfigValue>::getValue(
        const ConfigKey& key, const double& defaultValue) const;
template<>
template<>
bool ConfigObject<ConfigValue>::getValue(
        const ConfigKey& key, const bool& defaultValue) const;

template<>
template<>
void ConfigObject<ConfigValue>::setValue(const ConfigKey& key, const QString& value);
template<>
template<>
void ConfigObject<ConfigValue>::setValue(const ConfigKey& key, const int& value);
template<>
template<>
void ConfigObject<ConfigValue>::setValue(const ConfigKey& key, const double& value);
template<>
template<>
void ConfigObject<ConfigValue>::setValue(const ConfigKey& key, const bool& value);

extern template class ConfigObject<ConfigValue>;
extern template class ConfigObject<ConfigValueKeyboard>;
