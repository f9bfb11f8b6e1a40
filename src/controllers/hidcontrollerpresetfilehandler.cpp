#include "controllers/hidcontrollerpresetfilehandler.h"

ControllerPresetPointer HidControllerPresetFileHandler::load(
        const QDomElement& root, const QString& deviceName) {
    Q_UNUSED(deviceName);
    const QDomElement controller = getControllerNode(root);
    if (controller.isNull()) {
        return ControllerPresetPointer();
    }
    auto pPreset = QSharedPointer<HidControllerPreset>::create();
    parsePresetInfo(root, pPreset.data());
    if (!addScriptFilesToPreset(controller, pPreset.data())) {
        return ControllerPresetPointer();
    }
    return pPreset;
}

bool HidControllerPresetFileHandler::save(const HidControllerPreset& preset,
        const QString& deviceName, const QString& fileName) const {
    return writeDocument(buildRootWithScripts(preset, deviceName), fileName);
}
