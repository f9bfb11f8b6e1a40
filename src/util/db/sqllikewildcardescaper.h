#pragma once

#include <QChar>
#include <QString>

// Escapes the LIKE wildcards "%" and "_" of a search text.
class SqlLikeWildcardEscaper final {
  public:
    SqlLikeWildcardEscaper() = delete;

    // Doubles every escape character, then puts it in front of every "%"
    // and "_" (except the one that is the escape character itself).
    static QString apply(const QString& text, QChar escapeCharacter);
};
