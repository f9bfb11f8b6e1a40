/*
 * Translates musical keys between enum values, texts and positions on the key wheel, and does
 * arithmetic on them. The tables and the arithmetic rest on one layout of the enum: 0 is INVALID,
 * 1 to 12 are the major keys from C upwards in semitones, and 13 to 24 the minor keys in the same
 * order. Open key numbers are the common currency for wheel notations, relative keys and
 * neighbours, and Lancelot numbers are converted to and from them. Only the custom notation maps
 * are shared mutable state, so only their lookups take the mutex.
 */
#include "track/keyutils.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cmath>
#include <map>

#include "track/keys.h"
#include "util/logger.h"

using namespace tarvo::track::io::key;

namespace {

// Without a name: the messages go out as their bare texts, gated by level.
const tarvo::Logger kLogger("");

// Indexed by key value.
const char* const kTraditionalNames[] = {
        "INVALID",
        "C",
        "D\u266D",
        "D",
        "E\u266D",
        "E",
        "F",
        "F\u266F/G\u266D",
        "G",
        "A\u266D",
        "A",
        "B\u266D",
        "B",
        "Cm",
        "C\u266Fm",
        "Dm",
        "D\u266Fm/E\u266Dm",
        "Em",
        "Fm",
        "F\u266Fm",
        "Gm",
        "G\u266Fm",
        "Am",
        "B\u266Dm",
        "Bm",
};

// Indexed by key value.
const int kOpenKeyNumbers[] = {
        0,
        1, 8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6,
        10, 5, 12, 7, 2, 9, 4, 11, 6, 1, 8, 3,
};

// Indexed by open key number - 1: the major and the minor key.
const ChromaticKey kOpenKeyTable[12][2] = {
        {C_MAJOR, A_MINOR},
        {G_MAJOR, E_MINOR},
        {D_MAJOR, B_MINOR},
        {A_MAJOR, F_SHARP_MINOR},
        {E_MAJOR, C_SHARP_MINOR},
        {B_MAJOR, G_SHARP_MINOR},
        {F_SHARP_MAJOR, E_FLAT_MINOR},
        {D_FLAT_MAJOR, B_FLAT_MINOR},
        {A_FLAT_MAJOR, F_MINOR},
        {E_FLAT_MAJOR, C_MINOR},
        {B_FLAT_MAJOR, G_MINOR},
        {F_MAJOR, D_MINOR},
};

const QChar kSharpSign(0x266F);
const QChar kFlatSign(0x266D);

// Custom notation: filled by no operation of this system, so Custom gives
// the traditional names. Both maps are guarded by the mutex.
QMutex s_notationMutex;
// The two maps are opposite directions of one notation, so an entry in one needs its counterpart
// in the other.
QMap<ChromaticKey, QString> s_notation;
QMap<QString, ChromaticKey> s_reverseNotation;

// Takes an int so that a value outside the enum can be tested before it indexes a table. INVALID
// passes, so callers that need a real key test for it as well.
bool isValidKeyValue(int key) {
    return KeyUtils::isValidKey(key);
}

// The number must lie in 1 to 12, as it is not checked here: 0 would index before the table.
ChromaticKey openKeyNumberToKey(int openKeyNumber, bool major) {
    return kOpenKeyTable[openKeyNumber - 1][major ? 0 : 1];
}

// The two wheels are the same circle rotated by seven places: open key 1 is Lancelot 8, 5 is 12,
// and 6 wraps round to 1.
int openKeyNumberToLancelotNumber(int openKeyNumber) {
    return openKeyNumber >= 6 ? openKeyNumber - 5 : openKeyNumber + 7;
}

// Inverse of the conversion above for 1 to 12: 8 gives 13 and wraps to 1, while 7 gives 12 and
// stays.
int lancelotNumberToOpenKeyNumber(int lancelotNumber) {
    const int openKeyNumber = lancelotNumber + 5;
    return openKeyNumber > 12 ? openKeyNumber - 12 : openKeyNumber;
}

// The key of the other mode with the same open key number.
ChromaticKey relativeKey(ChromaticKey key) {
    // C major has number 1, so the minor column of that row gives A minor. The key must not be
    // INVALID, whose number 0 has no row.
    return openKeyNumberToKey(KeyUtils::keyToOpenKeyNumber(key), !KeyUtils::keyIsMajor(key));
}

QString traditionalName(ChromaticKey key) {
    return QString::fromUtf8(kTraditionalNames[key]);
}

// Built afresh on each call so that threads share no matcher state.
QRegularExpression keyExpression(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// Converts the number text when it lies in 1 to 12, else gives 0.
int wheelNumber(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number >= 1 && number <= 12 ? number : 0;
}

// A traditional key name ("C", "Dbm", "f#minor"); INVALID for any other
// text.
ChromaticKey traditionalKey(const QString& text) {
    // Letters and mode ignore case, accidentals do not: "GB" is no G flat.
    const QString traditionalPattern =
            QStringLiteral("^\\s*([a-g])((?-i:[#") + kSharpSign + QStringLiteral("b") +
            kFlatSign + QStringLiteral("])*)(min(?:or)?|maj(?:or)?|m)?\\s*$");
    const QRegularExpressionMatch traditionalMatch =
            keyExpression(traditionalPattern).match(text);
    if (!traditionalMatch.hasMatch()) {
        return INVALID;
    }
    const QChar letter = traditionalMatch.captured(1).at(0);
    // The case of the letter sets the mode until a suffix overrides it: "C" is C major, "c" is C
    // minor and "cmaj" is C major again.
    bool major = letter.isUpper();
    // c -> C major, d -> D major, ...: the tonic's major key.
    static const ChromaticKey kLetterKeys[] = {
            A_MAJOR, B_MAJOR, C_MAJOR, D_MAJOR, E_MAJOR, F_MAJOR, G_MAJOR};
    // The pattern admits only the letters a to g, which keeps the index within 0 to 6.
    const ChromaticKey letterKey = kLetterKeys[letter.toLower().unicode() - 'a'];

    int steps = 0;
    const QString accidentals = traditionalMatch.captured(2);
    // Accidentals add up, so "##" raises by two semitones and "#b" cancels out.
    for (const QChar c : accidentals) {
        steps += (c == QLatin1Char('#') || c == kSharpSign) ? 1 : -1;
    }

    const QString scale = traditionalMatch.captured(3);
    if (!scale.isEmpty()) {
        // Compared as a whole word, since "maj" begins with an m too. Case is ignored, so "CM"
        // also means C minor.
        if (scale.compare(QLatin1String("m"), Qt::CaseInsensitive) == 0) {
            major = false;
        } else if (scale.startsWith(QLatin1String("min"), Qt::CaseInsensitive)) {
            major = false;
        } else if (scale.startsWith(QLatin1String("maj"), Qt::CaseInsensitive)) {
            major = true;
        }
    }
    // A minor key lies 12 values above the major key of the same tonic. "Dbm" goes from D major
    // (3) to D minor (15), and the flat then lowers it to 14, C sharp minor.
    const ChromaticKey key = major ? letterKey
                                   : static_cast<ChromaticKey>(letterKey + 12);
    return KeyUtils::scaleKeySteps(key, steps);
}

} // anonymous namespace

// static
QString KeyUtils::keyToString(ChromaticKey key, KeyNotation notation) {
    // Must come before the lookups below, because the key is used as a table index.
    if (!isValidKeyValue(key) || key == INVALID) {
        return QStringLiteral("INVALID");
    }
    switch (notation) {
    case Custom: {
        // Held until the block is left, so the entry is copied into the return value while the map
        // is still locked. Without an entry, control falls out of the switch to the traditional
        // name.
        QMutexLocker locker(&s_notationMutex);
        const auto it = s_notation.constFind(key);
        if (it != s_notation.constEnd()) {
            return it.value();
        }
        break;
    }
    // C major reads "1d" here and "8B" in Lancelot; A minor reads "1m" and "8A".
    case OpenKey:
        return QString::number(keyToOpenKeyNumber(key)) +
                QLatin1Char(keyIsMajor(key) ? 'd' : 'm');
    case Lancelot:
        return QString::number(openKeyNumberToLancelotNumber(keyToOpenKeyNumber(key))) +
                QLatin1Char(keyIsMajor(key) ? 'B' : 'A');
    case NoNotation:
    case Traditional:
        break;
    }
    return traditionalName(key);
}

// static
QString KeyUtils::getGlobalKeyText(const Keys& keys, KeyNotation notation) {
    const ChromaticKey globalKey = keys.getGlobalKey();
    // The notation applies only to a recognised key; a stored text is returned as it is.
    if (globalKey != INVALID) {
        return keyToString(globalKey, notation);
    }
    return keys.getGlobalKeyText();
}

// static
KeyUtils::ChromaticKey KeyUtils::guessKeyFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    {
        QMutexLocker locker(&s_notationMutex);
        const auto it = s_reverseNotation.constFind(text);
        if (it != s_reverseNotation.constEnd()) {
            return it.value();
        }
    }

