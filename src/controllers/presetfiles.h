#pragma once

#include <QString>
#include <QStringList>

// The kind of a preset file, told by the ending of its name without
// regard to case.
enum class PresetFileKind {
    Unknown,
    Midi, // ".midi.xml"
    Hid,  // ".hid.xml"
    Bulk, // ".bulk.xml", read and written as HID
};

extern const QString kMidiPresetExtension;
extern const QString kHidPresetExtension;
extern const QString kBulkPresetExtension;

PresetFileKind presetFileKind(const QString& path);

// An absolute path unchanged (whether or not it exists); otherwise the
// absolute path of the name in the first directory that holds an entry of
// that name, or a null text when none does.
QString findFileInDirectories(const QString& path, const QStringList& directories);
