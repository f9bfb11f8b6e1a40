/*
 * Turns search text into a literal LIKE pattern.
 */
#include "util/db/sqllikewildcardescaper.h"

// static
QString SqlLikeWildcardEscaper::apply(const QString& text, QChar escapeCharacter) {
    QString escaped = text;
    // Has to run first: later it would double the escapes set before wildcards. With "!", "a_!"
    // becomes "a!_!!".
    escaped.replace(escapeCharacter, QString(2, escapeCharacter));
    const QChar percent(QLatin1Char('%'));
    const QChar underscore(QLatin1Char('_'));
    if (escapeCharacter != percent) {
        escaped.replace(percent, QString(escapeCharacter) + percent);
    }
    if (escapeCharacter != underscore) {
        escaped.replace(underscore, QString(escapeCharacter) + underscore);
    }
    return escaped;
}
