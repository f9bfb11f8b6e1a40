// PLS playlists. The bytes are read as a playlist file; the entries found
// are written back and must read back the same.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "fuzzsupport.h"
#include "library/parserpls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const fuzz::TemporaryInputFile input(data, size, QStringLiteral("pls"));
    if (input.filePath().isEmpty()) {
        return 0;
    }
    ParserPls parser;
    QList<QString> entries = parser.parse(input.filePath());
    const QString written = QDir(QFileInfo(input.filePath()).path()).filePath(
            QStringLiteral("written.pls"));
    if (ParserPls::writePLSFile(written, entries, false)) {
        ParserPls reader;
        if (reader.parse(written) != entries) {
            abort();
        }
    }
    QFile::remove(written);
    return 0;
}
