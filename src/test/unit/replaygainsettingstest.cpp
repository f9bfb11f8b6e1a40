/*
 * Checks how stored settings decide whether a ReplayGain analyser version runs on a track. The
 * fixture's m_pConfig and m_settings work on the same UserSettings, so a test can write a raw
 * value and read it through ReplayGainSettings, or the other way round.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "track/replaygain.h"
#include "track/replaygainsettings.h"
#include "track/track.h"

namespace {

class ReplayGainSettingsTest : public testing::Test {
  protected:
    // In these tests a ratio of 0.0 makes a track that still needs analysis, and 0.5 one that has
    // its gain.
    TrackPointer trackWithRatio(double ratio) {
        TrackPointer pTrack = Track::createUncached(QFileInfo("replaygain.wav"));
        pTrack->setReplayGain(tarvo::ReplayGain(ratio, 1.0f));
        return pTrack;
    }

    // Must stay above m_settings: members are initialised in the order of declaration, and
    // m_settings is built from this pointer.
    UserSettingsPointer m_pConfig{new UserSettings(QString())};
    ReplayGainSettings m_settings{m_pConfig};
};

TEST_F(ReplayGainSettingsTest, EmptySettingsAnalyseWithVersionTwo) {
    EXPECT_TRUE(m_settings.getReplayGainAnalyzerEnabled());
    EXPECT_EQ(2, m_settings.getReplayGainAnalyzerVersion());
    EXPECT_FALSE(m_settings.getReplayGainReanalyze());

    const TrackPointer pTrack = trackWithRatio(0.0);
    // Version 2 is the chosen one and the track has no gain, so it may run; version 1 is disabled
    // whatever the track holds.
    EXPECT_FALSE(m_settings.isAnalyzerDisabled(2, pTrack));
    EXPECT_TRUE(m_settings.isAnalyzerDisabled(1, pTrack));
    // A gain above 0 counts as analysed.
    EXPECT_TRUE(m_settings.isAnalyzerDisabled(2, trackWithRatio(0.5)));
}

TEST_F(ReplayGainSettingsTest, ReanalysisAndSwitches) {
    const TrackPointer pAnalysed = trackWithRatio(0.5);
    m_pConfig->setValue(ConfigKey("[ReplayGain]", "ReplayGainReanalyze"), QString("1"));
    // Reanalysis lifts just the check for an existing gain. The version that is not chosen stays
    // disabled.
    EXPECT_FALSE(m_settings.isAnalyzerDisabled(2, pAnalysed));
    EXPECT_TRUE(m_settings.isAnalyzerDisabled(1, pAnalysed));

    // Not a number counts as off.
    m_pConfig->setValue(ConfigKey("[ReplayGain]", "ReplayGainReanalyze"), QString("yes"));
    EXPECT_FALSE(m_settings.getReplayGainReanalyze());

    m_settings.setReplayGainAnalyzerVersion(1);
    EXPECT_FALSE(m_settings.isAnalyzerDisabled(1, trackWithRatio(0.0)));
    EXPECT_TRUE(m_settings.isAnalyzerDisabled(2, trackWithRatio(0.0)));

    // Version 1 was allowed on such a track a moment ago, so the main switch alone makes the
    // difference.
    m_settings.setReplayGainAnalyzerEnabled(false);
    EXPECT_TRUE(m_settings.isAnalyzerDisabled(1, trackWithRatio(0.0)));
}

TEST_F(ReplayGainSettingsTest, WritersStoreTextsUnderTheSpelledKeys) {
    m_settings.setReplayGainAnalyzerEnabled(false);
    m_settings.setReplayGainAnalyzerVersion(1);
    m_settings.setReplayGainReanalyze(true);
    m_settings.setInitialDefaultBoost(-6);
    m_settings.setInitialReplayGainBoost(3);
    m_settings.setReplayGainEnabled(true);
    struct Case {
        const char* item;
        const char* text;
    };
    // The stored keys say Analyser where the methods say Analyzer. A key respelled to fit the
    // method would no longer find values that users have saved.
    for (const Case c : {Case{"ReplayGainAnalyserEnabled", "0"}, Case{"ReplayGainAnalyserVersion", "1"},
                 Case{"ReplayGainReanalyze", "1"}, Case{"InitialDefaultBoost", "-6"},
                 Case{"InitialReplayGainBoost", "3"}, Case{"ReplayGainEnabled", "1"}}) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(QString(c.text), m_pConfig->getValueString(ConfigKey("[ReplayGain]", c.item)));
    }
}

} // anonymous namespace
