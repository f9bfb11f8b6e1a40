#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "library/parser.h"

class QTextStream;

// M3U (windows-1252) and M3U8 (UTF-8) playlists: one path per line, lines
// starting with "#" ("#EXTM3U", "#EXTINF") are comments. Only entries
// naming an existing file are read.
class ParserM3u : public Parser {
    Q_OBJECT
  public:
    ParserM3u();
    ~ParserM3u() override;

    QList<QString> parse(const QString& filename) override;

    // The writers show a warning box and return false when the file cannot
    // be written, or (windows-1252) when a path has characters outside it;
    // nothing is written then.
    static bool writeM3UFile(const QString& file,
            QList<QString>& items,
            bool useRelativePath,
            bool useUtf8);
    static bool writeM3UFile(const QString& file, QList<QString>& items, bool useRelativePath);
    static bool writeM3U8File(const QString& file, QList<QString>& items, bool useRelativePath);

  protected:
    // The next entry of the stream that names an existing file; empty at an
    // empty line and at the end.
    QString getFilepath(QTextStream* stream, QString basepath);

  private:
    // The file that one line names; null for a blank line, a comment and
    // an entry naming no file.
    QString lineLocation(QStringView line, const QString& basepath);
};