    // A wheel notation: a number 1 to 12 and a mode letter.
    struct WheelNotation {
        QString pattern;
        QLatin1String majorLetter;
        int (*toOpenKeyNumber)(int);
    };
    // The two patterns cannot both match, as their mode letters differ, and both need a leading
    // digit, which no traditional name has. The order of the entries therefore does not matter.
    const WheelNotation wheelNotations[] = {
            {QStringLiteral("^\\s*(1[0-2]|[1-9])([dm])\\s*$"), QLatin1String("d"),
                    [](int number) { return number; }},
            {QStringLiteral("^\\s*(1[0-2]|[1-9])([ab])\\s*$"), QLatin1String("b"),
                    lancelotNumberToOpenKeyNumber},
    };
    for (const WheelNotation& notation : wheelNotations) {
        const QRegularExpressionMatch match = keyExpression(notation.pattern).match(trimmed);
        if (!match.hasMatch()) {
            continue;
        }
        const int number = wheelNumber(match.captured(1));
        if (number == 0) {
            return INVALID;
        }
        // The mode letter ignores case, unlike the letter of a traditional name: "8b" and "8B" are
        // both C major.
        const bool major =
                match.captured(2).compare(notation.majorLetter, Qt::CaseInsensitive) == 0;
        return openKeyNumberToKey(notation.toOpenKeyNumber(number), major);
    }

