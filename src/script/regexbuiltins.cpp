/*
 * Puts a bounded RegExp and bounded match, search, replace and split in the place of a script
 * engine's own. boundRegexBuiltIns makes one RegexEngineState for the engine and runs the script
 * text kRegexBuiltIns, which installs the new objects and calls back into the native functions
 * here. exec and test use the engine's own search where a text is short enough for the pattern,
 * and execOrTest otherwise; string methods given a RegExp search through a session of open, search
 * and close. The bounded searches meet in RegexEngineState::search, which spends a step budget and
 * keeps the last match. boundRegexBuiltIns must come before countRegexSearchesOn and
 * regexLiteralExpression, on the same thread.
 */
#include "script/regexbuiltins.h"

#include <QHash>
#include <QObject>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptString>
#include <QScriptValue>
#include <QString>
#include <iterator>
#include <memory>
#include <vector>

#include "script/regexsteps.h"
#include "script/scriptchecks.h"
#include "script/scriptwatchdog.h"
#include "script/textsearch.h"

namespace {

// Steps one search may take: some ten milliseconds, and more for a long
// text, as long as a linear search over it would take.
constexpr qint64 kBaseSteps = 10 * 1000 * 1000;
constexpr qint64 kStepsPerCharacter = 16;
// Compiled patterns kept per engine, by source and flags.
constexpr int kMaxCached = 256;

// The allowance for one call, computed in 64 bits because the factor is a qint64, so a long text
// cannot overflow the product. A text of 1,000,000 characters gets 10,000,000 + 16,000,000 =
// 26,000,000 steps; an empty one still gets the base.
qint64 maxSteps(int length) {
    return kBaseSteps + kStepsPerCharacter * length;
}

// The last-match properties of the RegExp constructor, in this order.
const char* const kStatics[] = {"$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "input",
        "$_", "lastMatch", "$&", "lastParen", "$+", "leftContext", "$`", "rightContext", "$'",
        "multiline", "$*"};

// Declared ahead because the registry below holds pointers to the class, while the class's own
// members call the registry.
class RegexEngineState;

// Maps an engine to its state, so that a native function, which is handed only the engine, can
// find it. The map is one per thread: a lookup from a thread other than the one that bound the
// engine finds nothing. Being local to the function, it is built at its first use.
QHash<const QScriptEngine*, RegexEngineState*>& states() {
    static thread_local QHash<const QScriptEngine*, RegexEngineState*> registry;
    return registry;
}

// What the searches of one engine share; dies with the engine.
class RegexEngineState : public QObject {
  public:
    // The property names are turned into handles once here, so that the searches do not look the
    // names up as text again. The engine becomes the QObject parent and thereby the owner; nothing
    // else deletes the state.
    RegexEngineState(QScriptEngine* pEngine,
            const QScriptValue& refuseFunction,
            int maxElementCount,
            int maxLengthOfText)
            : QObject(pEngine),
              engine(pEngine),
              refuse(refuseFunction),
              maxElements(maxElementCount),
              maxLength(maxLengthOfText),
              source(pEngine->toStringHandle(QStringLiteral("source"))),
              global(pEngine->toStringHandle(QStringLiteral("global"))),
              ignoreCase(pEngine->toStringHandle(QStringLiteral("ignoreCase"))),
              multiline(pEngine->toStringHandle(QStringLiteral("multiline"))),
              lastIndex(pEngine->toStringHandle(QStringLiteral("lastIndex"))),
              index(pEngine->toStringHandle(QStringLiteral("index"))),
              inputName(pEngine->toStringHandle(QStringLiteral("input"))),
              length(pEngine->toStringHandle(QStringLiteral("length"))) {
        // From here on of() finds this state. A second state made for the same engine would take
        // over the entry.
        states().insert(pEngine, this);
    }
    // Runs while the engine's QObject base deletes its children, when the script engine part is
    // already gone. The pointer therefore serves only as the key to remove and is not followed.
    // Without the removal a later engine at the same address would find a dead state.
    ~RegexEngineState() override {
        states().remove(engine);
    }

    // Null for an engine that has no state on this thread; the native functions test for that
    // before they use the result.
    static RegexEngineState* of(const QScriptEngine* pEngine) {
        return states().value(pEngine, nullptr);
    }

    // Stops the script: what follows the built-in's name.
    void stop(const QString& name, const QString& why) {
        // Calls the refusing function with one sentence, such as "RegExp.prototype.exec of a
        // pattern too large to run". The call comes back here, so a caller has to give up its own
        // work right after it and return an empty value.
        refuse.call(QScriptValue(), QScriptValueList{QScriptValue(name + QLatin1Char(' ') + why)});
    }

    // The compiled pattern of a RegExp object; null once refused.
    std::shared_ptr<const CompiledRegex> compiled(const QScriptValue& regExp,
            const QString& name) {
        // Source and flags are read from an engine RegExp, on which the callers insist with
        // isRegExp() before they come here. The objects that scripts hold are of another kind and
        // would not pass.
        const QString pattern = regExp.property(source).toString();
        const bool isIgnoreCase = regExp.property(ignoreCase).toBool();
        const bool isMultiline = regExp.property(multiline).toBool();
        QString key = pattern;
        // One digit from 0 to 3 ends the key: 1 for ignoreCase plus 2 for multiline, so "ab" with
        // both flags becomes "ab3". Since the digit is always there, the pattern "ab3" without
        // flags becomes "ab30" and cannot be mixed up with it. The global flag is left out because
        // it changes where a search starts, not what is compiled.
        key.append(QChar(u'0' + (isIgnoreCase ? 1 : 0) + (isMultiline ? 2 : 0)));
        auto it = cache.constFind(key);
        if (it != cache.constEnd()) {
            return it.value();
        }
        // Starts as None, so the switch below lets the pattern through unless compileRegex reports
        // a reason.
        RegexError error = RegexError::None;
        std::shared_ptr<const CompiledRegex> pRegex =
                compileRegex(pattern, isIgnoreCase, isMultiline, &error);
        // The refusals return before the insertion below, so a pattern that was refused is not
        // cached and is judged anew when it is used again.
        switch (error) {
        case RegexError::None:
            break;
        case RegexError::TooDeep:
            stop(name, QObject::tr("of groups nested deeper than %1").arg(kMaxRegexNesting));
            return nullptr;
        case RegexError::TooLarge:
            stop(name, QObject::tr("of a pattern too large to run"));
            return nullptr;
        case RegexError::Unreadable:
            stop(name, QObject::tr("of a pattern this program cannot read"));
            return nullptr;
        }
        // The whole cache is dropped at the limit instead of choosing one entry to go. A search
        // that is running keeps its pattern through its own shared pointer, so clearing costs no
        // more than compiling again.
        if (cache.size() >= kMaxCached) {
            cache.clear();
        }
        cache.insert(key, pRegex);
        return pRegex;
    }

