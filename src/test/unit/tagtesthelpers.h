#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Shared by the tag and metadata source tests.

// A file of the committed test data (tools/gen-testdata), read relative to
// the working directory, which is the repository root.
inline QString testDataPath(const QString& fileName) {
    return QDir::current().absoluteFilePath(QStringLiteral("src/test/id3-test-data/") + fileName);
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool containsMessage(const QStringList& messages, const QString& text) {
    for (const QString& message : messages) {
        if (message.contains(text)) {
            return true;
        }
    }
    return false;
}