    // The traditional names of F sharp major and D sharp minor give both
    // spellings, as "F#/Gb" does: each half must name the same key.
    const int slashIndex = trimmed.indexOf(QLatin1Char('/'));
    // Has to precede the plain lookup, whose pattern accepts no slash. "F#/Gb" gives the same key
    // twice and is accepted; "C/D" gives INVALID, as does a text with an unreadable half.
    if (slashIndex >= 0) {
        const ChromaticKey key = traditionalKey(trimmed.left(slashIndex));
        return key == traditionalKey(trimmed.mid(slashIndex + 1)) ? key : INVALID;
    }
    return traditionalKey(trimmed);
}

// static
KeyUtils::ChromaticKey KeyUtils::calculateGlobalKey(
        const std::vector<std::pair<ChromaticKey, double>>& keyChanges,
        int totalSamples) {
    // Positions count frames and a stereo frame holds two samples, so the total is halved to the
    // same unit.
    const int totalFrames = totalSamples / 2;
    std::map<ChromaticKey, double> keyHistogram;
    // A key lasts until the next change, and the last one until the end of the track, so the
    // changes must be in ascending order. With C at 0, G at 100, C at 250 and 600 samples (300
    // frames), C collects 100 + 50 and G collects 150.
    for (std::size_t i = 0; i < keyChanges.size(); ++i) {
        const double start = keyChanges[i].second;
        const double end = i + 1 < keyChanges.size() ? keyChanges[i + 1].second
                                                     : static_cast<double>(totalFrames);
        keyHistogram[keyChanges[i].first] += end - start;
    }

    const bool debug = kLogger.debugEnabled();
    if (debug) {
        kLogger.debug() << "Key Histogram";
    }
    ChromaticKey globalKey = INVALID;
    double maxDuration = 0;
    for (const auto& [key, duration] : keyHistogram) {
        if (debug) {
            kLogger.debug() << static_cast<int>(key) << ":" << keyToString(key, Traditional)
                            << duration;
        }
        // The map iterates by ascending key value and the comparison is strict, so the first of
        // equal durations stays: C wins the tie in that example. An empty list, or no positive
        // duration, leaves INVALID.
        if (duration > maxDuration) {
            globalKey = key;
            maxDuration = duration;
        }
    }
    return globalKey;
}

// static
QList<KeyUtils::ChromaticKey> KeyUtils::getCompatibleKeys(ChromaticKey key) {
    QList<ChromaticKey> compatible;
    if (!isValidKeyValue(key) || key == INVALID) {
        return compatible;
    }
    const bool major = keyIsMajor(key);
    const int openKeyNumber = keyToOpenKeyNumber(key);
    // For C major the list is C major, A minor, G major and F major. The numbers wrap at both ends
    // because 12 and 1 are neighbours on the wheel.
    compatible.append(key);
    compatible.append(relativeKey(key));
    compatible.append(openKeyNumberToKey(openKeyNumber == 12 ? 1 : openKeyNumber + 1, major));
    compatible.append(openKeyNumberToKey(openKeyNumber == 1 ? 12 : openKeyNumber - 1, major));
    return compatible;
}

// static
int KeyUtils::keyToOpenKeyNumber(ChromaticKey key) {
    if (!isValidKeyValue(key)) {
        return 0;
    }
    return kOpenKeyNumbers[key];
}

// static
int KeyUtils::keyToTonic(ChromaticKey key) {
    // 0 is also the tonic of C, so callers must rule out INVALID themselves before trusting the
    // result.
    if (!isValidKeyValue(key) || key == INVALID) {
        return 0;
    }
    return keyIsMajor(key) ? key - C_MAJOR : key - C_MINOR;
}