    // The search, refused past its steps or stopped with the script (then
    // no result); the last-match properties set from a match when asked.
    bool search(const CompiledRegex& regex,
            const QString& text,
            int start,
            const QString& name,
            bool remember,
            qint64* pSteps,
            RegexSearch* pSearch) {
        // A long search asks the watchdog's check on the way, so that the
        // script's time limit and the quit end it in time.
        RegexLook look;
        // Without a watchdog the look stays empty and the step budget alone bounds the search.
        if (ScriptWatchdog* const pWatchdog = ScriptWatchdog::of(engine)) {
            // The watchdog answers whether it is stopping the script, the look whether the search
            // may go on, hence the negation. The number of steps handed in is not needed.
            look = [pWatchdog](qint64) {
                return !pWatchdog->checkFromScript();
            };
        }
        *pSearch = searchRegex(regex, text, start, *pSteps, look);
        *pSteps -= pSearch->steps;
        // Charged before the result is looked at, so that a search which was refused or stopped
        // counts as work too. The caller's budget was lowered just as unconditionally, which is
        // what lets the searches of one global replace share a single allowance.
        chargeScriptWork(engine, pSearch->steps);
        if (pSearch->result == RegexSearch::Result::Stopped) {
            // The watchdog is stopping the script.
            return false;
        }
        // The message names the full allowance for the text, not what was left for this search:
        // for 1,000 characters it says 10016000 even if earlier matches of the same call had used
        // up most of it.
        if (pSearch->result == RegexSearch::Result::PastLimit) {
            stop(name,
                    QObject::tr("of a pattern that backtracks past %1 steps")
                            .arg(maxSteps(text.size())));
            return false;
        }
        // A search without a match leaves the earlier last-match properties as they were. split
        // passes false for remember and so does not touch them at all.
        if (remember && pSearch->result == RegexSearch::Result::Match) {
            // The text is kept twice because a script may assign RegExp.input. That changes only
            // this copy, while the offsets of the captures go on pointing into lastInput.
            input = text;
            lastInput = text;
            lastCaptures = pSearch->captures;
        }
        // True says that the search ran to its end, not that it matched; callers still have to
        // look at the result. False means that the script is being stopped and that there is
        // nothing to use.
        return true;
    }

    // The text of a value, refused when longer than maxLength; false then.
    bool textOf(const QScriptValue& value, const QString& name, QString* pText) {
        // Only a string primitive can be measured ahead of its conversion. Anything else has to be
        // converted first and is measured further down.
        if (value.isString()) {
            // Its length read before its characters are copied: a string
            // made by "+" is not flattened for that.
            const qint64 size = value.toObject().property(length).toNumber();
            if (size > maxLength) {
                stop(name, QObject::tr("of more than %1 characters").arg(maxLength));
                return false;
            }
        }
        *pText = value.toString();
        // Converting an object may run a toString or valueOf of the script's, which may throw. The
        // exception is left in place and the caller returns, so the script sees its own error
        // instead of a search on some leftover text.
        if (engine->hasUncaughtException()) {
            return false;
        }
        // The check for values that were not strings, whose length is known only now. A text of
        // exactly maxLength characters passes.
        if (pText->size() > maxLength) {
            stop(name, QObject::tr("of more than %1 characters").arg(maxLength));
            return false;
        }
        return true;
    }

    // The end is exclusive: from 3 to 5 gives two characters. A negative start marks a group that
    // took no part in the match and gives undefined, which a script can tell from the empty string
    // of a group that matched nothing.
    QScriptValue substring(const QString& text, int from, int to) const {
        return from < 0 ? engine->undefinedValue()
                        : QScriptValue(engine, text.mid(from, to - from));
    }
    // The array that exec() gives.
    QScriptValue matchArray(const QString& text, const std::vector<int>& captures) const {
        // The offsets come in pairs of start and end, the whole match first, so six numbers make
        // an array of three elements. The vector must not be empty, because its first number is
        // read below without a check.
        const int count = static_cast<int>(captures.size() / 2);
        QScriptValue array = engine->newArray(static_cast<uint>(count));
        for (int i = 0; i < count; ++i) {
            array.setProperty(static_cast<quint32>(i),
                    substring(text, captures[2 * i], captures[2 * i + 1]));
        }
        // The start of the whole match, counted in the full text and not from where the search
        // began.
        array.setProperty(index, captures[0]);
        array.setProperty(inputName, QScriptValue(engine, text));
        return array;
    }

    // Reads one last-match property by its place in kStatics. The arithmetic below depends on that
    // order, which the script text repeats in its own list; the three must change together.
    QScriptValue staticValue(int which) const {
        // The number of groups without the whole match: -1 before the first match, when there are
        // no offsets at all, and 0 for a pattern without groups.
        const int groups = static_cast<int>(lastCaptures.size() / 2) - 1;
        // Gives an empty string where matchArray would give undefined: for a group that took no
        // part, for one the pattern does not have, and before the first match.
        const auto part = [&](int group) {
            if (group < 0 || group > groups || lastCaptures[2 * group] < 0) {
                return QString();
            }
            return lastInput.mid(lastCaptures[2 * group],
                    lastCaptures[2 * group + 1] - lastCaptures[2 * group]);
        };
        // Places 0 to 8 are $1 to $9, so place 0 asks for group 1.
        if (which < 9) {
            return QScriptValue(engine, part(which + 1));
        }
        // From place 9 on, a long name and its short form stand side by side and halving joins
        // them: 11 and 12, lastMatch and $&, both give (11 - 9) / 2 = (12 - 9) / 2 = 1. Places 19
        // and 20 give 5 and end in the default.
        switch ((which - 9) / 2) {
        case 0:
            return QScriptValue(engine, input);
        case 1:
            return QScriptValue(engine, part(0));
        case 2:
            return QScriptValue(engine, part(groups));
        case 3:
            // The text before the match, cut from lastInput, because only that text fits the
            // offsets.
            return QScriptValue(engine,
                    lastCaptures.empty() ? QString() : lastInput.left(lastCaptures[0]));
        case 4:
            return QScriptValue(engine,
                    lastCaptures.empty() ? QString() : lastInput.mid(lastCaptures[1]));
        default:
            // Holds just what a script assigned. The searches here take multiline from the RegExp
            // object they are given, not from this flag.
            return QScriptValue(multilineStatic);
        }
    }

