#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class ControlProxy;

// Positions of the columns of an SQL result by name and by well-known
// column id, and per position the expression that sorts on the column.
// The key column sorts in the circle-of-fifths order of the user's key
// notation. GUI thread.
class ColumnCache : public QObject {
    Q_OBJECT
  public:
    // The numbers index fieldIndex's table and must stay as they are.
    enum Column {
        Id = 0,
        Artist,
        Title,
        Album,
        AlbumArtist,
        Year,
        Genre,
        Composer,
        Grouping,
        TrackNumber,
        FileType,
        Location,
        Comment,
        Duration,
        Bitrate,
        Bpm,
        ReplayGain,
        CuePoint,
        Url,
        SampleRate,
        WaveSummaryHex,
        Channels,
        TarvoDeleted,
        DateTimeAdded,
        HeaderParsed,
        TimesPlayed,
        Played,
        Rating,
        Key,
        KeyId,
        BpmLock,
        Preview,
        CoverArt,
        CoverArtSource,
        CoverArtType,
        CoverArtLocation,
        CoverArtHash,
        FsDeleted,
        PlaylistTrackId,
        PlaylistPosition,
        PlaylistId,
        PlaylistLocation,
        PlaylistArtist,
        PlaylistTitle,
        PlaylistDateTimeAdded,
        NumColumns
    };

    // The column name of an id; empty for an id out of range.
    static QString nameOfColumn(int column);

    explicit ColumnCache(const QStringList& columns = QStringList());

    void setColumns(const QStringList& columns);

    int fieldIndex(Column column) const {
        if (column < 0 || column >= NumColumns) {
            return -1;
        }
        return m_columnIndexByEnum[column];
    }
    int fieldIndex(const QString& columnName) const {
        return m_columnIndexByName.value(columnName, -1);
    }
    QString columnName(Column column) const {
        return columnNameForFieldIndex(fieldIndex(column));
    }
    QString columnNameForFieldIndex(int index) const {
        if (index < 0 || index >= m_columnsByIndex.size()) {
            return QString();
        }
        return m_columnsByIndex.at(index);
    }
    QString columnSortForFieldIndex(int index) const;

    const QStringList& columns() const {
        return m_columnsByIndex;
    }

  public slots:
    void slotSetKeySortOrder(double notationValue);

  private:
    QStringList m_columnsByIndex;
    QMap<QString, int> m_columnIndexByName;
    QMap<int, QString> m_columnSortByIndex;
    int m_columnIndexByEnum[NumColumns];
    ControlProxy* m_pKeyNotationCP;
};
