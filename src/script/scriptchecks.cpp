/*
 * Rewrites a script's text so that function entries and loop turns count down towards a check, and
 * wraps the engine's built-ins so that the work of single native calls counts on the same counter.
 * insertScriptChecks sends the text once through a Scanner, which copies it piece by piece into
 * its result and puts in the checks, the calls around the operands of eval and for-in, and the
 * replacements of regular expression literals. boundBuiltIns runs the installer script, which
 * hangs the counter object on String.prototype under checkName, and gives the same object to a
 * WorkCounter that chargeScriptWork finds by engine. Rewritten text needs an engine prepared with
 * the same check name, because the inserted code reads and calls the counter through it.
 */
#include "script/scriptchecks.h"

#include <QHash>
#include <QObject>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptString>
#include <QStringView>
#include <algorithm>
#include <vector>

#include "script/regexbuiltins.h"
#include "script/textsearch.h"

namespace {

// Past these a call is refused as the sizes of BuiltInBounds are: the
// arguments of Function.prototype.apply, the nesting of JSON.
constexpr int kMaxArguments = 1 << 16;
// The wrapper of JSON.stringify recurses once per level and looks for each object among the open
// ones, so this bounds both the recursion and that search. 512 levels pass in JSON.parse and
// JSON.stringify alike, the 513th is refused.
constexpr int kMaxDepth = 512;

class WorkCounter;

// One table per thread, made at its first use, so no lock is needed. An engine is found here only
// on the thread on which its WorkCounter was made.
QHash<const QScriptEngine*, WorkCounter*>& workCounters() {
    static thread_local QHash<const QScriptEngine*, WorkCounter*> registry;
    return registry;
}

// The count down of an engine's checks, for the work of native steps
// (see chargeScriptWork); dies with the engine.
class WorkCounter : public QObject {
  public:
    // Takes the counter object that the installer script returned. The two property names are
    // turned into handles once, because charge looks them up again and again. The engine becomes
    // the parent and so deletes this object.
    WorkCounter(QScriptEngine* pEngine, const QScriptValue& counter)
            : QObject(pEngine),
              m_pEngine(pEngine),
              m_counter(counter),
              m_count(pEngine->toStringHandle(QStringLiteral("n"))),
              m_check(pEngine->toStringHandle(QStringLiteral("c"))) {
        workCounters().insert(pEngine, this);
    }
    ~WorkCounter() override {
        // The pointer serves as a mere key here. A QObject deletes its children in its base
        // destructor, when the QScriptEngine part of the parent is already gone, so the engine
        // must not be called.
        workCounters().remove(m_pEngine);
    }

    void charge(qint64 work) {
        // The call itself costs 1: with 100 left and work worth 7 calls, 100 - 1 - 7 = 92 is
        // stored. The integer division keeps the count whole, which the check at the head of
        // functions relies on: it fires at exactly zero, and a fraction would step past that.
        const double left = m_counter.property(m_count).toNumber() - 1 -
                static_cast<double>(std::min<qint64>(work / kWorkPerCall, qint64{1} << 32));
        if (left > 0) {
            m_counter.setProperty(m_count, left);
            return;
        }
        // The used-up count is not stored. The function behind c sets it: to 1 while the check
        // runs, then back to the full count unless the check returned true.
        m_counter.property(m_check).call(m_counter);
    }

  private:
    QScriptEngine* const m_pEngine;
    QScriptValue m_counter;
    const QScriptString m_count;
    const QScriptString m_check;
};

// jsonShape(text): [depth, containers, values] of a JSON text, read past
// its strings without parsing it: how deep its arrays and objects nest,
// how many there are, and how many values it holds at most.
QScriptValue jsonShapeFromScript(QScriptContext* pContext, QScriptEngine* pEngine) {
    const QString text = pContext->argument(0).toString();
    qint64 depth = 0;
    qint64 deepest = 0;
    qint64 containers = 0;
    // A container of n elements holds n - 1 commas, so one plus the commas plus the containers is
    // the number of values, or more when some containers are empty. [1,[2,3]] has two commas and
    // two containers: 1 + 2 + 2 = 5, which are the outer array, 1, the inner array, 2 and 3. []
    // gives 2 for its single value.
    qint64 values = 1;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const ushort c = text.at(i).unicode();
        if (c == '"') {
            // Brackets and commas within a string are text and must not count. The loop stops on
            // the closing quote, which the outer ++i then steps over; a string left open runs to
            // the end of the text and ends the outer loop with it.
            for (++i; i < size && text.at(i) != QLatin1Char('"'); ++i) {
                if (text.at(i) == QLatin1Char('\\')) {
                    ++i;
                }
            }
        } else if (c == '[' || c == '{') {
            ++containers;
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',') {
            ++values;
        }
    }
    QScriptValue shape = pEngine->newArray(3);
    shape.setProperty(0, static_cast<double>(deepest));
    shape.setProperty(1, static_cast<double>(containers));
    shape.setProperty(2, static_cast<double>(values + containers));
    return shape;
}

