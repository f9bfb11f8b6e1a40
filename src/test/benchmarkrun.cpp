/*
 * Looks through argv element by element; a null one never reaches strcmp().
 */
#include "test/benchmarkrun.h"

#include <cstring>

bool isBenchmarkRun(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--benchmark") == 0) {
            return true;
        }
    }
    return false;
}
