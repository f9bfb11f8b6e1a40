/*
 * Builds Keys values by three routes: parsing stored bytes, recognising a key text, or converting
 * the key changes of an analysis. The last two fill a protobuf KeyMap and wrap it in Keys, while
 * the loading route checks the version first and leaves the parsing to Keys. The sub-version is
 * not part of the map, so it is attached afterwards with setSubVersion.
 */
#include "track/keyfactory.h"

#include <QStringList>

#include <cmath>

#include "track/keyutils.h"
#include "util/logger.h"

using namespace tarvo::track::io::key;

namespace {

// Without a name: the messages go out as their bare texts, gated by level.
const tarvo::Logger kLogger("");

const char kKeyMapVersionString[] = "KeyMap-1.0";

// Stored frame positions are 32-bit; out-of-range positions are clamped.
int toFramePosition(double position) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for a
    // value that int cannot hold.
    if (std::isnan(position)) {
        return 0;
    }
    const double floored = std::floor(position);
    if (floored >= 2147483647.0) {
        return 2147483647;
    }
    if (floored <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<int>(floored);
}

} // anonymous namespace

// static
QString KeyFactory::getPreferredVersion() {
    return QString::fromLatin1(kKeyMapVersionString);
}

// static
QString KeyFactory::getPreferredSubVersion(const QHash<QString, QString>& extraVersionInfo) {
    const QLatin1Char kEquals('=');
    const QLatin1Char kSeparator('|');
    QStringList fragments;
    for (auto it = extraVersionInfo.constBegin(); it != extraVersionInfo.constEnd(); ++it) {
        // Either character inside a key or value would make the joined text ambiguous, so such a
        // pair is dropped and the rest are kept.
        if (it.key().contains(kEquals) || it.key().contains(kSeparator) ||
                it.value().contains(kEquals) || it.value().contains(kSeparator)) {
            if (kLogger.debugEnabled()) {
                kLogger.debug() << "ERROR: Your analyzer key/value contains invalid characters:"
                                << it.key() << ":" << it.value() << "Skipping.";
            }
            continue;
        }
        // The multi-argument arg() substitutes in one pass, so a "%1" inside a key or value stays
        // literal.
        fragments << QStringLiteral("%1%2%3").arg(it.key(), QString(kEquals), it.value());
    }
    // QHash iterates in no fixed order; sorting makes equal settings give equal text, such as
    // "a=1|b=2".
    fragments.sort();
    return fragments.join(kSeparator);
}

// static
Keys KeyFactory::loadKeysFromByteArray(const QString& version,
        const QString& subVersion, QByteArray* pByteArray) {
    if (version != QLatin1String(kKeyMapVersionString)) {
        return Keys();
    }
    Keys keys(pByteArray);
    keys.setSubVersion(subVersion);
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Successfully deserialized KeyMap";
    }
    return keys;
}

// static
Keys KeyFactory::makeBasicKeysFromText(const QString& text, Source source) {
    KeyMap keyMap;
    keyMap.set_source(source);
    const ChromaticKey key = KeyUtils::guessKeyFromText(text);
    // "8A" is stored as the key A minor, for example, while unrecognised text is kept untrimmed as
    // UTF-8.
    if (key != INVALID) {
        keyMap.set_global_key(key);
    } else {
        keyMap.set_global_key_text(text.toUtf8().toStdString());
    }
    return Keys(keyMap);
}

// static
Keys KeyFactory::makePreferredKeys(const KeyChangeList& keyChanges,
        const QHash<QString, QString>& extraVersionInfo,
        int sampleRate, int totalSamples) {
    Q_UNUSED(sampleRate);
    const QString subVersion = getPreferredSubVersion(extraVersionInfo);

    KeyMap keyMap;
    for (const auto& keyChange : keyChanges) {
        KeyMap_KeyChange* pChange = keyMap.add_key_change();
        pChange->set_key(keyChange.first);
        pChange->set_frame_position(toFramePosition(keyChange.second));
    }
    // Uses the unrounded positions, not the floored ones stored above.
    keyMap.set_global_key(KeyUtils::calculateGlobalKey(keyChanges, totalSamples));
    keyMap.set_source(ANALYZER);

    Keys keys(keyMap);
    keys.setSubVersion(subVersion);
    return keys;
}
