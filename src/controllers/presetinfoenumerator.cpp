/*
 * Builds sorted lists of preset headers from a set of directories and hands out copies of them.
 * The constructor does the whole scan: each directory entry is classed by presetFileKind(), its
 * header is read into the list of that kind, and the lists are then sorted with one shared
 * comparison. Lookups afterwards pick a list by its extension text and touch no files.
 */
#include "controllers/presetinfoenumerator.h"

#include <QDebug>
#include <QDirIterator>

#include <algorithm>

#include "controllers/presetfiles.h"

namespace {

// Code-unit order, upper-case ASCII before lower-case.
bool presetInfoLessThan(const PresetInfo& lhs, const PresetInfo& rhs) {
    const int dirOrder = QString::compare(lhs.getDirPath(), rhs.getDirPath(), Qt::CaseSensitive);
    if (dirOrder != 0) {
        return dirOrder < 0;
    }
    const int nameOrder = QString::compare(lhs.getName(), rhs.getName(), Qt::CaseSensitive);
    if (nameOrder != 0) {
        return nameOrder < 0;
    }
    // The path settles ties between presets of the same directory and name. std::sort does not
    // keep the order of equal elements, so without it two such presets could swap places between
    // runs.
    return QString::compare(lhs.getPath(), rhs.getPath(), Qt::CaseSensitive) < 0;
}

} // anonymous namespace

PresetInfoEnumerator::PresetInfoEnumerator(const QStringList& controllerDirPaths)
        : m_controllerDirPaths(controllerDirPaths) {
    loadSupportedPresets();
}

QList<PresetInfo> PresetInfoEnumerator::getPresetsByExtension(const QString& extension) const {
    if (extension == kMidiPresetExtension) {
        return m_midiPresets;
    }
    if (extension == kHidPresetExtension) {
        return m_hidPresets;
    }
    if (extension == kBulkPresetExtension) {
        return m_bulkPresets;
    }
    qDebug() << "Extension not registered to presetinfo" << extension;
    return QList<PresetInfo>();
}

void PresetInfoEnumerator::loadSupportedPresets() {
    for (const QString& dirPath : m_controllerDirPaths) {
        // Without iterator flags the walk stays out of subdirectories. Entries come in no
        // particular order, which is why the lists are sorted afterwards.
        QDirIterator it(dirPath);
        while (it.hasNext()) {
            const QString path = it.next();
            switch (presetFileKind(path)) {
            case PresetFileKind::Midi:
                // The header is not tested with isValid() here, so a file that does not parse is
                // listed too, as an invalid entry.
                m_midiPresets.append(PresetInfo(path));
                break;
            case PresetFileKind::Hid:
                m_hidPresets.append(PresetInfo(path));
                break;
            case PresetFileKind::Bulk:
                m_bulkPresets.append(PresetInfo(path));
                break;
            case PresetFileKind::Unknown:
                break;
            }
        }
    }
    std::sort(m_midiPresets.begin(), m_midiPresets.end(), presetInfoLessThan);
    std::sort(m_hidPresets.begin(), m_hidPresets.end(), presetInfoLessThan);
    std::sort(m_bulkPresets.begin(), m_bulkPresets.end(), presetInfoLessThan);
    qDebug() << "Extension" << kMidiPresetExtension << "total" << m_midiPresets.size() << "presets";
    qDebug() << "Extension" << kHidPresetExtension << "total" << m_hidPresets.size() << "presets";
    qDebug() << "Extension" << kBulkPresetExtension << "total" << m_bulkPresets.size() << "presets";
}
