#pragma once

#include <QString>
#include <QStringList>

// Declares that many locals: a frame that reaches the script engine's own
// stack limit long before the checks' depth.
inline QString manyLocals(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("a%1").arg(i);
    }
    return QStringLiteral("var %1;").arg(names.join(','));
}
