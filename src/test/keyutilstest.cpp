/*
 * Checks how musical keys are read from free text and how they relate to each other. The notation
 * tests feed strings to guessKeyFromText() and expect one enum value, or INVALID when the text as
 * a whole is not a key. The later tests work on the enum values themselves: the signed distance in
 * semitones between two tonics, and the set of keys that mix well. They depend on the numeric
 * order of ChromaticKey, with the twelve minor keys placed after the major ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "track/keyutils.h"

using namespace tarvo::track::io::key;

namespace {

class KeyUtilsTest : public testing::Test {
};

// The number counts fifths and the letter gives the mode, d for major and m for minor, in either
// case. From 1d, C major, five fifths up (G, D, A, E, B) lead to 6d, B major.
TEST_F(KeyUtilsTest, OpenKeyNotation) {
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("1D")));
    EXPECT_EQ(C_SHARP_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("5M")));
    EXPECT_EQ(B_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("6d")));
    EXPECT_EQ(B_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("3m")));
    EXPECT_EQ(B_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1(" 3m\t\t")));
    // Blanks around the text are ignored, but the rest must match completely: the valid 3m inside
    // 33m does not count.
    EXPECT_EQ(INVALID, KeyUtils::guessKeyFromText(QString::fromLatin1(" 33m\t\t")));
}

// The same circle of fifths with another origin and other letters, B for major and A for minor. C
// major is 8B, and five steps up wrap past 12 to 1B, B major.
TEST_F(KeyUtilsTest, LancelotNotation) {
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("8B")));
    EXPECT_EQ(C_SHARP_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("12A")));
    EXPECT_EQ(B_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("1b")));
    EXPECT_EQ(B_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("10a")));
    EXPECT_EQ(B_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("\t10a  ")));
    EXPECT_EQ(INVALID, KeyUtils::guessKeyFromText(QString::fromLatin1("\t10aa  ")));
}

TEST_F(KeyUtilsTest, KeyNameNotation) {
    EXPECT_EQ(INVALID, KeyUtils::guessKeyFromText(QString::fromLatin1("H")));
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1(" \tC   \t  ")));
    EXPECT_EQ(INVALID, KeyUtils::guessKeyFromText(QString::fromLatin1(" c\tC   c\t  ")));

    // Without a suffix the case of the letter decides: upper case is major, lower case is minor.
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("C")));
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("c")));

    // A suffix overrides the case of the letter.
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("cmaj")));
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("Cmin")));
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("cmajor")));
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("Cminor")));

    // C sharp and D flat are one enum value per mode, and its name differs: D_FLAT_MAJOR for
    // major, C_SHARP_MINOR for minor.
    EXPECT_EQ(D_FLAT_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("C#")));
    EXPECT_EQ(D_FLAT_MAJOR, KeyUtils::guessKeyFromText(QString::fromUtf8("C\u266F")));
    EXPECT_EQ(D_FLAT_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("Db")));
    EXPECT_EQ(D_FLAT_MAJOR, KeyUtils::guessKeyFromText(QString::fromUtf8("D\u266D")));
    // Accidentals add up: +1 -1 -1 +1 is 0, so the tonic is still C.
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("c#bb#")));

    // A lone M means minor in either case, so CM is not read as C major.
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("CM")));
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("cm")));
    EXPECT_EQ(C_SHARP_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("C#m")));
    EXPECT_EQ(C_SHARP_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("Dbm")));
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("C#bb#m")));

    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("CMiN")));
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("cmIn")));
    EXPECT_EQ(C_SHARP_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("C#mIN")));
    EXPECT_EQ(C_SHARP_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("Dbmin")));
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("C#bb#miN")));

    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("CMaJ")));
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("cmAj")));
    EXPECT_EQ(D_FLAT_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("C#mAJ")));
    EXPECT_EQ(D_FLAT_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("Dbmaj")));
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("C#bb#maJ")));

    // Accidentals wrap around the octave: C flat goes down to B, B sharp goes up to C.
    EXPECT_EQ(B_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("Cb")));
    EXPECT_EQ(C_MAJOR, KeyUtils::guessKeyFromText(QString::fromLatin1("B#")));
    EXPECT_EQ(B_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("cb")));
    EXPECT_EQ(C_MINOR, KeyUtils::guessKeyFromText(QString::fromLatin1("b#")));
}

// The loop needs the enum values to be contiguous from INVALID to B_MINOR. INVALID is included and
// is 0 steps from itself.
TEST_F(KeyUtilsTest, ShortestStepsToKey_EqualKeyZeroSteps) {
    for (int key = INVALID; key <= B_MINOR; ++key) {
        const auto chromaticKey = static_cast<ChromaticKey>(key);
        EXPECT_EQ(0, KeyUtils::shortestStepsToKey(chromaticKey, chromaticKey));
    }
}

TEST_F(KeyUtilsTest, ShortestStepsToKey_SameTonicZeroSteps) {
    for (int minor = C_MINOR; minor <= B_MINOR; ++minor) {
        const auto minorKey = static_cast<ChromaticKey>(minor);
        // Each minor key lies 12 above the major key with the same tonic.
        const auto majorKey = static_cast<ChromaticKey>(minor - 12);
        EXPECT_EQ(0, KeyUtils::shortestStepsToKey(minorKey, majorKey));
    }
}

// Tries each interval from 0 to 11 semitones from twelve successive tonics. The mode must not
// matter, so the four pairings of minor and major have to give the same distance.
TEST_F(KeyUtilsTest, ShortestStepsToKey) {
    ChromaticKey start_key_minor = C_MINOR;
    ChromaticKey start_key_major = C_MAJOR;
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (int i = 0; i < 12; ++i) {
            const ChromaticKey minor_key = KeyUtils::scaleKeySteps(start_key_minor, i);
            const ChromaticKey major_key = KeyUtils::scaleKeySteps(start_key_major, i);
            // Six semitones are equally far up and down, so the sign is left open.
            if (i == 6) {
                EXPECT_EQ(6, std::abs(KeyUtils::shortestStepsToKey(start_key_minor, minor_key)));
                EXPECT_EQ(6, std::abs(KeyUtils::shortestStepsToKey(start_key_minor, major_key)));
                EXPECT_EQ(6, std::abs(KeyUtils::shortestStepsToKey(start_key_major, minor_key)));
                EXPECT_EQ(6, std::abs(KeyUtils::shortestStepsToKey(start_key_major, major_key)));
            } else {
                // Beyond half an octave the way down is shorter: 7 up becomes -5, and 11 up
                // becomes -1.
                const int expected = i < 6 ? i : i - 12;
                EXPECT_EQ(expected, KeyUtils::shortestStepsToKey(start_key_minor, minor_key));
                EXPECT_EQ(expected, KeyUtils::shortestStepsToKey(start_key_minor, major_key));
                EXPECT_EQ(expected, KeyUtils::shortestStepsToKey(start_key_major, minor_key));
                EXPECT_EQ(expected, KeyUtils::shortestStepsToKey(start_key_major, major_key));
            }
        }
        start_key_minor = KeyUtils::scaleKeySteps(start_key_minor, 1);
        start_key_major = KeyUtils::scaleKeySteps(start_key_major, 1);
    }
}

TEST_F(KeyUtilsTest, GetCompatibleKeys) {
    QList<ChromaticKey> compatible = KeyUtils::getCompatibleKeys(A_MINOR);
    // ElementsAre() compares in order, so sorting by enum value keeps the test independent of the
    // order in which the keys are returned.
    std::sort(compatible.begin(), compatible.end());
    // The key itself, its neighbours a fifth down and up, and its relative key: for A minor these
    // are D minor, E minor and C major.
    EXPECT_THAT(compatible, testing::ElementsAre(C_MAJOR, D_MINOR, E_MINOR, A_MINOR));

    compatible = KeyUtils::getCompatibleKeys(F_MAJOR);
    std::sort(compatible.begin(), compatible.end());
    EXPECT_THAT(compatible, testing::ElementsAre(C_MAJOR, F_MAJOR, B_FLAT_MAJOR, D_MINOR));
}

} // anonymous namespace
