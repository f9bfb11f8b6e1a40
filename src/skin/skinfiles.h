#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "util/outsidefile.h"

// The files a skin names (templates, style sheets, pictures, scripts),
// read through OutsideFile inside the skin's own folder and the program's
// resource folder. A refused file is named in a warning with its limit and
// left out; the rest of the skin loads. GUI thread.
class SkinFiles {
  public:
    // Set when a skin starts loading; until then only the program's
    // compiled-in resources are read.
    static void setFolders(const QString& skinPath, const QString& resourcePath);
    static void setFolders(const QStringList& folders);
    static QStringList folders();

    // The bytes of a named file, or false with a warning naming the file
    // and the limit (also when it is missing). *pPath: the file read.
    static bool read(const QString& name, OutsideFile::Kind kind, QByteArray* pBytes,
            QString* pPath = nullptr);

    // A picture, scaled by scaleFactor, through the bounded image reader
    // and (for an SVG) the checks of outside XML; null with a warning when
    // refused. *pFound is No, without a warning, when no such file exists.
    static QImage readImage(const QString& name, double scaleFactor = 1.0,
            OutsideFile::Found* pFound = nullptr);
    // The same inside the given folders.
    static QImage readImage(const QString& name, const QStringList& folders,
            double scaleFactor, OutsideFile::Found* pFound);

    // The style sheet with each url() that names a file outside the
    // folders, or a picture that the image reader refuses, replaced by
    // none (with a warning); Qt reads the pictures of a style sheet itself.
    static QString checkStyleUrls(const QString& style);
};