// Wraps the built-ins whose single call could run long or grow without
// bound: each checks the sizes it is given before the original runs.
const char kBoundedBuiltIns[] = R"JS((function (refuse, instrument, checkedEval, evalText, check,
        checkName, checkStatement, jsonShape, maxElements, maxLength, maxNames, callsPerCheck,
        workPerCall, maxArguments, maxProgramLength, maxDepth, findText, enginePatternLength,
        loopTexts) {
    var arrayProto = Array.prototype;
    var stringProto = String.prototype;
    var join = arrayProto.join;
    var push = arrayProto.push;
    var indexOf = arrayProto.indexOf;
    var pop = arrayProto.pop;
    var apply = Function.prototype.apply;
    var isArray = Array.isArray;
    var stringify = JSON.stringify;
    var keys = Object.keys;
    var defineProperty = Object.defineProperty;
    var ownProperty = Object.getOwnPropertyDescriptor;
    var floor = Math.floor;
    var min = Math.min;
    var max = Math.max;
    var toObject = Object;
    var toText = String;
    // One of boundRegexBuiltIns's: the engine's own RegExp is out of reach.
    var escapes = new RegExp("[\\u0000-\\u001f\"\\\\]");
    var test = RegExp.prototype.test;
    var textIndexOf = stringProto.indexOf;
    var objectToString = Object.prototype.toString;
    var textValueOf = stringProto.valueOf;
    var textSlice = stringProto.slice;
    var splice = arrayProto.splice;
    var functionToString = Function.prototype.toString;
    var booleanValueOf = Boolean.prototype.valueOf;
    var isFiniteNumber = isFinite;
    var typeError = TypeError;

    // Through a property of its own that no script reaches, so that a
    // script that replaces Function.prototype.call sees no original.
    var hidden = [join, push, indexOf, pop, stringify, test, textIndexOf, objectToString,
            textValueOf, textSlice, splice, functionToString, apply, booleanValueOf];
    function hide(original) {
        defineProperty(original, "invoke", {value: apply});
        return original;
    }
    for (var h = 0; h < hidden.length; ++h) {
        hide(hidden[h]);
    }
    function call(original, self, args) {
        return original.invoke(self, args);
    }
    // A function of the script's, called as the engine's built-ins do.
    function callScript(f, self, args) {
        return apply.invoke(f, [self, args]);
    }

    // What the functions run on entry: a count down on an object that a
    // literal's prototype holds, under a name that no script can rebind,
    // list or read in a function's text; at zero the check runs. While a
    // stop is under way the check stays due, so every call checks: the
    // stop unwinds the call before the count is reset, and a native call
    // back into the script may have lost the abort. The built-ins count
    // their work on it too (see charge).
    var counter = {};
    defineProperty(counter, "n", {value: callsPerCheck, writable: true});
    defineProperty(counter, "c", {value: function () {
        counter.n = 1;
        if (check() !== true) {
            counter.n = callsPerCheck;
        }
    }});
    // A built-in's call counts as a function call and one more for each
    // workPerCall elements, characters or values it works on, so the check
    // comes in time whatever a loop calls. The count stays a whole number.
    var maxUnits = 4294967295;
    function charge(work) {
        var units = work < maxUnits * workPerCall ? (work / workPerCall) >>> 0 : maxUnits;
        if ((counter.n -= 1 + units) <= 0) {
            counter.c();
        }
    }
    function isText(value) {
        return typeof value === "string" || call(objectToString, value, []) === "[object String]";
    }
    // String() would flatten a string made by "+" at once, whatever its
    // length; a string or String object keeps its text as it is.
    function textOf(value) {
        if (typeof value === "string") {
            return value;
        }
        if (call(objectToString, value, []) === "[object String]") {
            return call(textValueOf, value, []);
        }
        return toText(value);
    }
    function elementsOf(object, name) {
        if (object === null || object === undefined) {
            return 0;
        }
        var boxed = toObject(object);
        if (!isArray(boxed) && !isText(boxed) && "length" in boxed) {
            // Read once here and once by the built-in: a computed length
            // could tell each something else.
            var own = ownProperty(boxed, "length");
            if (!own || !("value" in own)) {
                refuse(name + " on an object whose length is computed");
            }
        }
        var length = boxed.length >>> 0;
        if (length > maxElements) {
            refuse(name + " on " + length + " elements (more than " + maxElements + ")");
        }
        charge(length);
        return length;
    }
    function checkLength(length, name) {
        if (length > maxLength) {
            refuse(name + " of more than " + maxLength + " characters");
        }
    }
    function checkStrings(self, args, name) {
        var work = 0;
        if (isText(self)) {
            checkLength(self.length, name);
            work = self.length;
        }
        for (var i = 0; i < args.length; ++i) {
            if (typeof args[i] === "string") {
                checkLength(args[i].length, name);
                work += args[i].length;
            }
        }
        charge(work);
    }

    // Each element converted once, the result bounded before it is made.
    // An array met again inside itself adds nothing, as the engine's own
    // join does.
    var joining = [];
    function boundedJoin(object, separator, name, convert) {
        var length = elementsOf(object, name);
        if (call(indexOf, joining, [object]) >= 0) {
            return "";
        }
        var glue = separator === undefined ? "," : textOf(separator);
        if (length > 1) {
            checkLength(glue.length * (length - 1), name);
        }
        call(push, joining, [object]);
        try {
            var parts = [];
            var total = 0;
            for (var i = 0; i < length; ++i) {
                var element = object[i];
                var text = element === undefined || element === null ? "" : convert(element);
                total += text.length + (i > 0 ? glue.length : 0);
                checkLength(total, name);
                parts[i] = text;
            }
            charge(total);
            return call(join, parts, [glue]);
        } finally {
            call(pop, joining, []);
        }
    }
    function toLocaleText(value) {
        return textOf(toObject(value).toLocaleString());
    }

    arrayProto.join = function (separator) {
        return boundedJoin(this, separator, "Array.prototype.join", textOf);
    };
    var arrayToString = hide(arrayProto.toString);
    arrayProto.toString = function () {
        if (!isArray(this)) {
            return call(arrayToString, this, arguments);
        }
        return boundedJoin(this, undefined, "Array.prototype.toString", textOf);
    };
    var arrayToLocaleString = hide(arrayProto.toLocaleString);
    arrayProto.toLocaleString = function () {
        if (!isArray(this)) {
            return call(arrayToLocaleString, this, arguments);
        }
        return boundedJoin(this, undefined, "Array.prototype.toLocaleString", toLocaleText);
    };
    ["reverse", "sort", "indexOf", "lastIndexOf", "forEach", "map", "filter", "some", "every",
            "reduce", "reduceRight", "slice", "splice", "shift", "unshift", "push"]
            .forEach(function (key) {
                var original = arrayProto[key];
                if (typeof original !== "function") {
                    return;
                }
                hide(original);
                var name = "Array.prototype." + key;
                var sort = key === "sort";
                arrayProto[key] = function () {
                    var length = elementsOf(this, name);
                    if (sort) {
                        charge(20 * length);
                    }
                    return call(original, this, arguments);
                };
            });
    var concat = hide(arrayProto.concat);
    arrayProto.concat = function () {
        var total = elementsOf(this, "Array.prototype.concat");
        for (var i = 0; i < arguments.length; ++i) {
            total += isArray(arguments[i]) ? elementsOf(arguments[i], "Array.prototype.concat") : 1;
            elementsOf({length: total}, "Array.prototype.concat");
        }
        return call(concat, this, arguments);
    };

    // A search for a long pattern runs here in linear time: the engine's
    // own compares the pattern at every place. Each operand converted once.
    function searchText(original, name, last) {
        return function (search, position) {
            var text = textOf(this);
            var pattern = textOf(search);
            checkLength(text.length, name);
            checkLength(pattern.length, name);
            charge(text.length + pattern.length);
            if (pattern.length <= enginePatternLength) {
                return call(original, text, [pattern, position]);
            }
            return findText(text, pattern, position === undefined ? undefined : +position, last);
        };
    }

    // String methods: the string and every string argument bounded; what
    // can grow past its input is bounded by what it may grow to.
    var special = {
        indexOf: function (original, name) {
            return searchText(original, name, false);
        },
        lastIndexOf: function (original, name) {
            return searchText(original, name, true);
        },
        concat: function (original, name) {
            return function () {
                var self = textOf(this);
                var texts = [];
                var total = self.length;
                for (var i = 0; i < arguments.length; ++i) {
                    texts[i] = textOf(arguments[i]);
                    total += texts[i].length;
                    checkLength(total, name);
                }
                checkLength(total, name);
                charge(total);
                return call(original, self, texts);
            };
        },
    };
    Object.getOwnPropertyNames(stringProto).forEach(function (key) {
        var original = stringProto[key];
        // The searches are bounded where they run (see boundRegexBuiltIns).
        if (typeof original !== "function" || key === "constructor" || key === "toString" ||
                key === "valueOf" || key === "match" || key === "search" || key === "replace" ||
                key === "split" || key === "__tarvoRegExpLiteral") {
            return;
        }
        hide(original);
        var name = "String.prototype." + key;
        stringProto[key] = special[key] ? special[key](original, name) : function () {
            checkStrings(this, arguments, name);
            return call(original, this, arguments);
        };
    });

    function boundStrings(holder, key, name) {
        var original = holder[key];
        if (typeof original !== "function") {
            return;
        }
        hide(original);
        holder[key] = function () {
            checkStrings(undefined, arguments, name);
            return call(original, this, arguments);
        };
    }
    var global = this;
    ["escape", "unescape", "encodeURI", "encodeURIComponent", "decodeURI", "decodeURIComponent",
            "parseInt", "parseFloat"].forEach(function (key) {
        boundStrings(global, key, key);
    });
    boundStrings(JSON, "parse", "JSON.parse");

    // JSON.parse: the text's nesting and the values it makes bounded
    // before the engine parses it (jsonShape gives [depth, containers,
    // values]); a reviver is a function of the script's, which checks.
    var parse = hide(JSON.parse);
    JSON.parse = function (text) {
        var name = "JSON.parse";
        checkStrings(undefined, arguments, name);
        if (typeof text === "string") {
            var shape = jsonShape(text);
            if (shape[0] > maxDepth) {
                refuse(name + " of values nested deeper than " + maxDepth + " levels");
            }
            if (shape[1] > maxNames) {
                refuse(name + " of more than " + maxNames + " arrays and objects");
            }
            if (shape[2] > maxElements) {
                refuse(name + " of more than " + maxElements + " values");
            }
        }
        return call(parse, this, arguments);
    };

    // JSON.stringify, as the language has it: each value read once (its
    // getters, toJSON and the replacer called once), and the text made of
    // what was read, measured as it grows; the engine's own only quotes
    // strings.
    JSON.stringify = function (value, replacer, space) {
        var name = "JSON.stringify";
        var gap = "";
        if (typeof space === "number" || call(objectToString, space, []) === "[object Number]") {
            for (var g = min(10, floor(+space)); g > 0; --g) {
                gap += " ";
            }
        } else if (isText(space)) {
            gap = call(textSlice, textOf(space), [0, 10]);
        }
        var replacerFunction = typeof replacer === "function" ? replacer : undefined;
        var allowed;
        if (!replacerFunction && replacer !== null && typeof replacer === "object" &&
                isArray(replacer)) {
            allowed = [];
            for (var r = 0, count = elementsOf(replacer, name); r < count; ++r) {
                var item = replacer[r];
                var kind = call(objectToString, item, []);
                if (kind === "[object String]" || kind === "[object Number]") {
                    item = toText(item);
                    if (call(indexOf, allowed, [item]) < 0) {
                        call(push, allowed, [item]);
                    }
                }
            }
        }
        var total = 0;
        var values = 0;
        var work = 0;
        var open = [];
        function grow(length) {
            total += length;
            checkLength(total, name);
            work += length;
            if (work > 65536) {
                charge(work);
                work = 0;
            }
        }
        function text(holder, key, indent) {
            var item = holder[key];
            if (++values > maxElements) {
                refuse(name + " of more than " + maxElements + " values");
            }
            if (item !== null && (typeof item === "object" || typeof item === "function")) {
                var toJSON = item.toJSON;
                if (typeof toJSON === "function") {
                    item = callScript(toJSON, item, [key]);
                }
            }
            if (replacerFunction) {
                item = callScript(replacerFunction, holder, [key, item]);
            }
            if (item !== null && typeof item === "object") {
                var kind = call(objectToString, item, []);
                if (kind === "[object Number]") {
                    item = +item;
                } else if (kind === "[object String]") {
                    item = toText(item);
                } else if (kind === "[object Boolean]") {
                    item = call(booleanValueOf, item, []);
                }
            }
            if (item === null) {
                grow(4);
                return "null";
            }
            if (item === true || item === false) {
                grow(5);
                return item ? "true" : "false";
            }
            if (typeof item === "string") {
                checkLength(item.length, name);
                var quoted = call(stringify, undefined, [item]);
                grow(quoted.length);
                return quoted;
            }
            if (typeof item === "number") {
                grow(24);
                return isFiniteNumber(item) ? toText(item) : "null";
            }
            if (typeof item !== "object") {
                return undefined;
            }
            if (call(indexOf, open, [item]) >= 0) {
                throw new typeError("JSON.stringify cannot serialize cyclic structures.");
            }
            if (open.length >= maxDepth) {
                refuse(name + " of values nested deeper than " + maxDepth + " levels");
            }
            call(push, open, [item]);
            var inner = indent + gap;
            var parts = [];
            var array = isArray(item);
            if (array) {
                for (var i = 0, length = elementsOf(item, name); i < length; ++i) {
                    var element = text(item, toText(i), inner);
                    parts[i] = element === undefined ? "null" : element;
                    grow(inner.length + 2);
                }
            } else {
                var names = allowed || keys(item);
                for (var k = 0; k < names.length; ++k) {
                    var member = text(item, names[k], inner);
                    if (member !== undefined) {
                        var quotedName = call(stringify, undefined, [names[k]]);
                        call(push, parts, [quotedName + (gap ? ": " : ":") + member]);
                        grow(quotedName.length + inner.length + 4);
                    }
                }
            }
            call(pop, open, []);
            grow(indent.length + 3);
            var brackets = array ? "[]" : "{}";
            if (parts.length === 0) {
                return brackets;
            }
            var first = call(textSlice, brackets, [0, 1]);
            var last = call(textSlice, brackets, [1]);
            if (!gap) {
                return first + call(join, parts, [","]) + last;
            }
            return first + "\n" + inner + call(join, parts, [",\n" + inner]) + "\n" + indent +
                    last;
        }
        var result = text({"": value}, "", "");
        charge(work);
        return result;
    };
    // Functions made from text check as those of the program do.
    var makeFunction = hide(Function);
    var boundedFunction = function () {
        var texts = [];
        var total = 0;
        for (var i = 0; i < arguments.length; ++i) {
            texts[i] = textOf(arguments[i]);
            total += texts[i].length;
            if (total > maxProgramLength) {
                refuse("Function of more than " + maxProgramLength + " characters");
            }
        }
        charge(total);
        if (texts.length === 0) {
            texts[0] = "";
        }
        texts[texts.length - 1] = instrument(texts[texts.length - 1]);
        return call(makeFunction, undefined, texts);
    };
    boundedFunction.prototype = makeFunction.prototype;
    makeFunction.prototype.constructor = boundedFunction;
    global.Function = boundedFunction;
    // An argument list is copied onto the engine's stack whole: past some
    // 2^31 elements the engine crashes.
    var functionProto = Function.prototype;
    var boundedApply = function (self, args) {
        if (args !== null && args !== undefined && typeof args === "object") {
            var length = args.length >>> 0;
            if (length > maxArguments) {
                refuse("Function.prototype.apply of more than " + maxArguments + " arguments");
            }
            charge(length);
        }
        return call(apply, this, arguments);
    };
    defineProperty(functionProto, "apply", {value: boundedApply, writable: true,
            configurable: true, enumerable: false});
    // So is the text that eval runs, however eval is reached: the global
    // eval checks its text, and a call of it by its name runs in the
    // caller's scope as before (see boundBuiltIns).
    defineProperty(global, "eval", {value: checkedEval, writable: true, enumerable: false,
            configurable: true});
    defineProperty(stringProto, "__tarvoScriptEvalText", {value: evalText});

    // Listing the names of a string's characters or an array's elements
    // makes one name each, many times the memory of the string.
    function checkNames(object, name) {
        if (object !== null && (typeof object === "object" || typeof object === "string") &&
                (isText(object) || isArray(object)) && object.length > maxNames) {
            refuse(name + " of " + object.length + " elements (more than " + maxNames + ")");
        }
        return object;
    }
    var getOwnPropertyNames = Object.getOwnPropertyNames;
    Object.getOwnPropertyNames = function (object) {
        checkNames(object, "Object.getOwnPropertyNames");
        var names = getOwnPropertyNames(object);
        charge(names.length);
        var at = object === stringProto ? call(indexOf, names, [checkName]) : -1;
        if (at >= 0) {
            call(splice, names, [at, 1]);
        }
        return names;
    };
    Object.keys = function (object) {
        checkNames(object, "Object.keys");
        var names = keys(object);
        charge(names.length);
        return names;
    };
    var defineProperties = Object.defineProperties;
    Object.defineProperties = function (object, properties) {
        checkNames(properties, "Object.defineProperties");
        return defineProperties(object, properties);
    };
    var create = Object.create;
    Object.create = function (prototype, properties) {
        checkNames(properties, "Object.create");
        return arguments.length > 1 ? create(prototype, properties) : create(prototype);
    };
    defineProperty(stringProto, "__tarvoScriptNames", {value: function (object) {
        checkNames(object, "for...in");
        charge(object !== null && object !== undefined && (isText(object) || isArray(object)) ?
                object.length : 0);
        return object;
    }});

    defineProperty(stringProto, checkName, {value: counter});
    // A function's text without what the checks inserted.
    var inserted = [checkStatement];
    for (var l = 0; l < loopTexts.length; ++l) {
        inserted[inserted.length] = loopTexts[l];
    }
    function without(text, part) {
        var shown = "";
        var from = 0;
        for (var at; (at = call(textIndexOf, text, [part, from])) >= 0; from = at + part.length) {
            shown += call(textSlice, text, [from, at]);
        }
        return shown + call(textSlice, text, [from]);
    }
    defineProperty(Function.prototype, "toString", {value: function () {
        var text = call(functionToString, this, []);
        for (var i = 0; i < inserted.length; ++i) {
            text = without(text, inserted[i]);
        }
        return text;
    }, writable: true, configurable: true, enumerable: false});
    return counter;
}))JS";

