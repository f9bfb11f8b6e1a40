#include "controllers/controllerpreset.h"

#include <QDir>

void ControllerPreset::addScriptFile(
        const QString& name, const QString& functionPrefix, bool builtin) {
    ScriptFileInfo info;
    info.name = name;
    info.functionPrefix = functionPrefix;
    info.builtin = builtin;
    m_scripts.append(info);
}

// static
bool ControllerPreset::isScriptFileNameInsidePresetFolder(const QString& name) {
    // Backslashes and drive letters count as well, so that a preset made
    // on another system cannot name a file outside either. One pass over
    // the name: a preset may list thousands.
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\'))) {
        return false;
    }
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 128 &&
            name.at(0).isLetter()) {
        return false;
    }
    int componentStart = 0;
    for (int i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name.at(i) != QLatin1Char('/') && name.at(i) != QLatin1Char('\\')) {
            continue;
        }
        if (i - componentStart == 2 && name.at(componentStart) == QLatin1Char('.') &&
                name.at(componentStart + 1) == QLatin1Char('.')) {
            return false;
        }
        componentStart = i + 1;
    }
    return true;
}
