#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

// The matcher of the scripts' regular expressions: it searches as the
// script engine's own matcher does (the same syntax, classes, cases and
// backtracking order, so the same matches and captures), counts its steps
// and gives up past a limit, which the engine's matcher cannot. A search
// that backtracks over the same places again and again remembers where it
// failed, unless the pattern has back references.
struct CompiledRegex;

// Groups nested deeper than this are refused before anything compiles
// them: the engine's own compiler overflows its stack on deep nesting.
constexpr int kMaxRegexNesting = 1000;

enum class RegexError { None, Unreadable, TooDeep, TooLarge };

// Null with the error when the pattern cannot be run here; Unreadable is
// what the engine refuses as well.
std::shared_ptr<const CompiledRegex> compileRegex(const QString& pattern,
        bool ignoreCase,
        bool multiline,
        RegexError* pError);

// Its capturing groups.
int regexGroups(const CompiledRegex& regex);

// The longest text on which the engine's own matcher, searching the same
// pattern, certainly ends soon (within some million steps): a pattern that
// repeats single characters only, without back references or lookaheads,
// whose ways through are bounded by a power of the text's length; -1 for
// every other pattern.
int regexEngineSafeLength(const CompiledRegex& regex);

// What bounds the steps of the engine's own search of a text of n units,
// for a pattern with a safe length: coefficient (n + 1)^(degree + 1)
// (n + instructions), some million at that length.
struct RegexEngineSteps {
    double coefficient = 0;
    int degree = 0;
    int instructions = 0;
};
RegexEngineSteps regexEngineSteps(const CompiledRegex& regex);

struct RegexSearch {
    // Stopped: the look said no.
    enum class Result { NoMatch, Match, PastLimit, Stopped };
    Result result = Result::NoMatch;
    qint64 steps = 0;
    // Of a match: start and end of the match, then of each group; -1 for
    // a group that took part in none.
    std::vector<int> captures;
};

// Asked every kRegexStepsPerLook steps of a search, given the steps so
// far: whether the search may go on. A search that its caller's time limit
// would end (a script's) need not run all its steps first.
using RegexLook = std::function<bool(qint64 steps)>;
constexpr qint64 kRegexStepsPerLook = qint64{1} << 16;

// The first match at or after start, within maxSteps steps.
RegexSearch searchRegex(const CompiledRegex& regex,
        const QString& text,
        int start,
        qint64 maxSteps,
        const RegexLook& look = RegexLook());

// How deep the groups of a pattern nest, read without compiling it.
int regexNesting(const QString& pattern);
