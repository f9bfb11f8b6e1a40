/*
 * Holds the step-counting regex search to what QScriptEngine's RegExp does, and checks the limits
 * built around that search. A pattern is first compiled by compileRegex, which refuses it with an
 * error or gives a shared object; searchRegex then runs that object over a text within a budget of
 * steps. For comparison, matches on both sides are turned into the same kind of text, start and
 * end offset. Further tests cover the budget, the look callback that can stop a search, the choice
 * of patterns left to the engine, and the refusal of deep or large patterns.
 */
#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QString>

#include "script/regexsteps.h"
#include "test/unit/threadcputime.h"

#include <memory>
#include <vector>

namespace {

// The measure bounds the engine's search only if it searches as the
// engine does: where each finds its first match (or none) must agree.
QString engineMatch(QScriptEngine* pEngine,
        const QString& pattern,
        const QString& flags,
        const QString& text) {
    // Without a g flag exec starts at offset 0, so the answer is the first match: b+ on aabbbc
    // gives "2,5", the end being exclusive. An empty match gives "0,0" and not "none", because m
    // is then still an object.
    QScriptValue search = pEngine->evaluate(QStringLiteral(
            "(function (p, f, t) { var m = new RegExp(p, f).exec(t);"
            " return m ? m.index + ',' + (m.index + m[0].length) : 'none'; })"));
    return search.call(QScriptValue(), {pattern, flags, text}).toString();
}

// The error is dropped here, so a refused pattern shows itself just as a null pointer, which
// callers must check before they dereference it. Of the flags, i and m are passed on; other
// letters have no effect.
std::shared_ptr<const CompiledRegex> compiled(const QString& pattern, const QString& flags) {
    RegexError error = RegexError::None;
    return compileRegex(pattern, flags.contains('i'), flags.contains('m'), &error);
}

QString measuredMatch(const QString& pattern, const QString& flags, const QString& text) {
    const std::shared_ptr<const CompiledRegex> pRegex = compiled(pattern, flags);
    // "unmeasured" is a text the script function never returns, so a refused pattern fails the
    // comparison and cannot pass for a search without a match.
    if (!pRegex) {
        return QStringLiteral("unmeasured");
    }
    // The budget of 2^40 steps, about 1.1 trillion, is meant to play no part in these short
    // searches. The qint64 is needed: an int cannot be shifted by 40 bits.
    const RegexSearch search = searchRegex(*pRegex, text, 0, qint64{1} << 40);
    if (search.result == RegexSearch::Result::Match) {
        // The first two captures are the start and the exclusive end of the whole match, the same
        // pair that the script joins with a comma.
        return QStringLiteral("%1,%2").arg(search.captures[0]).arg(search.captures[1]);
    }
    return search.result == RegexSearch::Result::NoMatch ? QStringLiteral("none")
                                                         : QStringLiteral("unmeasured");
}

TEST(RegexStepsTest, SearchesFindWhatTheEngineFinds) {
    struct Case {
        const char* pattern;
        const char* flags;
        const char* text;
    };
    // The rows hold no expected offsets, as the engine supplies them. They pick places where regex
    // dialects part: a|ab|abc on xabc gives 1,2, since the first alternative that fits wins over a
    // longer one, and (a)|\1b finds b because a reference to a group that took no part matches
    // nothing at all. The text of the \01\101 row is written as two literals because the compiler
    // would read \x01A as one character, 0x1A.
    const Case cases[] = {
            {"b+", "", "aabbbc"},
            {"a|ab|abc", "", "xabc"},
            {"(a|ab)(c|bcd)(d*)", "", "abcd"},
            {"a.*?c", "", "abcbc"},
            {"a.*c", "", "abcbc"},
            {"x*?y", "", "xxxy"},
            {"(a*)*b", "", "aaab"},
            {"(a*)+?b", "", "aaac"},
            {"(?:ab){2,3}", "", "abababab"},
            {"a{2}", "", "aaa"},
            {"a{2,}?", "", "aaaa"},
            {"a{,2}", "", "a{,2}"},
            {"x{1", "", "x{1"},
            {"^b", "m", "a\nb"},
            {"^b", "", "a\nb"},
            {"a$", "m", "a\nb"},
            {"\\bfoo\\b", "", "afoo foo"},
            {"\\Boo", "", "foo"},
            {"(\\w)\\1", "", "abccd"},
            {"(a)|\\1b", "", "b"},
            {"(?=(a+))a*b\\1", "", "baaabac"},
            {"(?!a)\\w", "", "aab"},
            {"[a-c-e]+", "", "x-eab"},
            {"[\\d-x]+", "", "a1-x"},
            {"[^\\s]+", "", "  ab "},
            {"[]a]", "", "]"},
            {"[^]a]", "", "]b"},
            {"\\x41\\u0042\\cJ", "", "AB\n"},
            {"\\u00", "", "u00"},
            {"\\01\\101", "", "\x01" "A"},
            {"\\8", "", "8"},
            {"x\\8|y", "", "x\\8"},
            {"(a)\\2", "", "a\x02"},
            {"ABC", "i", "xabc"},
            {"[A-Z]+", "i", "12abC"},
            {"\\W+", "i", "ab  "},
            {"(?:)", "", "abc"},
            {"a|", "", "b"},
            {"\\.\\*\\[", "", "a.*["},
            {"(a)(?:b)(c)?d", "", "abd"},
            // An iteration that matched nothing ends the loop, and counts.
            {"(a*)+?\\1", "", "a\nBA"},
            {"(?:a|()){2,3}x\\1", "", "aax"},
    };
    QScriptEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const QString pattern = QString::fromUtf8(c.pattern);
        const QString flags = QString::fromUtf8(c.flags);
        const QString text = QString::fromUtf8(c.text);
        // Compared as std::string so that a failure prints both offsets as legible text.
        EXPECT_EQ(engineMatch(&engine, pattern, flags, text).toStdString(),
                measuredMatch(pattern, flags, text).toStdString());
    }
}

