#include "script/scriptchecks.h"

#include <QScriptEngine>
#include <QStringView>
#include <vector>

namespace {

// Wraps the built-ins whose single call could run long or grow without
// bound: each checks the sizes it is given before the original runs.
const char kBoundedBuiltIns[] = R"JS((function (refuse, instrument, instrumentProgram, check,
        maxElements, maxLength) {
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
    var escapes = /[\u0000-\u001f"\\]/;
    var test = RegExp.prototype.test;
    var textIndexOf = stringProto.indexOf;
    var objectToString = Object.prototype.toString;
    var textValueOf = stringProto.valueOf;

    // Through a property of its own that no script reaches, so that a
    // script that replaces Function.prototype.call sees no original.
    var hidden = [join, push, indexOf, pop, stringify, test, textIndexOf, objectToString,
            textValueOf];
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
        return length;
    }
    function checkLength(length, name) {
        if (length > maxLength) {
            refuse(name + " of more than " + maxLength + " characters");
        }
    }
    function checkStrings(self, args, name) {
        if (isText(self)) {
            checkLength(self.length, name);
        }
        for (var i = 0; i < args.length; ++i) {
            if (typeof args[i] === "string") {
                checkLength(args[i].length, name);
            }
        }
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
                arrayProto[key] = function () {
                    elementsOf(this, name);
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

    // String methods: the string and every string argument bounded; what
    // can grow past its input is bounded by what it may grow to.
    var special = {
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
                return call(original, self, texts);
            };
        },
    };
    Object.getOwnPropertyNames(stringProto).forEach(function (key) {
        var original = stringProto[key];
        // The searches are bounded where they run (see boundRegexBuiltIns).
        if (typeof original !== "function" || key === "constructor" || key === "toString" ||
                key === "valueOf" || key === "match" || key === "search" || key === "replace" ||
                key === "split") {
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

    // What the text would take, counted before it is made: every value
    // as often as it is reached, keys, and the indentation of each line.
    function stringifiedLength(value, space) {
        var gap = 0;
        if (typeof space === "number" || call(objectToString, space, []) === "[object Number]") {
            gap = max(0, min(10, floor(+space)));
        } else if (isText(space)) {
            gap = min(10, textOf(space).length);
        }
        var pending = [value, 0];
        var path = [];
        var total = 0;
        var nodes = 0;
        while (pending.length > 0) {
            var depth = call(pop, pending, []);
            var item = call(pop, pending, []);
            if (item === path) {
                call(pop, path, []);
                continue;
            }
            if (++nodes > maxElements) {
                refuse("JSON.stringify of more than " + maxElements + " values");
            }
            total += 4 + gap * depth;
            if (isText(item)) {
                var text = textOf(item);
                checkLength(text.length, "JSON.stringify");
                total += (call(test, escapes, [text]) ? 6 : 1) * text.length;
            } else if (item !== null && typeof item === "object") {
                if (call(indexOf, path, [item]) >= 0) {
                    return total;  // a cycle, which JSON.stringify refuses itself
                }
                call(push, path, [item]);
                call(push, pending, [path, depth]);
                if (isArray(item)) {
                    for (var i = elementsOf(item, "JSON.stringify") - 1; i >= 0; --i) {
                        call(push, pending, [item[i], depth + 1]);
                    }
                } else {
                    var names = keys(item);
                    for (var k = names.length - 1; k >= 0; --k) {
                        total += 6 * names[k].length;
                        call(push, pending, [item[names[k]], depth + 1]);
                    }
                }
            } else {
                total += 24;
            }
            checkLength(total, "JSON.stringify");
        }
        return total;
    }
    JSON.stringify = function (value, replacer, space) {
        stringifiedLength(value, space);
        return call(stringify, this, arguments);
    };
    // Functions made from text check as those of the program do.
    var makeFunction = hide(Function);
    var boundedFunction = function () {
        var texts = [];
        for (var i = 0; i < arguments.length; ++i) {
            texts[i] = textOf(arguments[i]);
        }
        if (texts.length === 0) {
            texts[0] = "";
        }
        texts[texts.length - 1] = instrument(texts[texts.length - 1]);
        return call(makeFunction, undefined, texts);
    };
    boundedFunction.prototype = makeFunction.prototype;
    makeFunction.prototype.constructor = boundedFunction;
    global.Function = boundedFunction;
    // So is the text that eval runs. Called by its name, eval still sees
    // the caller's variables; taken as a value, it becomes a function that
    // runs the checked text as other calls of eval do, in the global scope.
    var originalEval = global.eval;
    var checkedEval = function eval(text) {
        // A plain call: eval takes no other "this" than the global object.
        return originalEval(typeof text === "string" ? instrumentProgram(text) : text);
    };
    defineProperty(stringProto, "__tarvoScriptEvalText", {value: function (named, text) {
        return named === originalEval && typeof text === "string" ? instrumentProgram(text) : text;
    }});
    defineProperty(stringProto, "__tarvoScriptEvalValue", {value: function (value) {
        return value === originalEval ? checkedEval : value;
    }});

    // Where the functions' checks find it: a literal's prototype, which no
    // script can rebind, on a property no script can change.
    defineProperty(stringProto, "__tarvoScriptCheck", {value: check});
}))JS";

// After these words a "/" starts a regular expression, not a division.
bool precedesExpression(QStringView word) {
    static const char* const kWords[] = {"return", "typeof", "instanceof", "in", "new", "delete",
            "void", "throw", "case", "do", "else"};
    for (const char* pWord : kWords) {
        if (word == QLatin1String(pWord)) {
            return true;
        }
    }
    return false;
}

bool precedesStatement(QStringView word) {
    return word == QLatin1String("if") || word == QLatin1String("while") ||
            word == QLatin1String("for") || word == QLatin1String("with");
}

bool isIdentifierStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\');
}

