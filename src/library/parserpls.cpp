/*
 * Reads a PLS playlist into a list of files and writes one from a list of paths. parse() decodes
 * the whole file and calls getFilepath() until it returns null, each call moving the shared stream
 * past the next entry that resolves. The writer builds the text in memory and saves it as UTF-8 in
 * one call.
 */
#include "library/parserpls.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include "library/playlistexportbox.h"
#include "util/logger.h"
#include "util/savefile.h"

namespace {

const tarvo::Logger kLogger("ParserPls");

} // namespace

ParserPls::ParserPls() = default;

ParserPls::~ParserPls() = default;

QList<QString> ParserPls::parse(const QString& filename) {
    clearLocations();
    QByteArray bytes;
    if (!readPlaylistFile(filename, &bytes) || isBinaryStart(bytes)) {
        return m_sLocations;
    }
    QString text = decodePlaylistText(bytes);
    // The stream reads from the string itself, so text has to outlive it.
    QTextStream stream(&text, QIODevice::ReadOnly);
    const QString basepath = filename.section('/', 0, -2);
    while (!stream.atEnd()) {
        const QString location = getFilepath(&stream, basepath);
        if (location.isNull()) {
            break;
        }
        m_sLocations.append(location);
    }
    return m_sLocations;
}

QString ParserPls::getFilepath(QTextStream* stream, QString basepath) {
    QString line;
    while (stream->readLineInto(&line)) {
        // Entries are "File1=...", "File2=..."; titles may hold the word
        // too, so it must start the key.
        const QString entryLine = line.trimmed();
        if (!entryLine.startsWith(QLatin1String("File"))) {
            continue;
        }
        // The first "=" ends the key, so a path may hold more of them: "File1=a=b.mp3" gives
        // "a=b.mp3".
        const int equals = entryLine.indexOf(QLatin1Char('='));
        if (equals < 0) {
            continue;
        }
        const QString entry = entryLine.mid(equals + 1).trimmed();
        if (entry.isEmpty()) {
            continue;
        }
        const QString location = resolveEntry(entry, basepath);
        // An entry that does not resolve is passed over here, as null would make parse() stop and
        // lose the entries after it.
        if (!location.isNull()) {
            return location;
        }
    }
    return QString();
}

bool ParserPls::writePLSFile(const QString& file, QList<QString>& items, bool useRelativePath) {
    const QString basepath = file.section('/', 0, -2);
    const QDir baseDir(basepath);
    QString text = QStringLiteral("[playlist]\n");
    // The count is that of the lines written below: three items give "NumberOfEntries=3" and the
    // keys File1 to File3.
    text += QStringLiteral("NumberOfEntries=%1\n").arg(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const QString path = useRelativePath ? baseDir.relativeFilePath(items.at(i)) : items.at(i);
        // One pass, so that "%" in a path stays as it is.
        text += QStringLiteral("File%1=%2\n").arg(QString::number(i + 1), path);
    }
    QString error;
    if (!tarvo::saveFileWhole(file, text.toUtf8(), &error)) {
        kLogger.warning() << error;
        showPlaylistExportWarning(tr("Playlist Export Failed"),
                tr("Could not create file") + QLatin1Char(' ') + file);
        return false;
    }
    return true;
}