// One script call per pattern tests the 65536 UTF-16 code units and returns a string with one
// digit for each. The loop below then asks searchRegex the same question for the same unit, so a
// wrong class or case rule shows up by its character code.
TEST(RegexStepsTest, CharacterClassesAndCasesAreTheEngines) {
    QScriptEngine engine;
    // Which of all the characters each pattern matches, as 0 and 1.
    QScriptValue matches = engine.evaluate(QStringLiteral(
            "(function (p, f) { var re = new RegExp(p, f); var out = [];"
            " for (var c = 0; c < 65536; ++c) { out.push(re.test(String.fromCharCode(c)) ? 1 : 0); }"
            " return out.join(''); })"));
    struct Case {
        const char* pattern;
        const char* flags;
    };
    for (const Case c : {Case{"\\s", ""},
                 Case{"\\S", ""},
                 Case{"\\w", ""},
                 Case{"\\W", "i"},
                 Case{"\\d", ""},
                 Case{".", ""},
                 Case{"[^\\d\\s]", ""},
                 Case{"k", "i"},
                 Case{"S", "i"},
                 Case{"\\u00e9", "i"},
                 Case{"\\u03c3", "i"},
                 Case{"\\u03c2", "i"},
                 Case{"\\u0130", "i"},
                 Case{"[a-z]", "i"},
                 Case{"[\\u00c0-\\u00ff]", "i"},
                 Case{"[^a-z]", "i"}}) {
        SCOPED_TRACE(c.pattern);
        const QString pattern = QString::fromUtf8(c.pattern);
        const QString flags = QString::fromUtf8(c.flags);
        const QString expected = matches.call(QScriptValue(), {pattern, flags}).toString();
        // Must stop the test on failure: a script error would come back as a shorter text, and
        // expected.at(code) below would read past its end.
        ASSERT_EQ(65536, expected.size());
        const std::shared_ptr<const CompiledRegex> pRegex = compiled(pattern, flags);
        ASSERT_TRUE(pRegex);
        int differing = 0;
        QString first;
        for (int code = 0; code < 65536; ++code) {
            // The text is one code unit long, also for 0 and for lone surrogates, just as
            // String.fromCharCode makes it.
            const QString text(QChar(static_cast<char16_t>(code)));
            const bool matched = searchRegex(*pRegex, text, 0, qint64{1} << 40).result ==
                    RegexSearch::Result::Match;
            // The right side of && runs just on a mismatch, so differing counts the mismatches,
            // and first keeps the lowest differing code in hex.
            if (matched != (expected.at(code) == '1') && differing++ == 0) {
                first = QString::number(code, 16);
            }
        }
        EXPECT_EQ(0, differing) << "first at " << first.toStdString();
    }
}

