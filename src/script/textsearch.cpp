#include "script/textsearch.h"

#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>
#include <algorithm>
#include <cmath>

namespace {

// The text as it reads forwards, or backwards from its last unit.
struct Forwards {
    const QChar* pFirst;
    ushort operator[](qsizetype i) const {
        return pFirst[i].unicode();
    }
};
struct Backwards {
    const QChar* pLast;
    ushort operator[](qsizetype i) const {
        return pLast[-i].unicode();
    }
};

// The start of the pattern's maximal suffix by the order (or the opposite
// order) of its units, and the period of that suffix.
template <typename Text>
qsizetype maximalSuffix(Text pattern, qsizetype length, bool opposite, qsizetype* pPeriod) {
    qsizetype before = -1; // the suffix starts after it
    qsizetype candidate = 0;
    qsizetype k = 1;
    qsizetype period = 1;
    while (candidate + k < length) {
        const ushort a = pattern[before + k];
        const ushort b = pattern[candidate + k];
        if (a == b) {
            if (k == period) {
                candidate += period;
                k = 1;
            } else {
                ++k;
            }
        } else if (opposite ? a < b : a > b) {
            candidate += k;
            k = 1;
            period = candidate - before;
        } else {
            before = candidate++;
            k = 1;
            period = 1;
        }
    }
    *pPeriod = period;
    return before;
}

// The first place of pattern (not empty, at most as long as the text) in
// the text: at most some 2 (size + length) comparisons.
template <typename Text>
qsizetype twoWay(Text text, qsizetype size, Text pattern, qsizetype length) {
    qsizetype period = 0;
    qsizetype oppositePeriod = 0;
    qsizetype split = maximalSuffix(pattern, length, false, &period);
    const qsizetype oppositeSplit = maximalSuffix(pattern, length, true, &oppositePeriod);
    if (oppositeSplit > split) {
        split = oppositeSplit;
        period = oppositePeriod;
    }
    bool periodic = true;
    for (qsizetype i = 0; i <= split; ++i) {
        if (pattern[i] != pattern[i + period]) {
            periodic = false;
            break;
        }
    }
    // What a shift by the period leaves matched of the left half.
    qsizetype kept = 0;
    if (periodic) {
        kept = length - period;
    } else {
        period = std::max(split + 1, length - split - 1) + 1;
    }
    qsizetype memory = 0;
    for (qsizetype pos = 0; pos + length <= size;) {
        qsizetype k = std::max(split + 1, memory);
        while (k < length && pattern[k] == text[pos + k]) {
            ++k;
        }
        if (k < length) {
            pos += k - split;
            memory = 0;
            continue;
        }
        k = split + 1;
        while (k > memory && pattern[k - 1] == text[pos + k - 1]) {
            --k;
        }
        if (k <= memory) {
            return pos;
        }
        pos += period;
        memory = kept;
    }
    return -1;
}

int clamped(int from, int size) {
    return std::clamp(from, 0, size);
}

} // namespace

int findText(QStringView text, QStringView pattern, int from) {
    const int size = static_cast<int>(text.size());
    const int length = static_cast<int>(pattern.size());
    const int start = clamped(from, size);
    if (length > size - start) {
        return -1;
    }
    if (length == 0) {
        return start;
    }
    const qsizetype found = twoWay(Forwards{text.data() + start},
            size - start,
            Forwards{pattern.data()},
            length);
    return found < 0 ? -1 : start + static_cast<int>(found);
}

int findLastText(QStringView text, QStringView pattern, int from) {
    const int size = static_cast<int>(text.size());
    const int length = static_cast<int>(pattern.size());
    const int start = clamped(from, size);
    // The places at or before start: the text up to start + length, read
    // backwards, and the pattern backwards.
    const int end = static_cast<int>(std::min<qint64>(qint64{start} + length, size));
    if (length > end) {
        return -1;
    }
    if (length == 0) {
        return start;
    }
    const qsizetype found = twoWay(Backwards{text.data() + end - 1},
            end,
            Backwards{pattern.data() + length - 1},
            length);
    return found < 0 ? -1 : end - static_cast<int>(found) - length;
}

QScriptValue findTextFromScript(QScriptContext* pContext, QScriptEngine*) {
    const QString text = pContext->argument(0).toString();
    const QString pattern = pContext->argument(1).toString();
    const QScriptValue position = pContext->argument(2);
    const bool last = pContext->argument(3).toBool();
    const double number = position.isUndefined() ? qQNaN() : position.toNumber();
    int from;
    if (std::isnan(number)) {
        from = last ? text.size() : 0;
    } else {
        // Whole, towards zero; clamped to the text by the search.
        const double whole = std::trunc(number);
        from = whole < 0 ? -1 : whole > text.size() ? text.size() : static_cast<int>(whole);
    }
    return last ? findLastText(text, pattern, from) : findText(text, pattern, from);
}