    // Not owned: the engine is the parent of this object and outlives its use here.
    QScriptEngine* const engine;
    QScriptValue refuse;
    // The engine's own RegExp constructor, kept from before the script text replaced the global
    // one. It builds the engine objects that are searched behind the script's objects.
    QScriptValue originalConstructor;
    QScriptValue useCounter; // hands the searches the checks' count down
    const int maxElements;
    const int maxLength;
    const QScriptString source;
    const QScriptString global;
    const QScriptString ignoreCase;
    const QScriptString multiline;
    const QScriptString lastIndex;
    const QScriptString index;
    const QScriptString inputName;
    const QScriptString length;
    // Shared pointers, so that emptying the cache cannot take a pattern away from a search in
    // progress.
    QHash<QString, std::shared_ptr<const CompiledRegex>> cache;
    // The literals of the programs given to regexLiteralExpression: body
    // and flags by index, the index by flags, "/" and body.
    std::vector<std::pair<QString, QString>> literals;
    // Must stay in step with literals: an entry names the place at which the same body and flags
    // were appended.
    QHash<QString, int> literalIndexes;
    // Works as a stack. A replace whose callback calls split has its own text at 0 and that of the
    // split at 1, and the inner one is closed first.
    std::vector<QString> texts; // of the string methods running (see open)
    // The last-match properties.
    QString input;
    // The text that lastCaptures points into. It changes only together with them, in search().
    QString lastInput;
    // Pairs of start and end in lastInput, -1 for a group that took no part; empty until the first
    // remembered match.
    std::vector<int> lastCaptures;
    bool multilineStatic = false;
};

// An engine whose built-ins were not bounded on this thread.
QScriptValue noState(QScriptContext* pContext) {
    // Throws into the script, so a native function called without a state ends as an ordinary
    // script error before it follows a null pointer.
    return pContext->throwError(QScriptContext::TypeError, QStringLiteral("Type error"));
}

// RegExp.prototype.exec and test.
QScriptValue execOrTest(QScriptContext* pContext, QScriptEngine* pEngine, bool exec) {
    // The object searched here is the engine RegExp: the script's slowly() passes it as this,
    // having first copied the lastIndex of the script's own object into it when the pattern is
    // global, and copies the value back afterwards.
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    QScriptValue self = pContext->thisObject();
    if (!pState || !self.isRegExp()) {
        return pContext->throwError(QScriptContext::TypeError, QStringLiteral("Type error"));
    }
    const QString name = exec ? QStringLiteral("RegExp.prototype.exec")
                              : QStringLiteral("RegExp.prototype.test");
    QString text;
    if (pContext->argumentCount() == 0) {
        // As the engine: the last text searched, or the one set.
        text = pState->input;
    } else if (!pState->textOf(pContext->argument(0), name, &text)) {
        // The text was refused or its conversion threw. The empty value is not a result, as the
        // script does not go on from here.
        return QScriptValue();
    }
    const std::shared_ptr<const CompiledRegex> pRegex = pState->compiled(self, name);
    if (!pRegex) {
        return QScriptValue();
    }
    const bool global = self.property(pState->global).toBool();
    int start = 0;
    // What a search that finds nothing gives: null from exec, false from test.
    QScriptValue failed = exec ? pEngine->nullValue() : QScriptValue(false);
    if (global) {
        // Kept as a double until it has been compared, since a script may store a number far
        // beyond the range of int, which a cast would distort.
        const double lastIndex = self.property(pState->lastIndex).toInteger();
        // The end of the text is still a valid start, because an empty match can lie there. For
        // "abc" a lastIndex of 3 is searched, while 4 fails at once and goes back to 0.
        if (lastIndex < 0 || lastIndex > text.size()) {
            self.setProperty(pState->lastIndex, 0);
            return failed;
        }
        start = static_cast<int>(lastIndex);
    }
    // A fresh allowance for this one search. The string methods differ: they spread one allowance
    // over the searches of a call.
    qint64 steps = maxSteps(text.size());
    RegexSearch search;
    if (!pState->search(*pRegex, text, start, name, true, &steps, &search)) {
        return QScriptValue();
    }
    if (search.result != RegexSearch::Result::Match) {
        // After a failure the next call on a global pattern begins at the start of the text again.
        // Without this reset a loop over the matches could not be run a second time on the same
        // object.
        if (global) {
            self.setProperty(pState->lastIndex, 0);
        }
        return failed;
    }
    if (global) {
        // The end of the match is where the next call goes on. With /a/g on "banana" the first
        // match covers 1 to 2 and stores 2, the second covers 3 to 4 and stores 4. A pattern that
        // is not global leaves lastIndex alone.
        self.setProperty(pState->lastIndex, search.captures[1]);
    }
    return exec ? pState->matchArray(text, search.captures) : QScriptValue(true);
}

// Handed to the script text as slowExec, the way taken when the engine's own search is not allowed
// for a text.
QScriptValue execFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    return execOrTest(pContext, pEngine, true);
}

// Handed to the script text as slowTest; the same search as exec, but without the cost of building
// the match array.
QScriptValue testFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    return execOrTest(pContext, pEngine, false);
}

// For the string methods (see kRegexBuiltIns): search(regExp, text,
// start, name, remember, budget) gives the starts and ends of the match and
// its groups, or null. The text was bounded by the caller; budget[0] holds
// the steps left to one call of a string method; remember sets the
// last-match properties.
QScriptValue searchFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    // The native half of the script's find(). It depends on a session opened by the calling string
    // method and on that method's budget array.
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    const QScriptValue regExp = pContext->argument(0);
    const QString name = pContext->argument(3).toString();
    if (!pState || !regExp.isRegExp()) {
        return pContext->throwError(QScriptContext::TypeError, QStringLiteral("Type error"));
    }
    const std::shared_ptr<const CompiledRegex> pRegex = pState->compiled(regExp, name);
    if (!pRegex) {
        return QScriptValue();
    }
    // The second argument is the number that open() gave, not the text itself.
    const int session = pContext->argument(1).toInt32();
    // A number whose session is closed, or was never given, is answered with an error instead of
    // reading beyond the open texts.
    if (session < 0 || session >= static_cast<int>(pState->texts.size())) {
        return pContext->throwError(QScriptContext::TypeError, QStringLiteral("Type error"));
    }
    // A QString copy shares its characters, so taking it for each match of a long text costs no
    // copying.
    const QString text = pState->texts[static_cast<size_t>(session)];
    const int start = pContext->argument(2).toInt32();
    if (start > text.size()) {
        return pEngine->nullValue();
    }
    // The budget is a script array with one number, because an array is passed by reference and a
    // bare number could not hand the remainder back. A number holds whole steps exactly up to 2 to
    // the power 53.
    QScriptValue budget = pContext->argument(5);
    qint64 steps = static_cast<qint64>(budget.property(0).toNumber());
    RegexSearch search;
    if (!pState->search(*pRegex, text, start, name, pContext->argument(4).toBool(), &steps,
                &search)) {
        return QScriptValue();
    }
    // Writes back what is left, also after a search without a match. If the caller had 10,016,000
    // steps and this search took 16,000, the next one starts with 10,000,000.
    budget.setProperty(0, static_cast<double>(steps));
    if (search.result != RegexSearch::Result::Match) {
        return pEngine->nullValue();
    }
    // A flat list for the script: start and end of the whole match, then of each group, with -1
    // for a group that took no part. The script halves its length to count the groups.
    QScriptValue offsets = pEngine->newArray(static_cast<uint>(search.captures.size()));
    for (size_t i = 0; i < search.captures.size(); ++i) {
        offsets.setProperty(static_cast<quint32>(i), search.captures[i]);
    }
    return offsets;
}

