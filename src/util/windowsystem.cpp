/*
 * Judges by the application object and Qt's platform name; before a QApplication exists, or with a
 * console application, the cast gives null and the answer is false.
 */
#include "util/windowsystem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>

namespace tarvo {

bool hasWindowSystem() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace tarvo
