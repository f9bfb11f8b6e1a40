#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "library/parser.h"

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

    // One line of a table file: every value in double quotes with its
    // double quotes doubled, separated by ",", ended by "\r\n".
    static QString csvLine(const QStringList& values);
};
