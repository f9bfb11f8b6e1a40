#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QString>

#include "script/regexsteps.h"

namespace {

// The measure bounds the engine's search only if it searches as the
// engine does: where each finds its first match (or none) must agree.
QString engineMatch(QScriptEngine* pEngine,
        const QString& pattern,
        const QString& flags,
        const QString& text) {
    QScriptValue search = pEngine->evaluate(QStringLiteral(
            "(function (p, f, t) { var m = new RegExp(p, f).exec(t);"
            " return m ? m.index + ',' + (m.index + m[0].length) : 'none'; })"));
    return search.call(QScriptValue(), {pattern, flags, text}).toString();
}

QString measuredMatch(const QString& pattern, const QString& flags, const QString& text) {
    const RegexSearch search = searchRegex(pattern,
            flags.contains('i'),
            flags.contains('m'),
            text,
            0,
            false,
            qint64{1} << 40);
    if (search.result == RegexSearch::Result::Match) {
        return QStringLiteral("%1,%2").arg(search.matchStart).arg(search.matchEnd);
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
        EXPECT_EQ(engineMatch(&engine, pattern, flags, text).toStdString(),
                measuredMatch(pattern, flags, text).toStdString());
    }
}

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
        ASSERT_EQ(65536, expected.size());
        int differing = 0;
        QString first;
        for (int code = 0; code < 65536; ++code) {
            const QString text(QChar(static_cast<char16_t>(code)));
            const bool matched = measuredMatch(pattern, flags, text) != QLatin1String("none");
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
    const QString xs(3000, 'x');
    const Case cases[] = {
            {"x*x*x*x*x*y", xs, false, RegexSearch::Result::PastLimit},
            {"(x+x+)+y", xs + "zy", false, RegexSearch::Result::PastLimit},
            {"(?:x|x)*y", QString(40, 'x'), false, RegexSearch::Result::PastLimit},
            {"(?:ab){30000}", "ab", false, RegexSearch::Result::Unreadable},
            // Long, and linear: well within.
            {"x", QString(1000000, 'x'), true, RegexSearch::Result::Match},
            {"^(?:ab)*$", QString(100000, 'a').replace("a", "ab"), false,
                    RegexSearch::Result::Match},
            {"\\s*(\\w+)\\s*=\\s*(\\w+)\\s*", QString(100000, ' ') + "a = b", true,
                    RegexSearch::Result::Match},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        const RegexSearch search = searchRegex(c.pattern, false, false, c.text, 0, c.all, 10000000);
        EXPECT_EQ(static_cast<int>(c.result), static_cast<int>(search.result)) << search.steps;
        EXPECT_LE(search.steps, 10000001);
    }
}

} // namespace