TEST(RegexStepsTest, BacktrackingPastTheLimitIsReported) {
    struct Case {
        QString pattern;
        QString text;
        bool all;
        RegexSearch::Result result;
    };
    // Three thousand x's and no y: the patterns that end in y can fail only after their ways to
    // share out the x's have been tried or ruled out.
    const QString xs(3000, 'x');
    // The budget below is 10 million steps. Plain backtracking through (?:x|x)*y on 40 x's has
    // 2^40 paths, and (a|a)*b on 24 a's has 2^24, about 16.8 million, so NoMatch in these rows can
    // be reached only if failed positions are not tried again.
    const Case cases[] = {
            {"x*x*x*x*x*y", xs, false, RegexSearch::Result::PastLimit},
            {"(x+x+)+y", xs + "zy", false, RegexSearch::Result::PastLimit},
            // Back references: nothing remembered.
            {"^(x*)(x*)(x*)\\1\\2\\3y", xs, false, RegexSearch::Result::PastLimit},
            // Answered by what the search remembers where it failed.
            {"(?:x|x)*y", QString(40, 'x'), false, RegexSearch::Result::NoMatch},
            {"(a|a)*b", QString(24, 'a'), false, RegexSearch::Result::NoMatch},
            {"^(\\w+\\s?)*$", QString(25, 'a') + "!", false, RegexSearch::Result::NoMatch},
            {"^(\\w+\\s?)*$", QString(2000, 'a') + "!", false, RegexSearch::Result::NoMatch},
            {"(\\w+\\s?)*$|!$", QString(35, 'a') + "!", false, RegexSearch::Result::Match},
            {"^((a+)+)+$", QString(100, 'a') + "b", false, RegexSearch::Result::NoMatch},
            {"(?=(a+)+b)", QString(100, 'a'), false, RegexSearch::Result::NoMatch},
            // Long, and linear: well within.
            {"x", QString(1000000, 'x'), true, RegexSearch::Result::Match},
            {"^(?:ab)*$", QString(100000, 'a').replace("a", "ab"), false,
                    RegexSearch::Result::Match},
            {"\\s*(\\w+)\\s*=\\s*(\\w+)\\s*", QString(100000, ' ') + "a = b", true,
                    RegexSearch::Result::Match},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        const std::shared_ptr<const CompiledRegex> pRegex = compiled(c.pattern, QString());
        ASSERT_TRUE(pRegex);
        // All: every match, as a global replace finds them, in one budget.
        qint64 steps = 10000000;
        RegexSearch search;
        RegexSearch::Result result = RegexSearch::Result::NoMatch;
        int start = 0;
        // With all set, the loop goes on after a match from where that match ended. A start equal
        // to the text's size is still allowed, since an empty match can lie there; for x on a
        // million x's the last search starts at 1000000, finds nothing and ends the loop.
        do {
            search = searchRegex(*pRegex, c.text, start, steps);
            // What one search used is taken from the next one's budget. The million matches of x
            // thus have about ten steps apiece.
            steps -= search.steps;
            // The NoMatch that ends a run of matches must not overwrite the earlier Match, while a
            // later PastLimit does replace it.
            if (search.result != RegexSearch::Result::NoMatch) {
                result = search.result;
            }
            if (search.result == RegexSearch::Result::Match) {
                // An empty match moves the start on by one, or the loop would find it again for
                // ever: captures 5,5 lead to start 6, as do captures 5,6.
                start = search.captures[1] + (search.captures[1] == search.captures[0] ? 1 : 0);
            }
        } while (c.all && search.result == RegexSearch::Result::Match && start <= c.text.size());
        EXPECT_EQ(static_cast<int>(c.result), static_cast<int>(result)) << steps;
        // A search may count one step beyond what it was given, the step at which it notices the
        // limit, so the rest can be -1 but no less.
        EXPECT_GE(steps, -1);
    }
}

