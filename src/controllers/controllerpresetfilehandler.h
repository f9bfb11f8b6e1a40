#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include "controllers/controllerpreset.h"

// Reads and writes the parts of a preset file that every kind shares: the
// root with its version attributes, the "info" block and the "controller"
// element with its script list. Keeps no state; any thread.
class ControllerPresetFileHandler {
  public:
    virtual ~ControllerPresetFileHandler() = default;

    // Finds the file (an absolute path, or a name looked up in the preset
    // directories in order) and loads it with the reader of its kind,
    // chosen by the ending of its name. Null on every failure.
    static ControllerPresetPointer loadPreset(
            const QString& pathOrFilename, const QStringList& presetPaths);

    // Reads one file with this handler's kind and records the path in the
    // preset. Null when the file cannot be read or is rejected.
    ControllerPresetPointer load(const QString& path, const QString& deviceName);

    // The text before the first space of the device name (the whole name
    // without a space); it becomes the written controller id.
    static QString rootDeviceName(const QString& deviceName);

  protected:
    // Builds a preset of the handler's kind from a parsed document; null
    // for a null root, a root without "controller" or rejected content
    // (with a warning that says what was rejected).
    virtual ControllerPresetPointer load(const QDomElement& root, const QString& deviceName) = 0;

    // The first "controller" child of the root, or a null element.
    static QDomElement getControllerNode(const QDomElement& root);
    // Reads the header, the controller id and the script list into the
    // preset and returns the "controller" element; a null element when
    // there is none or a script file name is rejected.
    static QDomElement readSharedParts(const QDomElement& root, ControllerPreset* pPreset);
    static void parsePresetInfo(const QDomElement& root, ControllerPreset* pPreset);
    // Reads the controller id and the script list, the common script
    // first. False, with a warning, when a script file name reaches outside
    // the preset folders; the preset is then not to be used.
    static bool addScriptFilesToPreset(const QDomElement& controller, ControllerPreset* pPreset);

    QDomDocument buildRootWithScripts(
            const ControllerPreset& preset, const QString& deviceName) const;
    // Creates missing directories; false when a directory cannot be made or
    // the file cannot be written.
    bool writeDocument(const QDomDocument& document, const QString& fileName) const;
    static void appendTextElement(QDomDocument& document, QDomElement& parent,
            const QString& tagName, const QString& text);
};
