#include "recording/recordingfolder.h"

#include <QDir>
#include <QStandardPaths>

#include "recording/recordingstatus.h"

namespace tarvo {
namespace recording {

QString defaultRecordingFolder() {
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty()) {
        music = QDir::home().filePath(QStringLiteral("Music"));
    }
    return QDir(music).filePath(QStringLiteral("Recordings"));
}

QString recordingFolder(const UserSettingsPointer& pConfig) {
    const QString configured = pConfig
            ? pConfig->getValueString(ConfigKey(kGroup, QStringLiteral("Directory")))
            : QString();
    return configured.trimmed().isEmpty() ? defaultRecordingFolder() : configured;
}

} // namespace recording
} // namespace tarvo
