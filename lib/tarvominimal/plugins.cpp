// The entry point of the Vamp plug-in library "libtarvominimal".
#include <vamp-sdk/PluginAdapter.h>
#include <vamp/vamp.h>

#include "keydetectorplugin.h"
#include "tempotrackerplugin.h"

namespace {

// Static, because the host goes on using the descriptors these adapters own after the call
// returns.
Vamp::PluginAdapter<tarvominimal::TempoTrackerPlugin> s_tempoTracker;
Vamp::PluginAdapter<tarvominimal::KeyDetectorPlugin> s_keyDetector;

} // namespace

// The host looks this function up by its unmangled name and counts index up from 0 until it gets
// null, so the indices must have no gaps.
extern "C" __attribute__((visibility("default"))) const VampPluginDescriptor*
vampGetPluginDescriptor(unsigned int version, unsigned int index) {
    if (version < 1) {
        return nullptr;
    }
    switch (index) {
    case 0:
        return s_tempoTracker.getDescriptor();
    case 1:
        return s_keyDetector.getDescriptor();
    default:
        return nullptr;
    }
}
