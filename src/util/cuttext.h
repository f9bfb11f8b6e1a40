#pragma once

#include <QString>
#include <QStringList>

namespace tarvo {

// Text from outside the program in a log line or a box (script output and
// error texts, controller input, quotes of files and replies) is cut to
// this many characters.
constexpr int kOutsideTextLength = 300;

// The text while it has at most maxLength characters; else its first
// maxLength characters (never half a surrogate pair) and a mark that it
// was cut, with its whole length. Header only: the skin's script plug-in,
// which links nothing of the program, cuts its lines with it too.
namespace detail {
inline QString cutTextOfLength(const QString& start, qint64 length, int maxLength) {
    int kept = maxLength > 0 ? maxLength : 0;
    if (kept > 0 && kept <= start.size() && start.at(kept - 1).isHighSurrogate()) {
        --kept;
    }
    return start.left(kept) + QStringLiteral(" \u2026 [cut, %1 characters in all]").arg(length);
}
} // namespace detail

inline QString cutText(const QString& text, int maxLength = kOutsideTextLength) {
    if (text.size() <= maxLength) {
        return text;
    }
    return detail::cutTextOfLength(text, text.size(), maxLength);
}

// The parts joined by blanks and cut as one text, without joining more of
// them than is kept.
inline QString cutJoinedText(const QStringList& parts, int maxLength = kOutsideTextLength) {
    QString start;
    qint64 length = 0;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            ++length;
            if (start.size() <= maxLength) {
                start.append(QLatin1Char(' '));
            }
        }
        length += parts.at(i).size();
        if (start.size() <= maxLength) {
            start.append(parts.at(i).left(maxLength + 1 - start.size()));
        }
    }
    if (length <= maxLength) {
        return start;
    }
    return detail::cutTextOfLength(start, length, maxLength);
}

} // namespace tarvo
