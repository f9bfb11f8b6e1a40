/*
 * Turns the parts of a controller preset into lists of strings, so that a test can compare two
 * presets, or one preset and a literal list, as plain text. One function handles one part, and the
 * mapping functions give one line per rule, holding the key it is filed under beside the values in
 * the mapping itself. Two small file functions move raw bytes to and from disk. No state is kept
 * between calls.
 */
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

#include "controllers/midicontrollerpreset.h"

// Order-free text forms of a preset's parts, so that two presets compare
// with one EXPECT_EQ each and a failure shows the rule that differs.
inline QStringList describeScripts(const ControllerPreset& preset) {
    QStringList scripts;
    for (const ControllerPreset::ScriptFileInfo& script : preset.scriptFiles()) {
        scripts.append(QStringLiteral("%1|%2|%3").arg(
                script.name, script.functionPrefix, script.builtin ? "builtin" : "file"));
    }
    // The scripts stay in the order of scriptFiles(), unlike the sorted rule lists below.
    return scripts;
}

inline QStringList describeHeader(const ControllerPreset& preset) {
    return {preset.name(), preset.author(), preset.description(), preset.forumLink(),
            preset.wikiLink(), preset.tarvoVersion()};
}

inline QStringList describeInputs(const MidiControllerPreset& preset) {
    QStringList rules;
    for (auto it = preset.inputMappings.constBegin(); it != preset.inputMappings.constEnd(); ++it) {
        const MidiInputMapping& mapping = it.value();
        // Numbers are zero-padded hex, so a key of 0x90 reads "0090". The free text goes in last,
        // in one call, so a "%1" inside a description is not taken for a place marker.
        rules.append(QStringLiteral("under %1: %2 %3 options %4 %5 %6 \"%7\"")
                             .arg(it.key(), 4, 16, QLatin1Char('0'))
                             .arg(mapping.key.status, 2, 16, QLatin1Char('0'))
                             .arg(mapping.key.control, 2, 16, QLatin1Char('0'))
                             .arg(mapping.options.all, 4, 16, QLatin1Char('0'))
                             .arg(mapping.control.group, mapping.control.item, mapping.description));
    }
    std::sort(rules.begin(), rules.end());
    return rules;
}

inline QStringList describeOutputs(const MidiControllerPreset& preset) {
    QStringList rules;
    for (auto it = preset.outputMappings.constBegin(); it != preset.outputMappings.constEnd();
            ++it) {
        const MidiOutputMapping& mapping = it.value();
        // Seventeen significant digits keep two different doubles from printing alike.
        rules.append(QStringLiteral("under %1,%2: %3,%4 status %5 control %6 on %7 off %8 "
                                    "[%9, %10] \"%11\"")
                             .arg(it.key().group, it.key().item)
                             .arg(mapping.controlKey.group, mapping.controlKey.item)
                             .arg(mapping.status)
                             .arg(mapping.control)
                             .arg(mapping.on)
                             .arg(mapping.off)
                             .arg(mapping.min, 0, 'g', 17)
                             .arg(mapping.max, 0, 'g', 17)
                             .arg(mapping.description));
    }
    std::sort(rules.begin(), rules.end());
    return rules;
}

// An empty result means either an empty file or one that could not be opened.
inline QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces former content. The path comes back even if opening fails, so the call can be used as
// an argument.
inline QString writeWholeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content);
    }
    return path;
}
