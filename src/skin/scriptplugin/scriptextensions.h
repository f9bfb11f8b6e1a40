#pragma once

#include <QScriptExtensionPlugin>
#include <QStringList>

// The script extensions that every skin context imports, a Qt plug-in that
// the script engine finds in the "script" folder of a library path:
// - "console": `console.log`, `console.debug`, `console.info` (debug log),
//   `console.warn` and `console.error` (warnings); the arguments are joined
//   with spaces.
// - "svg": `svg.getHooksPattern()` selects `variable('name')` in inline SVG
//   attribute values, and `svg.templateHooks.variable('name')` gives the
//   skin variable of that name (empty when it is not set).
class SkinScriptExtensions : public QScriptExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QScriptExtensionInterface" FILE "scriptextensions.json")
  public:
    QStringList keys() const override;
    void initialize(const QString& key, QScriptEngine* pEngine) override;
};
