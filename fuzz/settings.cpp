// The settings file and ConfigKey texts. The bytes are read as a settings
// file (and as a keyboard mapping file); every key read back typed, the
// store saved and read again. Each line is also taken as the
// "[Group],item" text that presets and scripts name controls with.
#include <QStringList>

#include "fuzzsupport.h"
#include "preferences/configkey.h"
#include "preferences/configobject.h"
#include "preferences/configvaluekeyboard.h"

namespace {

template<class ValueType>
void readAll(const ConfigObject<ValueType>& config, const QList<ConfigKey>& keys) {
    for (const ConfigKey& key : keys) {
        config.exists(key);
        config.get(key);
        config.getValueString(key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const QString text = fuzz::toText(data, size);
    QList<ConfigKey> keys;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        keys.append(ConfigKey::parseCommaSeparated(line.trimmed()));
    }

    const fuzz::TemporaryInputFile input(data, size, QStringLiteral("cfg"));
    if (input.filePath().isEmpty()) {
        return 0;
    }
    {
        ConfigObject<ConfigValue> settings(input.filePath());
        readAll(settings, keys);
        for (const ConfigKey& key : keys) {
            settings.getValue<int>(key, 0);
            settings.getValue<double>(key, 0.0);
            settings.getValue<bool>(key, false);
            settings.getValue<QString>(key, QString());
        }
        settings.save();
    }
    {
        // The saved file reads back.
        ConfigObject<ConfigValue> saved(input.filePath());
        readAll(saved, keys);
    }
    {
        ConfigObject<ConfigValueKeyboard> keyboard(input.filePath());
        readAll(keyboard, keys);
        keyboard.transpose();
    }
    return 0;
}
