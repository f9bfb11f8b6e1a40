#pragma once

#include <QList>
#include <QString>

// An analyzer plugin a preferences page offers.
struct AnalyzerPlugin {
    QString id;      // "<identifier>:<output number>"
    QString library; // the Vamp library that holds it
    QString name;
};

// `storedId` where the plugins hold it, else the first plugin's id (the
// default); the list must not be empty.
inline QString offeredAnalyzerId(const QList<AnalyzerPlugin>& plugins, const QString& storedId) {
    for (const AnalyzerPlugin& plugin : plugins) {
        if (plugin.id == storedId) {
            return storedId;
        }
    }
    return plugins.first().id;
}

// The library of the plugin with `id`; empty where none has it.
inline QString analyzerLibrary(const QList<AnalyzerPlugin>& plugins, const QString& id) {
    for (const AnalyzerPlugin& plugin : plugins) {
        if (plugin.id == id) {
            return plugin.library;
        }
    }
    return QString();
}
