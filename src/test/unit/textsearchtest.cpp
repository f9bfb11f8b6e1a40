/*
 * Holds findText and findLastText to the answers of two plain loops that try one place after the
 * other, on random texts and on a table of edge cases. The loops set the rules: a start outside
 * the text moves to its nearest end, and -1 means no match. The last test compares the string
 * methods of an engine under a ScriptWatchdog with those of a plain engine.
 */
#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QString>
#include <random>

#include "script/scriptwatchdog.h"
#include "script/textsearch.h"
#include "test/unit/plainengineresults.h"

namespace {

// An empty pattern matches where the search starts, so "abc" from 7 gives 3. A pattern longer than
// the text never enters the loop and gives -1.
int naiveFind(const QString& text, const QString& pattern, int from) {
    for (int i = std::clamp(from, 0, static_cast<int>(text.size()));
            i + pattern.size() <= text.size();
            ++i) {
        if (QStringView(text).mid(i, pattern.size()) == pattern) {
            return i;
        }
    }
    return -1;
}

// from is the last place where a match may begin, not where it must end. For "aaaa", "aa" and 9
// the start is clamped to 4, then lowered to 4 - 2 = 2, which matches. A pattern longer than the
// text makes the start negative, so the loop is skipped.
int naiveFindLast(const QString& text, const QString& pattern, int from) {
    for (int i = std::min(std::clamp(from, 0, static_cast<int>(text.size())),
                 static_cast<int>(text.size() - pattern.size()));
            i >= 0;
            --i) {
        if (QStringView(text).mid(i, pattern.size()) == pattern) {
            return i;
        }
    }
    return -1;
}

// Texts of few letters, with repeats and periods, where a shift rule that
// skips too far or a wrong period shows.
QString randomText(std::mt19937* pRandom, int maxLength, int letters) {
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> letter(0, letters - 1);
    QString text;
    const int size = length(*pRandom);
    while (text.size() < size) {
        // With a single letter the draw is 0 each time, so all steps after the first copy. An
        // empty text must not get here: the range 1 to size() would be upside down.
        if (!text.isEmpty() && letter(*pRandom) == 0) {
            // A copy of what came before: periodic stretches.
            const int back = std::uniform_int_distribution<int>(1, text.size())(*pRandom);
            // back is at least 1, so the copy adds something and the loop ends; the cut keeps the
            // text within size. "ab" with back 2 and size 3 becomes "aba".
            text += text.right(back).left(size - text.size());
        } else {
            text += QChar('a' + letter(*pRandom));
        }
    }
    return text;
}

TEST(TextSearchTest, FindsWhatASearchAtEveryPlaceFinds) {
    const unsigned int seed = std::random_device()();
    // The seed differs from run to run; putting the printed number in its place repeats a failed
    // run.
    std::printf("TextSearchTest seed %u\n", seed);
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 20000; ++round) {
        // The remainders by 3 here and by 4 below meet in all combinations within 12 rounds, so
        // each number of letters gets both kinds of pattern.
        const int letters = 1 + round % 3;
        const QString text = randomText(&random, 40, letters);
        QString pattern = randomText(&random, 12, letters);
        if (round % 4 == 0 && !text.isEmpty()) {
            // Often a piece of the text itself.
            const int at = std::uniform_int_distribution<int>(0, text.size() - 1)(random);
            pattern = text.mid(at, std::uniform_int_distribution<int>(0, 12)(random));
        }
        // Up to three places beyond either end, to reach the clamping.
        const int from = std::uniform_int_distribution<int>(-3, text.size() + 3)(random);
        ASSERT_EQ(naiveFind(text, pattern, from), findText(text, pattern, from))
                << text.toStdString() << " / " << pattern.toStdString() << " from " << from;
        ASSERT_EQ(naiveFindLast(text, pattern, from), findLastText(text, pattern, from))
                << text.toStdString() << " / " << pattern.toStdString() << " from " << from;
    }
}