// The four line terminators of the language. They matter beyond layout: a line end closes a //
// comment and can end a statement after return.
bool isLineEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) ||
            c == QChar(0x2029);
}

// The byte order mark is white space in a script but not for QChar. QChar::isSpace is also true
// for line ends, so a caller that has to notice those must ask isLineEnd first.
bool isSpace(QChar c) {
    return c.isSpace() || c == QChar(0xfeff);
}

bool isIdentifierStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Beyond letters and digits the language allows combining marks and connecting punctuation inside
// a name. The backslash of an escape is not covered here; readIdentifier handles it.
bool isIdentifierPart(QChar c) {
    return isIdentifierStart(c) || c.isDigit() || c.category() == QChar::Mark_NonSpacing ||
            c.category() == QChar::Mark_SpacingCombining ||
            c.category() == QChar::Punctuation_Connector;
}

// Gives -1 for anything but a hex digit, including the null character that at() returns past the
// end, so an escape cut off by the end of the text stops its reader.
int hexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Expects the word with its escapes decoded. Words such as get, set and eval are not in the list:
// they are ordinary names that word() looks at separately. The literals null, true and false are
// in it, and word() treats them as operands.
bool isKeyword(const QString& word) {
    static const char* const kKeywords[] = {"break", "case", "catch", "continue", "default",
            "delete", "do", "else", "finally", "for", "function", "if", "in", "instanceof", "new",
            "return", "switch", "this", "throw", "try", "typeof", "var", "void", "while", "with",
            "null", "true", "false", "const", "debugger", "class", "enum", "export", "extends",
            "import", "super"};
    for (const char* pKeyword : kKeywords) {
        if (word == QLatin1String(pKeyword)) {
            return true;
        }
    }
    return false;
}

