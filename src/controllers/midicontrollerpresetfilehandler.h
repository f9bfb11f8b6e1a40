#pragma once

#include "controllers/controllerpresetfilehandler.h"
#include "controllers/midicontrollerpreset.h"

// Reads and writes ".midi.xml" files: the shared header and scripts plus
// the "controls" (input rules) and "outputs" (output rules) tables.
// A rule with a byte that is not a number from 0 to 255, a range bound that
// is not a number or an option that is not known rejects the whole file.
class MidiControllerPresetFileHandler : public ControllerPresetFileHandler {
  public:
    using ControllerPresetFileHandler::load;

    bool save(const MidiControllerPreset& preset, const QString& deviceName,
            const QString& fileName) const;

  protected:
    ControllerPresetPointer load(const QDomElement& root, const QString& deviceName) override;

  private:
    void addControlsToDocument(const MidiControllerPreset& preset, QDomDocument* pDocument) const;
    QDomElement inputMappingToXML(QDomDocument* pDocument, const MidiInputMapping& mapping) const;
    QDomElement outputMappingToXML(
            QDomDocument* pDocument, const MidiOutputMapping& mapping) const;
    // A rule element with what input and output rules share: group, key,
    // description (when not empty) and status.
    QDomElement makeRuleElement(QDomDocument* pDocument, const QString& tagName,
            const ConfigKey& control, const QString& description, unsigned char status) const;
    QDomElement makeTextElement(
            QDomDocument* pDocument, const QString& tagName, const QString& text) const;
};
