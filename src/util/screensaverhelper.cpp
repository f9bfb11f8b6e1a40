#include "util/screensaverhelper.h"

#include <QtDebug>
#include <atomic>

namespace tarvo {

namespace {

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
    return s_systemHook.exchange(hook ? hook : &noSystemService);
}

// static
void ScreenSaverHelper::inhibitInternal() {
    if (s_inhibited) {
        return;
    }
    callSystem(ES_DISPLAY_REQUIRED);
    callSystem(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    qDebug() << "screensaver inhibited";
    s_inhibited = true;
}

// static
void ScreenSaverHelper::uninhibitInternal() {
    if (!s_inhibited) {
        return;
    }
    callSystem(ES_CONTINUOUS);
    qDebug() << "screensaver uninhibited";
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
