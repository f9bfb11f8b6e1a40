/*
 * Provides the two halves that search conditions are built from: joining SQL clauses for the
 * database, and reading a column's value from a track in memory. Clause lists are joined flat up
 * to a limit and grouped recursively above it.
 */
#include "library/querynode.h"

#include <QDir>

#include "track/track.h"

namespace {

// SQLite parses "a AND b AND c" into a chain as deep as it is long and
// refuses a depth over 1000; a search of many words must stay below that.
constexpr int kMaxFlatClauses = 64;

// The parentheses keep an operator inside a clause from mixing with the joining one: "x OR y" and
// "z" joined by AND give "(x OR y) AND (z)". A single clause can stay bare, because a further join
// wraps it.
QString joinFlat(const QStringList& clauses, const QString& op) {
    if (clauses.isEmpty()) {
        return QString();
    }
    if (clauses.size() == 1) {
        return clauses.first();
    }
    const QString separator = QStringLiteral(") ") + op + QStringLiteral(" (");
    return QLatin1Char('(') + clauses.join(separator) + QLatin1Char(')');
}

} // anonymous namespace

QString concatSqlClauses(const QStringList& clauses, const QString& op) {
    if (clauses.size() <= kMaxFlatClauses) {
        return joinFlat(clauses, op);
    }
    // 200 clauses become groups of 64, 64, 64 and 8, and the next call joins these four flat. 5000
    // clauses give 79 groups, then 2. Regrouping keeps the meaning for AND and OR, as both are
    // associative.
    QStringList groups;
    for (int start = 0; start < clauses.size(); start += kMaxFlatClauses) {
        groups.append(joinFlat(clauses.mid(start, kMaxFlatClauses), op));
    }
    return concatSqlClauses(groups, op);
}

// The track must not be null. Column names are compared exactly, including case.
QVariant getTrackValueForColumn(const TrackPointer& pTrack, const QString& column) {
    if (column == QLatin1String("artist")) {
        return pTrack->getArtist();
    } else if (column == QLatin1String("title")) {
        return pTrack->getTitle();
    } else if (column == QLatin1String("album")) {
        return pTrack->getAlbum();
    } else if (column == QLatin1String("album_artist")) {
        return pTrack->getAlbumArtist();
    } else if (column == QLatin1String("year")) {
        return pTrack->getYear();
    } else if (column == QLatin1String("datetime_added")) {
        return pTrack->getDateAdded();
    } else if (column == QLatin1String("genre")) {
        return pTrack->getGenre();
    } else if (column == QLatin1String("composer")) {
        return pTrack->getComposer();
    } else if (column == QLatin1String("grouping")) {
        return pTrack->getGrouping();
    } else if (column == QLatin1String("filetype")) {
        return pTrack->getType();
    } else if (column == QLatin1String("tracknumber")) {
        return pTrack->getTrackNumber();
    } else if (column == QLatin1String("location")) {
        // On Windows this turns "C:/Music" into "C:\Music"; elsewhere the path stays as it is.
        return QDir::toNativeSeparators(pTrack->getLocation());
    } else if (column == QLatin1String("comment")) {
        return pTrack->getComment();
    } else if (column == QLatin1String("duration")) {
        // Unrounded, so fractions of a second are kept for comparison.
        return pTrack->getDuration(Track::DurationRounding::NONE);
    } else if (column == QLatin1String("bitrate")) {
        return pTrack->getBitrate();
    } else if (column == QLatin1String("bpm")) {
        return pTrack->getBpm();
    } else if (column == QLatin1String("played")) {
        return pTrack->getPlayCounter().isPlayed();
    } else if (column == QLatin1String("timesplayed")) {
        return pTrack->getPlayCounter().getTimesPlayed();
    } else if (column == QLatin1String("rating")) {
        return pTrack->getRating();
    } else if (column == QLatin1String("key")) {
        return pTrack->getKeyText();
    } else if (column == QLatin1String("key_id")) {
        // The enum is turned into a plain int, so that the variant holds an ordinary number.
        return static_cast<int>(pTrack->getKey());
    } else if (column == QLatin1String("bpm_lock")) {
        return pTrack->isBpmLocked();
    }
    return QVariant();
}