// Reads the program token by token as the engine's lexer does, keeping
// just enough of the grammar to tell a regular expression from a
// division (by what precedes the "/": an operand, a statement's end, a
// block's or an object's "}", a postfix or prefix "++") and to find the
// body of every function: declared, as an expression, or as a getter or
// setter of an object literal. Identifiers are compared after their
// escapes are decoded; strings may go on over an escaped line end.
class Scanner {
  public:
    // Keeps references to all four arguments, not copies, so they must outlive the scanner.
    Scanner(const QString& program,
            const QString& statement,
            const RegexLiteralExpression& regexLiteral,
            const QString& loopCheck)
            : m_text(program),
              m_size(program.size()),
              m_statement(statement),
              m_regexLiteral(regexLiteral),
              m_loopCheck(loopCheck) {
    }

    // Handles one token per turn. Whatever branch is taken must move m_pos forward and leave the
    // state for the next token, above all m_endsExpression, which decides whether a "/" is tried
    // as a literal. Text is copied when something is inserted, not token by token.
    QString run() {
        m_result.reserve(m_size + m_size / 16);
        while (skipSpaceAndComments()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                skipString(c);
                operand();
            } else if (c == QLatin1Char('/') && !m_endsExpression && skipRegex()) {
                // This comes before operand(), which clears m_previousKeyword: replaceRegex still
                // has to see whether the word "new" stood in front of the literal.
                replaceRegex();
                operand();
            } else if (isIdentifierStart(c) || c == QLatin1Char('\\')) {
                word();
            } else if (c.isDigit() || (c == QLatin1Char('.') && at(m_pos + 1).isDigit())) {
                skipNumber();
                operand();
            } else {
                punctuator(c);
            }
        }
        // What follows the last insertion, comments and trailing space included, is taken over
        // unchanged.
        m_result += QStringView(m_text).mid(m_copied);
        return m_result;
    }

  private:
    // What an open bracket is decides what its closing one means: after the ")" of a Condition a
    // statement starts, after that of a Paren an operand has ended, and the "}" of an Object or
    // ExpressionBody ends an operand while that of a Block or Body ends a statement.
    enum class Open {
        Paren,
        Condition, // after if, while, with, catch, switch: a statement follows
        ForHead,
        Params,
        EvalCall, // its first argument is being read
        Bracket,
        Block,
        Object,
        Body,           // of a function declared as a statement
        ExpressionBody, // of a function or accessor in an expression
    };
    // One entry per open bracket, so that a "?" or a ";" is matched within its own bracket and not
    // with one outside or inside it.
    struct Opened {
        Open kind;
        int ternaries = 0;
        bool forIn = false;     // a for-in head whose object is wrapped
        bool forLoop = false;   // a head with ";": no for-in
    };
    // Where a function's head has got to: its keyword (or get/set), the
    // "(" of its parameters, their ")"; its body's "{" follows.
    enum class Function { None, Keyword, AccessorName, InParameters, Parameters };

    // Gives the null character past the end, so looking a few characters ahead needs no test of
    // the size. The position must not be negative.
    QChar at(int pos) const {
        return pos < m_size ? m_text.at(pos) : QChar();
    }

    // Copies the text up to pos, then adds the new text; m_copied marks how much of the program is
    // already in the result. Positions must not go backwards from one call to the next, but may
    // repeat, in which case the texts follow one another. The position may lie ahead of m_pos, as
    // it does for a loop's body.
    void insert(int pos, const QString& text) {
        m_result += QStringView(m_text).mid(m_copied, pos - m_copied);
        m_result += text;
        m_copied = pos;
    }

    // Skips to the next token; whether there is one. Notes line ends.
    bool skipSpaceAndComments() {
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos);
            // Asked before isSpace, which is true for line ends as well and would lose the note
            // that a line ended.
            if (isLineEnd(c)) {
                m_lineBreak = true;
                m_atLineStart = true;
                ++m_pos;
            } else if (isSpace(c)) {
                ++m_pos;
            } else if (c == QLatin1Char('/') && at(m_pos + 1) == QLatin1Char('/')) {
                skipLine();
            } else if (c == QLatin1Char('<') && at(m_pos + 1) == QLatin1Char('!') &&
                    at(m_pos + 2) == QLatin1Char('-') && at(m_pos + 3) == QLatin1Char('-')) {
                // The engine reads the HTML comment signs too: "<!--" anywhere between tokens,
                // "-->" just as the first thing on a line, each as a comment up to the line's end.
                // Reading them as operators would throw the state out of step with the engine.
                skipLine();
            } else if (m_atLineStart && c == QLatin1Char('-') && at(m_pos + 1) == QLatin1Char('-') &&
                    at(m_pos + 2) == QLatin1Char('>')) {
                skipLine();
            } else if (c == QLatin1Char('/') && at(m_pos + 1) == QLatin1Char('*')) {
                const int end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                const int stop = end < 0 ? m_size : end + 2;
                for (int pos = m_pos; pos < stop; ++pos) {
                    if (isLineEnd(m_text.at(pos))) {
                        m_lineBreak = true;
                    }
                }
                // A "-->" after it is no comment, as for the engine.
                m_atLineStart = false;
                m_pos = stop;
            } else {
                return true;
            }
        }
        return false;
    }

    // Stops on the line end, not behind it, so that the caller's loop still notes the line break.
    void skipLine() {
        while (m_pos < m_size && !isLineEnd(m_text.at(m_pos))) {
            ++m_pos;
        }
    }

    // Before each token: a statement ends at a line end after return,
    // break, continue and throw.
    void beginToken() {
        // For "return", a line end and then "{", the brace opens a block and not an object
        // literal. The flag m_restricted is cleared just below, so this concerns the token
        // directly after the word. It must run before a token reads m_statementStart or
        // m_endsExpression.
        if (m_lineBreak && m_restricted) {
            m_statementStart = true;
            m_endsExpression = false;
        }
        m_restricted = false;
        m_atLineStart = false;
    }

    void endToken() {
        m_lineBreak = false;
        m_afterDot = false;
    }

    // The innermost open bracket; outside all of them the program's own
    // level, which counts its "?" as a bracket does.
    Opened* innermost() {
        // The pointer leads into m_open or to m_topLevel; a push or pop on m_open can invalidate
        // it, so it is used at once and not kept.
        return m_open.empty() ? &m_topLevel : &m_open.back();
    }

    // True for the word right after the "{" or a "," of an object literal, so that in {if: 1, for:
    // 2} neither word is taken for a keyword.
    bool atPropertyName() {
        return m_propertyName && innermost() && innermost()->kind == Open::Object;
    }

    // Finishes a string, number or regular expression that has already been read past: a "/" after
    // it divides. It runs after the token was skipped, but m_lineBreak still tells of the space
    // before the token, since endToken clears it last.
    void operand() {
        beginToken();
        functionHead(false);
        m_endsExpression = true;
        m_statementStart = false;
        m_propertyName = false;
        m_previousKeyword.clear();
        m_previousWord.clear();
        endToken();
    }

    // The text of the identifier at m_pos, its escapes decoded.
    QString readIdentifier() {
        QString word;
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\\')) {
                int value = 0;
                int digits = 0;
                if (at(m_pos + 1) == QLatin1Char('u')) {
                    for (; digits < 4; ++digits) {
                        const int digit = hexValue(at(m_pos + 2 + digits));
                        if (digit < 0) {
                            break;
                        }
                        value = value * 16 + digit;
                    }
                }
                if (digits < 4) {
                    // Malformed: the engine refuses it.
                    ++m_pos;
                    continue;
                }
                word += QChar(value);
                m_pos += 6;
            } else if (isIdentifierPart(c)) {
                word += c;
                ++m_pos;
            } else {
                break;
            }
        }
        return word;
    }

    void word() {
        beginToken();
        const int start = m_pos;
        const QString text = readIdentifier();
        // After a dot or as a property's name a reserved word is a plain name: a.function starts
        // no function and {while: 1} no loop.
        const bool name = m_afterDot || atPropertyName();
        const bool keyword = !name && isKeyword(text);
        const bool statementStart = m_statementStart;
        m_propertyName = false;
        if (name && !m_afterDot && (text == QLatin1String("get") || text == QLatin1String("set")) &&
                m_function == Function::None) {
            // A getter or setter unless the name itself follows.
            const QChar next = at(nextSignificant(m_pos));
            if (next != QLatin1Char(':') && next != QLatin1Char(',') && next != QLatin1Char('}') &&
                    next != QLatin1Char('(')) {
                // In {get x() {}} the state goes from AccessorName here to Keyword at x,
                // InParameters at "(" and Parameters at ")", so the "{" after it is known as a
                // body and gets the statement. The return skips the rest because the word get is
                // neither an operand nor the name itself.
                m_function = Function::AccessorName;
                m_functionExpression = true;
                m_endsExpression = false;
                m_statementStart = false;
                m_previousWord = text;
                endToken();
                return;
            }
        }
        if (!keyword && !name && text == QLatin1String("eval") && !m_afterDot) {
            // Called before the previous word and keyword are overwritten at the end, since eval()
            // looks at both.
            eval(start);
        }
        functionHead(true);
        if (keyword && text == QLatin1String("function")) {
            m_function = Function::Keyword;
            // After an operand it can only start a statement (the line
            // ended before it).
            m_functionExpression = !statementStart && !m_endsExpression;
        }
        // Without brackets of its own, "in" cannot stand in the first part of a counting loop, so
        // here it marks a for-in. After a ";" it is the ordinary operator, and so is a second "in"
        // within the object's expression; neither is wrapped.
        if (keyword && text == QLatin1String("in") && innermost() &&
                innermost()->kind == Open::ForHead && !innermost()->forLoop &&
                !innermost()->forIn) {
            innermost()->forIn = true;
            // "for (k in o)" becomes "for (k in "".__tarvoScriptNames((o)))"; the closing pair is
            // added at the head's ")". The doubled bracket keeps "a, b" one expression instead of
            // two arguments.
            insert(nextSignificant(m_pos), QStringLiteral("\"\".__tarvoScriptNames(("));
        }
        if (keyword) {
            // These keywords are values, so a "/" after them divides. After the others, such as
            // typeof or return, an operand is expected and a "/" begins a regular expression.
            m_endsExpression = text == QLatin1String("this") || text == QLatin1String("null") ||
                    text == QLatin1String("true") || text == QLatin1String("false");
            // After these words a "{" opens a block, not an object literal.
            m_statementStart = text == QLatin1String("else") || text == QLatin1String("do") ||
                    text == QLatin1String("try") || text == QLatin1String("finally");
            m_restricted = text == QLatin1String("return") || text == QLatin1String("break") ||
                    text == QLatin1String("continue") || text == QLatin1String("throw");
        } else {
            m_endsExpression = true;
            m_statementStart = false;
        }
        // Left empty for a name, so the bracket in a.while(x) is an ordinary call and gets no loop
        // check. The previous word is kept for names too.
        m_previousKeyword = keyword ? text : QString();
        m_previousWord = text;
        endToken();
    }

    // A word or operand in a function's head: its name, its parameters.
    void functionHead(bool isWord) {
        // A head survives just the tokens that can stand in it. A string or number ends it after
        // the keyword or among the parameters, but is a valid name for an accessor, as in {get
        // "x"() {}}, and so moves that on to Keyword, where the "(" is awaited.
        switch (m_function) {
        case Function::Keyword:
        case Function::InParameters:
            if (!isWord) {
                m_function = Function::None;
            }
            break;
        case Function::AccessorName:
            m_function = Function::Keyword;
            break;
        case Function::Parameters:
        case Function::None:
            m_function = Function::None;
            break;
        }
    }

    // The word eval at start, just read: a call of it gets the text it is
    // given checked, and learns that it was called by its name.
    void eval(int start) {
        Q_UNUSED(start);
        // In "new eval(...)", after var and in a function's head the word is no direct call, so
        // its bracket is left as it is.
        if (m_previousKeyword == QLatin1String("new") || m_previousWord == QLatin1String("var") ||
                m_function != Function::None) {
            return;
        }
        if (at(nextSignificant(m_pos)) == QLatin1Char('(')) {
            m_evalCall = true;
        }
    }

    // Looks ahead without moving the scanner or noting line ends, so it can be called in the
    // middle of a token's handling. Gives m_size when nothing but space and comments is left,
    // where at() returns the null character and comparisons with a sign fail.
    int nextSignificant(int pos) const {
        while (pos < m_size) {
            const QChar c = m_text.at(pos);
            if (isSpace(c) || isLineEnd(c)) {
                ++pos;
            } else if (c == QLatin1Char('/') && at(pos + 1) == QLatin1Char('/')) {
                while (pos < m_size && !isLineEnd(m_text.at(pos))) {
                    ++pos;
                }
            } else if (c == QLatin1Char('/') && at(pos + 1) == QLatin1Char('*')) {
                const int end = m_text.indexOf(QLatin1String("*/"), pos + 2);
                pos = end < 0 ? m_size : end + 2;
            } else {
                return pos;
            }
        }
        return m_size;
    }

    void punctuator(QChar c) {
        beginToken();
        // These copies hold the state that this token found; the members are already being reset
        // for the next one.
        const bool endedExpression = m_endsExpression;
        const bool statementStart = m_statementStart;
        const bool lineBreak = m_lineBreak;
        const QString previousKeyword = m_previousKeyword;
        m_previousKeyword.clear();
        m_previousWord.clear();
        m_propertyName = false;
        // From here on m_pos is behind the sign, so m_pos - 1 is its place: an insertion there
        // goes before it, one at m_pos after it.
        ++m_pos;
        // Both stay false for operators such as "=" or "*": an operand must follow, so a "/"
        // starts a regular expression and a "{" an object literal. Longer operators need no
        // reading as a whole, as each of their signs leads to the same state.
        bool endsExpression = false;
        bool nextStatementStart = false;
        // Where a function's head goes on: "(" after its keyword and name,
        // "," and ")" among its parameters, "{" after them.
        bool body = false;
        switch (m_function) {
        case Function::Keyword:
            if (c != QLatin1Char('(')) {
                m_function = Function::None;
            }
            break;
        case Function::InParameters:
            if (c != QLatin1Char(',') && c != QLatin1Char(')')) {
                m_function = Function::None;
            }
            break;
        case Function::Parameters:
            // A "{" directly after the parameters' ")" is the body. Anything else there drops the
            // head without inserting.
            body = c == QLatin1Char('{');
            m_function = Function::None;
            break;
        case Function::AccessorName:
        case Function::None:
            m_function = Function::None;
            break;
        }
        // The two signs are read as one because they can leave an operand: in "a++ / 2" the "/"
        // divides, whereas after a single "+" it would begin a literal. In "a+++b" the first two
        // are taken, as the language does.
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && at(m_pos) == c) {
            ++m_pos;
            // Postfix on an operand on the same line; else prefix.
            endsExpression = endedExpression && !lineBreak;
        } else if (c == QLatin1Char('(')) {
            openParenthesis(previousKeyword);
        } else if (c == QLatin1Char(')')) {
            if (!m_open.empty()) {
                // Copied, since the entry is gone after the pop and its kind and flags are still
                // needed.
                const Opened open = m_open.back();
                m_open.pop_back();
                switch (open.kind) {
                case Open::EvalCall:
                    // Closes the inserted call before eval's own bracket: "eval(x)" has become
                    // "eval("".__tarvoScriptEvalText(eval, x))".
                    insert(m_pos - 1, QStringLiteral(")"));
                    endsExpression = true;
                    break;
                case Open::Condition:
                    // So a "{" after "if (a)" opens a block and a "/" starts a regular expression,
                    // while after the ")" of a call or group it divides.
                    nextStatementStart = true;
                    break;
                case Open::ForHead:
                    if (open.forIn) {
                        // Closes the two brackets opened after "in" first and only then adds the
                        // check before the body: insert takes positions in rising order.
                        insert(m_pos - 1, QStringLiteral("))"));
                        if (!m_loopCheck.isEmpty()) {
                            insert(nextSignificant(m_pos),
                                    loopCondition(LoopCondition::BeforeBody, m_loopCheck));
                        }
                    }
                    nextStatementStart = true;
                    break;
                case Open::Params:
                    // Still InParameters if nothing but words and commas came since the "(".
                    // Otherwise the head was dropped, and the next "{" is judged like any other.
                    if (m_function == Function::InParameters) {
                        m_function = Function::Parameters;
                    }
                    break;
                default:
                    endsExpression = true;
                    break;
                }
            } else {
                // A ")" without a partner does not stop the scan; it is taken as the end of an
                // operand.
                endsExpression = true;
            }
        } else if (c == QLatin1Char('[')) {
            m_open.push_back({Open::Bracket});
        } else if (c == QLatin1Char(']')) {
            // The kind is not compared with the bracket: in a program that parses, brackets close
            // in the reverse order of their opening.
            if (!m_open.empty()) {
                m_open.pop_back();
            }
            endsExpression = true;
        } else if (c == QLatin1Char('{')) {
            if (body) {
                // The kind decides what follows the body's "}": after a function in an expression
                // a "/" divides, after a declared one it starts a regular expression.
                m_open.push_back({m_functionExpression ? Open::ExpressionBody : Open::Body});
                // Directly behind the "{", so the count goes down on entry, before the body's own
                // first statement and also in an empty body.
                insert(m_pos, m_statement);
                nextStatementStart = true;
            } else if (statementStart || endedExpression) {
                // An object literal cannot follow an operand, so after one the "{" must open a
                // block of a new statement, as when a line end has closed the one before.
                m_open.push_back({Open::Block});
                nextStatementStart = true;
            } else {
                m_open.push_back({Open::Object});
                m_propertyName = true;
            }
        } else if (c == QLatin1Char('}')) {
            Open kind = Open::Block;
            if (!m_open.empty()) {
                kind = m_open.back().kind;
                m_open.pop_back();
            }
            // "x = {} / 2" divides, while after the "}" of a block, as in "if (a) {} /b/.test(c)",
            // the "/" begins a literal.
            if (kind == Open::Object || kind == Open::ExpressionBody) {
                endsExpression = true;
            } else {
                nextStatementStart = true;
            }
        } else if (c == QLatin1Char(';')) {
            nextStatementStart = true;
            if (innermost() && innermost()->kind == Open::ForHead) {
                // Reached for the first ";" of the head, behind which the condition stands: "for
                // (i = 0; i < n; ++i)" becomes "for (i = 0; CHECK, i < n; ++i)", with CHECK for
                // the loop check. In "for (;;)" the next sign is another ";", and the check takes
                // the empty condition's place.
                if (!innermost()->forLoop && !m_loopCheck.isEmpty()) {
                    const int condition = nextSignificant(m_pos);
                    const bool empty = at(condition) == QLatin1Char(';');
                    insert(condition,
                            loopCondition(empty ? LoopCondition::InsteadOfCondition
                                                : LoopCondition::BeforeCondition,
                                    m_loopCheck));
                }
                // Keeps the second ";" from inserting again and an "in" within the condition from
                // being taken for a for-in.
                innermost()->forLoop = true;
            }
        } else if (c == QLatin1Char(',')) {
            if (innermost() && innermost()->kind == Open::EvalCall) {
                // Only the text eval runs is checked; the others stay.
                insert(m_pos - 1, QStringLiteral(")"));
                // With the kind changed, further commas and the closing bracket insert nothing
                // more: "eval(x, y)" becomes "eval("".__tarvoScriptEvalText(eval, x), y)".
                innermost()->kind = Open::Paren;
            }
            // In an object literal a name follows the comma; in calls, arrays and declarations an
            // operand or a variable does.
            m_propertyName = innermost() && innermost()->kind == Open::Object;
        } else if (c == QLatin1Char('?')) {
            if (innermost()) {
                ++innermost()->ternaries;
            }
        } else if (c == QLatin1Char(':')) {
            Opened* pOpen = innermost();
            // In "x ? {a: 1} : {b: 2}" the "?" is counted on the outer level, the ":" after a
            // finds no "?" within its braces and belongs to the object, and the next ":" uses up
            // the count. What follows it is an operand, so the last "{" is again an object and not
            // a block.
            if (pOpen && pOpen->ternaries > 0) {
                --pOpen->ternaries;
            } else if (!pOpen || pOpen->kind != Open::Object) {
                // A label or a case: a statement follows.
                nextStatementStart = true;
            }
        } else if (c == QLatin1Char('.')) {
            // Returns without endToken(), which would clear this flag before the name after the
            // dot is read.
            m_afterDot = true;
            m_endsExpression = false;
            m_statementStart = false;
            m_lineBreak = false;
            return;
        }
        m_endsExpression = endsExpression;
        m_statementStart = nextStatementStart;
        endToken();
    }

    void openParenthesis(const QString& previousKeyword) {
        // The parameters' bracket comes before all other cases, so the name of a function cannot
        // be mistaken for a call.
        if (m_function == Function::Keyword) {
            m_function = Function::InParameters;
            m_open.push_back({Open::Params});
            m_evalCall = false;
            return;
        }
        m_function = Function::None;
        if (m_evalCall) {
            m_evalCall = false;
            // With no argument the inserted text must not end in a comma, since "(eval, )" would
            // not parse. The first parameter hands the function that the name eval stands for at
            // this place to the checking one.
            const bool noArguments = at(nextSignificant(m_pos)) == QLatin1Char(')');
            insert(m_pos,
                    noArguments ? QStringLiteral("\"\".__tarvoScriptEvalText(eval")
                                : QStringLiteral("\"\".__tarvoScriptEvalText(eval, "));
            m_open.push_back({Open::EvalCall});
            return;
        }
        if (previousKeyword == QLatin1String("for")) {
            m_open.push_back({Open::ForHead});
        } else if (previousKeyword == QLatin1String("while")) {
            m_open.push_back({Open::Condition});
            if (!m_loopCheck.isEmpty()) {
                // Serves "do ... while (x)" as well, whose bracket follows the same keyword.
                // "while (x)" becomes "while (CHECK, x)", so each turn counts before the condition
                // is read.
                insert(m_pos, loopCondition(LoopCondition::BeforeCondition, m_loopCheck));
            }
        } else if (previousKeyword == QLatin1String("if") ||
                previousKeyword == QLatin1String("with") ||
                previousKeyword == QLatin1String("catch") ||
                previousKeyword == QLatin1String("switch")) {
            m_open.push_back({Open::Condition});
        } else {
            m_open.push_back({Open::Paren});
        }
    }

    // An unescaped line end closes the string as the quote does, so a broken string cannot swallow
    // the rest of the program. A backslash as the very last character leaves m_pos beyond m_size,
    // which the tests with "<" take as the end.
    void skipString(QChar quote) {
        ++m_pos;
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\\')) {
                ++m_pos;
                // An escaped line end goes on, CR LF as one.
                if (at(m_pos) == QLatin1Char('\r') && at(m_pos + 1) == QLatin1Char('\n')) {
                    ++m_pos;
                }
                ++m_pos;
            } else if (c == quote || isLineEnd(c)) {
                ++m_pos;
                return;
            } else {
                ++m_pos;
            }
        }
    }

    // False, at the "/" still, when no literal ends on this line: then it
    // is a division.
    bool skipRegex() {
        bool inClass = false;
        for (int pos = m_pos + 1; pos < m_size; ++pos) {
            const QChar c = m_text.at(pos);
            if (isLineEnd(c)) {
                return false;
            }
            if (c == QLatin1Char('\\')) {
                if (isLineEnd(at(pos + 1))) {
                    return false;
                }
                ++pos;
            } else if (c == QLatin1Char('[')) {
                inClass = true;
            } else if (c == QLatin1Char(']')) {
                inClass = false;
            } else if (c == QLatin1Char('/') && !inClass) {
                m_regexStart = m_pos;
                m_regexEnd = pos;
                m_pos = pos + 1;
                // The flags are taken as any run of name characters, valid or not; judging them is
                // left to whoever receives them.
                while (m_pos < m_size && isIdentifierPart(m_text.at(m_pos))) {
                    ++m_pos;
                }
                return true;
            }
        }
        return false;
    }

    // The literal just skipped, from m_regexStart, by its expression.
    void replaceRegex() {
        // Without a function for the literals they remain in the text as written, but have still
        // been skipped as one operand.
        if (!m_regexLiteral) {
            return;
        }
        const QStringView text(m_text);
        // For "/a+/gi" at 0 the second "/" is at 3 and m_pos is 6: the body is 2 characters from
        // 1, "a+", and the flags are 6 - 3 - 1 = 2 characters from 4, "gi".
        const QStringView body = text.mid(m_regexStart + 1, m_regexEnd - m_regexStart - 1);
        const QStringView flags = text.mid(m_regexEnd + 1, m_pos - m_regexEnd - 1);
        QString expression = m_regexLiteral(body.toString(), flags.toString());
        if (m_previousKeyword == QLatin1String("new")) {
            // Not the callee: "new" of the literal, which is no constructor.
            expression = QLatin1Char('(') + expression + QLatin1Char(')');
        }
        insert(m_regexStart, expression);
        // insert has copied the text up to the literal; moving m_copied behind it leaves the
        // literal itself out of the result. Elsewhere text is added to the program, not taken from
        // it.
        m_copied = m_pos;
    }

    // Letters are taken along, which covers 0x1F and the exponent of 1e5; a sign belongs to the
    // number just after an e, as in 1.5e+3. Looking one character back is possible because the
    // first character is a digit or a dot, so a sign is met at the second or later.
    void skipNumber() {
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos);
            if (c.isLetterOrNumber() || c == QLatin1Char('.')) {
                ++m_pos;
            } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) &&
                    (m_text.at(m_pos - 1) == QLatin1Char('e') ||
                            m_text.at(m_pos - 1) == QLatin1Char('E'))) {
                ++m_pos;
            } else {
                return;
            }
        }
    }

    const QString& m_text;
    const int m_size;
    const QString& m_statement;
    const RegexLiteralExpression& m_regexLiteral;
    const QString& m_loopCheck; // empty: loops are left as they are
    int m_pos = 0;
    int m_regexStart = 0; // of the last literal: its "/"s
    int m_regexEnd = 0;
    bool m_endsExpression = false; // a "/" now divides
    // True at the beginning, so a program that starts with "{" starts with a block.
    bool m_statementStart = true;  // a "{" now opens a block
    bool m_lineBreak = false;      // before the coming token
    bool m_atLineStart = true;
    bool m_restricted = false; // after return, break, continue, throw
    bool m_afterDot = false;
    bool m_propertyName = false; // the coming token names a property
    QString m_previousKeyword;
    QString m_previousWord;
    // One state is enough without a stack: a head holds just names, commas and brackets, and is
    // finished before its body can begin another function.
    Function m_function = Function::None;
    // Set together with the start of a head and read at its "{", where it picks the kind of the
    // body.
    bool m_functionExpression = false;
    std::vector<Opened> m_open;
    // A Block, so a ":" outside all brackets that no "?" waits for is read as a label's and a
    // statement follows. It is not in m_open and so is not popped by a bracket without a partner.
    Opened m_topLevel{Open::Block};
    bool m_evalCall = false; // the next "(" calls eval
    QString m_result;
    int m_copied = 0; // of the text, into the result
};

} // namespace