// open(text): the text of one call of a string method, converted once
// (a text copied for each search of a global replace would take time of
// the square of its length); the session that search() is given, until
// close(session).
QScriptValue openFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        return noState(pContext);
    }
    // The text goes on top of the stack. The script converted it and checked its length before, so
    // this conversion runs no code of the script's.
    pState->texts.push_back(pContext->argument(0).toString());
    // The place of the text just added, so the first session of an outermost call is 0.
    return static_cast<int>(pState->texts.size()) - 1;
}

QScriptValue closeFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        return noState(pContext);
    }
    const int session = pContext->argument(0).toInt32();
    // A number outside the open sessions is ignored, so closing one twice does no harm to those
    // below it.
    if (session >= 0 && session < static_cast<int>(pState->texts.size())) {
        // Cuts the stack at this session and so drops any opened after it too. The script calls
        // close in a finally block, which keeps the stack level when a callback of replace throws.
        pState->texts.resize(static_cast<size_t>(session));
    }
    return QScriptValue();
}

// findIn(session, pattern, from): findText in the session's text.
QScriptValue findInFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        return noState(pContext);
    }
    const int session = pContext->argument(0).toInt32();
    if (session < 0 || session >= static_cast<int>(pState->texts.size())) {
        // An unknown session answers like a text that was not found, as the script compares the
        // result with 0.
        return -1;
    }
    return findText(pState->texts[static_cast<size_t>(session)],
            pContext->argument(1).toString(),
            pContext->argument(2).toInt32());
}

// maxSteps(length): the steps of one string method's searches.
QScriptValue stepsFromScript(QScriptContext* pContext, QScriptEngine*) {
    // Given as a double, the script's only kind of number. The script puts it into the budget
    // array of one call, where it shrinks with each search.
    return static_cast<double>(maxSteps(pContext->argument(0).toInt32()));
}

// The array that exec() gives, from a session and the offsets of search().
QScriptValue matchArrayFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        return noState(pContext);
    }
    const int session = pContext->argument(0).toInt32();
    if (session < 0 || session >= static_cast<int>(pState->texts.size())) {
        return pContext->throwError(QScriptContext::TypeError, QStringLiteral("Type error"));
    }
    const QString text = pState->texts[static_cast<size_t>(session)];
    const QScriptValue offsets = pContext->argument(1);
    // The length is taken from the list itself, so this expects a list that search() made: an even
    // count and at least one pair.
    std::vector<int> captures(offsets.property(pState->length).toUInt32());
    for (size_t i = 0; i < captures.size(); ++i) {
        captures[i] = offsets.property(static_cast<quint32>(i)).toInt32();
    }
    // Builds the array through the same method as exec, so that match without the global flag
    // gives the same elements, index and input.
    return pState->matchArray(text, captures);
}

// Measures the pattern's text without compiling it. A nesting of exactly kMaxRegexNesting passes,
// one more stops the script, and false tells the caller to return.
bool checkNesting(RegexEngineState* pState, const QString& pattern, const QString& name) {
    if (regexNesting(pattern) <= kMaxRegexNesting) {
        return true;
    }
    pState->stop(name, QObject::tr("of groups nested deeper than %1").arg(kMaxRegexNesting));
    return false;
}

// makeEngine(pattern, flags, name): an engine RegExp for the built-ins
// here, which no script gets: the pattern's nesting checked before the
// engine compiles it, each argument converted once. The engine's errors
// of the pattern and flags are thrown as they are.
QScriptValue makeEngineFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        return noState(pContext);
    }
    const QScriptValue pattern = pContext->argument(0);
    const QScriptValue flags = pContext->argument(1);
    const QString name = pContext->argument(2).toString();
    QString text;
    // An undefined pattern leaves the text empty. Other values, null among them, are converted, so
    // null becomes the pattern "null".
    if (!pattern.isUndefined() && !pState->textOf(pattern, name, &text)) {
        return QScriptValue();
    }
    QString flagText;
    if (!flags.isUndefined() && !pState->textOf(flags, name, &flagText)) {
        return QScriptValue();
    }
    // Has to stand before the construct() below, which is where the engine compiles the pattern.
    if (!checkNesting(pState, text, name)) {
        return QScriptValue();
    }
    // Both arguments are plain strings by now, so the engine's constructor calls no toString of
    // the script's a second time. A syntax error it throws passes on to the script.
    return pState->originalConstructor.construct(
            {QScriptValue(pEngine, text), QScriptValue(pEngine, flagText)});
}

// literalText(index): the body and flags of a literal that
// regexLiteralExpression gave the index; null for another index.
QScriptValue literalTextFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        return noState(pContext);
    }
    // Read as a double so that a fraction, NaN or a huge number can still be recognised; a cast to
    // an integer would have turned it into some valid index.
    const double index = pContext->argument(0).toNumber();
    // Written as a negated range so that NaN, which fails any comparison, is turned away too. The
    // cast in the second half is reached only for a number inside the range: 1.5 is cut to 1,
    // differs from it and gives null.
    if (!(index >= 0 && index < static_cast<double>(pState->literals.size())) ||
            index != static_cast<double>(static_cast<size_t>(index))) {
        return pEngine->nullValue();
    }
    const auto& literal = pState->literals[static_cast<size_t>(index)];
    QScriptValue text = pEngine->newArray(2);
    text.setProperty(0, literal.first);
    text.setProperty(1, literal.second);
    return text;
}

// ourStatic(which[, value]): a last-match property of the searches here,
// by its place in kStatics; with a value, input and multiline are set.
QScriptValue staticFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        return noState(pContext);
    }
    const int which = pContext->argument(0).toInt32();
    if (which < 0 || which >= static_cast<int>(std::size(kStatics))) {
        return pEngine->undefinedValue();
    }
    // A second argument means an assignment, also when its value is undefined; the count tells it
    // apart from a read.
    if (pContext->argumentCount() > 1) {
        // Places 9 and 10 are input and $_, places from 19 on multiline and $*. An assignment to
        // another property changes nothing, and the value it has is returned below.
        if (which == 9 || which == 10) {
            pState->input = pContext->argument(1).toString();
        } else if (which >= 19) {
            pState->multilineStatic = pContext->argument(1).toBool();
        }
    }
    return pState->staticValue(which);
}

