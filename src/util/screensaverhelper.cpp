/*
 * Passes execution-state flags to a replaceable hook, which does nothing until one is set. A flag
 * drops repeated requests, so they do not nest: two inhibits are ended by one uninhibit.
 */
#include "util/screensaverhelper.h"

#include <atomic>

#include "util/logger.h"

namespace tarvo {

namespace {

const tarvo::Logger kLogger("ScreenSaverHelper");

void noSystemService(unsigned int /*executionState*/) {
}

std::atomic<ScreenSaverHelper::SystemHook> s_systemHook{&noSystemService};
bool s_inhibited = false; // GUI thread only

void callSystem(unsigned int executionState) {
    s_systemHook.load()(executionState);
}

} // namespace

// static
ScreenSaverHelper::SystemHook ScreenSaverHelper::setSystemHook(SystemHook hook) {
    // Null selects the empty function, so callSystem always has a target; the previous hook is
    // returned so that it can be put back.
    return s_systemHook.exchange(hook ? hook : &noSystemService);
}

// static
void ScreenSaverHelper::inhibitInternal() {
    if (s_inhibited) {
        return;
    }
    callSystem(ES_DISPLAY_REQUIRED);
    callSystem(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    if (Logger::debugEnabled()) {
        kLogger.debug() << "screensaver inhibited";
    }
    s_inhibited = true;
}

// static
void ScreenSaverHelper::uninhibitInternal() {
    if (!s_inhibited) {
        return;
    }
    // In the Windows meaning of the flags, ES_CONTINUOUS alone clears the lasting display and
    // system requirements.
    callSystem(ES_CONTINUOUS);
    if (Logger::debugEnabled()) {
        kLogger.debug() << "screensaver uninhibited";
    }
    s_inhibited = false;
}

// static
void ScreenSaverHelper::triggerUserActivity() {
    callSystem(ES_DISPLAY_REQUIRED);
}

// static
bool ScreenSaverHelper::isInhibited() {
    return s_inhibited;
}

} // namespace tarvo
