/*
 * Drives a deck through the whole engine and compares the mixed output with stored reference
 * buffers. A test sets controls or queues a seek, then processes one buffer, in which those
 * changes take effect; the number of process calls between changes is therefore part of what is
 * tested. Comparisons look at the master buffer left by the latest call. Some tests compare
 * nothing and only require that processing gets through the sequence.
 */
#include <gtest/gtest.h>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "test/signalpathtest.h"

namespace {

class EngineBufferE2ETest : public SignalPathTest {
  protected:
    void process() {
        m_pEngineMaster->process(kProcessBufferSize);
    }
    // Addresses a control of the first deck; engine-wide settings go through the master variant
    // below.
    void set(const char* item, double value) {
        ControlObject::set(ConfigKey(m_sGroup1, item), value);
    }
    void setMaster(const char* item, double value) {
        ControlObject::set(ConfigKey(m_sMasterGroup, item), value);
    }
    // An exact seek of deck 1, performed in the next step.
    void seekExact(double samplePosition) {
        m_pChannel1->getEngineBuffer()->queueNewPlaypos(samplePosition, EngineBuffer::SEEK_EXACT);
    }
    // The title selects the reference to compare with, so renaming one means renaming its stored
    // data too.
    void assertMasterMatches(const char* title) {
        assertBufferMatchesReference(
                m_pEngineMaster->getMasterBuffer(), kProcessBufferSize, title);
    }
};

// No output is compared: the test passes if playing, stopping and then searching backwards with
// play off run through.
TEST_F(EngineBufferE2ETest, SoundTouchCrashTest) {
    setMaster("keylock_engine", 0.0);
    set("pitch", 1.2);
    set("rate", 0.05);
    set("play", 1.0);
    process();
    set("play", 0.0);
    process();
    set("rateSearch", -0.05);
    process();
}

TEST_F(EngineBufferE2ETest, BasicProcessingTest) {
    set("rate", 0.05);
    set("play", 1.0);
    process();
    assertMasterMatches("BasicProcessingTestPlay");
    // A second buffer without control changes checks steady playback, apart from the start covered
    // by the first.
    process();
    assertMasterMatches("BasicProcessingTestPlaying");
    set("play", 0.0);
    process();
    assertMasterMatches("BasicProcessingTestPause");
}

TEST_F(EngineBufferE2ETest, ScratchTest) {
    set("scratch2_enable", 1.0);
    set("scratch2", 1.1);
    // Queued before the first buffer, so that scratching begins at position 450 and has material
    // to play when the direction flips.
    seekExact(450);
    process();
    set("scratch2", -1.1);
    process();
    assertMasterMatches("ScratchTestMaster");
}

TEST_F(EngineBufferE2ETest, ScratchTestStart) {
    set("scratch2_enable", 1.0);
    set("scratch2", 1.0);
    process();
    set("scratch2", 0.0);
    // With scratching enabled and a speed of 0 the deck is held still, so the buffer compared
    // below covers the restart from standstill at half speed.
    process();
    set("scratch2", 0.5);
    process();
    assertMasterMatches("ScratchTestStart");
}

TEST_F(EngineBufferE2ETest, ReverseTest) {
    set("rate", 0.0);
    set("play", 1.0);
    process();
    set("reverse", 1.0);
    // Only this buffer is compared; it contains the change from forward to reverse.
    process();
    assertMasterMatches("ReverseTest");
}

// Registered disabled; --gtest_also_run_disabled_tests runs them.
TEST_F(EngineBufferE2ETest, DISABLED_SoundTouchToggleTest) {
    setMaster("keylock_engine", 0.0);
    set("rate", 0.5);
    set("play", 1.0);
    process();
    set("keylock", 1.0);
    process();
    assertMasterMatches("SoundTouchTest");
    set("play", 0.0);
    set("rateSearch", 0.0072);
    process();
    assertMasterMatches("SoundTouchTestSlow");
    set("rateSearch", 1.0);
    process();
    assertMasterMatches("SoundTouchTestRegular");
}

// Same steps as the SoundTouch toggle test, but with the other keylock engine and its own
// references.
TEST_F(EngineBufferE2ETest, DISABLED_RubberbandToggleTest) {
    setMaster("keylock_engine", 1.0);
    set("rate", 0.5);
    set("play", 1.0);
    process();
    set("keylock", 1.0);
    process();
    assertMasterMatches("RubberbandTest");
    set("play", 0.0);
    set("rateSearch", 0.0072);
    process();
    assertMasterMatches("RubberbandTestSlow");
    set("rateSearch", 1.0);
    process();
    assertMasterMatches("RubberbandTestRegular");
}

TEST_F(EngineBufferE2ETest, DISABLED_KeylockReverseTest) {
    setMaster("keylock_engine", 0.0);
    set("keylockMode", 0.0);
    set("rate", 0.5);
    set("play", 1.0);
    set("keylock", 1.0);
    process();
    set("reverse", 1.0);
    process();
    assertMasterMatches("KeylockReverseTest");
}

TEST_F(EngineBufferE2ETest, SeekTest) {
    set("rate", 0.0);
    set("play", 1.0);
    process();
    seekExact(1000);
    // The seek happens during running playback, so the reference includes the transition to
    // position 1000.
    process();
    assertMasterMatches("SeekTest");
}

TEST_F(EngineBufferE2ETest, SoundTouchReverseTest) {
    setMaster("keylock_engine", 0.0);
    set("pitch", -1.0);
    set("play", 1.0);
    // Plays forward with shifted pitch first, so that the reversal hits an engine that is already
    // running. The output is not compared.
    process();
    set("reverse", 1.0);
    process();
}

TEST_F(EngineBufferE2ETest, RubberbandReverseTest) {
    setMaster("keylock_engine", 1.0);
    set("pitch", -1.0);
    set("play", 1.0);
    process();
    set("reverse", 1.0);
    process();
}

TEST_F(EngineBufferE2ETest, CueGotoAndStopTest) {
    set("play", 1.0);
    process();
    set("cue_gotoandstop", 1.0);
    process();
    assertMasterMatches("CueGotoAndStopTest");
}

// Play is never set here; the cue control itself has to start the deck after the seek away from
// the start.
TEST_F(EngineBufferE2ETest, CueGotoAndPlayTest) {
    set("quantize", 1.0);
    seekExact(1000);
    process();
    set("cue_gotoandplay", 1.0);
    process();
    assertMasterMatches("CueGotoAndPlayTest");
}

TEST_F(EngineBufferE2ETest, CueStartPlayTest) {
    set("play", 1.0);
    process();
    set("start_play", 1.0);
    process();
    // The reference is named after the control, not after the test.
    assertMasterMatches("StartPlayTest");
}

TEST_F(EngineBufferE2ETest, CueGotoAndPlayDenon) {
    set("cue_mode", 2.0);
    seekExact(1000);
    process();
    // Read only after the seek has been processed, so a change caused by the seek cannot be
    // mistaken for one caused by the cue control.
    const double cueBefore = ControlObject::get(ConfigKey(m_sGroup1, "cue_point"));
    set("cue_gotoandplay", 1.0);
    process();
    // In this cue mode going to the cue and playing leaves the cue point.
    EXPECT_EQ(cueBefore, ControlObject::get(ConfigKey(m_sGroup1, "cue_point")));
}

} // namespace
