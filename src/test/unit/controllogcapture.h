#pragma once

#include "test/unit/messagecapture.h"

// The name under which the older tests capture log messages.
typedef MessageCapture ControlLogCapture;
