#pragma once

#include "controllers/controllerpresetfilehandler.h"
#include "controllers/hidcontrollerpreset.h"

// Reads and writes ".hid.xml" and ".bulk.xml" files: header and scripts
// only.
class HidControllerPresetFileHandler : public ControllerPresetFileHandler {
  public:
    using ControllerPresetFileHandler::load;

    bool save(const HidControllerPreset& preset, const QString& deviceName,
            const QString& fileName) const;

  protected:
    ControllerPresetPointer load(const QDomElement& root, const QString& deviceName) override;
};
