/*
 * Defines the names from which the crate queries build their SQL and by which result columns are
 * found again. Changing one changes the SQL and the lookup together, but not a table that already
 * exists.
 */
#pragma once

#include <QString>

// Table and column names of the crate tables and the summary view.
const QString CRATE_TABLE = QStringLiteral("crates");
const QString CRATE_TRACKS_TABLE = QStringLiteral("crate_tracks");
const QString CRATE_SUMMARY_VIEW = QStringLiteral("crate_summary");

const QString CRATETABLE_ID = QStringLiteral("id");
const QString CRATETABLE_NAME = QStringLiteral("name");
const QString CRATETABLE_LOCKED = QStringLiteral("locked");
const QString CRATETABLE_AUTODJ_SOURCE = QStringLiteral("autodj_source");
// An alias computed by the summary queries, not written by insertCrate() or updateCrate().
const QString CRATETABLE_TRACK_COUNT = QStringLiteral("track_count");
const QString CRATETABLE_TRACK_DURATION = QStringLiteral("track_duration");

const QString CRATETRACKSTABLE_CRATEID = QStringLiteral("crate_id");
const QString CRATETRACKSTABLE_TRACKID = QStringLiteral("track_id");
