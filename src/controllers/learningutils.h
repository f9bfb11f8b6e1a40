#pragma once

#include <QList>
#include <QPair>

#include "controllers/midimessage.h"
#include "preferences/configkey.h"

// Turns the messages captured while the user worked one physical control
// into the input mappings that bind it to a target control. Stateless;
// called on the user-interface thread.
class LearningUtils {
  public:
    // Empty exactly when messages is empty. Each message is its key and
    // its value byte, in arrival order.
    static MidiInputMappings guessMidiInputMappings(const ConfigKey& control,
            const QList<QPair<MidiKey, unsigned char>>& messages);
};