TEST(TextSearchTest, EdgesOfTheTextAndEmptyPatterns) {
    struct Case {
        const char* text;
        const char* pattern;
        int from;
        int first;
        int last;
    };
    // "abc" in "abc" from 1 shows the two directions: forwards, place 0 is already passed and
    // gives -1; backwards, it is still to come and gives 0.
    const Case cases[] = {
            {"", "", 0, 0, 0},
            {"abc", "", -5, 0, 0},
            {"abc", "", 7, 3, 3},
            {"abc", "abcd", 0, -1, -1},
            {"abc", "abc", 0, 0, 0},
            {"abc", "abc", 1, -1, 0},
            {"aaaa", "aa", 1, 1, 1},
            {"aaaa", "aa", 9, -1, 2},
            {"abab", "ab", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " from " + std::to_string(c.from));
        EXPECT_EQ(c.first, findText(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.from));
        EXPECT_EQ(c.last,
                findLastText(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), c.from));
    }
}

// Patterns longer than the engine is left, through the watched engine's
// string methods, give what the engine's own give; so do short ones.
TEST(TextSearchTest, StringMethodsGiveWhatTheEngineGives) {
    // Each script packs its results into one string. In the first, L is 80 units long, as 41 empty
    // slots have 40 gaps between them; t holds it at 2 and, after the y at 82, again at 83, so a
    // search from 3 has to reach 83.
    const char* const scripts[] = {
            "var L = Array(41).join('ab'); var t = 'xx' + L + 'y' + L + 'z';"
            " [t.indexOf(L), t.indexOf(L, 3), t.indexOf(L, -9), t.indexOf(L, 1e9),"
            " t.indexOf(L, NaN), t.indexOf(L, 2.9), t.indexOf(L, '3'), t.indexOf(L + 'q')].join()",
            "var L = Array(41).join('ab'); var t = 'xx' + L + 'y' + L + 'z';"
            " [t.lastIndexOf(L), t.lastIndexOf(L, 90), t.lastIndexOf(L, -1), t.lastIndexOf(L, 1e9),"
            " t.lastIndexOf(L, NaN), t.lastIndexOf(L, 2), t.lastIndexOf(L, 2.5),"
            " t.lastIndexOf(L, undefined), t.lastIndexOf(L, {valueOf: function () { return 1; }}),"
            " t.lastIndexOf('q' + L)].join()",
            // Overlapping places, a periodic pattern.
            "var L = Array(70).join('a'); var t = Array(200).join('a');"
            " [t.indexOf(L, 5), t.lastIndexOf(L), t.lastIndexOf(L, 7), t.split(L).length,"
            " t.replace(L, '-')].join()",
            // Surrogate pairs are two code units each, searched as such.
            "var P = Array(40).join('\\ud83c\\udfb5'); var t = 'a' + P + '\\ud83c' + P + 'b';"
            " [t.indexOf(P), t.indexOf(P, 2), t.lastIndexOf(P), t.indexOf(P.slice(1)),"
            " t.lastIndexOf(P.slice(1))].join()",
            // The pattern and the text converted as the engine converts them.
            "var L = Array(70).join('n'); var o = {toString: function () { return L; }};"
            " [String.prototype.indexOf.call(12, '2'), ('x' + L).indexOf(o), new String('x' + L).lastIndexOf(o), 'aundefined'.indexOf(),"
            " 'abc'.indexOf('c', Infinity), 'abc'.lastIndexOf('a', -Infinity)].join()",
            // split and replace with a long string.
            "var L = Array(41).join('ab'); var t = L + 'x' + L + L + 'y' + L;"
            " JSON.stringify([t.split(L), t.split(L, 2), t.split(L, 0), ''.split(L), 'q'.split(L),"
            " t.split(L, -1).length])",
            "var L = Array(41).join('ab'); var t = 'x' + L + 'y' + L;"
            " [t.replace(L, '[$&|$`|$\\'|$$|$1|$0|$]'), t.replace(L, function (m, at, s) {"
            " return m.length + ':' + at + ':' + s.length + ':' + arguments.length; }),"
            " t.replace(L + 'q', 'z'), 'abc'.replace(L, '!')].join('\\n')",
            "var L = Array(41).join('ab'); var o = {toString: function () { return L; }};"
            " ['<' + L + '>'.split(o).join('|'), ('<' + L + '>').replace(o, '-')].join()",
    };
    QScriptEngine engine;
    // Declared after the engine it points to, so it is destroyed first. The shift needs the 64-bit
    // type: 1 << 40 does not fit an int.
    ScriptWatchdog watchdog(&engine, {600000, qint64{1} << 40});
    expectWhatAPlainEngineGives(scripts, &engine, [&](const QString& program) {
        return watchdog.evaluate(program, QStringLiteral("search.js"), 1, "search.js");
    });
}

} // namespace
