/*
 * Loads and saves through the base class's shared steps, with no elements of its own; a load whose
 * shared parts come back null yields a null pointer, not a preset.
 */
#include "controllers/hidcontrollerpresetfilehandler.h"

ControllerPresetPointer HidControllerPresetFileHandler::load(
        const QDomElement& root, const QString& deviceName) {
    Q_UNUSED(deviceName);
    auto pPreset = QSharedPointer<HidControllerPreset>::create();
    if (readSharedParts(root, pPreset.data()).isNull()) {
        return ControllerPresetPointer();
    }
    return pPreset;
}

bool HidControllerPresetFileHandler::save(const HidControllerPreset& preset,
        const QString& deviceName, const QString& fileName) const {
    return writeDocument(buildRootWithScripts(preset, deviceName), fileName);
}
