/*
 * Reads CSV playlists into a list of locations and writes a track table out as CSV or as readable
 * text. Reading goes from the raw bytes through tokenize() to rows, whose header row tells which
 * column holds the paths. Writing builds the complete text in memory, through csvLine() for CSV,
 * and hands it to writeExport(), which saves it in one call and reports a failure.
 */
#include "library/parsercsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QTextCodec>

#include "library/basesqltablemodel.h"
#include "library/playlistexportbox.h"
#include "util/logger.h"
#include "util/savefile.h"

namespace {

const tarvo::Logger kLogger("ParserCsv");

} // namespace

ParserCsv::ParserCsv() = default;

ParserCsv::~ParserCsv() = default;

QList<QString> ParserCsv::parse(const QString& filename) {
    // Comes before the read, so that a file that fails or is binary returns an empty list, not the
    // previous one.
    clearLocations();
    QByteArray bytes;
    if (!readPlaylistFile(filename, &bytes) || isBinaryStart(bytes)) {
        return m_sLocations;
    }
    const QList<QStringList> rows = tokenize(bytes, ',');
    if (rows.isEmpty()) {
        return m_sLocations;
    }
    QStringList header = rows.first();
    // A byte-order mark in front of the header is no part of its first
    // name.
    if (!header.isEmpty() && header.first().startsWith(QChar(0xFEFF))) {
        header.first().remove(0, 1);
    }
    // The name is looked up in its translated form and must match the header exactly. A file
    // without it yields no entries.
    const int locationColumn = header.indexOf(tr("Location"));
    if (locationColumn < 0) {
        return m_sLocations;
    }
    // For "/music/lists/a.csv" this is "/music/lists", so the entry "b.mp3" becomes
    // "/music/lists/b.mp3".
    const QString basepath = filename.section('/', 0, -2);
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows.at(i);
        // Rows may differ in length; one that ends before the location column has no path to give.
        if (row.size() <= locationColumn) {
            continue;
        }
        QString location = row.at(locationColumn);
        if (location.isEmpty()) {
            continue;
        }
        if (QFileInfo(location).isRelative()) {
            kLogger.debug() << "is relative" << basepath << location;
            location = QDir(basepath).filePath(location);
        }
        m_sLocations.append(location);
    }
    return m_sLocations;
}

// Works on bytes in one pass and decodes a field when it ends, so fields in different encodings
// can stand in one file. There is one open row at the end of rows throughout; a line end closes it
// and opens the next. "a,b\r\n" gives the single row a, b, and empty text gives no rows.
QList<QStringList> ParserCsv::tokenize(const QByteArray& text, char delimiter) {
    QList<QStringList> rows;
    rows.append(QStringList());
    QByteArray field;
    bool inQuotes = false;
    // Whether anything of the current row was read: an empty last line is
    // no row.
    bool rowStarted = false;
    QTextCodec* pUtf8 = QTextCodec::codecForName("UTF-8");
    auto appendField = [&]() {
        // isUtf8 stops at a zero byte, which is no UTF-8 text. A
        // byte-order mark stays part of the field.
        if (!field.contains('\0') && isUtf8(field.constData())) {
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            rows.last().append(pUtf8->toUnicode(field.constData(), field.size(), &state));
        } else {
            rows.last().append(QString::fromLatin1(field.constData(), field.size()));
        }
        field.clear();
    };
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const char c = text.at(i);
        if (inQuotes) {
            if (c == '"') {
                // Looks one byte ahead: a doubled quote is content and the quoted part goes on,
                // while a single one ends it.
                if (i + 1 < size && text.at(i + 1) == '"') {
                    field.append('"');
                    ++i;
                } else {
                    // The field itself goes on until a delimiter or line end, so "ab"c reads as
                    // abc.
                    inQuotes = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == '"') {
            inQuotes = true;
            // Set by the quote itself, so a last row that holds just "" still counts as a row with
            // one empty field.
            rowStarted = true;
        } else if (c == delimiter) {
            appendField();
            rowStarted = true;
        } else if (c == '\r' || c == '\n') {
            // Takes "\r\n" as one line end; otherwise the "\n" would add a row with one empty
            // field.
            if (c == '\r' && i + 1 < size && text.at(i + 1) == '\n') {
                ++i;
            }
            appendField();
            rows.append(QStringList());
            rowStarted = false;
        } else {
            field.append(c);
            rowStarted = true;
        }
    }
    // Finishes a last row without a line end. Text after an unclosed quote also ends up here, as
    // one field. After "a," this adds the empty second field.
    if (rowStarted) {
        appendField();
    } else {
        rows.removeLast();
    }
    return rows;
}

QString ParserCsv::csvLine(const QStringList& values) {
    QString line;
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0) {
            line += QLatin1Char(',');
        }
        QString value = values.at(i);
        // A spreadsheet runs a cell that begins like a formula, also after
        // a tab or a carriage return; a leading quote makes it text. Plain
        // numbers such as "-3.5" stay numbers.
        const QChar first = value.isEmpty() ? QChar() : value.at(0);
        if (first == QLatin1Char('=') || first == QLatin1Char('+') ||
                first == QLatin1Char('-') || first == QLatin1Char('@') ||
                first == QLatin1Char('\t') || first == QLatin1Char('\r')) {
            bool isNumber = false;
            value.toDouble(&isNumber);
            // "-3.5" passes unchanged, while "=A1+B1" becomes "'=A1+B1".
            if (!isNumber) {
                value.prepend(QLatin1Char('\''));
            }
        }
        // Doubling comes before the outer quotes are added, or those would be doubled too. The
        // value say "hi" is written as "say ""hi""".
        value.replace(QLatin1Char('"'), QLatin1String("\"\""));
        line += QLatin1Char('"') + value + QLatin1Char('"');
    }
    line += QLatin1String("\r\n");
    return line;
}

