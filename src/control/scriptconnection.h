#pragma once

#include <QScriptValue>
#include <QString>
#include <QUuid>

#include "preferences/configkey.h"

class ControllerEngine;

// One script callback bound to a control. A plain value, copied freely;
// two records are the same connection when their ids are equal.
struct ScriptConnection {
    ConfigKey key;
    QUuid id;
    QScriptValue callback;
    ControllerEngine* engine = nullptr;
    QScriptValue thisObject;

    // Runs the callback once with (value, group, item); a callback that
    // fails is logged and its exception cleared. The chain is the link of
    // a chain of callbacks that the call is (see ScriptBudget); nothing
    // runs once the engine's budget is spent.
    void executeCallback(double value, int chain = 0) const;

    QString idText() const {
        return id.toString();
    }
    bool operator==(const ScriptConnection& other) const {
        return id == other.id;
    }
    bool operator!=(const ScriptConnection& other) const {
        return !(*this == other);
    }
};