// The scanner is a temporary that refers to the arguments and ends with this expression. An empty
// loopCheck leaves out the checks in loops, but a for-in's object is wrapped all the same.
QString insertScriptChecks(const QString& program,
        const QString& statement,
        const RegexLiteralExpression& regexLiteral,
        const QString& loopCheck) {
    return Scanner(program, statement, regexLiteral, loopCheck).run();
}

// For a check name X this gives: if (!--"".X.n) "".X.c(); The counter is reached through an empty
// string literal and thus through String.prototype, so no variable of the script can hide it.
QString scriptCheckStatement(const QString& checkName) {
    return QStringLiteral("if (!--\"\".%1.n) \"\".%1.c();").arg(checkName);
}

// A turn may take more than 1 off the count and jump over zero, so the test is for "> 0" and not
// for zero itself. The function c returns nothing, so the whole is undefined when the check ran;
// the three forms of loopCondition are made so that this does not alter the loop.
QString scriptLoopCheck(const QString& checkName) {
    return QStringLiteral("((\"\".%1.n -= %2) > 0 || \"\".%1.c())")
            .arg(checkName)
            .arg(kCallsPerLoopTurn);
}

QString loopCondition(LoopCondition where, const QString& loopCheck) {
    switch (where) {
    case LoopCondition::BeforeCondition:
        // The comma operator throws the check's value away, and the loop's own condition decides.
        return loopCheck + QStringLiteral(", ");
    case LoopCondition::InsteadOfCondition:
        // An empty condition counts as true, so the replacement must be true too: the 1 takes over
        // when the check ran and gave undefined.
        return loopCheck + QStringLiteral(" || 1");
    case LoopCondition::BeforeBody:
        // Whatever the check gives, the body runs.
        return QStringLiteral("if (") + loopCheck + QStringLiteral(", 0) ; else ");
    }
    return QString();
}

