#pragma once

#include <QString>
#include <QtGlobal>

// What a backtracking search for a script's regular expression does in a
// text, as the script engine's own matcher would do it, counted in steps
// and given up past a limit: the engine's matcher cannot be interrupted,
// so a call is measured here before it runs there.
struct RegexSearch {
    enum class Result { NoMatch, Match, PastLimit, Unreadable };
    Result result = Result::NoMatch;
    qint64 steps = 0;
    // Of the last match.
    int matchStart = -1;
    int matchEnd = -1;
};

// From start, the first match; with all, every match on from there, as a
// global replace finds them.
RegexSearch searchRegex(const QString& pattern,
        bool ignoreCase,
        bool multiline,
        const QString& text,
        int start,
        bool all,
        qint64 maxSteps);