// engineCost(source): [safe length, coefficient, degree, instructions - 1]
// of regexEngineSafeLength and regexEngineSteps; a safe length of -1 for
// what is not left to the engine or cannot be compiled here.
QScriptValue engineCostFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        return noState(pContext);
    }
    const QString source = pContext->argument(0).toString();
    std::shared_ptr<const CompiledRegex> pRegex;
    // A pattern nested too deeply is not compiled. It keeps a null pointer and comes out below
    // with a length of -1.
    if (regexNesting(source) <= kMaxRegexNesting) {
        // The key has to be built as compiled() builds it; the digit 0 stands for neither flag.
        // The cost is asked for by source alone, whatever flags the RegExp has.
        QString key = source;
        key.append(QLatin1Char('0'));
        auto it = pState->cache.constFind(key);
        if (it != pState->cache.constEnd()) {
            pRegex = it.value();
        } else {
            RegexError error = RegexError::None;
            // The result is used for the cost and not put into the cache. The error needs no look,
            // since a null pattern says enough here.
            pRegex = compileRegex(source, false, false, &error);
        }
    }
    QScriptValue cost = pEngine->newArray(4);
    // The script lets the engine search a text whose length is at most this number. With -1 no
    // text qualifies, not even an empty one, and the bounded search is used.
    const int safe = pRegex ? regexEngineSafeLength(*pRegex) : -1;
    // The defaults stand in for a pattern that is not left to the engine; the script does not use
    // them then, as it reads the cost only for a text within the length.
    const RegexEngineSteps steps = safe >= 0 ? regexEngineSteps(*pRegex) : RegexEngineSteps();
    cost.setProperty(0, safe);
    cost.setProperty(1, steps.coefficient);
    cost.setProperty(2, steps.degree);
    // One less, because the script works with m = length + 1 and computes coefficient * m * (m +
    // this) * m to the power of the degree. For a length of 9, coefficient 2, degree 1 and 5
    // instructions that is 2 * 10 * (10 + 4) * 10 = 2800 steps to charge.
    cost.setProperty(3, steps.instructions - 1);
    return cost;
}

