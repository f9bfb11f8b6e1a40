#pragma once

#include <QString>

// The players of the program. Inline so that the engine can name deck
// groups without linking the players.
class PlayerManager {
  public:
    // "[Channel1]" for deck 0.
    static QString deckGroupName(int i) {
        return QStringLiteral("[Channel%1]").arg(i + 1);
    }
};
