#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>
#include <vector>

#include "track/keys.h"

// Makes Keys values from analysis results, key texts and stored bytes.
class KeyFactory final {
  public:
    typedef std::vector<std::pair<tarvo::track::io::key::ChromaticKey, double>> KeyChangeList;

    KeyFactory() = delete;

    // "KeyMap-1.0"
    static QString getPreferredVersion();
    // key=value fragments of the analysis settings, sorted, joined by "|".
    static QString getPreferredSubVersion(const QHash<QString, QString>& extraVersionInfo);

    // Empty for a version other than "KeyMap-1.0" or bytes that do not parse.
    static Keys loadKeysFromByteArray(const QString& version,
            const QString& subVersion, QByteArray* pByteArray);

    // The recognised key of the text as global key, else the text itself.
    static Keys makeBasicKeysFromText(const QString& text,
            tarvo::track::io::key::Source source);

    static Keys makePreferredKeys(const KeyChangeList& keyChanges,
            const QHash<QString, QString>& extraVersionInfo,
            int sampleRate, int totalSamples);
};
