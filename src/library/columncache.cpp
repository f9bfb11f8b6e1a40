/*
 * Maps column names and Column ids to positions in a result and supplies the SQL expression that
 * sorts each position. setColumns rebuilds all the tables from a list of names; the key expression
 * depends on the notation control as well, so slotSetKeySortOrder rebuilds it alone when that
 * control changes. Sort expressions are stored as formats with a %1 that columnSortForFieldIndex
 * replaces by the column name.
 */
#include "library/columncache.h"

#include "control/controlproxy.h"
#include "track/keyutils.h"

namespace {

// Indexed by ColumnCache::Column, so the order must follow the enum. Some names occur twice: with
// the columns "id", "artist", "location", both Artist and PlaylistArtist resolve to position 1.
const char* const kColumnNames[ColumnCache::NumColumns] = {
        "id",
        "artist",
        "title",
        "album",
        "album_artist",
        "year",
        "genre",
        "composer",
        "grouping",
        "tracknumber",
        "filetype",
        "location",
        "comment",
        "duration",
        "bitrate",
        "bpm",
        "replaygain",
        "cuepoint",
        "url",
        "samplerate",
        "wavesummaryhex",
        "channels",
        "tarvo_deleted",
        "datetime_added",
        "header_parsed",
        "timesplayed",
        "played",
        "rating",
        "key",
        "key_id",
        "bpm_lock",
        "preview",
        "coverart",
        "coverart_source",
        "coverart_type",
        "coverart_location",
        "coverart_hash",
        "fs_deleted",
        "track_id",
        "position",
        "playlist_id",
        "location",
        "artist",
        "title",
        "pl_datetime_added",
};

const QString kLowerSort = QStringLiteral("lower(%1)");
// As text "10" sorts before "9"; as integers it comes after.
const QString kIntegerSort = QStringLiteral("cast(%1 as integer)");

} // namespace

QString ColumnCache::nameOfColumn(int column) {
    if (column < 0 || column >= NumColumns) {
        return QString();
    }
    return QString::fromLatin1(kColumnNames[column]);
}

ColumnCache::ColumnCache(const QStringList& columns)
        : m_pKeyNotationCP(new ControlProxy(this)) {
    // Without the control (no preferences yet) keys sort in notation 0.
    m_pKeyNotationCP->initialize(ConfigKey("[Library]", "key_notation"), false);
    m_pKeyNotationCP->connectValueChanged(this, &ColumnCache::slotSetKeySortOrder);
    // Comes after the control is set up, because setColumns reads the notation from it. It also
    // gives m_columnIndexByEnum its first values.
    setColumns(columns);
}

void ColumnCache::setColumns(const QStringList& columns) {
    m_columnsByIndex = columns;
    m_columnIndexByName.clear();
    for (int i = 0; i < columns.size(); ++i) {
        // When a name is repeated in the list, its last position wins.
        m_columnIndexByName.insert(columns.at(i), i);
    }
    for (int column = 0; column < NumColumns; ++column) {
        m_columnIndexByEnum[column] =
                m_columnIndexByName.value(QString::fromLatin1(kColumnNames[column]), -1);
    }

    // Formats are keyed by position, so those of the previous columns would apply to the wrong
    // ones.
    m_columnSortByIndex.clear();
    for (Column column : {Artist,
                 Title,
                 Album,
                 AlbumArtist,
                 Year,
                 Genre,
                 Composer,
                 Grouping,
                 FileType,
                 Location,
                 Comment,
                 PlaylistLocation,
                 PlaylistArtist,
                 PlaylistTitle}) {
        m_columnSortByIndex.insert(fieldIndex(column), kLowerSort);
    }
    m_columnSortByIndex.insert(fieldIndex(TrackNumber), kIntegerSort);
    // The slot of an absent column is harmless: no column has position -1.
    m_columnSortByIndex.remove(-1);

    // The clear above dropped the key's expression too.
    slotSetKeySortOrder(m_pKeyNotationCP->get());
}

QString ColumnCache::columnSortForFieldIndex(int index) const {
    // Positions without an entry sort by the bare column name. A title column gives
    // "lower(title)", a duration column just "duration".
    const QString format = m_columnSortByIndex.value(index, QStringLiteral("%1"));
    return format.arg(columnNameForFieldIndex(index));
}

void ColumnCache::slotSetKeySortOrder(double notationValue) {
    const int keyIndex = fieldIndex(Key);
    if (keyIndex < 0) {
        return;
    }
    const KeyUtils::KeyNotation notation = KeyUtils::keyNotationFromNumericValue(notationValue);
    // This %1 stays open for columnSortForFieldIndex, which turns it into key_id; the arg calls
    // below fill only the pieces being appended. The query therefore has to offer the id column
    // beside the key text.
    QString sort = QStringLiteral("CASE %1_id WHEN NULL THEN 0 ");
    for (int key = 0; key <= 24; ++key) {
        sort.append(QStringLiteral("WHEN %1 THEN %2 ")
                            .arg(key)
                            .arg(KeyUtils::keyToCircleOfFifthsOrder(
                                    static_cast<KeyUtils::ChromaticKey>(key), notation)));
    }
    sort.append(QStringLiteral("END"));
    m_columnSortByIndex.insert(keyIndex, sort);
}
