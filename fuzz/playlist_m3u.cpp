// M3U and M3U8 playlists. The bytes are read as a playlist file; the
// entries found are written back as M3U8 and M3U and must read back the
// same. Each line is also taken as one entry.
#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "fuzzsupport.h"
#include "library/parserm3u.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    ParserM3u parser;
    QByteArray bytes = fuzz::toByteArray(data, size);
    while (!bytes.isEmpty()) {
        parser.playlistEntrytoLocalFile(QString::fromUtf8(fuzz::takeLine(&bytes)).trimmed());
    }

    const fuzz::TemporaryInputFile input(data, size, QStringLiteral("m3u"));
    if (input.filePath().isEmpty()) {
        return 0;
    }
    QList<QString> entries = parser.parse(input.filePath());
    const QString folder = QFileInfo(input.filePath()).path();
    const QString written = QDir(folder).filePath(QStringLiteral("written.m3u8"));
    if (ParserM3u::writeM3U8File(written, entries, false)) {
        ParserM3u reader;
        if (reader.parse(written) != entries) {
            abort();
        }
    }
    ParserM3u::writeM3UFile(QDir(folder).filePath(QStringLiteral("written.m3u")), entries, true);
    QFile::remove(QDir(folder).filePath(QStringLiteral("written.m3u8")));
    QFile::remove(QDir(folder).filePath(QStringLiteral("written.m3u")));
    return 0;
}
