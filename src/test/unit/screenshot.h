#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QtGlobal>

// Keeps a picture a test painted, for looking at it: as <name>.png in the
// folder that TARVO_SCREENSHOT_DIR names, and nowhere without it.
inline void saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("TARVO_SCREENSHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return;
    }
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