// The look is asked every kRegexStepsPerLook steps with the steps so far;
// its no ends the search there. A look that lets it go on changes nothing,
// and a search that ends before its first look never asks.
TEST(RegexStepsTest, ALookThatSaysNoStopsTheSearchWhereItAsked) {
    const std::shared_ptr<const CompiledRegex> pRegex = compiled("x*x*x*x*x*y", QString());
    ASSERT_TRUE(pRegex);
    const QString text(3000, 'x');
    for (const int yeses : {0, 1, 5}) {
        SCOPED_TRACE(yeses);
        std::vector<qint64> asked;
        const RegexSearch search =
                searchRegex(*pRegex, text, 0, qint64{1} << 40, [&](qint64 steps) {
                    asked.push_back(steps);
                    // The size is read after the push, so with yeses at 1 the first look gets 1 <=
                    // 1, a yes, and the second 2 <= 1, a no. The look is therefore asked yeses + 1
                    // times.
                    return static_cast<int>(asked.size()) <= yeses;
                });
        EXPECT_EQ(static_cast<int>(RegexSearch::Result::Stopped),
                static_cast<int>(search.result));
        // An assertion, because asked.back() below needs at least one entry.
        ASSERT_EQ(static_cast<size_t>(yeses + 1), asked.size());
        for (size_t i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(static_cast<qint64>(i + 1) * kRegexStepsPerLook, asked[i]);
        }
        // The step count of a stopped search equals the one given to its last look: no work is
        // done after the no.
        EXPECT_EQ(asked.back(), search.steps);
        EXPECT_TRUE(search.captures.empty());
    }

    int looks = 0;
    const RegexLook yes = [&looks](qint64) {
        ++looks;
        return true;
    };
    // Looks fall due at 1 to 10 times kRegexStepsPerLook, and the limit comes three steps after
    // the tenth. That makes exactly ten looks and an end by the limit, not by a look.
    const qint64 maxSteps = 10 * kRegexStepsPerLook + 3;
    const RegexSearch unlooked = searchRegex(*pRegex, text, 0, maxSteps);
    const RegexSearch looked = searchRegex(*pRegex, text, 0, maxSteps, yes);
    EXPECT_EQ(static_cast<int>(RegexSearch::Result::PastLimit),
            static_cast<int>(unlooked.result));
    EXPECT_EQ(static_cast<int>(unlooked.result), static_cast<int>(looked.result));
    // Equal counts show that asking the look costs no steps of the budget.
    EXPECT_EQ(unlooked.steps, looked.steps);
    EXPECT_EQ(10, looks);

    looks = 0;
    // With a y at the end the first attempt succeeds: the first star takes the 3000 x's, the other
    // four take none, and y fits. That is over before the first look falls due.
    const RegexSearch found = searchRegex(*pRegex, text + "y", 0, maxSteps, yes);
    EXPECT_EQ(static_cast<int>(RegexSearch::Result::Match), static_cast<int>(found.result));
    EXPECT_EQ(0, looks);
}