bool isIdentifierPart(QChar c) {
    return isIdentifierStart(c) || c.isDigit() || c.category() == QChar::Mark_NonSpacing ||
            c.category() == QChar::Mark_SpacingCombining ||
            c.category() == QChar::Punctuation_Connector;
}

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) ||
            c == QChar(0x2029);
}

class Scanner {
  public:
    explicit Scanner(const QString& program)
            : m_text(program),
              m_size(program.size()) {
    }

    QString run(const QString& statement) {
        m_result.reserve(m_size + m_size / 16);
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos);
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
                while (m_pos < m_size && !isLineEnd(m_text.at(m_pos))) {
                    ++m_pos;
                }
            } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('*')) {
                const int end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                m_pos = end < 0 ? m_size : end + 2;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                skipString(c);
                significant(Token::Value);
            } else if (c == QLatin1Char('/') && regexAllowed() && skipRegex()) {
                significant(Token::Value);
            } else if (isIdentifierStart(c)) {
                const int start = m_pos;
                while (m_pos < m_size && isIdentifierPart(m_text.at(m_pos))) {
                    ++m_pos;
                }
                const QStringView previousWord = m_word;
                m_word = QStringView(m_text).mid(start, m_pos - start);
                if (m_word == QLatin1String("eval")) {
                    eval(start, previousWord);
                }
                significant(Token::Word);
                if (m_word == QLatin1String("function")) {
                    m_function = Function::Keyword;
                }
            } else if (c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit())) {
                skipNumber();
                significant(Token::Value);
            } else {
                ++m_pos;
                if (c == QLatin1Char('(')) {
                    openParenthesis();
                } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
                    m_open.push_back(Open::Other);
                } else if (c == QLatin1Char(',') && !m_open.empty() &&
                        m_open.back() == Open::EvalCall) {
                    // Only the text eval runs is checked; the others stay.
                    insert(m_pos - 1, QStringLiteral(")"));
                    m_open.back() = Open::Other;
                } else if ((c == QLatin1Char(']') || c == QLatin1Char('}')) && !m_open.empty()) {
                    m_open.pop_back();
                } else if (c == QLatin1Char(')') && !m_open.empty()) {
                    const Open open = m_open.back();
                    m_open.pop_back();
                    if (open == Open::EvalCall) {
                        insert(m_pos - 1, QStringLiteral(")"));
                    } else if (open == Open::StatementFollows) {
                        significant(Token::Punctuator, c);
                        m_last = Token::None;
                        continue;
                    }
                }
                if (c == QLatin1Char('{') && m_function == Function::Parameters) {
                    insert(m_pos, statement);
                }
                significant(Token::Punctuator, c);
            }
        }
        m_result += QStringView(m_text).mid(m_copied);
        return m_result;
    }

  private:
    enum class Token { None, Word, Value, Punctuator };
    // An open "(", "[" or "{": after "if (...)" and the like a statement
    // follows; in a call of eval, its first argument is being read.
    enum class Open { Other, StatementFollows, EvalCall };
    // Where a function's head has got to: its keyword, the "(" of its
    // parameters, their ")"; its body's "{" follows.
    enum class Function { None, Keyword, InParameters, Parameters };

    QChar peek(int offset) const {
        return m_pos + offset < m_size ? m_text.at(m_pos + offset) : QChar();
    }

    // Copies the text up to pos, then adds the text.
    void insert(int pos, const QString& text) {
        m_result += QStringView(m_text).mid(m_copied, pos - m_copied);
        m_result += text;
        m_copied = pos;
    }

    // Where the next character after pos that is not space or in a comment
    // is; the size when none.
    int nextSignificant(int pos) const {
        while (pos < m_size) {
            const QChar c = m_text.at(pos);
            if (c.isSpace()) {
                ++pos;
            } else if (c == QLatin1Char('/') && pos + 1 < m_size &&
                    m_text.at(pos + 1) == QLatin1Char('/')) {
                while (pos < m_size && !isLineEnd(m_text.at(pos))) {
                    ++pos;
                }
            } else if (c == QLatin1Char('/') && pos + 1 < m_size &&
                    m_text.at(pos + 1) == QLatin1Char('*')) {
                const int end = m_text.indexOf(QLatin1String("*/"), pos + 2);
                pos = end < 0 ? m_size : end + 2;
            } else {
                return pos;
            }
        }
        return m_size;
    }

    QChar at(int pos) const {
        return pos < m_size ? m_text.at(pos) : QChar();
    }

    // The word eval at start, just read. A call of it gets the text it is
    // given checked; read as a value, it becomes a function that checks
    // the text too. A name being declared, assigned or named as a property
    // stays as it is.
    void eval(int start, QStringView previousWord) {
        if ((m_last == Token::Punctuator && m_lastPunctuator == QLatin1Char('.')) ||
                (m_last == Token::Word &&
                        (previousWord == QLatin1String("var") ||
                                previousWord == QLatin1String("function"))) ||
                m_function == Function::Keyword || m_function == Function::InParameters) {
            return;
        }
        const int next = nextSignificant(m_pos);
        if (at(next) == QLatin1Char('(')) {
            m_evalCall = true;
            return;
        }
        const bool key = at(next) == QLatin1Char(':') && m_last == Token::Punctuator &&
                (m_lastPunctuator == QLatin1Char('{') || m_lastPunctuator == QLatin1Char(','));
        const bool assigned = at(next) == QLatin1Char('=') && at(next + 1) != QLatin1Char('=');
        if (key || assigned) {
            return;
        }
        insert(start, QStringLiteral("\"\".__tarvoScriptEvalValue("));
        insert(m_pos, QStringLiteral(")"));
    }

    void openParenthesis() {
        if (m_evalCall) {
            m_evalCall = false;
            const bool noArguments = at(nextSignificant(m_pos)) == QLatin1Char(')');
            insert(m_pos,
                    noArguments ? QStringLiteral("\"\".__tarvoScriptEvalText(eval")
                                : QStringLiteral("\"\".__tarvoScriptEvalText(eval, "));
            m_open.push_back(Open::EvalCall);
            return;
        }
        m_open.push_back(m_last == Token::Word && precedesStatement(m_word)
                        ? Open::StatementFollows
                        : Open::Other);
    }

    void significant(Token token, QChar punctuator = QChar()) {
        switch (m_function) {
        case Function::None:
            break;
        case Function::Keyword:
            if (token == Token::Punctuator) {
                m_function = punctuator == QLatin1Char('(') ? Function::InParameters
                                                            : Function::None;
            } else if (token != Token::Word) {
                m_function = Function::None;
            }
            break;
        case Function::InParameters:
            if (token == Token::Punctuator && punctuator == QLatin1Char(')')) {
                m_function = Function::Parameters;
            } else if (token != Token::Word &&
                    !(token == Token::Punctuator && punctuator == QLatin1Char(','))) {
                m_function = Function::None;
            }
            break;
        case Function::Parameters:
            m_function = Function::None;
            break;
        }
        m_last = token;
        m_lastPunctuator = punctuator;
    }

    bool regexAllowed() const {
        switch (m_last) {
        case Token::None:
            return true;
        case Token::Value:
            return false;
        case Token::Word:
            return precedesExpression(m_word);
        case Token::Punctuator:
            return m_lastPunctuator != QLatin1Char(')') && m_lastPunctuator != QLatin1Char(']');
        }
        return true;
    }

    void skipString(QChar quote) {
        ++m_pos;
        while (m_pos < m_size) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('\\')) {
                m_pos += 2;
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
                ++pos;
            } else if (c == QLatin1Char('[')) {
                inClass = true;
            } else if (c == QLatin1Char(']')) {
                inClass = false;
            } else if (c == QLatin1Char('/') && !inClass) {
                m_pos = pos + 1;
                while (m_pos < m_size && isIdentifierPart(m_text.at(m_pos))) {
                    ++m_pos;
                }
                return true;
            }
        }
        return false;
    }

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
    int m_pos = 0;
    Token m_last = Token::None;
    QChar m_lastPunctuator;
    QStringView m_word;
    Function m_function = Function::None;
    std::vector<Open> m_open;
    bool m_evalCall = false; // the next "(" calls eval
    QString m_result;
    int m_copied = 0; // of the text, into the result
};

} // namespace

QString insertScriptChecks(const QString& program, const QString& statement) {
    return Scanner(program).run(statement);
}

void boundBuiltIns(QScriptEngine* pEngine,
        const QScriptValue& refuse,
        const QScriptValue& instrument,
        const QScriptValue& instrumentProgram,
        const QScriptValue& check,
        int maxElements,
        int maxLength) {
    QScriptValue install = pEngine->evaluate(QString::fromUtf8(kBoundedBuiltIns));
    install.call(pEngine->globalObject(),
            {refuse, instrument, instrumentProgram, check, maxElements, maxLength});
}