namespace {

// The detailed error goes to the log, while the user sees the title and the file's name.
bool writeExport(const QString& file, const QString& text, const QString& failureTitle) {
    QString error;
    if (!tarvo::saveFileWhole(file, text.toUtf8(), &error)) {
        kLogger.warning() << error;
        showPlaylistExportWarning(failureTitle,
                ParserCsv::tr("Could not create file") + QLatin1Char(' ') + file);
        return false;
    }
    return true;
}

} // namespace

bool ParserCsv::writeCSVFile(
        const QString& file, BaseSqlTableModel* pModel, bool useRelativePath) {
    const QString basepath = file.section('/', 0, -2);
    kLogger.debug() << "Basepath: " << basepath;
    const QDir baseDir(basepath);

    const int previewColumn = pModel->fieldIndex(ColumnCache::Preview);
    const int locationColumn = pModel->fieldIndex(ColumnCache::PlaylistLocation);
    // Chosen once, so that the header and the rows have the same cells in the same order.
    QList<int> columns;
    for (int column = 0; column < pModel->columnCount(); ++column) {
        if (!pModel->isColumnInternal(column) && column != previewColumn) {
            columns.append(column);
        }
    }

    QString text;
    QStringList header;
    for (int column : qAsConst(columns)) {
        header.append(pModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    text += csvLine(header);
    for (int row = 0; row < pModel->rowCount(); ++row) {
        QStringList values;
        for (int column : qAsConst(columns)) {
            QString value = pModel->data(pModel->index(row, column), Qt::DisplayRole).toString();
            if (useRelativePath && column == locationColumn) {
                // For a file in "/music/lists", the track "/music/a.mp3" is written as "../a.mp3".
                value = baseDir.relativeFilePath(value);
            }
            values.append(value);
        }
        text += csvLine(values);
    }
    return writeExport(file, text, tr("Playlist Export Failed"));
}

bool ParserCsv::writeReadableTextFile(
        const QString& file, BaseSqlTableModel* pModel, bool writeTimestamp) {
    const int positionColumn = pModel->fieldIndex(ColumnCache::PlaylistPosition);
    const int dateTimeColumn = pModel->fieldIndex(ColumnCache::PlaylistDateTimeAdded);
    const int artistColumn = pModel->fieldIndex(ColumnCache::PlaylistArtist);
    const int titleColumn = pModel->fieldIndex(ColumnCache::PlaylistTitle);

    QString text;
    // Seconds that take the first row's time of day to midnight.
    int offsetSeconds = 0;
    for (int row = 0; row < pModel->rowCount(); ++row) {
        const auto cell = [pModel, row](int column) {
            return pModel->data(pModel->index(row, column), Qt::DisplayRole);
        };
        if (positionColumn >= 0) {
            // Pads to two digits: 7 gives "07." and 120 gives "120.".
            text += QStringLiteral("%1.").arg(cell(positionColumn).toInt(), 2, 10, QLatin1Char('0'));
        }
        if (writeTimestamp && dateTimeColumn >= 0) {
            const QTime time = cell(dateTimeColumn).toDateTime().time();
            if (row == 0) {
                // The first row's time becomes the zero point for the rows after it, so the row
                // order matters. A first row at 22:15:00 gives -80100.
                offsetSeconds = time.secsTo(QTime(0, 0));
            }
            // addSecs wraps at midnight, so a set that runs past it still counts on: with that
            // offset 23:00:30 gives "0:45:30" and 00:10:00 gives "1:55:00". After 24 hours the
            // count starts again at zero.
            text += QLatin1Char(' ') + time.addSecs(offsetSeconds).toString(QStringLiteral("H:mm:ss"));
        }
        if (artistColumn >= 0) {
            text += QLatin1Char(' ') + cell(artistColumn).toString();
        }
        if (titleColumn >= 0) {
            text += QStringLiteral(" - ") + cell(titleColumn).toString();
        }
        text += QLatin1Char('\n');
    }
    return writeExport(file, text, tr("Readable text Export Failed"));
}
