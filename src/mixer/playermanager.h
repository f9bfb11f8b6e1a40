#pragma once

#include <QString>

#include "control/controlobject.h"
#include "preferences/configkey.h"

// The players of the program. Inline so that the engine can name deck
// groups without linking the players.
class PlayerManager {
  public:
    // "[Channel1]" for deck 0.
    static QString deckGroupName(int i) {
        return QStringLiteral("[Channel%1]").arg(i + 1);
    }

    // Whether the group is "[Channel" N "]" with a decimal N of at least 1;
    // stores N when pNumber is given.
    static bool isDeckGroup(const QString& group, int* pNumber = nullptr) {
        static const QString kPrefix = QStringLiteral("[Channel");
        if (!group.startsWith(kPrefix) || !group.endsWith(QLatin1Char(']'))) {
            return false;
        }
        const QString digits = group.mid(kPrefix.size(), group.size() - kPrefix.size() - 1);
        for (const QChar c : digits) {
            if (!c.isDigit()) {
                return false;
            }
        }
        bool ok = false;
        const int number = digits.toInt(&ok);
        if (!ok || number <= 0) {
            return false;
        }
        if (pNumber) {
            *pNumber = number;
        }
        return true;
    }

    // The current number of decks ("[Master]" "num_decks"); 0 while that
    // control does not exist.
    static int numDecks() {
        return static_cast<int>(ControlObject::get(ConfigKey("[Master]", "num_decks")));
    }
};
