#pragma once

namespace tarvo {

// Keeps the display awake during playback. Used from the GUI thread.
//
// The requests go to a system hook that takes the execution-state flags
// below. This platform has no such service in the system's dependencies,
// so the default hook does nothing and only the debug lines show the
// state; tests install their own hook to see the calls.
class ScreenSaverHelper final {
  public:
    enum ExecutionState : unsigned int {
        ES_SYSTEM_REQUIRED = 0x00000001,
        ES_DISPLAY_REQUIRED = 0x00000002,
        ES_CONTINUOUS = 0x80000000,
    };
    typedef void (*SystemHook)(unsigned int executionState);

    // Installs the hook (null restores the default) and returns the
    // previous one.
    static SystemHook setSystemHook(SystemHook hook);

    // Keeps the display on until uninhibitInternal; a second call while
    // inhibited does nothing.
    static void inhibitInternal();
    // Lets the display sleep again; does nothing when not inhibited.
    static void uninhibitInternal();
    // Resets the display's idle timer (controller input).
    static void triggerUserActivity();

    static bool isInhibited();

  private:
    ScreenSaverHelper() = delete;
};

} // namespace tarvo