// The RegExp objects that scripts see, and the string methods that
// search, as the engine's do, on search(). A script's RegExp object is an
// object of ours, not callable: its prototype, one per source and flags,
// holds the read-only source and flags, lastIndex 0 until the object has
// its own, and a link that hands the built-ins here (and nothing else)
// the pattern with its engine RegExp, which no script reaches.
const char kRegexBuiltIns[] = R"JS((function (refuse, slowExec, slowTest, ourStatic, engineCost,
        engineRegExp, searchHere, matchArray, steps, open, close, makeEngine, literalText,
        maxElements, maxLength, workPerCall, findIn, enginePatternLength) {
    // The count down of the engine's checks (see boundBuiltIns), given by
    // the function returned; each search counts one call and its text.
    var counter = {n: 4294967295, c: function () {
        counter.n = 4294967295;
    }};
    function charge(length) {
        if ((counter.n -= 1 + ((length / workPerCall) >>> 0)) <= 0) {
            counter.c();
        }
    }
    var stringProto = String.prototype;
    var objectProto = Object.prototype;
    var objectToString = objectProto.toString;
    var valueOfText = stringProto.valueOf;
    var apply = Function.prototype.apply;
    var defineProperty = Object.defineProperty;
    var create = Object.create;
    var toText = String;
    var typeError = TypeError;
    var global = this;
    function hide(original) {
        defineProperty(original, "invoke", {value: apply});
        return original;
    }
    hide(objectToString);
    hide(valueOfText);
    hide(apply);
    var substringOf = hide(stringProto.substring);
    var indexOfText = hide(stringProto.indexOf);
    var charCodeOf = hide(stringProto.charCodeAt);

    // The pattern of one of our RegExp objects ({engine, safe, local,
    // make}; local when not global), else undefined. Whatever link a
    // script put in its place hands over no engine object: only our links
    // set linked. A link of a script's sees the arguments of its callers
    // (fn.caller): none of them may take a pattern or an engine RegExp.
    var linked;
    function patternOf(value) {
        if (value === null || value === undefined) {
            return undefined;
        }
        var link = value.__tarvoRegExp;
        if (link === undefined) {
            return undefined;
        }
        linked = undefined;
        link();
        var pattern = linked;
        linked = undefined;
        return pattern;
    }
    function part(text, from, to) {
        return substringOf.invoke(text, [from, to]);
    }
    // The text of this or an argument, converted once and bounded.
    function textOf(value, name) {
        var text = typeof value === "string" ? value
                : objectToString.invoke(value, []) === "[object String]"
                ? valueOfText.invoke(value, []) : toText(value);
        if (text.length > maxLength) {
            refuse(name + " of more than " + maxLength + " characters");
        }
        return text;
    }
    function checkLength(length, name) {
        if (length > maxLength) {
            refuse(name + " of more than " + maxLength + " characters");
        }
    }

    var regExpProto = {};
    // An assignment to an object that inherits a read-only value gives it
    // a value of its own in this engine; to one that inherits a setter, it
    // calls the setter.
    function ignore() {}
    function readOnly(value) {
        return {get: function () {
            return value;
        }, set: ignore};
    }
    // The maker of our objects of an engine RegExp's source and flags,
    // shared by all of them; a new one for each engine RegExp past
    // maxPatterns of them (those made before keep theirs).
    var maxPatterns = 1000;
    var makers = {};
    var makerCount = 0;
    function makerOf(engine) {
        var key = (engine.global ? "g" : "-") + (engine.ignoreCase ? "i" : "-") +
                (engine.multiline ? "m" : "-") + engine.source;
        var made = makers[key];
        if (made !== undefined) {
            return made;
        }
        if (++makerCount > maxPatterns) {
            makers = {};
            makerCount = 1;
        }
        var cost = engineCost(engine.source);
        var pattern = {engine: engine, safe: cost[0], local: !engine.global, make: undefined,
                k: cost[1], d: cost[2], e: cost[3]};
        var prototype = create(regExpProto);
        defineProperty(prototype, "source", readOnly(engine.source));
        defineProperty(prototype, "global", readOnly(engine.global));
        defineProperty(prototype, "ignoreCase", readOnly(engine.ignoreCase));
        defineProperty(prototype, "multiline", readOnly(engine.multiline));
        defineProperty(prototype, "lastIndex", {value: 0, writable: true});
        defineProperty(prototype, "__tarvoRegExp", {value: function () {
            linked = pattern;
        }});
        made = function () {};
        made.prototype = prototype;
        pattern.make = made;
        makers[key] = made;
        return made;
    }
    // The engine's TypeError of a second pattern given with flags.
    function refuseFlags(pattern, flags) {
        new engineRegExp(pattern.engine, flags);
        throw new typeError("Type error");
    }

    // The constructor.
    var makeRegExp = function RegExp(pattern, flags) {
        var from = patternOf(pattern);
        if (from !== undefined) {
            // As the engine: that object itself, with or without new.
            if (flags !== undefined) {
                refuseFlags(from, flags);
            }
            return pattern;
        }
        var engine = makeEngine(pattern, flags, "RegExp");
        return engine === undefined ? undefined : new (makerOf(engine))();
    };
    makeRegExp.prototype = regExpProto;
    defineProperty(regExpProto, "constructor", {value: makeRegExp, writable: true,
            configurable: true});
    defineProperty(global, "RegExp", {value: makeRegExp, writable: true, configurable: true,
            enumerable: false});

    // What a literal of the program evaluates to: "".__tarvoRegExpLiteral(index)
    // in its place, index as regexLiteralExpression gave it.
    var literals = [];
    function literalMaker(index) {
        var text = typeof index === "number" ? literalText(index) : null;
        if (text === null) {
            throw new typeError("Type error");
        }
        var engine = makeEngine(text[0], text[1], "RegExp");
        if (engine === undefined) {
            return undefined;
        }
        var made = makerOf(engine);
        literals[index] = made;
        return made;
    }
    defineProperty(stringProto, "__tarvoRegExpLiteral", {value: function (index) {
        var made = literals[index];
        if (made === undefined || !(typeof index === "number")) {
            made = literalMaker(index);
        }
        return new made();
    }});

    // As the engine makes one of a value that is none: from its text,
    // without flags; null for a pattern it cannot read, which then
    // searches nothing.
    function asEngine(value, name) {
        var pattern = patternOf(value);
        if (pattern !== undefined) {
            return pattern.engine;
        }
        var text = textOf(value, name);
        try {
            return makeEngine(text, undefined, "RegExp");
        } catch (e) {
            return null;
        }
    }
    function substring(text, from, to) {
        return from < 0 ? undefined : part(text, from, to);
    }

    var originals = {};
    ["match", "search", "replace", "split"].forEach(function (key) {
        originals[key] = hide(stringProto[key]);
    });

    // exec and test: the engine's own where its search certainly ends soon
    // (a pattern that repeats single characters only, on a short text: see
    // regexEngineSafeLength), the bounded search here on anything else;
    // either on the pattern's engine RegExp, whose lastIndex is the
    // object's while it searches. The last-match properties are of
    // whichever searched last. No typeof but compared, no arguments but
    // on the way to the bounded search: either would cost as much as the
    // engine's whole test.
    hide(slowExec);
    hide(slowTest);
    var byEngine = false;
    function input() {
        return byEngine ? engineRegExp.input : ourStatic(9);
    }
    // The last link met in this, and its pattern.
    var lastLink = {};
    var lastPattern;
    function patternOfThis(self) {
        var pattern = patternOf(self);
        if (pattern === undefined) {
            throw new typeError("Type error");
        }
        lastLink = self.__tarvoRegExp;
        lastPattern = pattern;
        return pattern;
    }
    function slowly(self, engine, args, slowSearch) {
        var global = engine.global;
        if (global) {
            engine.lastIndex = self.lastIndex;
        }
        var found = slowSearch.invoke(engine, args.length ? args : [input()]);
        if (global) {
            self.lastIndex = engine.lastIndex;
        }
        if (found) {
            byEngine = false;
        }
        return found;
    }
    function method(name, implementation) {
        defineProperty(regExpProto, name, {value: implementation, writable: true,
                configurable: true});
    }
    // exec or test: inline, the engine's search of a short text with a
    // pattern that is not global.
    var pow = Math.pow;
    function chargeSteps(pattern, length) {
        var m = length + 1;
        var steps = pattern.k * m * (m + pattern.e) * pow(m, pattern.d);
        if ((counter.n -= 1 + ((steps / workPerCall) >>> 0)) <= 0) {
            counter.c();
        }
    }
    function searchMethod(exec, slowSearch) {
        function other(self, pattern, text, args) {
            var engine = pattern.engine;
            if (!(typeof text === "string" && text.length <= pattern.safe)) {
                return slowly(self, engine, args, slowSearch);
            }
            chargeSteps(pattern, text.length);
            engine.lastIndex = self.lastIndex;
            var found = exec ? engine.exec(text) : engine.test(text);
            self.lastIndex = engine.lastIndex;
            if (found) {
                byEngine = true;
            }
            return found;
        }
        var search = function (text) {
            var pattern = this.__tarvoRegExp === lastLink ? lastPattern : patternOfThis(this);
            if (!(typeof text === "string" && text.length <= pattern.safe && pattern.local)) {
                return other(this, pattern, text, search.arguments);
            }
            // The most steps the engine's search of this text may take
            // (see regexEngineSteps), some million at the safe length.
            var m = text.length + 1;
            var steps = pattern.k * m * (m + pattern.e);
            if (pattern.d) {
                steps *= pow(m, pattern.d);
            }
            if ((counter.n -= 1 + ((steps / workPerCall) >>> 0)) <= 0) {
                counter.c();
            }
            var found = exec ? pattern.engine.exec(text) : pattern.engine.test(text);
            if (found) {
                byEngine = true;
            }
            return found;
        };
        return search;
    }
    method("test", searchMethod(false, slowTest));
    method("exec", searchMethod(true, slowExec));
    method("toString", function toString() {
        return patternOfThis(this).engine.toString();
    });
    // Another pattern for this object, as the constructor would make it;
    // its lastIndex 0.
    method("compile", function compile(pattern, flags) {
        patternOfThis(this);
        var made;
        var from = patternOf(pattern);
        if (from !== undefined) {
            if (flags !== undefined) {
                refuseFlags(from, flags);
            }
            made = from.make;
        } else {
            var engine = makeEngine(pattern, flags, "RegExp.prototype.compile");
            if (engine === undefined) {
                return undefined;
            }
            made = makerOf(engine);
        }
        this.__proto__ = made.prototype;
        this.lastIndex = 0;
        return undefined;
    });
    // Our objects are RegExp objects to Object.prototype.toString too.
    var toStringOfObject = function toString() {
        return patternOf(this) !== undefined ? "[object RegExp]"
                                              : objectToString.invoke(this, []);
    };
    defineProperty(objectProto, "toString", {value: toStringOfObject, writable: true,
            configurable: true});
    ["$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "input", "$_", "lastMatch", "$&",
            "lastParen", "$+", "leftContext", "$`", "rightContext", "$'", "multiline", "$*"]
            .forEach(function (key, which) {
                defineProperty(makeRegExp, key, {
                    get: function () {
                        return byEngine ? engineRegExp[key] : ourStatic(which);
                    },
                    set: function (value) {
                        // Only input and multiline take a value.
                        ourStatic(which, value);
                        engineRegExp[key] = value;
                    },
                    enumerable: false,
                    configurable: false
                });
            });
    // What the string methods search here sets the last-match properties.
    function find(re, session, start, name, remember, budget) {
        var found = searchHere(re, session, start, name, remember, budget);
        if (found && remember) {
            byEngine = false;
        }
        return found;
    }

    // The method on its text: converted once, searched through a session.
    function sessioned(name, method) {
        return function (first, second) {
            var text = textOf(this, name);
            charge(text.length);
            var session = open(text);
            try {
                return method(text, session, first, second);
            } finally {
                close(session);
            }
        };
    }

    stringProto.match = sessioned("String.prototype.match", function (text, session, pattern) {
        var name = "String.prototype.match";
        var re = asEngine(pattern, name);
        if (!re) {
            return null;
        }
        var budget = [steps(text.length)];
        var found = find(re, session, 0, name, true, budget);
        if (!re.global) {
            return found ? matchArray(session, found) : null;
        }
        var list = [];
        while (found) {
            if (list.length >= maxElements) {
                refuse(name + " of more than " + maxElements + " matches");
            }
            list[list.length] = part(text, found[0], found[1]);
            found = find(re, session, found[1] + (found[1] === found[0] ? 1 : 0), name, true, budget);
        }
        return list.length ? list : null;
    });

    stringProto.search = sessioned("String.prototype.search", function (text, session, pattern) {
        var name = "String.prototype.search";
        var re = asEngine(pattern, name);
        if (!re) {
            return -1;
        }
        var found = find(re, session, 0, name, true, [steps(text.length)]);
        return found ? found[0] : -1;
    });

    // $$, $&, $`, $', $n and $nn as the engine reads them.
    function substitute(replacement, text, found) {
        var groups = found.length / 2 - 1;
        var out = "";
        var from = 0;
        for (var i = indexOfText.invoke(replacement, ["$"]); i >= 0 && i + 1 < replacement.length;
                i = indexOfText.invoke(replacement, ["$", i + 1])) {
            var ref = part(replacement, i + 1, i + 2);
            var start;
            var end;
            var advance = 0;
            if (ref === "$") {
                out += part(replacement, from, i + 1);
                from = i + 2;
                ++i;
                continue;
            } else if (ref === "&") {
                start = found[0];
                end = found[1];
            } else if (ref === "`") {
                start = 0;
                end = found[0];
            } else if (ref === "'") {
                start = found[1];
                end = text.length;
            } else if (ref >= "0" && ref <= "9") {
                var group = charCodeOf.invoke(ref, [0]) - 48;
                if (group > groups) {
                    continue;
                }
                var next = part(replacement, i + 2, i + 3);
                if (next >= "0" && next <= "9" && next !== "") {
                    var two = group * 10 + charCodeOf.invoke(next, [0]) - 48;
                    if (two <= groups) {
                        group = two;
                        advance = 1;
                    }
                }
                if (!group) {
                    continue;
                }
                start = found[2 * group];
                end = found[2 * group + 1];
            } else {
                continue;
            }
            out += part(replacement, from, i);
            i += 1 + advance;
            from = i + 1;
            if (start >= 0) {
                out += part(text, start, end);
            }
        }
        return out + part(replacement, from);
    }

    stringProto.replace = sessioned("String.prototype.replace",
            function (text, session, pattern, replacement) {
        var name = "String.prototype.replace";
        var callback = typeof replacement === "function";
        if (!callback) {
            replacement = textOf(replacement, name);
        }
        var re = patternOf(pattern);
        if (re === undefined) {
            var literal = textOf(pattern, name);
            charge(literal.length);
            if (literal.length > enginePatternLength) {
                // Found here in linear time, replaced as the engine does.
                var at = findIn(session, literal, 0);
                if (at < 0) {
                    return text;
                }
                var made = callback
                        ? textOf(apply.invoke(replacement, [undefined, [literal, at, text]]), name)
                        : substitute(replacement, text, [at, at + literal.length]);
                checkLength(text.length + made.length, name);
                return part(text, 0, at) + made + part(text, at + literal.length);
            }
            if (callback) {
                var user = replacement;
                replacement = function () {
                    var made = textOf(apply.invoke(user, [undefined, arguments]), name);
                    checkLength(text.length + made.length, name);
                    return made;
                };
            } else {
                // One match, each $ at most the whole text.
                var dollars = 0;
                for (var d = indexOfText.invoke(replacement, ["$"]); d >= 0;
                        d = indexOfText.invoke(replacement, ["$", d + 1])) {
                    ++dollars;
                }
                checkLength(text.length + replacement.length + dollars * text.length, name);
            }
            return originals.replace.invoke(text, [literal, replacement]);
        }
        var budget = [steps(text.length)];
        var out = "";
        var last = 0;
        var start = 0;
        re = re.engine;
        var found = find(re, session, 0, name, true, budget);
        while (found) {
            out += part(text, last, found[0]);
            if (callback) {
                var args = [];
                for (var g = 0; g < found.length; g += 2) {
                    args[args.length] = substring(text, found[g], found[g + 1]);
                }
                args[args.length] = found[0];
                args[args.length] = text;
                out += textOf(apply.invoke(replacement, [global, args]), name);
            } else {
                out += substitute(replacement, text, found);
            }
            checkLength(out.length, name);
            last = found[1];
            start = last;
            if (found[1] === found[0]) {
                ++start;
                if (start > text.length) {
                    break;
                }
            }
            if (!re.global) {
                break;
            }
            found = find(re, session, start, name, true, budget);
        }
        if (last === 0 && out === "" && !found) {
            return text;
        }
        out += part(text, last);
        checkLength(out.length, name);
        return out;
    });

    stringProto.split = sessioned("String.prototype.split",
            function (text, session, separator, limit) {
        var name = "String.prototype.split";
        var re = patternOf(separator);
        if (re === undefined) {
            var wanted = limit === undefined ? 4294967295 : limit >>> 0;
            var cap = wanted < maxElements + 1 ? wanted : maxElements + 1;
            var parts;
            if (separator === undefined) {
                parts = originals.split.invoke(text, [separator, cap]);
            } else {
                // A long separator is found here in linear time.
                var glue = textOf(separator, name);
                charge(glue.length);
                if (glue.length <= enginePatternLength) {
                    parts = originals.split.invoke(text, [glue, cap]);
                } else {
                    parts = [];
                    var count = 0;
                    var from = 0;
                    for (var at; count < cap && (at = findIn(session, glue, from)) >= 0;
                            from = at + glue.length) {
                        parts[count++] = part(text, from, at);
                    }
                    if (count < cap) {
                        parts[count] = part(text, from);
                    }
                }
            }
            if (parts.length > maxElements) {
                refuse(name + " into more than " + maxElements + " parts");
            }
            return parts;
        }
        var most = limit === undefined ? 4294967295 : limit >>> 0;
        var result = [];
        if (most === 0) {
            return result;
        }
        var budget = [steps(text.length)];
        if (text.length === 0) {
            return find(re.engine, session, 0, name, false, budget) ? result : [text];
        }
        var count = 0;
        var pos = 0;
        var from = 0;
        while (count !== most && pos < text.length) {
            var found = find(re.engine, session, pos, name, false, budget);
            if (!found) {
                break;
            }
            pos = found[0] + (found[1] === found[0] ? 1 : found[1] - found[0]);
            if (found[0] !== from || found[1] !== found[0]) {
                result[count++] = part(text, from, found[0]);
                from = found[1];
            }
            for (var g = 2; g < found.length; g += 2) {
                result[count++] = substring(text, found[g], found[g + 1]);
            }
            if (count > maxElements) {
                refuse(name + " into more than " + maxElements + " parts");
            }
        }
        if (count !== most) {
            result[count++] = part(text, from);
        }
        return result;
    });
    return function (engineCounter) {
        counter = engineCounter;
    };
}))JS";

} // namespace