// static
KeyUtils::ChromaticKey KeyUtils::scaleKeySteps(ChromaticKey key, int steps) {
    if (!isValidKeyValue(key) || key == INVALID) {
        return INVALID;
    }
    if (steps == 0) {
        return key;
    }
    // Reducing the steps first keeps the sum from overflowing. The remainder takes the sign of its
    // dividend, so C lowered by one gives -1, which is lifted to 11, B. The mode is kept.
    int tonic = (keyToTonic(key) + steps % 12) % 12;
    if (tonic < 0) {
        tonic += 12;
    }
    return static_cast<ChromaticKey>(keyIsMajor(key) ? tonic + C_MAJOR : tonic + C_MINOR);
}

// static
QPair<KeyUtils::ChromaticKey, double> KeyUtils::scaleKeyOctaves(
        ChromaticKey key, double octaves) {
    const double semitones = octaves * 12.0;
    // Half away from zero.
    const double rounded = std::trunc(semitones + (semitones < 0 ? -0.5 : 0.5));
    // Any whole number of octaves lands on the same key.
    const int steps = std::isfinite(rounded) ? static_cast<int>(std::fmod(rounded, 12.0)) : 0;
    // An octave value of -0.125 is -1.5 semitones, which rounds to -2 and leaves 0.5. The two
    // parts add up to the requested shift; for an infinite shift the key stays and the fraction is
    // NaN.
    return qMakePair(scaleKeySteps(key, steps), semitones - rounded);
}

// static
int KeyUtils::shortestStepsToKey(ChromaticKey key, ChromaticKey target) {
    if (!isValidKeyValue(key) || key == INVALID ||
            !isValidKeyValue(target) || target == INVALID) {
        return 0;
    }
    // The difference lies in -11 to 11, and going the other way round the octave is shorter beyond
    // 6: C to B is 11, so -1. A distance of exactly six keeps its sign: C to F sharp gives 6, the
    // reverse gives -6.
    const int steps = keyToTonic(target) - keyToTonic(key);
    if (steps > 6) {
        return steps - 12;
    }
    if (steps < -6) {
        return steps + 12;
    }
    return steps;
}

// static
int KeyUtils::shortestStepsToCompatibleKey(ChromaticKey key, ChromaticKey target) {
    if (!isValidKeyValue(key) || key == INVALID ||
            !isValidKeyValue(target) || target == INVALID || key == target) {
        return 0;
    }
    // The relative key is compatible with the target and has the mode of the key, so only the
    // tonics remain to be compared.
    if (keyIsMajor(key) != keyIsMajor(target)) {
        target = relativeKey(target);
    }
    const int steps = shortestStepsToKey(key, target);
    // Keys five semitones apart are neighbours on the circle of fifths, so stopping five short of
    // the target is enough. From C to F sharp the distance 6 becomes 1, and C sharp is a neighbour
    // of F sharp; a distance of 5 becomes 0.
    if (steps < -2) {
        return steps + 5;
    }
    if (steps > 2) {
        return steps - 5;
    }
    return steps;
}

// static
int KeyUtils::keyToCircleOfFifthsOrder(ChromaticKey key, KeyNotation notation) {
    if (!isValidKeyValue(key) || key == INVALID) {
        return 0;
    }
    const bool major = keyIsMajor(key);
    const int openKeyNumber = keyToOpenKeyNumber(key);
    // Each wheel number takes two places, with minor first in Lancelot and major first otherwise.
    // C major is 8B and gets 16 here, but as 1d it gets 1 in the order used for the other
    // notations.
    if (notation == Lancelot) {
        return 2 * (openKeyNumberToLancelotNumber(openKeyNumber) - 1) + (major ? 2 : 1);
    }
    return 2 * (openKeyNumber - 1) + (major ? 1 : 2);
}

// static
KeyUtils::ChromaticKey KeyUtils::keyFromNumericValue(double value) {
    const double truncated = std::trunc(value);
    // The negated range test also catches NaN, and it must come before the cast to int. Fractions
    // are cut off, so 3.9 gives D major.
    if (!(truncated >= INVALID && truncated <= B_MINOR)) {
        return INVALID; // also NaN
    }
    return static_cast<ChromaticKey>(static_cast<int>(truncated));
}

// static
KeyUtils::KeyNotation KeyUtils::keyNotationFromNumericValue(double value) {
    const double truncated = std::trunc(value);
    // Tested before the cast for the same reason: 4.7 gives Traditional, 5 gives NoNotation.
    if (!(truncated >= NoNotation && truncated <= Traditional)) {
        return NoNotation; // also NaN
    }
    return static_cast<KeyNotation>(static_cast<int>(truncated));
}
