/*
 * Decides whether controller debug lines are written: a set switch wins, else the command-line
 * flag counts.
 */
#include "util/controllerdebug.h"

#include "util/cmdlineargs.h"

std::atomic<bool> controllerDebugSwitch{false};

bool controllerDebugEnabled() {
    if (controllerDebugSwitch.load(std::memory_order_relaxed)) {
        return true;
    }
    return CommandLineArgs::instance().getControllerDebug();
}
