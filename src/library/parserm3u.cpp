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
    // Lines end at "\n" as a text stream reads them; a "\r" before it goes
    // with the white space that each line is trimmed of.
    const QString text = decodePlaylistText(file.readAll());
    const QString basepath = filename.section('/', 0, -2);
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            end = text.size();
        }
        const QString location = lineLocation(QStringView(text).mid(start, end - start), basepath);
        if (!location.isEmpty()) {
            m_sLocations.append(location);
        }
        start = end + 1;
    }
    return m_sLocations;
}

QString ParserM3u::getFilepath(QTextStream* stream, QString basepath) {
    QString line;
    while (stream->readLineInto(&line)) {
        if (QStringView(line).trimmed().isEmpty()) {
            return QString();
        }
        const QString location = lineLocation(line, basepath);
        if (!location.isNull()) {
            return location;
        }
    }
    return QString();
}

QString ParserM3u::lineLocation(QStringView line, const QString& basepath) {
    const QStringView entry = line.trimmed();
    if (entry.isEmpty() || entry.front() == QLatin1Char('#')) {
        return QString();
    }
    return resolveEntry(entry, basepath);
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
