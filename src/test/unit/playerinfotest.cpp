/*
 * Checks how the process-wide PlayerInfo records loaded tracks and picks the current playing deck,
 * using controls that the fixture makes itself, with no players or mixer behind them. A test sets
 * play, pregain, volume, orientation and the crossfader, asks for an update by hand and reads the
 * result back. Deck numbers here count from zero, so 1 stands for [Channel2], and -1 means that no
 * deck is heard. Since the record outlives each test, the fixture empties it on the way in and on
 * the way out.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <map>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "mixer/playerinfo.h"
#include "test/tarvotest.h"
#include "track/track.h"

namespace {

constexpr int kDecks = 3;

class PlayerInfoTest : public TarvoTest {
  protected:
    PlayerInfoTest()
            : m_numDecks(ConfigKey("[Master]", "num_decks")),
              m_crossfader(ConfigKey("[Master]", "crossfader")) {
        m_numDecks.set(kDecks);
        for (int i = 0; i < kDecks; ++i) {
            const QString group = QString("[Channel%1]").arg(i + 1);
            for (const char* item : {"play", "pregain", "volume", "orientation"}) {
                // The map key is group and item run together, such as "[Channel1]play"; set() and
                // the tests that erase or replace a control must build the same string.
                m_controls[group + item] = std::make_unique<ControlObject>(ConfigKey(group, item));
            }
            set(i, "pregain", 1.0);
            set(i, "volume", 1.0);
            set(i, "orientation", 1.0);
        }
        // The record is process-wide: start from empty decks and no
        // playing deck, whatever earlier tests left.
        clearDecks();
        PlayerInfo::instance().updateCurrentPlayingDeck();
    }

    ~PlayerInfoTest() override {
        clearDecks();
        // The controls go before the last update, so that it finds no deck to hear and the record
        // falls back to -1 for the next test.
        m_controls.clear();
        PlayerInfo::instance().updateCurrentPlayingDeck();
    }

    static void clearDecks() {
        for (int i = 0; i < kDecks; ++i) {
            PlayerInfo::instance().setTrackInfo(QString("[Channel%1]").arg(i + 1), TrackPointer());
        }
    }

    // The deck counts from zero. Since at() throws for an unknown key, setting a control that was
    // erased fails the test instead of adding an empty entry.
    void set(int deck, const char* item, double value) {
        m_controls.at(QString("[Channel%1]").arg(deck + 1) + item)->set(value);
    }

    static int update() {
        PlayerInfo::instance().updateCurrentPlayingDeck();
        return PlayerInfo::instance().getCurrentPlayingDeck();
    }

    ControlObject m_numDecks;
    ControlObject m_crossfader;
    std::map<QString, std::unique_ptr<ControlObject>> m_controls;
};

TEST_F(PlayerInfoTest, LoadingIntoAnOccupiedGroupUnloadsFirst) {
    PlayerInfo& info = PlayerInfo::instance();
    const TrackPointer pFirst = Track::createUncached(QFileInfo("/music/first.mp3"));
    const TrackPointer pSecond = Track::createUncached(QFileInfo("/music/second.mp3"));
    QStringList events;
    // Declared after events and so destroyed before it: that cuts both connections while the list
    // they write to still exists. PlayerInfo itself lives on and could otherwise call the lambdas
    // later.
    QObject context;
    QObject::connect(&info, &PlayerInfo::trackLoaded, &context,
            [&events](QString group, TrackPointer pTrack) {
                // A null track adds no file name, so emptying a group shows up as "loaded
                // [Channel2]" alone.
                events << "loaded " + group + (pTrack ? " " + pTrack->getFileName() : "");
            });
    QObject::connect(&info, &PlayerInfo::trackUnloaded, &context,
            [&events](QString group, TrackPointer pTrack) {
                events << "unloaded " + group + " " + pTrack->getFileName();
            });

    info.setTrackInfo("[Channel2]", pFirst);
    info.setTrackInfo("[Channel2]", pSecond);
    info.setTrackInfo("[Channel2]", TrackPointer());
    // Replacing a track announces the old one's unloading before the new one's loading. Emptying
    // the group gives both signals too, the second with a null track.
    EXPECT_EQ(QStringList({"loaded [Channel2] first.mp3", "unloaded [Channel2] first.mp3",
                      "loaded [Channel2] second.mp3", "unloaded [Channel2] second.mp3",
                      "loaded [Channel2]"}),
            events);
    EXPECT_FALSE(info.isTrackLoaded(pSecond));
}

TEST_F(PlayerInfoTest, PlayingDeckIsTheLoudestAudibleOne) {
    struct Case {
        const char* name;
        double crossfader;
        std::vector<double> play;
        std::vector<double> pregain;
        std::vector<double> volume;
        std::vector<double> orientation;
        int deck;
    };
    // Orientation 0 is left, 1 centre and 2 right. In the last case pregain 4 with volume 0.5
    // would come to 2 and win; held at one it gives 0.5, which loses to 0.6 on deck 1.
    const Case cases[] = {
            {"nothing plays", 0, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, -1},
            {"the only playing deck", 0, {0, 1, 0}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1},
            {"pregain 0.25 is not heard", 0, {1, 0, 0}, {0.25, 1, 1}, {1, 1, 1}, {1, 1, 1}, -1},
            {"pregain 0.26 is", 0, {1, 0, 0}, {0.26, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0},
            {"volume 0 is not heard", 0, {1, 1, 0}, {1, 1, 1}, {0, 0.1, 1}, {1, 1, 1}, 1},
            {"the louder fader", 0, {1, 1, 1}, {1, 1, 1}, {0.5, 0.9, 0.7}, {1, 1, 1}, 1},
            {"equal loudness keeps the lower deck", 0, {1, 1, 1}, {1, 1, 1}, {0.5, 0.8, 0.8},
                    {1, 1, 1}, 1},
            {"crossfader left mutes the right side", -1, {1, 1, 0}, {1, 1, 1}, {0.5, 1, 1},
                    {0, 2, 1}, 0},
            {"crossfader right mutes the left side", 1, {1, 1, 0}, {1, 1, 1}, {1, 0.5, 1},
                    {0, 2, 1}, 1},
            {"the centre ignores the crossfader", 1, {1, 0, 1}, {1, 1, 1}, {1, 1, 0.3},
                    {0, 2, 1}, 2},
            {"pregain above one does not count", 0, {1, 1, 0}, {4, 1, 1}, {0.5, 0.6, 1},
                    {1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_crossfader.set(c.crossfader);
        // All four controls of all decks are written for each case, so no setting leaks in from
        // the case before.
        for (int i = 0; i < kDecks; ++i) {
            set(i, "play", c.play[i]);
            set(i, "pregain", c.pregain[i]);
            set(i, "volume", c.volume[i]);
            set(i, "orientation", c.orientation[i]);
        }
        EXPECT_EQ(c.deck, update());
    }
}

TEST_F(PlayerInfoTest, ChangesOfThePlayingDeckAreAnnounced) {
    PlayerInfo& info = PlayerInfo::instance();
    const TrackPointer pTrack = Track::createUncached(QFileInfo("/music/deck2.mp3"));
    info.setTrackInfo("[Channel2]", pTrack);
    // The spies start after the load, so they record just what the updates below emit.
    QSignalSpy decks(&info, &PlayerInfo::currentPlayingDeckChanged);
    QSignalSpy tracks(&info, &PlayerInfo::currentPlayingTrackChanged);

    set(1, "play", 1);
    EXPECT_EQ(1, update());
    EXPECT_EQ(pTrack, info.getCurrentPlayingTrack());
    // No change, no signals.
    EXPECT_EQ(1, update());
    ASSERT_EQ(1, decks.count());
    EXPECT_EQ(1, decks.at(0).at(0).toInt());
    ASSERT_EQ(1, tracks.count());
    EXPECT_EQ(pTrack, tracks.at(0).at(0).value<TrackPointer>());

    set(1, "play", 0);
    EXPECT_EQ(-1, update());
    ASSERT_EQ(2, decks.count());
    EXPECT_EQ(-1, decks.at(1).at(0).toInt());
    ASSERT_EQ(2, tracks.count());
    // When the last playing deck stops, the track signal comes as well, with a null track.
    EXPECT_FALSE(tracks.at(1).at(0).value<TrackPointer>());
    EXPECT_FALSE(info.getCurrentPlayingTrack());
}

TEST_F(PlayerInfoTest, DecksAboveTheCountOrWithoutControlsAreSkipped) {
    set(2, "play", 1);
    // With a count of 2 the decks 0 and 1 are considered, so deck 2 is passed over although its
    // controls exist and it plays.
    m_numDecks.set(2);
    EXPECT_EQ(-1, update());
    m_numDecks.set(kDecks);
    EXPECT_EQ(2, update());

    // The deck's controls go away (its player is gone): it is not heard.
    m_controls.erase("[Channel3]volume");
    EXPECT_EQ(-1, update());
    // New controls of the same names are found again.
    m_controls["[Channel3]volume"] =
            std::make_unique<ControlObject>(ConfigKey("[Channel3]", "volume"));
    set(2, "volume", 1);
    // Play, pregain and orientation kept their values, so setting the new volume was enough to
    // make the deck heard again.
    EXPECT_EQ(2, update());
}

} // namespace
