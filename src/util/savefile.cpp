#include "util/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarvo {

namespace {

void setError(QString* pErrorString, const QString& text) {
    if (pErrorString) {
        *pErrorString = text;
    }
}

// A device or pipe has no folder entry that a new file could replace.
bool writeInPlace(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(pErrorString, file.errorString());
        return false;
    }
    const bool written = writer(&file) && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        setError(pErrorString, file.errorString());
        return false;
    }
    return true;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner |
        QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

bool save(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString,
        bool ownerOnly) {
    const QFileInfo fileInfo(fileName);
    if (fileInfo.exists() && !fileInfo.isFile() && !fileInfo.isDir()) {
        return writeInPlace(fileName, writer, pErrorString);
    }
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(pErrorString, file.errorString());
        return false;
    }
    if (ownerOnly && !file.setPermissions(kOwnerOnly)) {
        setError(pErrorString, file.errorString());
        file.cancelWriting();
        return false;
    }
    // The buffered bytes are written out here: commit() would write them
    // while closing, and rename the file even when that write fails.
    if (!writer(&file) || !file.flush() || file.error() != QFileDevice::NoError) {
        setError(pErrorString, file.errorString());
        // The destructor removes the temporary file.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(pErrorString, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool saveFileWhole(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString) {
    return save(fileName, writer, pErrorString, false);
}

bool saveFileWholeOwnerOnly(const QString& fileName,
        const std::function<bool(QIODevice*)>& writer,
        QString* pErrorString) {
    return save(fileName, writer, pErrorString, true);
}

bool saveFileWhole(const QString& fileName, const QByteArray& bytes, QString* pErrorString) {
    return saveFileWhole(
            fileName,
            [&bytes](QIODevice* pDevice) { return pDevice->write(bytes) == bytes.size(); },
            pErrorString);
}

} // namespace tarvo
