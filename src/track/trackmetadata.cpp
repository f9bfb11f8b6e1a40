/*
 * Converts the date and year texts of tags to Qt dates and calendar years and back, and compares
 * and prints the whole metadata. A year text is first tried as an ISO date-time without its white
 * space, then as a plain number. Failure shows as an invalid date or a false flag; only
 * reformatYear falls back to the text itself.
 */
#include "track/trackmetadata.h"

#include <QDebug>

namespace tarvo {

namespace {

// Every white space character goes, not only blanks: reformatYear
// simplifies a text it cannot read, turning tabs and line breaks into
// blanks, and its result must read the same the next time.
QString removeBlanks(const QString& str) {
    QString result;
    result.reserve(str.size());
    for (const QChar c : str) {
        if (!c.isSpace()) {
            result.append(c);
        }
    }
    return result;
}

} // namespace

QDate TrackMetadata::parseDate(QString str) {
    return QDate::fromString(removeBlanks(str), Qt::ISODate);
}

QDateTime TrackMetadata::parseDateTime(QString str) {
    return QDateTime::fromString(removeBlanks(str), Qt::ISODate);
}

QString TrackMetadata::formatDate(QDate date) {
    return date.toString(Qt::ISODate);
}

QString TrackMetadata::formatDateTime(QDateTime dateTime) {
    return dateTime.toString(Qt::ISODate);
}

int TrackMetadata::parseCalendarYear(QString year, bool* pValid) {
    const QDateTime dateTime = parseDateTime(year);
    // An invalid QDate has the year 0, so this one test also catches texts that are no date.
    if (dateTime.date().year() > 0) {
        if (pValid) {
            *pValid = true;
        }
        return dateTime.date().year();
    }
    // Fall back to the part before the first "-": "2015-02", "1997-W43"
    const int dashIndex = year.indexOf(QLatin1Char('-'));
    // "2015-02" is too short for a date, so the "2015" before the dash is read. "-5" leaves an
    // empty text, which toInt refuses, and the result is invalid.
    const QString yearText = (dashIndex < 0 ? year : year.left(dashIndex)).trimmed();
    bool ok = false;
    const int calendarYear = yearText.toInt(&ok, 10);
    // 0 is kCalendarYearInvalid and so cannot count as a year, although toInt reads it.
    if (ok && calendarYear > 0) {
        if (pValid) {
            *pValid = true;
        }
        return calendarYear;
    }
    if (pValid) {
        *pValid = false;
    }
    return kCalendarYearInvalid;
}

QString TrackMetadata::formatCalendarYear(QString year, bool* pValid) {
    // A flag of its own, because pValid may be null.
    bool calendarYearValid = false;
    const int calendarYear = parseCalendarYear(year, &calendarYearValid);
    if (pValid) {
        *pValid = calendarYearValid;
    }
    if (!calendarYearValid) {
        return QString();
    }
    return QString::number(calendarYear);
}

// The date must be tried before the year: formatCalendarYear accepts a full date too and would cut
// it down to its year. "2015-02" becomes "2015", while "ca.  1999" yields no year and becomes "ca.
// 1999".
QString TrackMetadata::reformatYear(QString year) {
    const QDateTime dateTime = parseDateTime(year);
    if (dateTime.isValid()) {
        return formatDateTime(dateTime);
    }
    const QDate date = dateTime.date();
    if (date.isValid()) {
        return formatDate(date);
    }
    bool calendarYearValid = false;
    const QString calendarYear = formatCalendarYear(year, &calendarYearValid);
    if (calendarYearValid) {
        return calendarYear;
    }
    return year.simplified();
}

bool operator==(const TrackMetadata& lhs, const TrackMetadata& rhs) {
    // Durations are compared in whole nanoseconds, so a difference of 1 ns makes two records
    // unequal.
    return lhs.getAlbumInfo() == rhs.getAlbumInfo() &&
            lhs.getTrackInfo() == rhs.getTrackInfo() &&
            lhs.getBitrate() == rhs.getBitrate() &&
            lhs.getChannels() == rhs.getChannels() &&
            lhs.getDuration() == rhs.getDuration() &&
            lhs.getSampleRate() == rhs.getSampleRate();
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::TrackMetadata& arg) {
    return dbg << "TrackMetadata{"
               << arg.getTrackInfo()
               << arg.getAlbumInfo()
               << "bitrate:" << arg.getBitrate()
               << "channels:" << arg.getChannels()
               << "duration:" << arg.getDuration()
               << "sampleRate:" << arg.getSampleRate() << "}";
}
