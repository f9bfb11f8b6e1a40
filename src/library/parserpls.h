#pragma once

#include <QList>
#include <QString>

#include "library/parser.h"

class QTextStream;

// PLS playlists: "[playlist]", "NumberOfEntries=" and numbered "File"
// entries. Blank lines are skipped; only entries naming an existing file
// are read, in file order.
class ParserPls : public Parser {
    Q_OBJECT
  public:
    ParserPls();
    ~ParserPls() override;

    QList<QString> parse(const QString& filename) override;

    // Numbers the entries from File1. Shows a warning box and returns false
    // when the file cannot be written.
    static bool writePLSFile(const QString& file, QList<QString>& items, bool useRelativePath);

  protected:
    // The next "File" entry that names an existing file; null at the end.
    QString getFilepath(QTextStream* stream, QString basepath);
};