// To be called once for an engine, on the thread that runs its scripts and before they run,
// because a RegExp or string method that a script had fetched earlier would remain the engine's
// own.
void boundRegexBuiltIns(QScriptEngine* pEngine,
        const QScriptValue& refuse,
        int maxElements,
        int maxLength) {
    // Not leaked: the constructor makes the engine its parent and enters it in the registry, where
    // the native functions find it.
    auto* const pState = new RegexEngineState(pEngine, refuse, maxElements, maxLength);
    // Must be read before the installation, which puts the script's own constructor under the same
    // global name. Read later, it would lead makeEngine back into that constructor.
    pState->originalConstructor = pEngine->globalObject().property(QStringLiteral("RegExp"));
    // Gives only the function that the text describes; nothing is replaced until it is called.
    QScriptValue install = pEngine->evaluate(QString::fromUtf8(kRegexBuiltIns));
    // The global object is passed as this, since the text defines the new RegExp on it. The
    // arguments are matched by position to the parameter list at the head of kRegexBuiltIns, so
    // one that is added or moved must be changed in both places; the compiler notices no slip.
    // What comes back is the function that exchanges the counter.
    pState->useCounter = install.call(pEngine->globalObject(),
            {refuse,
                    pEngine->newFunction(execFromScript, 1),
                    pEngine->newFunction(testFromScript, 1),
                    pEngine->newFunction(staticFromScript, 2),
                    pEngine->newFunction(engineCostFromScript, 1),
                    pState->originalConstructor,
                    pEngine->newFunction(searchFromScript, 6),
                    pEngine->newFunction(matchArrayFromScript, 2),
                    pEngine->newFunction(stepsFromScript, 1),
                    pEngine->newFunction(openFromScript, 1),
                    pEngine->newFunction(closeFromScript, 1),
                    pEngine->newFunction(makeEngineFromScript, 3),
                    pEngine->newFunction(literalTextFromScript, 1),
                    maxElements,
                    maxLength,
                    kWorkPerCall,
                    pEngine->newFunction(findInFromScript, 3),
                    kEngineSearchPatternLength});
}

