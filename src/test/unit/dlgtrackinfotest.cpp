/*
 * Drives the track dialog through its own widgets and compares what the dialog shows with what the
 * track holds. A typical test gives the track beats, cues or tags, calls loadTrack, edits or
 * clicks, checks that the track is still unchanged, and then clicks btnApply and reads the track
 * again. Cues have to be added before loadTrack, because later changes of the track refill the
 * text fields but not the cue table. One fixture uses a track that needs no file on disk; the
 * other adds real image files and the cover cache, whose answers arrive through the event loop.
 * The notice at the end is tested in a child process that reports through its exit code.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "library/dlgtrackinfo.h"
#include "library/coverartcache.h"
#include "test/tarvotest.h"
#include "test/unit/eventwait.h"
#include "test/unit/messagecapture.h"
#include "test/unit/screenshot.h"
#include "track/beatfactory.h"
#include "track/beatmap.h"
#include "track/coverartutils.h"
#include "track/cue.h"
#include "track/keyfactory.h"
#include "track/keyutils.h"
#include "track/track.h"
#include "util/logger.h"
#include "util/tapfilter.h"
#include "widget/wcoverartlabel.h"

namespace {

constexpr int kSampleRate = 44100;
// Cue positions count the samples of both stereo channels.
constexpr double kSamplesPerSecond = 2.0 * kSampleRate;

// The position is in stereo samples, with -1.0 for a cue that has no place. hotCue counts from
// zero and -1 means none, so the table shows one more than is given here: 2 appears as "3" and -1
// as "0".
struct CueSpec {
    int type;
    double position;
    int hotCue;
    const char* label;
};

// Lets the log level through info messages while it lives.
class ScopedInfoLogging {
  public:
    // The old level is read in the initializer list, before the body overwrites it.
    ScopedInfoLogging()
            : m_previous(tarvo::g_logLevel) {
        tarvo::g_logLevel = 2;
    }
    // Runs also when a failed ASSERT leaves the test early, so a raised level does not leak into
    // later tests.
    ~ScopedInfoLogging() {
        tarvo::g_logLevel = m_previous;
    }

  private:
    const int m_previous;
};

// A dialog over an in-memory track of 44.1 kHz, three minutes long.
class DlgTrackInfoTest : public TarvoTest {
  protected:
    // The type has to be registered for a QSignalSpy to record TrackPointer arguments and for
    // queued signals to carry them.
    DlgTrackInfoTest()
            : m_pTrack(makeTrack()) {
        qRegisterMetaType<TrackPointer>();
    }

    // Static, so that the initializer list can call it before the fixture is complete, and so that
    // tests can make a second track with the same tags. A rate of 0 gives a track whose cue
    // positions cannot be turned into times.
    static TrackPointer makeTrack(int sampleRate = kSampleRate) {
        TrackPointer pTrack =
                Track::createUncached(QFileInfo(QStringLiteral("/music/set/one.mp3")));
        pTrack->setSampleRate(sampleRate);
        pTrack->setChannels(2);
        pTrack->setDuration(180.0);
        pTrack->setTitle(QStringLiteral("Morning"));
        pTrack->setArtist(QStringLiteral("The Band"));
        pTrack->setAlbum(QStringLiteral("Days"));
        pTrack->setComment(QStringLiteral("first take"));
        return pTrack;
    }

    // Puts a beat at position 0 and replaces any beats the track had. It works on the current
    // m_pTrack, so a test that swaps the track has to call it after the swap.
    void setGrid(double bpm) {
        m_pTrack->setBeats(BeatFactory::makeBeatGrid(*m_pTrack, bpm, 0.0));
    }

    // Beats at a steady 120 BPM that can take no new BPM.
    void setBeatMap() {
        // These positions count frames, not the stereo samples used for cues. A beat every 44100 /
        // 2 = 22050 frames lasts half a second, which is 120 BPM; the last of the 64 beats lies at
        // 63 * 22050 = 1389150 frames, or 31.5 seconds.
        QVector<double> frames;
        for (int beat = 0; beat < 64; ++beat) {
            frames.append(beat * kSampleRate / 2.0);
        }
        m_pTrack->setBeats(BeatsPointer(new BeatMap(*m_pTrack, kSampleRate, frames)));
    }

    // Returns the cues in the order of the specs. Tests that use a row's id as an index into this
    // list have to put cues that get no row, such as loops, at the end, because ids count only the
    // cues that are listed.
    QList<CuePointer> addCues(const QList<CueSpec>& specs) {
        QList<CuePointer> cues;
        for (const CueSpec& spec : specs) {
            CuePointer pCue = m_pTrack->createAndAddCue();
            pCue->setType(spec.type);
            pCue->setPosition(spec.position);
            pCue->setHotCue(spec.hotCue);
            pCue->setLabel(QString::fromLatin1(spec.label));
            cues.append(pCue);
        }
        return cues;
    }

    // The table row whose hidden id column holds the number.
    int rowOfCue(int id) const {
        // Searches instead of using the id as the row, since the order of the rows need not be the
        // order in which the cues were added.
        for (int row = 0; row < m_dialog.cueTable->rowCount(); ++row) {
            if (m_dialog.cueTable->item(row, 0)->text() == QString::number(id)) {
                return row;
            }
        }
        // Callers that go on to read the row have to check for -1 first.
        return -1;
    }

    // A cell without an item reads as an empty string instead of crashing the test. An empty
    // result therefore does not tell a missing item from an empty one.
    QString cellText(int row, int column) const {
        const QTableWidgetItem* pItem = m_dialog.cueTable->item(row, column);
        return pItem ? pItem->text() : QString();
    }

    // Calls the slot by name, so the argument types here have to match its signature exactly. The
    // direct connection runs it before this method returns, and the caller can check the spin box
    // at once. The length is in milliseconds and the tap count is fixed at 2.
    void invokeTap(double averageLength) {
        QMetaObject::invokeMethod(&m_dialog,
                "slotBpmTap",
                Qt::DirectConnection,
                Q_ARG(double, averageLength),
                Q_ARG(int, 2));
    }

    // Declared before the dialog, so the dialog is destroyed first, while the fixture still holds
    // the track.
    TrackPointer m_pTrack;
    DlgTrackInfo m_dialog;
};

TEST_F(DlgTrackInfoTest, ScaleButtonsChangeOnlyTheCopyUntilApply) {
    struct Case {
        const char* button;
        double expectedBpm;
    };
    // Each expected value is 120 times the factor of the button, for example 120 * 2 / 3 = 80 and
    // 120 * 4 / 3 = 160.
    const Case cases[] = {
            {"bpmDouble", 240.0},
            {"bpmHalve", 60.0},
            {"bpmTwoThirds", 80.0},
            {"bpmThreeFourth", 90.0},
            {"bpmFourThirds", 160.0},
            {"bpmThreeHalves", 180.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Every round needs a new grid, because the round before saved its result. Without it,
        // halving after the saved 240 would give 120 and not 60.
        setGrid(120.0);
        m_dialog.loadTrack(m_pTrack);
        auto* pButton = m_dialog.findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(nullptr, pButton);

        pButton->click();
        // Factors such as 2/3 have no exact binary form, hence the small tolerance. The track is
        // compared more strictly below because nothing may have touched it yet.
        EXPECT_NEAR(c.expectedBpm, m_dialog.spinBpm->value(), 1e-6);
        EXPECT_DOUBLE_EQ(120.0, m_pTrack->getBpm());

        m_dialog.btnApply->click();
        EXPECT_NEAR(c.expectedBpm, m_pTrack->getBpm(), 1e-6);
        EXPECT_NEAR(c.expectedBpm, m_dialog.spinBpm->value(), 1e-6);
    }
}

// Without beats the BPM reads 0 and the buttons stay enabled, so a click does reach the slot. It
// must leave the 0 alone, and saving must not make a grid out of it.
TEST_F(DlgTrackInfoTest, ScaleButtonsWithoutBeatsDoNothing) {
    m_dialog.loadTrack(m_pTrack);
    ASSERT_EQ(0.0, m_dialog.spinBpm->value());
    for (QPushButton* pButton : {m_dialog.bpmDouble,
                 m_dialog.bpmHalve,
                 m_dialog.bpmTwoThirds,
                 m_dialog.bpmThreeFourth,
                 m_dialog.bpmFourThirds,
                 m_dialog.bpmThreeHalves}) {
        SCOPED_TRACE(pButton->objectName().toStdString());
        EXPECT_TRUE(pButton->isEnabled());
        pButton->click();
        EXPECT_EQ(0.0, m_dialog.spinBpm->value());
    }
    m_dialog.btnApply->click();
    EXPECT_FALSE(m_pTrack->getBeats());
}

// The track starts without beats, so the typed number alone has to create the grid, and only on
// Apply.
TEST_F(DlgTrackInfoTest, TypedBpmMakesAGridAtTheMainCue) {
    m_pTrack->setCuePoint(4410.0);
    m_dialog.loadTrack(m_pTrack);
    m_dialog.spinBpm->setValue(128.0);
    EXPECT_FALSE(m_pTrack->getBeats());

    m_dialog.btnApply->click();
    const BeatsPointer pBeats = m_pTrack->getBeats();
    ASSERT_TRUE(pBeats);
    EXPECT_DOUBLE_EQ(128.0, pBeats->getBpm());
    // At 128 BPM a beat lasts 60 / 128 * 88200 = 41343.75 samples. The beat before the cue is far
    // below zero, so the one nearest to 4000 can only be the one on the cue at 4410.
    EXPECT_DOUBLE_EQ(4410.0, pBeats->findClosestBeat(4000.0));

    // A BPM of zero means no beats: saving it removes the grid made above.
    m_dialog.spinBpm->setValue(0.0);
    m_dialog.btnApply->click();
    EXPECT_FALSE(m_pTrack->getBeats());
}

TEST_F(DlgTrackInfoTest, ClearDropsTheBeatsOnApply) {
    setGrid(120.0);
    m_dialog.loadTrack(m_pTrack);
    m_dialog.bpmClear->click();
    EXPECT_EQ(0.0, m_dialog.spinBpm->value());
    // The box already shows 0 here, but the track keeps its grid until the save.
    EXPECT_TRUE(m_pTrack->getBeats());
    m_dialog.btnApply->click();
    EXPECT_FALSE(m_pTrack->getBeats());
}

TEST_F(DlgTrackInfoTest, TapsSetTheBpmOncePerNewAverage) {
    struct Case {
        double averageLength; // milliseconds between taps
        double expectedBpm;
        int expectedChanges;
    };
    // The cases build on each other: each starts from the BPM that the one before left. The pace
    // follows from 60000 / length, so 500 ms gives 120, 400 ms gives 150 and 600 ms gives 100. A
    // length of 0 has no such quotient and has to leave the 120 in place.
    const Case cases[] = {
            {500.0, 120.0, 1},
            {500.0, 120.0, 0}, // the same pace sets nothing again
            {0.0, 120.0, 0},   // no interval yet
            {400.0, 150.0, 1},
            {600.0, 100.0, 1},
    };
    // Starts away from 120, so that the first tap is a real change and the spy sees it.
    setGrid(90.0);
    m_dialog.loadTrack(m_pTrack);
    // The overload is named because valueChanged can exist for more than one argument type.
    QSignalSpy changes(m_dialog.spinBpm, qOverload<double>(&QDoubleSpinBox::valueChanged));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.averageLength);
        // The spy adds up over the whole loop, so it is emptied to count the changes of one case.
        changes.clear();
        invokeTap(c.averageLength);
        EXPECT_DOUBLE_EQ(c.expectedBpm, m_dialog.spinBpm->value());
        EXPECT_EQ(c.expectedChanges, changes.count());
    }
    m_dialog.btnApply->click();
    EXPECT_DOUBLE_EQ(100.0, m_pTrack->getBpm());
}

// Checks the connection from the filter to the BPM field, which invokeTap bypasses. The track has
// no beats here, so taps also have to work from a BPM of 0.
TEST_F(DlgTrackInfoTest, TapFilterFeedsTheBpm) {
    m_dialog.loadTrack(m_pTrack);
    auto* pFilter = m_dialog.findChild<TapFilter*>();
    ASSERT_NE(nullptr, pFilter);
    emit pFilter->tapped(500.0, 1);
    EXPECT_DOUBLE_EQ(120.0, m_dialog.spinBpm->value());
}

// Real taps on the button, 500 ms apart after a pause that starts a new
// series; the timing of a busy machine allows a few BPM either way.
TEST_F(DlgTrackInfoTest, PressingTapAtHalfSecondsGivesAbout120) {
    m_dialog.loadTrack(m_pTrack);
    QThread::msleep(2100);
    for (int tap = 0; tap < 4; ++tap) {
        if (tap > 0) {
            QThread::msleep(500);
        }
        QTest::mousePress(m_dialog.bpmTap, Qt::LeftButton);
        QTest::mouseRelease(m_dialog.bpmTap, Qt::LeftButton);
    }
    // Four taps give three intervals. A tolerance of 6 BPM accepts averages from about 476 ms (126
    // BPM) to about 526 ms (114 BPM).
    EXPECT_NEAR(120.0, m_dialog.spinBpm->value(), 6.0);
}

// While the box is unchecked, the BPM of a beat map can be seen but not changed. Checking it opens
// the field and the tap button, and the typed BPM then becomes a grid that replaces the map on
// Apply.
TEST_F(DlgTrackInfoTest, BeatMapTurnsIntoAConstantGridAtTheMainCue) {
    setBeatMap();
    m_pTrack->setCuePoint(2000.0);
    const BeatsPointer pMap = m_pTrack->getBeats();
    m_dialog.loadTrack(m_pTrack);

    EXPECT_FALSE(m_dialog.bpmConst->isChecked());
    EXPECT_TRUE(m_dialog.bpmConst->isEnabled());
    EXPECT_FALSE(m_dialog.spinBpm->isEnabled());
    EXPECT_FALSE(m_dialog.bpmTap->isEnabled());
    EXPECT_NEAR(120.0, m_dialog.spinBpm->value(), 1e-6);

    m_dialog.bpmConst->setChecked(true);
    EXPECT_TRUE(m_dialog.spinBpm->isEnabled());
    EXPECT_TRUE(m_dialog.bpmTap->isEnabled());
    // Comparing the pointers shows that the track still holds the very same map, not just an equal
    // one.
    EXPECT_EQ(pMap, m_pTrack->getBeats());

    m_dialog.spinBpm->setValue(128.0);
    m_dialog.btnApply->click();
    const BeatsPointer pGrid = m_pTrack->getBeats();
    ASSERT_TRUE(pGrid);
    // This capability is what tells a grid from the map, which cannot take a new BPM.
    EXPECT_TRUE(pGrid->getCapabilities() & Beats::CanSetBpm);
    EXPECT_DOUBLE_EQ(128.0, pGrid->getBpm());
    // Beats at 128 BPM are 41343.75 samples apart, so the beat nearest to 2100 is the one on the
    // main cue at 2000.
    EXPECT_DOUBLE_EQ(2000.0, pGrid->findClosestBeat(2100.0));
    // Saved, the track has a grid now: the box cannot go back.
    EXPECT_TRUE(m_dialog.bpmConst->isChecked());
    EXPECT_FALSE(m_dialog.bpmConst->isEnabled());
}

// Unchecking throws away the 100 BPM typed in between and brings back the 120 of the map, with the
// field locked again.
TEST_F(DlgTrackInfoTest, UncheckingConstantTempoGoesBackToTheBeatMap) {
    setBeatMap();
    const BeatsPointer pMap = m_pTrack->getBeats();
    m_dialog.loadTrack(m_pTrack);
    m_dialog.bpmConst->setChecked(true);
    m_dialog.spinBpm->setValue(100.0);
    m_dialog.bpmConst->setChecked(false);
    EXPECT_NEAR(120.0, m_dialog.spinBpm->value(), 1e-6);
    EXPECT_FALSE(m_dialog.spinBpm->isEnabled());

    m_dialog.btnApply->click();
    const BeatsPointer pBeats = m_pTrack->getBeats();
    ASSERT_TRUE(pBeats);
    EXPECT_FALSE(pBeats->getCapabilities() & Beats::CanSetBpm);
    // Compares the contents, as the beats in the track after a save need not be the same object as
    // before.
    EXPECT_EQ(pMap->toByteArray(), pBeats->toByteArray());
}

// The lock is set before loadTrack, so the dialog finds it while loading.
TEST_F(DlgTrackInfoTest, LockedBpmDisablesTheTabAndKeepsTheBeats) {
    setGrid(120.0);
    m_pTrack->setBpmLocked(true);
    const BeatsPointer pBeats = m_pTrack->getBeats();
    m_dialog.loadTrack(m_pTrack);
    EXPECT_FALSE(m_dialog.tabBPM->isEnabled());

    // The disabled buttons cannot be clicked; their slots still must not
    // reach the track.
    QMetaObject::invokeMethod(&m_dialog, "slotBpmDouble", Qt::DirectConnection);
    m_dialog.btnApply->click();
    // The pointers have to match: a locked track must not even get an equal copy of its beats.
    EXPECT_EQ(pBeats, m_pTrack->getBeats());
    EXPECT_DOUBLE_EQ(120.0, m_pTrack->getBpm());

    QMetaObject::invokeMethod(&m_dialog, "slotBpmClear", Qt::DirectConnection);
    // Saves by the other button this time. OK also unloads the track, so it has to come last.
    m_dialog.btnOK->click();
    EXPECT_EQ(pBeats, m_pTrack->getBeats());
}

// Of the five cues only three get a row: the loop and the cue at -1.0 are left out.
TEST_F(DlgTrackInfoTest, CueRowsShowPositionsAndHotCues) {
    addCues({
            {Cue::kTypeCue, 30.0 * kSamplesPerSecond, -1, "drop"},
            {Cue::kTypeCue, 61.25 * kSamplesPerSecond, 2, "break"},
            {Cue::kTypeLoop, 10.0 * kSamplesPerSecond, 3, "loop"},
            {Cue::kTypeCue, -1.0, 4, "nowhere"},
            {Cue::kTypeMainCue, 600.5 * kSamplesPerSecond, -1, ""},
    });
    m_dialog.loadTrack(m_pTrack);

    struct Row {
        int id;
        const char* position;
        const char* hotCue;
        const char* label;
    };
    // The ids run over the listed cues only, so the main cue, added fifth, has id 2. Times are
    // minutes, seconds and hundredths: 61.25 seconds reads "1:01.25" and 600.5 seconds reads
    // "10:00.50".
    const Row rows[] = {
            {0, "0:30.00", "0", "drop"},
            {1, "1:01.25", "3", "break"},
            {2, "10:00.50", "0", ""},
    };
    ASSERT_EQ(3, m_dialog.cueTable->rowCount());
    EXPECT_TRUE(m_dialog.cueTable->isColumnHidden(0));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const int row = rowOfCue(r.id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(QString::fromLatin1(r.position), cellText(row, 1));
        // Without flags the cell can be neither edited nor selected, so the position cannot be
        // typed over.
        EXPECT_EQ(Qt::NoItemFlags, m_dialog.cueTable->item(row, 1)->flags());
        EXPECT_EQ(QString::fromLatin1(r.hotCue), cellText(row, 2));
        EXPECT_EQ(QString::fromLatin1(r.label), cellText(row, 3));
    }
}

// A time cannot be worked out with a rate of 0, so its cell stays empty while the cue still gets a
// row. The track is swapped before addCues, which adds to the current one.
TEST_F(DlgTrackInfoTest, CuesOfATrackWithoutSampleRateShowNoTime) {
    m_pTrack = makeTrack(0);
    addCues({{Cue::kTypeCue, 30.0 * kSamplesPerSecond, 1, "drop"}});
    m_dialog.loadTrack(m_pTrack);
    ASSERT_EQ(1, m_dialog.cueTable->rowCount());
    EXPECT_EQ(QString(), cellText(0, 1));
    EXPECT_EQ(QStringLiteral("2"), cellText(0, 2));
}

TEST_F(DlgTrackInfoTest, EditedHotCuesAndLabelsAreSaved) {
    struct Case {
        const char* typed;
        int expectedHotCue;
        int expectedType;
    };
    // In table order: the first row typed "0" becomes the main cue, a later
    // one only loses its hot cue.
    const Case cases[] = {
            {"5", 4, Cue::kTypeCue},
            {"0", -1, Cue::kTypeMainCue},
            {"abc", -2, Cue::kTypeCue},
            {"0", -1, Cue::kTypeCue},
            {"1", 0, Cue::kTypeCue},
    };
    const int numCases = static_cast<int>(std::size(cases));
    QList<CueSpec> specs;
    for (int i = 0; i < numCases; ++i) {
        // All cues start as hot cue 7, which no case expects, so an unsaved row is sure to fail.
        specs.append({Cue::kTypeCue, (i + 1) * kSamplesPerSecond, 7, "old"});
    }
    const QList<CuePointer> cues = addCues(specs);
    m_dialog.loadTrack(m_pTrack);
    ASSERT_EQ(numCases, m_dialog.cueTable->rowCount());

    QList<CuePointer> cuesInTableOrder;
    for (int row = 0; row < numCases; ++row) {
        // The cases belong to rows, so the hidden id is used to find the cue behind each row. This
        // works because all of these cues are listed and their ids match their index.
        cuesInTableOrder.append(cues.at(cellText(row, 0).toInt()));
        m_dialog.cueTable->item(row, 2)->setText(QString::fromLatin1(cases[row].typed));
        m_dialog.cueTable->item(row, 3)->setText(QStringLiteral("label %1").arg(row));
    }
    // Editing the cells has not reached the cue yet.
    EXPECT_EQ(7, cues.first()->getHotCue());

    m_dialog.btnApply->click();
    for (int row = 0; row < numCases; ++row) {
        SCOPED_TRACE(cases[row].typed);
        const CuePointer& pCue = cuesInTableOrder.at(row);
        EXPECT_EQ(cases[row].expectedHotCue, pCue->getHotCue());
        EXPECT_EQ(cases[row].expectedType, pCue->getType());
        EXPECT_EQ(QStringLiteral("label %1").arg(row), pCue->getLabel());
    }
    // Saving changed the cues in place and neither added nor removed one.
    EXPECT_EQ(numCases, m_pTrack->getCuePoints().size());
}

TEST_F(DlgTrackInfoTest, DeletedRowsRemoveTheirCuesOnApply) {
    // The loop comes last, so the ids 0 to 2 of the listed cues match their index in this list.
    const QList<CuePointer> cues = addCues({
            {Cue::kTypeCue, 1.0 * kSamplesPerSecond, 0, "a"},
            {Cue::kTypeCue, 2.0 * kSamplesPerSecond, 1, "b"},
            {Cue::kTypeCue, 3.0 * kSamplesPerSecond, 2, "c"},
            {Cue::kTypeLoop, 4.0 * kSamplesPerSecond, -1, "loop"},
    });
    m_dialog.loadTrack(m_pTrack);
    // In this mode the second selectRow adds to the selection; otherwise it could replace the
    // first row.
    m_dialog.cueTable->setSelectionMode(QAbstractItemView::MultiSelection);
    m_dialog.cueTable->selectRow(rowOfCue(0));
    m_dialog.cueTable->selectRow(rowOfCue(2));
    m_dialog.btnCueDelete->click();
    ASSERT_EQ(1, m_dialog.cueTable->rowCount());
    // The rows are gone, but the track has all four cues until Apply.
    EXPECT_EQ(4, m_pTrack->getCuePoints().size());

    // The deletions are counted by their log messages, which are at info level and would be
    // filtered out without this.
    const ScopedInfoLogging logging;
    const MessageCapture capture;
    m_dialog.btnApply->click();
    EXPECT_EQ(2, capture.count(QStringLiteral("Deleting cue")));
    const QList<CuePointer> remaining = m_pTrack->getCuePoints();
    ASSERT_EQ(2, remaining.size());
    EXPECT_TRUE(remaining.contains(cues.at(1)));
    // The loop never had a row. A save must not take a missing row as a request to delete the cue.
    EXPECT_TRUE(remaining.contains(cues.at(3)));

    // A second save deletes nothing more.
    m_dialog.btnApply->click();
    // The capture counts from its creation, so an unchanged 2 means that the second save logged
    // nothing new.
    EXPECT_EQ(2, capture.count(QStringLiteral("Deleting cue")));
    EXPECT_EQ(2, m_pTrack->getCuePoints().size());
}

TEST_F(DlgTrackInfoTest, KeyField) {
    m_pTrack->setKeys(KeyFactory::makeBasicKeysFromText(
            QStringLiteral("Am"), tarvo::track::io::key::USER));
    // The expected text comes from the same helper with the custom notation, so the test does not
    // depend on how that notation writes A minor.
    const QString shownKey = KeyUtils::getGlobalKeyText(m_pTrack->getKeys(), KeyUtils::Custom);
    ASSERT_FALSE(shownKey.isEmpty());
    m_dialog.loadTrack(m_pTrack);
    EXPECT_EQ(shownKey, m_dialog.txtKey->text());

    // Not a key: the field goes back, and saving keeps the key.
    m_dialog.txtKey->setText(QStringLiteral("not a key"));
    // setText does not send editingFinished, so the test sends it in place of a user leaving the
    // field.
    emit m_dialog.txtKey->editingFinished();
    EXPECT_EQ(shownKey, m_dialog.txtKey->text());
    m_dialog.btnApply->click();
    EXPECT_EQ(tarvo::track::io::key::A_MINOR, m_pTrack->getKey());

    // A key typed without leaving the field counts on save.
    m_dialog.txtKey->setText(QStringLiteral("C"));
    // No editingFinished is sent this time: the save has to read the field by itself.
    m_dialog.btnApply->click();
    EXPECT_EQ(tarvo::track::io::key::C_MAJOR, m_pTrack->getKey());

    // An empty field removes the key.
    m_dialog.txtKey->clear();
    m_dialog.btnApply->click();
    EXPECT_EQ(tarvo::track::io::key::INVALID, m_pTrack->getKey());
}

TEST_F(DlgTrackInfoTest, FieldsShowTheTrack) {
    setGrid(125.0);
    m_pTrack->setBitrate(320);
    m_pTrack->setType(QStringLiteral("mp3"));
    m_dialog.loadTrack(m_pTrack);
    EXPECT_EQ(QStringLiteral("The Band - Morning"), m_dialog.windowTitle());
    EXPECT_EQ(QStringLiteral("Morning"), m_dialog.txtTrackName->text());
    EXPECT_EQ(QStringLiteral("Days"), m_dialog.txtAlbum->text());
    EXPECT_EQ(QStringLiteral("first take"), m_dialog.txtComment->toPlainText());
    // The 180 seconds set by makeTrack.
    EXPECT_EQ(QStringLiteral("03:00"), m_dialog.txtDuration->text());
    EXPECT_EQ(QStringLiteral("320 kbps"), m_dialog.txtBitrate->text());
    EXPECT_EQ(QStringLiteral("mp3"), m_dialog.txtType->text());
    // Compared with the track's own text, so the number of decimals is not fixed here.
    EXPECT_EQ(m_pTrack->getBpmText(), m_dialog.txtBpm->text());
    EXPECT_EQ(QStringLiteral("/music/set/one.mp3"), m_dialog.txtLocation->text());
    EXPECT_TRUE(m_dialog.txtDateAdded->text().isEmpty());
}

// A change of the title refills all the tested text fields, so the unsaved album is lost and
// "Days" returns. The edited cue label has to survive.
TEST_F(DlgTrackInfoTest, ChangesElsewhereRefillTheFieldsButNotTheCues) {
    addCues({{Cue::kTypeCue, 1.0 * kSamplesPerSecond, 0, "a"}});
    m_dialog.loadTrack(m_pTrack);
    m_dialog.txtAlbum->setText(QStringLiteral("unsaved"));
    m_dialog.cueTable->item(0, 3)->setText(QStringLiteral("edited"));

    m_pTrack->setTitle(QStringLiteral("Evening"));
    // Lets an update that waits in the event queue reach the fields before they are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Evening"), m_dialog.txtTrackName->text());
    EXPECT_EQ(QStringLiteral("Days"), m_dialog.txtAlbum->text());
    EXPECT_EQ(QStringLiteral("edited"), cellText(0, 3));
}

// Fills every editable field with new text.
void editEverything(DlgTrackInfo* pDialog) {
    // The new text contains the object name, so tests can spell out what to expect, such as
    // "edited txtAlbum". This relies on the object names being equal to the member names.
    for (QLineEdit* pEdit : {pDialog->txtTrackName,
                 pDialog->txtArtist,
                 pDialog->txtAlbum,
                 pDialog->txtAlbumArtist,
                 pDialog->txtGenre,
                 pDialog->txtComposer,
                 pDialog->txtGrouping,
                 pDialog->txtYear,
                 pDialog->txtTrackNumber}) {
        pEdit->setText(QStringLiteral("edited ") + pEdit->objectName());
    }
    pDialog->txtComment->setPlainText(QStringLiteral("edited comment"));
    // Changes something only if the track was loaded with beats: a grid of 120 becomes 240.
    pDialog->bpmDouble->click();
}

TEST_F(DlgTrackInfoTest, OnlyApplyAndOkSave) {
    struct Case {
        const char* button;
        bool saves;
        bool staysLoaded;
        int result; // of the dialog, -1 when it does not finish
    };
    // Next and Prev only send a signal, so the edits stay in the fields and the dialog stays open.
    // Cancel and OK both finish the dialog and empty its fields.
    const Case cases[] = {
            {"btnNext", false, true, -1},
            {"btnPrev", false, true, -1},
            {"btnCancel", false, false, QDialog::Rejected},
            {"btnApply", true, true, -1},
            {"btnOK", true, false, QDialog::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A new track in each round, since earlier rounds may have saved their edits. The same
        // dialog is used again, which also shows that it can be loaded and shown after it has
        // finished.
        m_pTrack = makeTrack();
        setGrid(120.0);
        m_dialog.loadTrack(m_pTrack);
        m_dialog.show();
        editEverything(&m_dialog);
        // The spies are made after loading and editing, so they see only what the click causes.
        QSignalSpy finished(&m_dialog, &QDialog::finished);
        QSignalSpy nextSpy(&m_dialog, &DlgTrackInfo::next);
        QSignalSpy previousSpy(&m_dialog, &DlgTrackInfo::previous);

        m_dialog.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();

        EXPECT_EQ(c.saves ? QStringLiteral("edited txtTrackName") : QStringLiteral("Morning"),
                m_pTrack->getTitle());
        EXPECT_EQ(c.saves ? QStringLiteral("edited txtGrouping") : QString(),
                m_pTrack->getGrouping());
        EXPECT_EQ(c.saves ? QStringLiteral("edited comment") : QStringLiteral("first take"),
                m_pTrack->getComment());
        EXPECT_DOUBLE_EQ(c.saves ? 240.0 : 120.0, m_pTrack->getBpm());
        EXPECT_EQ(c.staysLoaded ? QStringLiteral("edited txtAlbum") : QString(),
                m_dialog.txtAlbum->text());
        EXPECT_EQ(c.result < 0 ? 0 : 1, finished.count());
        // The emptiness check keeps a failed count above from turning into a crash here.
        if (c.result >= 0 && !finished.isEmpty()) {
            EXPECT_EQ(c.result, finished.first().first().toInt());
        }
        EXPECT_EQ(QString::fromLatin1(c.button) == "btnNext" ? 1 : 0, nextSpy.count());
        EXPECT_EQ(QString::fromLatin1(c.button) == "btnPrev" ? 1 : 0, previousSpy.count());
    }
}

TEST_F(DlgTrackInfoTest, LoadingAnotherTrackDropsEdits) {
    m_dialog.loadTrack(m_pTrack);
    m_dialog.txtTrackName->setText(QStringLiteral("never saved"));
    const TrackPointer pOther = makeTrack();
    pOther->setTitle(QStringLiteral("Other"));
    m_dialog.loadTrack(pOther);
    EXPECT_EQ(QStringLiteral("Other"), m_dialog.txtTrackName->text());
    EXPECT_EQ(QStringLiteral("Morning"), m_pTrack->getTitle());

    // The first track no longer reaches the dialog.
    m_pTrack->setArtist(QStringLiteral("Someone"));
    QCoreApplication::processEvents();
    // Both tracks start with the same artist, so "Someone" could only have come from the first
    // track.
    EXPECT_EQ(QStringLiteral("The Band"), m_dialog.txtArtist->text());
}

TEST_F(DlgTrackInfoTest, ImportFromFileFillsTheFieldsUntilApply) {
    // The path is relative, so the test has to run in the folder that contains src.
    m_pTrack = Track::createUncached(
            QFileInfo(QStringLiteral("src/test/id3-test-data/artist.mp3")));
    // Differs from the artist in the file, so the import below makes a visible change.
    m_pTrack->setArtist(QStringLiteral("Someone"));
    m_dialog.loadTrack(m_pTrack);
    ASSERT_EQ(QStringLiteral("Someone"), m_dialog.txtArtist->text());

    m_dialog.btnImportMetadataFromFile->click();
    EXPECT_EQ(QStringLiteral("Test Artist"), m_dialog.txtArtist->text());
    // The import fills the fields only; the track waits for Apply as with typed text.
    EXPECT_EQ(QStringLiteral("Someone"), m_pTrack->getArtist());

    m_dialog.btnApply->click();
    EXPECT_EQ(QStringLiteral("Test Artist"), m_pTrack->getArtist());
}

// Takes the local folders that the desktop is asked to open.
class FolderCatcher : public QObject {
    Q_OBJECT
  public:
    // Qt calls the handler by the slot name given as a string, so open has to stay a slot with
    // this name and one QUrl argument.
    FolderCatcher() {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    // From here on, file URLs go to the desktop again.
    ~FolderCatcher() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
    QStringList m_folders;

  public slots:
    void open(const QUrl& url) {
        m_folders.append(url.toLocalFile());
    }
};

TEST_F(DlgTrackInfoTest, OpenInFileBrowserShowsTheNearestExistingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("artist/album")));
    struct Case {
        QString trackLocation;
        QString expectedFolder;
    };
    // The second case climbs from "deeper" over "gone", which do not exist either, to "artist",
    // the first folder that does.
    const Case cases[] = {
            {dir.filePath(QStringLiteral("artist/album/track.mp3")),
                    dir.filePath(QStringLiteral("artist/album"))},
            {dir.filePath(QStringLiteral("artist/gone/deeper/track.mp3")),
                    dir.filePath(QStringLiteral("artist"))},
            // Nothing of the path exists: the home folder, not the
            // program's working directory.
            {QStringLiteral("/no-such-folder-here/sub/track.mp3"), QDir::homePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackLocation.toStdString());
        // A new catcher for each case starts with an empty list, so a size of 1 means that exactly
        // one folder was opened.
        FolderCatcher catcher;
        m_dialog.loadTrack(Track::createUncached(QFileInfo(c.trackLocation)));
        m_dialog.btnOpenFileBrowser->click();
        ASSERT_EQ(1, catcher.m_folders.size());
        // Both sides are absolute paths, so the comparison does not depend on how the temporary
        // folder was spelled.
        EXPECT_EQ(QDir(c.expectedFolder).absolutePath(), catcher.m_folders.first());
    }
}

TEST_F(DlgTrackInfoTest, MusicBrainzButtonAsksForTheTagFetcher) {
    m_dialog.loadTrack(m_pTrack);
    // The dialog only asks, by a signal that carries the loaded track. Reading the track back from
    // the spy needs the type registration in the fixture's constructor.
    QSignalSpy spy(&m_dialog, &DlgTrackInfo::showTagFetcher);
    m_dialog.btnImportMetadataFromMusicBrainz->click();
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(m_pTrack, spy.first().first().value<TrackPointer>());
}

TEST_F(DlgTrackInfoTest, CoverChosenInTheMenuIsSavedOnApply) {
    m_dialog.loadTrack(m_pTrack);
    auto* pLabel = m_dialog.findChild<WCoverArtLabel*>();
    ASSERT_NE(nullptr, pLabel);
    CoverInfoRelative chosen;
    chosen.source = CoverInfoRelative::USER_SELECTED;
    chosen.type = CoverInfoRelative::FILE;
    chosen.coverLocation = QStringLiteral("front.jpg");
    chosen.hash = 0x1234;
    // Stands in for a choice in the label's menu. Only the cover info is followed to the track
    // here, not a picture.
    emit pLabel->coverInfoSelected(chosen);
    // The track was given no cover, so it still equals a default info.
    EXPECT_EQ(CoverInfoRelative(), m_pTrack->getCoverInfo());

    m_dialog.btnApply->click();
    EXPECT_EQ(chosen, m_pTrack->getCoverInfo());
}

// Writes one picture for each tab, named after the tab's object name. The only check is that the
// grabbed image is not null.
TEST_F(DlgTrackInfoTest, Screenshot) {
    setGrid(124.0);
    addCues({{Cue::kTypeMainCue, 0.5 * kSamplesPerSecond, -1, ""},
            {Cue::kTypeCue, 30.0 * kSamplesPerSecond, 0, "drop"},
            {Cue::kTypeCue, 95.25 * kSamplesPerSecond, 1, "break"}});
    m_dialog.loadTrack(m_pTrack);
    m_dialog.resize(m_dialog.sizeHint());
    m_dialog.show();
    for (QWidget* pTab : {m_dialog.tabSummary, m_dialog.tabBPM, m_dialog.tabCuepoints}) {
        m_dialog.tabWidget->setCurrentWidget(pTab);
        // Lets the newly chosen tab be laid out and painted before it is grabbed.
        QCoreApplication::processEvents();
        const QImage image = m_dialog.grab().toImage();
        ASSERT_FALSE(image.isNull());
        saveScreenshot(image, QStringLiteral("dlgtrackinfo-") + pTab->objectName());
    }
}

// A track folder with a red and a blue cover image, and the cover cache,
// which is made before the dialog so that the dialog hears it.
class DlgTrackInfoCoverTest : public TarvoTest {
  protected:
    DlgTrackInfoCoverTest()
            : m_pCache(Singleton<CoverArtCache>::createInstance()) {
        // Pixmaps cached by an earlier test could otherwise be shown in place of the ones made
        // here.
        QPixmapCache::clear();
        qRegisterMetaType<CoverInfoRelative>();
        m_pTrack = Track::createUncached(QFileInfo(m_dir.filePath(QStringLiteral("track.ogg"))));
        m_red = makeCover(QStringLiteral("red.png"), Qt::red);
        m_blue = makeCover(QStringLiteral("blue.png"), Qt::blue);
        m_pTrack->setCoverInfo(m_red);
        m_pDialog = std::make_unique<DlgTrackInfo>();
        m_pLabel = m_pDialog->findChild<WCoverArtLabel*>();
    }
    // The order matters: the dialog listens to the cache and has to go first, then events run for
    // a while so that work already started can end, and only then is the cache destroyed.
    ~DlgTrackInfoCoverTest() override {
        m_pDialog.reset();
        runEventsFor(50);
        Singleton<CoverArtCache>::destroy();
        QPixmapCache::clear();
    }

    CoverInfoRelative makeCover(const QString& name, QColor color) {
        QImage image(QSize(64, 64), QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(image.save(path));
        CoverInfoRelative info;
        info.source = CoverInfoRelative::USER_SELECTED;
        info.type = CoverInfoRelative::FILE;
        info.coverLocation = path;
        // The hash is taken from the saved file read back, so it describes the pixels that a later
        // load from disk gives.
        info.hash = CoverArtUtils::calculateHash(QImage(path));
        return info;
    }

    // Without a picture it returns an invalid colour, which equals neither red nor blue, so the
    // waiting tests simply go on waiting.
    QColor shownColor() const {
        const QPixmap pixmap = m_pLabel->pixmap(Qt::ReturnByValue);
        if (pixmap.isNull()) {
            return QColor();
        }
        const QImage image = pixmap.toImage();
        // The covers are of one flat colour, so the middle pixel speaks for the whole picture at
        // whatever size the label scales it to.
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    // Declared first, so that the folder exists before the covers are saved and is removed after
    // the other members are gone.
    QTemporaryDir m_dir;
    // Owned by the singleton, which the destructor tells to destroy it.
    CoverArtCache* m_pCache;
    TrackPointer m_pTrack;
    CoverInfoRelative m_red;
    CoverInfoRelative m_blue;
    // Held by pointer so that it can be made after the cache and destroyed before it.
    std::unique_ptr<DlgTrackInfo> m_pDialog;
    // Owned by the dialog; not valid after m_pDialog is reset.
    WCoverArtLabel* m_pLabel;
};

TEST_F(DlgTrackInfoCoverTest, ShowsTheCoverAndKeepsAChosenOneUntilApply) {
    m_pDialog->loadTrack(m_pTrack);
    // The cover does not have to be there when loadTrack returns, so the test runs events until it
    // shows up.
    ASSERT_TRUE(waitForEvents([&] { return shownColor() == QColor(Qt::red); }));

    emit m_pLabel->coverInfoSelected(m_blue);
    ASSERT_TRUE(waitForEvents([&] { return shownColor() == QColor(Qt::blue); }));
    EXPECT_EQ(m_red, m_pTrack->getCoverInfo());

    // Answers for other requestors or for a cover no longer shown change
    // nothing.
    QPixmap green(QSize(64, 64));
    green.fill(Qt::green);
    // The first answer names the label as its requestor and not the dialog. The second names the
    // dialog but carries the red cover while the blue one is shown. Taking either would turn the
    // label green.
    emit m_pCache->coverFound(m_pLabel, m_blue, green, false);
    emit m_pCache->coverFound(m_pDialog.get(), m_red, green, false);
    EXPECT_EQ(QColor(Qt::blue), shownColor());

    m_pDialog->btnApply->click();
    EXPECT_EQ(m_blue, m_pTrack->getCoverInfo());
}

// Counts the message boxes that open while it lives and closes each.
class MessageBoxCloser : public QObject {
  public:
    // A modal box blocks its caller but runs an event loop of its own, in which this timer still
    // fires. That is why a box can be closed from here while the code that opened it waits.
    MessageBoxCloser() {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            // The cast gives null both when no modal widget is open and when it is not a message
            // box, and such ticks are not counted.
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (pBox) {
                ++m_count;
                // Holds the title of the last box only.
                m_title = pBox->windowTitle();
                pBox->accept();
            }
        });
        m_timer.start(10);
    }
    int count() const {
        return m_count;
    }
    QString title() const {
        return m_title;
    }

  private:
    QTimer m_timer;
    int m_count = 0;
    QString m_title;
};

// In a process of its own, so that no earlier test has shown the notice.
TEST(DlgTrackMetadataExportDeathTest, NoticeShowsOncePerRun) {
    // In this style the child runs the test program anew instead of going on from a fork, which
    // suits a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can hand back its result only as an exit code: ten for each box plus one for the
    // right title. One box with the title gives 11, three boxes would give 31 and a wrong title
    // 10. std::_Exit skips the normal shutdown, so no destructor of a static object can change the
    // code.
    EXPECT_EXIT(
            {
                MessageBoxCloser closer;
                for (int i = 0; i < 3; ++i) {
                    tarvo::DlgTrackMetadataExport::showExportMetadataNoticeOnce();
                }
                const bool titled = closer.title() == "Export Modified Track Metadata";
                std::_Exit(closer.count() * 10 + (titled ? 1 : 0));
            },
            testing::ExitedWithCode(11),
            "");
}

} // namespace

#include "dlgtrackinfotest.moc"