// Call it once per engine, before its scripts run: the installer takes the built-ins that it finds
// at that moment for the originals and calls them from its wrappers. It also defines fixed names
// on String.prototype that are neither writable nor configurable, so a second run could not
// replace them.
void boundBuiltIns(QScriptEngine* pEngine,
        const QScriptValue& refuse,
        const QScriptValue& instrument,
        const QScriptValue& checkedEval,
        const QScriptValue& evalText,
        const QScriptValue& check,
        const QString& checkName,
        const BuiltInBounds& bounds) {
    QScriptValue install = pEngine->evaluate(QString::fromUtf8(kBoundedBuiltIns));
    const QString loopCheck = scriptLoopCheck(checkName);
    QScriptValue loopTexts = pEngine->newArray(3);
    loopTexts.setProperty(0, loopCondition(LoopCondition::BeforeCondition, loopCheck));
    loopTexts.setProperty(1, loopCondition(LoopCondition::InsteadOfCondition, loopCheck));
    loopTexts.setProperty(2, loopCondition(LoopCondition::BeforeBody, loopCheck));
    // The arguments are matched by place with the parameters at the head of the installer script,
    // so both lists must be changed together. The global object is passed as "this", which the
    // installer uses to replace eval, Function, parseInt and the other global functions.
    const QScriptValue counter = install.call(pEngine->globalObject(),
            {refuse,
                    instrument,
                    checkedEval,
                    evalText,
                    check,
                    checkName,
                    scriptCheckStatement(checkName),
                    pEngine->newFunction(jsonShapeFromScript, 1),
                    bounds.maxElements,
                    bounds.maxLength,
                    bounds.maxNames,
                    bounds.callsPerCheck,
                    kWorkPerCall,
                    kMaxArguments,
                    kMaxScriptProgramLength,
                    kMaxDepth,
                    pEngine->newFunction(findTextFromScript, 4),
                    kEngineSearchPatternLength,
                    loopTexts});
    // The engine owns the new object through the QObject parent, so no pointer is kept here. It,
    // the regular expression searches and the inserted checks all count on the one object that the
    // installer returned, and any of them can bring on the check.
    new WorkCounter(pEngine, counter);
    countRegexSearchesOn(pEngine, counter);
}

// For native code that works for a script, called on the engine's own thread because the table is
// kept per thread. Does nothing for an engine that boundBuiltIns did not prepare. When the count
// runs out, the check is called from in here, so control goes back into the engine.
void chargeScriptWork(QScriptEngine* pEngine, qint64 work) {
    if (WorkCounter* pCounter = workCounters().value(pEngine, nullptr)) {
        pCounter->charge(work);
    }
}

