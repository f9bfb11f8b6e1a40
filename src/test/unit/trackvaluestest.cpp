/*
 * Checks small value types of the track code: file references, ids and play counts. The location
 * test builds its references from paths in a temporary directory, because the canonical location
 * depends on what exists on disk. Expected texts and hash values are written out in full, so a
 * change to the debug format or the hash shows up here.
 */
#include <gtest/gtest.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QVariant>

#include "track/playcounter.h"
#include "track/trackid.h"
#include "track/trackref.h"

namespace {

TEST(TrackRefValueTest, LocationsOfExistingAndMissingFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("track.mp3"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A link names the same file: the canonical location resolves it.
    const QString link = dir.filePath(QStringLiteral("link.mp3"));
    ASSERT_TRUE(QFile::link(path, link));

    const TrackRef viaLink = TrackRef::fromFileInfo(QFileInfo(link), TrackId(7));
    EXPECT_EQ(QFileInfo(link).absoluteFilePath(), viaLink.getLocation());
    // Compared with the canonical form of path, not path itself, as the temporary directory may
    // lie behind a link too.
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), viaLink.getCanonicalLocation());
    EXPECT_EQ(TrackId(7), viaLink.getId());

    // The absolute location needs no file, but the canonical one is empty when nothing exists at
    // the path.
    const TrackRef missing = TrackRef::fromFileInfo(QFileInfo(dir.filePath(QStringLiteral("gone.mp3"))));
    EXPECT_TRUE(missing.hasLocation());
    EXPECT_FALSE(missing.hasCanonicalLocation());
    EXPECT_FALSE(missing.hasId());

    const TrackRef empty = TrackRef::fromFileInfo(QFileInfo());
    EXPECT_FALSE(empty.hasLocation());
    EXPECT_FALSE(empty.hasCanonicalLocation());
}

TEST(TrackRefValueTest, DebugOutput) {
    QString text;
    // The single spaces before and after "next" show that the operator leaves QDebug's automatic
    // spacing on.
    QDebug(&text) << TrackRef(QStringLiteral("/a b"), QStringLiteral("/c"), TrackId(5)) << "next";
    EXPECT_EQ(QStringLiteral("[\"/a b\" | \"/c\" | 5] next "), text);
}

TEST(TrackIdTest, ValidityVariantsAndHash) {
    EXPECT_FALSE(TrackId().isValid());
    EXPECT_EQ(-1, TrackId().value());
    EXPECT_TRUE(TrackId(0).isValid());
    EXPECT_EQ(TrackId(17), TrackId(QVariant(QStringLiteral("17"))));
    EXPECT_FALSE(TrackId(QVariant(-5)).isValid());
    EXPECT_LT(TrackId(1), TrackId(2));

    // 32-bit FNV-1a over the four bytes of the value.
    EXPECT_EQ(1268118805u, qHash(TrackId(0)));
    EXPECT_EQ(442514334u, qHash(TrackId(123)));
    EXPECT_EQ(3809873841u, qHash(TrackId()));

    const QSet<TrackId> ids{TrackId(1), TrackId(2), TrackId(1)};
    EXPECT_EQ(2, ids.size());

    // Carried in QVariants as registered meta types.
    const QVariant variant = QVariant::fromValue(TrackId(9));
    EXPECT_EQ(TrackId(9), variant.value<TrackId>());
}

TEST(PlayCounterValueTest, EqualityTakesTheMarkIntoAccount) {
    struct Step {
        bool played;
        int timesPlayed;
    };
    PlayCounter counter;
    // Clearing the mark at 0 stays at 0 rather than reaching -1, and setting it while already set
    // still counts, from 1 to 2.
    for (const Step step : {Step{false, 0}, Step{true, 1}, Step{false, 0}, Step{true, 1},
                 Step{true, 2}}) {
        counter.setPlayedAndUpdateTimesPlayed(step.played);
        EXPECT_EQ(step.timesPlayed, counter.getTimesPlayed());
        EXPECT_EQ(step.played, counter.isPlayed());
    }
    EXPECT_NE(PlayCounter(2), counter); // same count, but marked
}

} // anonymous namespace
