// CSV playlists and the table file format. The bytes are read as a
// playlist file and split into rows; rows of printable text written as
// table lines split back into the same rows.
#include <QStringList>
#include <cstdlib>

#include "fuzzsupport.h"
#include "library/parsercsv.h"

namespace {

// Control characters other than tab and line ends make a field Latin-1
// on reading, so such rows do not come back as written.
bool isPlainText(const QList<QStringList>& rows) {
    for (const QStringList& row : rows) {
        for (const QString& field : row) {
            for (const QChar c : field) {
                const ushort u = c.unicode();
                if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const QByteArray bytes = fuzz::toByteArray(data, size);
    const QList<QStringList> rows = ParserCsv::tokenize(bytes, ',');
    if (isPlainText(rows)) {
        QString text;
        for (const QStringList& row : rows) {
            text += ParserCsv::csvLine(row);
        }
        if (ParserCsv::tokenize(text.toUtf8(), ',') != rows) {
            abort();
        }
    }
    ParserCsv::tokenize(bytes, ';');

    const fuzz::TemporaryInputFile input(data, size, QStringLiteral("csv"));
    if (!input.filePath().isEmpty()) {
        ParserCsv parser;
        parser.parse(input.filePath());
    }
    return 0;
}
