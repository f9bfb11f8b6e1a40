#pragma once

// True when an element of the argument vector, argv[0] included, is
// exactly "--benchmark" (byte-wise, case-sensitive; "--benchmark=1" does
// not count). The scan stops at the first match.
bool isBenchmarkRun(int argc, const char* const* argv);
