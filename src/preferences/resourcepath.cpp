#include "preferences/resourcepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "preferences/buildresourcedir.h"
#include "util/cmdlineargs.h"
#include "util/errordialoghandler.h"
#include "util/logger.h"

namespace {

// Without a name: the messages go out as their bare texts, gated by level.
const tarvo::Logger kLogger("");

// A plain file named "res" is no resource directory.
bool hasResourceSubdirectory(const QDir& dir) {
    return QFileInfo(dir.filePath(QStringLiteral("res"))).isDir();
}

} // namespace

QString findResourceDirectory(const QString& applicationDir, const QString& buildResourceDir) {
    if (!buildResourceDir.isEmpty() && QFileInfo(buildResourceDir).isDir()) {
        return QDir(buildResourceDir).absolutePath();
    }
    if (applicationDir.isEmpty()) {
        return QString();
    }
    QDir dir(applicationDir);
    if (hasResourceSubdirectory(dir)) {
        return QDir(dir.filePath(QStringLiteral("res"))).absolutePath();
    }
    QDir parent(dir);
    if (dir.absolutePath().endsWith(QLatin1String("_build")) && parent.cdUp() &&
            hasResourceSubdirectory(parent)) {
        return QDir(parent.filePath(QStringLiteral("res"))).absolutePath();
    }
    return dir.absolutePath();
}

QString computeResourcePath() {
    QString path = CommandLineArgs::instance().getResourcePath();
    if (path.isEmpty()) {
        path = findResourceDirectory(QCoreApplication::applicationDirPath(),
                QStringLiteral(TARVO_BUILD_RESOURCE_DIR));
    }
    if (path.isEmpty()) {
        reportCriticalErrorAndQuit(QStringLiteral(
                "qConfigPath is empty, this can not be so -- did our developer "
                "forget to define one of __UNIX__, __WINDOWS__, __APPLE__??"));
        return path;
    }
    if (!path.endsWith(QLatin1Char('/'))) {
        path.append(QLatin1Char('/'));
    }
    if (kLogger.debugEnabled()) {
        kLogger.debug().noquote() << "Loading resources from" << path;
    }
    return path;
}