// Replaces the counter the script text started with by the shared one. It needs a number n, from
// which a search takes one plus its work divided by kWorkPerCall, and a function c, called once n
// reaches 0 or less, which has to fill n up again. For an engine without a state nothing happens.
void countRegexSearchesOn(QScriptEngine* pEngine, const QScriptValue& counter) {
    if (RegexEngineState* const pState = RegexEngineState::of(pEngine)) {
        pState->useCounter.call(QScriptValue(), {counter});
    }
}

// Turns a literal of a program into an expression that calls the installed built-ins, so that the
// engine never compiles the literal itself. The expression makes a new object each time it is
// evaluated.
QString regexLiteralExpression(QScriptEngine* pEngine, const QString& body, const QString& flags) {
    RegexEngineState* const pState = RegexEngineState::of(pEngine);
    if (!pState) {
        // Without a state there is no method to call, so the literal is put together again as it
        // was written.
        return QLatin1Char('/') + body + QLatin1Char('/') + flags;
    }
    // The flags come first because a literal's flags hold no slash while its body may: the body
    // a\/b with the flag g gives g/a\/b, and the first slash is always the border.
    const QString key = flags + QLatin1Char('/') + body;
    auto it = pState->literalIndexes.constFind(key);
    int index;
    if (it != pState->literalIndexes.constEnd()) {
        // The same body and flags share one index, however often they occur, so the list grows
        // with the different literals only.
        index = it.value();
    } else {
        // The size before appending is the place of the new entry. Entries are not removed while
        // the state lives, so an index written into a program stays valid as long as the engine.
        index = static_cast<int>(pState->literals.size());
        pState->literals.emplace_back(body, flags);
        pState->literalIndexes.insert(key, index);
    }
    // The third distinct literal becomes "".__tarvoRegExpLiteral(2). The empty string is there
    // only to reach the method, which sits on the prototype of strings.
    return QStringLiteral("\"\".__tarvoRegExpLiteral(%1)").arg(index);
}

// Scans the program as plain text, without telling literals from strings, comments or code.
// Parentheses of ordinary calls count as well, so a line of code nested beyond the limit gives
// true even if it holds no RegExp.
bool regexLiteralsTooDeep(const QString& program) {
    int depth = 0;
    for (int i = 0; i < program.size(); ++i) {
        const QChar c = program.at(i);
        // Skips the character after a backslash, so that \( and \) do not count as groups. A
        // backslash at the very end moves the index past the text, and the loop ends.
        if (c == '\\') {
            ++i;
        } else if (c == '\n' || c == '\r' || c == QChar(0x2028) || c == QChar(0x2029)) {
            // A literal cannot run over a line end, so the count starts again there. The four
            // characters are the line ends of the script language; without them the open
            // parentheses of a call spread over many lines would add up.
            depth = 0;
        } else if (c == '(') {
            // Counts first and compares then: a depth of exactly kMaxRegexNesting is accepted, as
            // checkNesting does.
            if (++depth > kMaxRegexNesting) {
                return true;
            }
        } else if (c == ')' && depth > 0) {
            // Reached only with something open. A closing parenthesis whose partner stood on an
            // earlier line would otherwise push the depth below 0 and hide as many openings after
            // it.
            --depth;
        }
    }
    return false;
}
