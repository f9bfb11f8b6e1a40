#include "library/parserm3u.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include "library/playlistexportbox.h"
#include "util/logger.h"
#include "util/savefile.h"

namespace {

const tarvo::Logger kLogger("ParserM3u");

} // namespace

ParserM3u::ParserM3u() = default;

ParserM3u::~ParserM3u() = default;

QList<QString> ParserM3u::parse(const QString& filename) {
    clearLocations();
    QFile file(filename);
    if (isBinary(filename) || !file.open(QIODevice::ReadOnly)) {
        kLogger.warning() << "Failed to open playlist file" << filename;
        return m_sLocations;
    }
    QString text = decodePlaylistText(file.readAll());
    QTextStream stream(&text, QIODevice::ReadOnly);
    const QString basepath = filename.section('/', 0, -2);
    while (!stream.atEnd()) {
        const QString location = getFilepath(&stream, basepath);
        if (!location.isEmpty()) {
            m_sLocations.append(location);
        }
    }
    return m_sLocations;
}

QString ParserM3u::getFilepath(QTextStream* stream, QString basepath) {
    QString line;
    while (stream->readLineInto(&line)) {
        const QString entry = line.trimmed();
        if (entry.isEmpty()) {
            return QString();
        }
        if (entry.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QString location = resolveEntry(entry, basepath);
        if (!location.isNull()) {
            return location;
        }
    }
    return QString();
}

bool ParserM3u::writeM3UFile(const QString& file,
        QList<QString>& items,
        bool useRelativePath,
        bool useUtf8) {
    QTextCodec* pCodec = QTextCodec::codecForName(useUtf8 ? "UTF-8" : "windows-1252");
    if (!useUtf8) {
        for (const QString& item : items) {
            if (!pCodec->canEncode(item)) {
                showPlaylistExportWarning(tr("Playlist Export Failed"),
                        tr("File path contains characters, not allowed in m3u playlists.\n") +
                                tr("Export a m3u8 playlist instead!\n") + item);
                return false;
            }
        }
    }
    const QString basepath = file.section('/', 0, -2);
    kLogger.debug() << "Basepath: " << basepath;
    const QDir baseDir(basepath);
    QString text = QStringLiteral("#EXTM3U\n");
    for (const QString& item : items) {
        text += QStringLiteral("#EXTINF\n");
        text += useRelativePath ? baseDir.relativeFilePath(item) : item;
        text += QLatin1Char('\n');
    }
    QString error;
    if (!tarvo::saveFileWhole(file, pCodec->fromUnicode(text), &error)) {
        kLogger.warning() << error;
        showPlaylistExportWarning(tr("Playlist Export Failed"),
                tr("Could not create file") + QLatin1Char(' ') + file);
        return false;
    }
    return true;
}

bool ParserM3u::writeM3UFile(const QString& file, QList<QString>& items, bool useRelativePath) {
    return writeM3UFile(file, items, useRelativePath, false);
}

bool ParserM3u::writeM3U8File(const QString& file, QList<QString>& items, bool useRelativePath) {
    return writeM3UFile(file, items, useRelativePath, true);
}