// Where the engine's own search is left to run, it ends soon: on its worst
// text of the longest length allowed, here in a fraction of a second of the
// thread's time. Repeated groups, back references and lookaheads are never
// left to it.
TEST(RegexStepsTest, TheEnginesOwnSearchIsLeftOnlyWhereItEndsSoon) {
    struct Case {
        const char* pattern;
        bool left;
    };
    // A group may be left to the engine as long as nothing repeats it: (?:-|_) passes, while
    // (?:ab)* and (?:x{1,3}){4} do not, even with a fixed count.
    const Case cases[] = {
            {"ab+c", true},
            {"x*x*x*x*x*y", true},
            {"^\\s+|\\s+$", true},
            {"[a-z]{2,4}\\d?(?:-|_)x*", true},
            {"(x+x+)+y", false},
            {"(?:ab)*", false},
            {"(a)\\1", false},
            {"x(?=y)", false},
            {"(?:x{1,3}){4}", false},
    };
    QScriptEngine engine;
    // Joining n + 1 empty elements puts n separators between them, so the text is n x's long.
    QScriptValue time = engine.evaluate(QStringLiteral(
            "(function (p, n) { var t = Array(n + 1).join('x'); return new RegExp(p).test(t); })"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::shared_ptr<const CompiledRegex> pRegex =
                compiled(QString::fromUtf8(c.pattern), QString());
        ASSERT_TRUE(pRegex);
        const int length = regexEngineSafeLength(*pRegex);
        EXPECT_EQ(c.left, length >= 0) << length;
        // A negative answer means that the pattern is not left to the engine; it is no length to
        // build a text from. Running such a pattern here could also take far too long.
        if (length < 0) {
            continue;
        }
        // CPU time of this thread, not clock time, so other load on the machine does not count
        // against the engine. The bound below is one second in nanoseconds.
        const qint64 before = threadCpuNanos();
        time.call(QScriptValue(), QScriptValueList{QString::fromUtf8(c.pattern), length});
        EXPECT_LT(threadCpuNanos() - before, qint64{1000} * 1000 * 1000);
    }
}

TEST(RegexStepsTest, PatternsTooDeepOrLargeAreRefusedBeforeTheyCompile) {
    struct Case {
        QString pattern;
        RegexError error;
    };
    const int deep = kMaxRegexNesting + 1;
    // The rows fix which error wins. 100000 open brackets are unbalanced as well as deep, yet give
    // TooDeep, so the depth is judged before the syntax. A nesting of exactly kMaxRegexNesting
    // still compiles; one more does not.
    const Case cases[] = {
            {QString(deep, '(') + "a" + QString(deep, ')'), RegexError::TooDeep},
            {QString(100000, '('), RegexError::TooDeep},
            {QString(deep, '(') + "?:", RegexError::TooDeep},
            {"(?:ab){30000}", RegexError::TooLarge},
            {"(a", RegexError::Unreadable},
            {"(?<a)", RegexError::Unreadable},
            {QString(kMaxRegexNesting, '(') + "a" + QString(kMaxRegexNesting, ')'),
                    RegexError::None},
            // Brackets in a class nest nothing.
            {"[" + QString(deep, '(') + "]", RegexError::None},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because one of the patterns is 100000 long.
        SCOPED_TRACE(c.pattern.left(40).toStdString());
        RegexError error = RegexError::None;
        const std::shared_ptr<const CompiledRegex> pRegex =
                compileRegex(c.pattern, false, false, &error);
        EXPECT_EQ(static_cast<int>(c.error), static_cast<int>(error));
        // A pointer is returned exactly when the error is None, so callers may test either.
        EXPECT_EQ(c.error == RegexError::None, pRegex != nullptr);
    }
    EXPECT_EQ(kMaxRegexNesting + 1, regexNesting(QString(deep, '(') + "a" + QString(deep, ')')));
    // Depth 1 comes from (a) alone: the three brackets inside the class and the two escaped ones
    // at the end do not count.
    EXPECT_EQ(1, regexNesting("[(((](a)\\(\\("));
}

} // namespace
