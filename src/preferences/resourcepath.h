#pragma once

#include <QString>

// The directory of the built-in resource files, always ending in a slash:
// the command line's resource path, else the resource folder the build was
// made from while it exists, else "res" beside the program, else "res"
// beside a build directory whose name ends in "_build", else the program's
// directory.
QString computeResourcePath();

// The search above without the command line: buildResourceDir first when it
// is a directory, then the rules for the program directory. An empty
// program directory without a usable buildResourceDir gives an empty result.
QString findResourceDirectory(
        const QString& applicationDir, const QString& buildResourceDir = QString());
