/*
 * Defines the counter of live states, which starts at zero.
 */
#include "test/unit/effectstesthelpers.h"

std::atomic<int> CountedEffectState::s_alive{0};
