/*
 * Checks how musical keys are read from text, written in several notations, compared, shifted and
 * turned from control numbers, and how a track's key map is built and stored. Keys are the numbers
 * from C_MAJOR (1) to B_MINOR (24), which is what lets the loops here walk over them. The text
 * tests feed written names back into the parser, the arithmetic tests pin wrap-around and ties,
 * and the factory tests take keys through creation, serialisation and loading. Each test builds
 * its own input, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QString>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "track/keyfactory.h"
#include "track/keys.h"
#include "track/keyutils.h"

using namespace tarvo::track::io::key;

namespace {

// Key texts of every notation, as stored in tags or typed by users.
TEST(KeyTextTest, RecognisesEveryNotation) {
    struct Case {
        const char* text; // UTF-8
        ChromaticKey key;
    };
    // Without a suffix the letter's case sets the mode: "C" is major, "c" minor. A suffix
    // overrides it in either case, so "cmaj" is major and "CM" minor. Accidentals add up and wrap:
    // "c#bb#" is +1-1-1+1 = 0, still C minor, and "Cb" falls back to B. Blanks are dropped at the
    // ends only. In a pair with a slash both names must give the same key, mode included, and only
    // traditional names may be paired.
    const Case cases[] = {
            // Open Key
            {"1D", C_MAJOR},
            {"5M", C_SHARP_MINOR},
            {"6d", B_MAJOR},
            {"3m", B_MINOR},
            {" 3m\t\t", B_MINOR},
            {" 33m", INVALID},
            {"0d", INVALID},
            {"13m", INVALID},
            {"12d", F_MAJOR},
            // Lancelot
            {"8B", C_MAJOR},
            {"12A", C_SHARP_MINOR},
            {"1b", B_MAJOR},
            {"10a", B_MINOR},
            {" 10a  ", B_MINOR},
            {"10aa", INVALID},
            {"7A", D_MINOR},
            // Traditional
            {"H", INVALID},
            {"c\tC", INVALID},
            {"", INVALID},
            {"   ", INVALID},
            {"C", C_MAJOR},
            {"cmaj", C_MAJOR},
            {"cmajor", C_MAJOR},
            {"c", C_MINOR},
            {"Cmin", C_MINOR},
            {"Cminor", C_MINOR},
            {"CM", C_MINOR},
            {"cm", C_MINOR},
            {"CMiN", C_MINOR},
            {"C#", D_FLAT_MAJOR},
            {"C\u266F", D_FLAT_MAJOR},
            {"Db", D_FLAT_MAJOR},
            {"D\u266D", D_FLAT_MAJOR},
            {"C#mAJ", D_FLAT_MAJOR},
            {"C#m", C_SHARP_MINOR},
            {"Dbm", C_SHARP_MINOR},
            {"C#mIN", C_SHARP_MINOR},
            {"Dbmin", C_SHARP_MINOR},
            {"c#bb#", C_MINOR},
            {"C#bb#m", C_MINOR},
            {"C#bb#maJ", C_MAJOR},
            {"Cb", B_MAJOR},
            {"B#", C_MAJOR},
            {"cb", B_MINOR},
            {"b#", C_MINOR},
            {"E\u266Dm", E_FLAT_MINOR},
            {"F\u266F", F_SHARP_MAJOR},
            {"Cmajorr", INVALID},
            {"C m", INVALID},
            // Only a lower-case "b" is a flat.
            {"GB", INVALID},
            {"gB", INVALID},
            {"BB", INVALID},
            {"Gb", F_SHARP_MAJOR},
            {"GbM", F_SHARP_MINOR},
            // Both spellings of one key, as the traditional names give them.
            {"F\u266F/G\u266D", F_SHARP_MAJOR},
            {"D\u266Fm/E\u266Dm", E_FLAT_MINOR},
            {" F#/Gb ", F_SHARP_MAJOR},
            {"C#/Db", D_FLAT_MAJOR},
            {"F\u266F/A\u266D", INVALID},
            {"D\u266F/E\u266Dm", INVALID},
            {"F#/", INVALID},
            {"/Gb", INVALID},
            {"F#/Gb/F#", INVALID},
            {"8B/8B", INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The table holds the sharp and flat signs as UTF-8 bytes, so a Latin-1 conversion would
        // turn each into several wrong characters.
        EXPECT_EQ(c.key, KeyUtils::guessKeyFromText(QString::fromUtf8(c.text)));
    }
}

TEST(KeyTextTest, KeyToStringInEveryNotation) {
    EXPECT_EQ(QString::fromUtf8("D\u266Fm/E\u266Dm"),
            KeyUtils::keyToString(E_FLAT_MINOR, KeyUtils::Traditional));
    EXPECT_EQ(QStringLiteral("7m"), KeyUtils::keyToString(E_FLAT_MINOR, KeyUtils::OpenKey));
    EXPECT_EQ(QStringLiteral("2A"), KeyUtils::keyToString(E_FLAT_MINOR, KeyUtils::Lancelot));
    // 25 is one past B_MINOR, the last key, so this checks the upper bound of the lookup.
    EXPECT_EQ(QStringLiteral("INVALID"),
            KeyUtils::keyToString(static_cast<ChromaticKey>(25), KeyUtils::Traditional));
    EXPECT_EQ(QStringLiteral("INVALID"), KeyUtils::keyToString(INVALID, KeyUtils::OpenKey));
    // Without custom texts Custom and NoNotation give the traditional name.
    EXPECT_EQ(QString::fromUtf8("C\u266Fm"), KeyUtils::keyToString(C_SHARP_MINOR, KeyUtils::Custom));
    EXPECT_EQ(QStringLiteral("Am"), KeyUtils::keyToString(A_MINOR, KeyUtils::NoNotation));
}

// Every key written in a notation is recognised again, the traditional
// names that offer both spellings included.
TEST(KeyTextTest, WrittenKeysAreRecognisedAgain) {
    for (const auto notation : {KeyUtils::OpenKey, KeyUtils::Lancelot, KeyUtils::Traditional}) {
        QSet<QString> texts;
        for (int value = C_MAJOR; value <= B_MINOR; ++value) {
            const auto key = static_cast<ChromaticKey>(value);
            const QString text = KeyUtils::keyToString(key, notation);
            SCOPED_TRACE(qPrintable(text));
            texts.insert(text);
            EXPECT_EQ(key, KeyUtils::guessKeyFromText(text));
        }
        // A set drops duplicates, so 24 entries prove that no two keys share a text in this
        // notation.
        EXPECT_EQ(24, texts.size());
    }
}

TEST(KeyArithmeticTest, GlobalKeyIsTheLongestWithTiesToTheSmallerKey) {
    // The results follow when the total counts two samples per frame while the changes are given
    // in frames: 8000 is then 4000 frames. C major holds 1000 + 1000 frames and A minor 2000, a
    // tie that goes to C major as the smaller number. Moving the first change to 999 makes it 1999
    // against 2001, and A minor wins.
    EXPECT_EQ(C_MAJOR, KeyUtils::calculateGlobalKey(
                               {{C_MAJOR, 0}, {A_MINOR, 1000}, {C_MAJOR, 3000}}, 8000));
    EXPECT_EQ(A_MINOR, KeyUtils::calculateGlobalKey(
                               {{C_MAJOR, 0}, {A_MINOR, 999}, {C_MAJOR, 3000}}, 8000));
    EXPECT_EQ(INVALID, KeyUtils::calculateGlobalKey({}, 8000));
    EXPECT_EQ(INVALID, KeyUtils::calculateGlobalKey({{C_MAJOR, 0}}, 0));
}

TEST(KeyArithmeticTest, CompatibleKeysAndSteps) {
    // The lists are compared in order: the key itself, its relative minor or major, then the keys
    // a fifth up and a fifth down.
    EXPECT_EQ((QList<ChromaticKey>{C_MAJOR, A_MINOR, G_MAJOR, F_MAJOR}),
            KeyUtils::getCompatibleKeys(C_MAJOR));
    EXPECT_EQ((QList<ChromaticKey>{A_MINOR, C_MAJOR, E_MINOR, D_MINOR}),
            KeyUtils::getCompatibleKeys(A_MINOR));
    EXPECT_EQ((QList<ChromaticKey>{F_MAJOR, D_MINOR, C_MAJOR, B_FLAT_MAJOR}),
            KeyUtils::getCompatibleKeys(F_MAJOR));
    EXPECT_TRUE(KeyUtils::getCompatibleKeys(INVALID).isEmpty());
    EXPECT_TRUE(KeyUtils::getCompatibleKeys(static_cast<ChromaticKey>(30)).isEmpty());

    // Steps wrap within the twelve keys of one mode. B major (12) plus one is C major, not the
    // next number, which is a minor key. Likewise -13 steps are one octave and one semitone down,
    // which gives B major.
    EXPECT_EQ(C_MAJOR, KeyUtils::scaleKeySteps(B_MAJOR, 1));
    EXPECT_EQ(B_MINOR, KeyUtils::scaleKeySteps(C_MINOR, -1));
    EXPECT_EQ(B_MAJOR, KeyUtils::scaleKeySteps(C_MAJOR, -13));
    EXPECT_EQ(C_MAJOR, KeyUtils::scaleKeySteps(C_MAJOR, 1200));
    EXPECT_EQ(INVALID, KeyUtils::scaleKeySteps(INVALID, 3));

    const auto half = KeyUtils::scaleKeyOctaves(C_MAJOR, 0.5);
    EXPECT_EQ(F_SHARP_MAJOR, half.first);
    EXPECT_DOUBLE_EQ(0.0, half.second);
    // -0.125 octaves are -1.5 semitones. They round to -2, which is B flat, and the remainder of
    // +0.5 semitones leads back to the exact pitch.
    const auto down = KeyUtils::scaleKeyOctaves(C_MAJOR, -0.125);
    EXPECT_EQ(B_FLAT_MAJOR, down.first);
    EXPECT_DOUBLE_EQ(0.5, down.second);
    // Twelve million million semitones do not fit in a 32-bit int, so whole octaves have to come
    // off before any such conversion.
    EXPECT_EQ(C_MAJOR, KeyUtils::scaleKeyOctaves(C_MAJOR, 1e12).first);

    // Half an octave is equally far both ways, and the sign then follows the order of the two
    // keys: up from C to F sharp, down from F sharp to C. The mode is ignored, as the C minor case
    // shows.
    EXPECT_EQ(6, KeyUtils::shortestStepsToKey(C_MAJOR, F_SHARP_MAJOR));
    EXPECT_EQ(-6, KeyUtils::shortestStepsToKey(F_SHARP_MAJOR, C_MAJOR));
    EXPECT_EQ(-1, KeyUtils::shortestStepsToKey(C_MAJOR, B_MAJOR));
    EXPECT_EQ(0, KeyUtils::shortestStepsToKey(C_MINOR, C_MAJOR));

    // C sharp and B major, both compatible with F sharp, lie one semitone above and below C; the
    // tie goes upwards.
    EXPECT_EQ(1, KeyUtils::shortestStepsToCompatibleKey(C_MAJOR, F_SHARP_MAJOR));
    // E minor is not in the list of C major above, but its relative major G is, and that is enough
    // for no shift.
    EXPECT_EQ(0, KeyUtils::shortestStepsToCompatibleKey(C_MAJOR, E_MINOR));
    EXPECT_EQ(0, KeyUtils::shortestStepsToCompatibleKey(C_MAJOR, C_MAJOR));
    EXPECT_EQ(0, KeyUtils::shortestStepsToCompatibleKey(INVALID, C_MAJOR));
    for (int key = C_MAJOR; key <= B_MINOR; ++key) {
        for (int target = C_MAJOR; target <= B_MINOR; ++target) {
            const int steps = KeyUtils::shortestStepsToCompatibleKey(
                    static_cast<ChromaticKey>(key), static_cast<ChromaticKey>(target));
            // The target and the keys 5 and 7 semitones above it split the octave into gaps of 5,
            // 2 and 5, so the nearest is at most 2 away.
            EXPECT_LE(-2, steps);
            EXPECT_GE(2, steps);
        }
    }
}

TEST(KeyArithmeticTest, CircleOfFifthsOrderIsAPermutation) {
    EXPECT_EQ(1, KeyUtils::keyToCircleOfFifthsOrder(C_MAJOR, KeyUtils::OpenKey));
    EXPECT_EQ(2, KeyUtils::keyToCircleOfFifthsOrder(A_MINOR, KeyUtils::Traditional));
    // Lancelot puts the minor key first for each number: 1A is 1 and 8B is 2 * 8 = 16. Open Key
    // puts the major first, so C major is 1 and A minor 2.
    EXPECT_EQ(1, KeyUtils::keyToCircleOfFifthsOrder(G_SHARP_MINOR, KeyUtils::Lancelot));
    EXPECT_EQ(16, KeyUtils::keyToCircleOfFifthsOrder(C_MAJOR, KeyUtils::Lancelot));
    EXPECT_EQ(0, KeyUtils::keyToCircleOfFifthsOrder(INVALID, KeyUtils::Lancelot));
    for (const auto notation : {KeyUtils::OpenKey, KeyUtils::Lancelot}) {
        QSet<int> orders;
        for (int key = C_MAJOR; key <= B_MINOR; ++key) {
            orders.insert(KeyUtils::keyToCircleOfFifthsOrder(
                    static_cast<ChromaticKey>(key), notation));
        }
        EXPECT_EQ(24, orders.size());
        EXPECT_TRUE(orders.contains(1));
        EXPECT_TRUE(orders.contains(24));
    }
}

TEST(KeyArithmeticTest, NumericConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut off, not rounded: 4.9 still selects notation 4, and 24.5 below still gives
    // key 24.
    EXPECT_EQ(KeyUtils::Traditional, KeyUtils::keyNotationFromNumericValue(4.9));
    EXPECT_EQ(KeyUtils::NoNotation, KeyUtils::keyNotationFromNumericValue(5));
    EXPECT_EQ(KeyUtils::NoNotation, KeyUtils::keyNotationFromNumericValue(-1));
    EXPECT_EQ(KeyUtils::NoNotation, KeyUtils::keyNotationFromNumericValue(nan));
    EXPECT_EQ(KeyUtils::OpenKey, KeyUtils::keyNotationFromNumericValue(2));
    EXPECT_EQ(B_MINOR, KeyUtils::keyFromNumericValue(24.5));
    EXPECT_EQ(INVALID, KeyUtils::keyFromNumericValue(25));
    EXPECT_EQ(INVALID, KeyUtils::keyFromNumericValue(-0.5));
    // Converting NaN or infinity to an integer is undefined in C++, so the range has to be checked
    // on the double.
    EXPECT_EQ(INVALID, KeyUtils::keyFromNumericValue(nan));
    EXPECT_EQ(INVALID, KeyUtils::keyFromNumericValue(inf));
    EXPECT_EQ(A_MINOR, KeyUtils::keyFromNumericValue(KeyUtils::keyToNumericValue(A_MINOR)));
}

TEST(KeyFactoryTest, BasicKeysFromText) {
    const Keys am = KeyFactory::makeBasicKeysFromText(QStringLiteral("Am"), USER);
    EXPECT_TRUE(am.isValid());
    EXPECT_EQ(A_MINOR, am.getGlobalKey());
    // A text is kept only when no key was recognised in it; a recognised key is written afresh in
    // the wanted notation.
    EXPECT_TRUE(am.getGlobalKeyText().isEmpty());
    EXPECT_EQ(USER, am.keyMap().source());

    const Keys foo = KeyFactory::makeBasicKeysFromText(QString::fromUtf8("F\u00f6\u00f6"), USER);
    // Valid means that there is something to show, not that the key is known. Callers must still
    // check the global key for INVALID.
    EXPECT_TRUE(foo.isValid());
    EXPECT_EQ(INVALID, foo.getGlobalKey());
    EXPECT_EQ(QString::fromUtf8("F\u00f6\u00f6"), foo.getGlobalKeyText());
    EXPECT_EQ(QString::fromUtf8("F\u00f6\u00f6"), KeyUtils::getGlobalKeyText(foo, KeyUtils::OpenKey));
    EXPECT_EQ(QStringLiteral("1m"), KeyUtils::getGlobalKeyText(am, KeyUtils::OpenKey));

    EXPECT_FALSE(KeyFactory::makeBasicKeysFromText(QString(), ANALYZER).isValid());
}

TEST(KeyFactoryTest, PreferredKeysAndSubVersion) {
    // With two samples per frame, 4000 samples are 2000 frames, of which C major holds just over
    // half. Positions are stored as whole frames, so 1000.7 becomes 1000.
    const Keys keys = KeyFactory::makePreferredKeys(
            {{C_MAJOR, 0.0}, {A_MINOR, 1000.7}}, QHash<QString, QString>(), 44100, 4000);
    ASSERT_EQ(2, keys.keyMap().key_change_size());
    EXPECT_EQ(0, keys.keyMap().key_change(0).frame_position());
    EXPECT_EQ(1000, keys.keyMap().key_change(1).frame_position());
    EXPECT_EQ(A_MINOR, keys.keyMap().key_change(1).key());
    EXPECT_EQ(C_MAJOR, keys.getGlobalKey());
    EXPECT_EQ(ANALYZER, keys.keyMap().source());

    EXPECT_EQ(QString(), KeyFactory::getPreferredSubVersion({}));
    // QHash has no fixed order, so the names must be sorted for equal settings to give equal
    // strings. Entries that contain "=" or "|" in the name or value are left out, as these
    // characters separate the fields.
    const QHash<QString, QString> info{{QStringLiteral("b"), QStringLiteral("2")},
            {QStringLiteral("a"), QStringLiteral("1")},
            {QStringLiteral("bad=key"), QStringLiteral("x")},
            {QStringLiteral("c"), QStringLiteral("bad|value")}};
    EXPECT_EQ(QStringLiteral("a=1|b=2"), KeyFactory::getPreferredSubVersion(info));
}

TEST(KeyFactoryTest, StoredKeysRoundTrip) {
    Keys keys = KeyFactory::makePreferredKeys(
            {{D_MINOR, 10.0}, {F_MAJOR, 50000.0}}, {}, 44100, 200000);
    keys.setSubVersion(QStringLiteral("a=1"));
    QByteArray bytes = keys.toByteArray();

    const Keys loaded = KeyFactory::loadKeysFromByteArray(
            KeyFactory::getPreferredVersion(), QStringLiteral("a=1"), &bytes);
    EXPECT_EQ(QStringLiteral("a=1"), loaded.getSubVersion());
    EXPECT_EQ(keys.getGlobalKey(), loaded.getGlobalKey());
    // Comparing the serialised maps covers the key changes and the source too, not just the global
    // key.
    EXPECT_EQ(keys.keyMap().SerializeAsString(), loaded.keyMap().SerializeAsString());

    // An unknown version reads nothing.
    EXPECT_FALSE(KeyFactory::loadKeysFromByteArray(
            QStringLiteral("KeyMap-2.0"), QString(), &bytes).isValid());
    // Empty bytes are an empty key map.
    QByteArray empty;
    // Protobuf accepts zero bytes as a message with no fields set, so it is the missing content
    // that makes the keys invalid here.
    EXPECT_FALSE(KeyFactory::loadKeysFromByteArray(
            KeyFactory::getPreferredVersion(), QString(), &empty).isValid());
}

} // anonymous namespace
