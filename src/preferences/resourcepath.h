#pragma once

#include <QString>

// The directory of the built-in resource files, always ending in a slash:
// the command line's resource path, else "res" beside the program, else
// "res" beside a build directory whose name ends in "_build" (the program
// running from <repo>/<something>_build), else the program's directory.
QString computeResourcePath();

// The search above for a given program directory; empty input gives an
// empty result.
QString findResourceDirectory(const QString& applicationDir);
