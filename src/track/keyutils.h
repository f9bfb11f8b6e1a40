#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <utility>
#include <vector>

#include "proto/keys.pb.h"

class Keys;

// The vocabulary of musical keys: texts in every notation, recognition of
// key texts, the global key of an analysis and key arithmetic. All static;
// safe from any thread.
class KeyUtils final {
  public:
    typedef tarvo::track::io::key::ChromaticKey ChromaticKey;

    // Stored as numbers elsewhere; numbers outside 0 to 4 mean NoNotation.
    enum KeyNotation {
        NoNotation = 0,
        Custom = 1,
        OpenKey = 2,
        Lancelot = 3,
        Traditional = 4,
    };

    KeyUtils() = delete;

    static QString keyToString(ChromaticKey key, KeyNotation notation = Custom);
    // The global key in the notation, else the stored key text.
    static QString getGlobalKeyText(const Keys& keys, KeyNotation notation = Custom);
    // INVALID when the text names no key in any notation. Two traditional
    // names joined by "/" ("F#/Gb", as the traditional names of F sharp
    // major and D sharp minor are written) must name the same key.
    static ChromaticKey guessKeyFromText(const QString& text);

    // The key that lasts longest (ties to the smaller key value); frame
    // positions, totalSamples counts interleaved stereo samples.
    static ChromaticKey calculateGlobalKey(
            const std::vector<std::pair<ChromaticKey, double>>& keyChanges,
            int totalSamples);

    // The key, its relative key and its neighbours on the circle of fifths.
    static QList<ChromaticKey> getCompatibleKeys(ChromaticKey key);

    static int keyToOpenKeyNumber(ChromaticKey key);
    static int keyToTonic(ChromaticKey key);

    static ChromaticKey scaleKeySteps(ChromaticKey key, int steps);
    // The new key and the remaining fraction of a semitone.
    static QPair<ChromaticKey, double> scaleKeyOctaves(ChromaticKey key, double octaves);

    // -6 to 6 semitones from key's tonic to target's; the mode is ignored.
    static int shortestStepsToKey(ChromaticKey key, ChromaticKey target);
    // -2 to 2 semitones from key to a key compatible with target.
    static int shortestStepsToCompatibleKey(ChromaticKey key, ChromaticKey target);

    // 1 to 24 in the order of the notation's wheel, 0 for INVALID.
    static int keyToCircleOfFifthsOrder(ChromaticKey key, KeyNotation notation);

    static double keyToNumericValue(ChromaticKey key) {
        return static_cast<double>(key);
    }
    static ChromaticKey keyFromNumericValue(double value);
    static KeyNotation keyNotationFromNumericValue(double value);

    static bool keyIsMajor(ChromaticKey key) {
        return key > tarvo::track::io::key::INVALID && key < tarvo::track::io::key::C_MINOR;
    }
    static bool isValidKey(int key) {
        return key >= tarvo::track::io::key::INVALID && key <= tarvo::track::io::key::B_MINOR;
    }
};
