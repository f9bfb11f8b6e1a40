// Controller preset files: the first byte picks the kind ('m' MIDI, 'h' HID,
// anything else bulk), the rest is the file, read by the reader of its kind
// as the controller manager does, from a folder of its own. A preset that
// loads is written back and read again.
#include <QDir>
#include <QFileInfo>

#include "controllers/hidcontrollerpresetfilehandler.h"
#include "controllers/midicontrollerpresetfilehandler.h"
#include "fuzzsupport.h"

namespace {

QString extensionFor(uint8_t kind) {
    switch (kind) {
    case 'm':
        return QStringLiteral("midi.xml");
    case 'h':
        return QStringLiteral("hid.xml");
    default:
        return QStringLiteral("bulk.xml");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    if (size < 1) {
        return 0;
    }
    const fuzz::TemporaryInputFile input(data + 1, size - 1, extensionFor(data[0]));
    if (input.filePath().isEmpty()) {
        return 0;
    }
    const QString folder = QFileInfo(input.filePath()).absolutePath();
    const ControllerPresetPointer pPreset =
            ControllerPresetFileHandler::loadPreset(input.filePath(), QStringList{folder});
    if (!pPreset) {
        return 0;
    }
    const QString copy = QDir(folder).filePath(QStringLiteral("copy.") + extensionFor(data[0]));
    bool saved = false;
    if (const auto* pMidi = dynamic_cast<const MidiControllerPreset*>(pPreset.data())) {
        saved = MidiControllerPresetFileHandler().save(*pMidi, QStringLiteral("Fuzz"), copy);
    } else if (const auto* pHid = dynamic_cast<const HidControllerPreset*>(pPreset.data())) {
        saved = HidControllerPresetFileHandler().save(*pHid, QStringLiteral("Fuzz"), copy);
    }
    if (saved) {
        ControllerPresetFileHandler::loadPreset(copy, QStringList{folder});
    }
    QFile::remove(copy);
    return 0;
}
