#pragma once

#include "util/types.h"

namespace tarvo {
class Logger;
}

// The floating-point set-up of the sound callback thread: denormals are
// treated as zero and results flushed to zero, so that filters decaying to
// silence do not slow down. Logs what it changes and whether it works,
// each check line prefixed by checkPrefix.
void enableDenormalsToZero(const tarvo::Logger& logger, const char* checkPrefix);
// Callback thread: the same without logging.
void setDenormalsToZero();
