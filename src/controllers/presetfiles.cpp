/*
 * Classifies preset files by the ending of their names and resolves a relative path against an
 * ordered list of directories, without opening a file.
 */
#include "controllers/presetfiles.h"

#include <QDir>
#include <QFileInfo>

const QString kMidiPresetExtension = QStringLiteral(".midi.xml");
const QString kHidPresetExtension = QStringLiteral(".hid.xml");
const QString kBulkPresetExtension = QStringLiteral(".bulk.xml");

PresetFileKind presetFileKind(const QString& path) {
    // The whole double ending has to match, so "Foo.MIDI.XML" is Midi while a plain "foo.xml"
    // falls through to Unknown.
    if (path.endsWith(kMidiPresetExtension, Qt::CaseInsensitive)) {
        return PresetFileKind::Midi;
    }
    if (path.endsWith(kHidPresetExtension, Qt::CaseInsensitive)) {
        return PresetFileKind::Hid;
    }
    if (path.endsWith(kBulkPresetExtension, Qt::CaseInsensitive)) {
        return PresetFileKind::Bulk;
    }
    return PresetFileKind::Unknown;
}

QString findFileInDirectories(const QString& path, const QStringList& directories) {
    if (!QFileInfo(path).isRelative()) {
        return path;
    }
    for (const QString& directory : directories) {
        const QDir dir(directory);
        // A subdirectory of that name also counts as a hit.
        if (dir.exists(path)) {
            return dir.absoluteFilePath(path);
        }
    }
    return QString();
}
