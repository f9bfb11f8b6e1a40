#include "preferences/saferefusals.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "util/logger.h"

namespace saferefusals {

namespace {

const tarvo::Logger kLogger("SafeStart");

const QString kGroup = QStringLiteral("[SafeStart]");

ConfigKey refusalKey(Kind kind) {
    return ConfigKey(kGroup,
            kind == Kind::Skin ? QStringLiteral("RefusedSkins")
                               : QStringLiteral("RefusedPresets"));
}

// Paths compare as the folder or file they name.
QString normalized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// One line of the settings file: a JSON array of paths, whatever they hold.
void store(const UserSettingsPointer& pConfig, Kind kind, const QStringList& paths) {
    if (paths.isEmpty()) {
        pConfig->remove(refusalKey(kind));
        return;
    }
    pConfig->setValue(refusalKey(kind),
            QString::fromUtf8(
                    QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact)));
}

} // namespace

QStringList refused(const UserSettingsPointer& pConfig, Kind kind) {
    const QString text = pConfig->getValueString(refusalKey(kind));
    QStringList paths;
    for (const QJsonValue& value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        if (value.isString() && !value.toString().isEmpty()) {
            paths.append(normalized(value.toString()));
        }
    }
    return paths;
}

QString takeMark(const UserSettingsPointer& pConfig, Kind kind) {
    const tarvo::LoadMark mark(pConfig->getSettingsPath(), kind);
    const QString what = mark.found();
    if (!what.isEmpty()) {
        QStringList paths = refused(pConfig, kind);
        const QString path = normalized(what);
        if (!paths.contains(path)) {
            paths.append(path);
            store(pConfig, kind, paths);
        }
        // The refusal is in the file before the mark goes.
        if (!pConfig->save()) {
            kLogger.warning() << "Cannot write the refusal of" << path;
        }
        kLogger.warning() << "The last run ended while loading" << path
                          << "- it is left out until chosen again";
    }
    mark.clear();
    return what.isEmpty() ? QString() : normalized(what);
}

bool isRefused(const UserSettingsPointer& pConfig, Kind kind, const QString& path) {
    return !path.isEmpty() && refused(pConfig, kind).contains(normalized(path));
}

bool takeBack(const UserSettingsPointer& pConfig, Kind kind, const QString& path) {
    QStringList paths = refused(pConfig, kind);
    if (!paths.removeAll(normalized(path))) {
        return false;
    }
    store(pConfig, kind, paths);
    kLogger.info() << "Taken back:" << normalized(path);
    return true;
}

} // namespace saferefusals
