#pragma once

#include <QGuiApplication>
#include <gtest/gtest.h>

// For a test's SetUp: OpenGL widgets get a real context only on the X
// server fixture of ctest (Xvfb with Mesa). Elsewhere the test skips,
// unless the fixture's runner asks for OpenGL (TARVO_REQUIRE_OPENGL): then
// it fails.
#define TARVO_SKIP_WITHOUT_X_SERVER()                                                  \
    do {                                                                           \
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {             \
            if (qEnvironmentVariableIsSet("TARVO_REQUIRE_OPENGL")) {               \
                FAIL() << "no X server for the OpenGL tests";                      \
            }                                                                      \
            GTEST_SKIP() << "OpenGL tests run on the X server fixture";            \
        }                                                                          \
    } while (false)
