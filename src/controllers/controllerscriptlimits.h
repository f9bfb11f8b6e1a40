#pragma once

#include <QtGlobal>

// What the scripts of one controller's preset may take. A preset is
// outside input: past any limit its engine is stopped and the controller
// disabled, so that it cannot hang or exhaust the program.
struct ControllerScriptLimits {
    // One run (a call of the preset's code from outside).
    int runMillis = 2000;
    qint64 memoryBytes = qint64{256} * 1024 * 1024;
    // All runs within any window of that length.
    qint64 windowScriptMillis = 4000;
    qint64 windowMillis = 10000;
    // Times are of the controller thread's processor time. Timers that
    // run at once, calls nested in one another (a callback that runs
    // callbacks) and callbacks that cause one another in a row (a callback
    // that changes a control it or another preset's callback is connected
    // to).
    int maxTimers = 500;
    int maxDepth = 50;
    int maxChain = 1000;
};
