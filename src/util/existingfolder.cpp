/*
 * Climbs from the cleaned absolute path one parent at a time until a folder turns up.
 */
#include "util/existingfolder.h"

#include <QDir>
#include <QFileInfo>

namespace tarvo {

QString existingFolderFor(const QString& path) {
    if (!path.isEmpty()) {
        QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
        while (!info.isDir()) {
            const QString parent = info.absolutePath();
            // The root is its own parent, so the climb must stop here or loop forever.
            if (parent == info.absoluteFilePath()) {
                break;
            }
            info = QFileInfo(parent);
        }
        if (info.isDir()) {
            return info.absoluteFilePath();
        }
    }
    return QDir::homePath();
}

} // namespace tarvo
