#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "library/parser.h"

class BaseSqlTableModel;

// CSV playlists as the track table writes them: a header row naming the
// columns, and a "Location" column holding the paths. Relative paths are
// taken below the playlist's folder; entries are kept whether or not their
// files exist.
class ParserCsv : public Parser {
    Q_OBJECT
  public:
    ParserCsv();
    ~ParserCsv() override;

    QList<QString> parse(const QString& filename) override;

    // Rows of fields. A double quote opens and closes a quoted part, in
    // which delimiters and line ends are kept and "" stands for one double
    // quote. "\r\n", "\r" and "\n" each end a row; the last row needs no
    // line end. Each field is UTF-8 when it is well-formed UTF-8, otherwise
    // Latin-1.
    static QList<QStringList> tokenize(const QByteArray& text, char delimiter);

    // The model's shown columns (neither internal nor the preview column)
    // with their headers, one line per row, in csvLine's form; with
    // useRelativePath the playlist's location column is written relative
    // to the file's folder. A failure is shown in a warning box.
    static bool writeCSVFile(
            const QString& file, BaseSqlTableModel* pModel, bool useRelativePath);

    // One line per row: "01." with the position, with writeTimestamp the
    // time of day the row was added counted from the first row's, then the
    // artist and " - " with the title, each part where the model has its
    // column. A failure is shown in a warning box.
    static bool writeReadableTextFile(
            const QString& file, BaseSqlTableModel* pModel, bool writeTimestamp);

    // One line of a table file: every value in double quotes with its
    // double quotes doubled, separated by ",", ended by "\r\n".
    static QString csvLine(const QStringList& values);
};
