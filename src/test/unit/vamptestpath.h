#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>

namespace vamptest {

// Puts the folder of the test Vamp plug-ins (<build>/test-vamp-plugins)
// into "VAMP_PATH" before the plug-in loader first searches it.
inline void addTestPluginPath() {
    const QByteArray dir = QDir(QCoreApplication::applicationDirPath())
                                   .absoluteFilePath("test-vamp-plugins")
                                   .toLocal8Bit();
    const QByteArray current = qgetenv("VAMP_PATH");
    if (!current.split(':').contains(dir)) {
        qputenv("VAMP_PATH", current.isEmpty() ? dir : current + ':' + dir);
    }
}

} // namespace vamptest
