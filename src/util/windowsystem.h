#pragma once

namespace tarvo {

// True when a user can answer a box: a widget application on a platform
// that shows windows. Qt's offscreen and minimal platforms show nothing, so
// a modal box there would wait for ever.
bool hasWindowSystem();

} // namespace tarvo
