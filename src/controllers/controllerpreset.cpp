#include "controllers/controllerpreset.h"

#include <QDir>
#include <QRegularExpression>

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
    // on another system cannot name a file outside either.
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')) ||
            name.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:")))) {
        return false;
    }
    const QStringList components = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !components.contains(QStringLiteral(".."));
}
