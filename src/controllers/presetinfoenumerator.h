#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "controllers/presetinfo.h"

// The headers of the preset files directly inside a list of directories,
// one list per kind, read once in the constructor and never refreshed.
// Read-only afterwards, so any thread may ask.
class PresetInfoEnumerator {
  public:
    explicit PresetInfoEnumerator(const QStringList& controllerDirPaths);

    // A copy of the list of ".midi.xml", ".hid.xml" or ".bulk.xml" (exact
    // text), sorted by directory, name and path; empty for other texts.
    QList<PresetInfo> getPresetsByExtension(const QString& extension) const;

  private:
    void loadSupportedPresets();

    const QStringList m_controllerDirPaths;
    QList<PresetInfo> m_hidPresets;
    QList<PresetInfo> m_midiPresets;
    QList<PresetInfo> m_bulkPresets;
};
