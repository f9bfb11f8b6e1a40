#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "test/signalpathtest.h"

// Checks the deck steps whose engine output became the reference buffers
// of EngineBufferE2ETest against the test file itself and the mixing
// rules: the deck's pregain fades in from silence on the first played
// buffer (it was stopped) and out to silence when it stops, a seek
// crossfades from where the deck would have gone on to the sought position
// over one buffer, and the master and channel gains are already 1 after
// the fixture's loading callbacks.
namespace {

constexpr int kFrames = 512;
constexpr double kTolerance = 0.0001;
constexpr double kAmplitude = 0.5; // the test file is at half scale

// The stereo frames of a 16-bit PCM WAV file as floats.
std::vector<float> readWav(const QString& path) {
    QFile file(path);
    if (!file.open(QFile::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    int pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const int size = static_cast<int>(qFromLittleEndian<quint32>(bytes.constData() + pos + 4));
        if (id == "data") {
            std::vector<float> samples;
            const int count = std::min(size, bytes.size() - pos - 8) / 2;
            samples.reserve(count);
            for (int i = 0; i < count; ++i) {
                const qint16 value =
                        qFromLittleEndian<qint16>(bytes.constData() + pos + 8 + 2 * i);
                samples.push_back(value / 32768.0f);
            }
            return samples;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

// Gain of frame i of a ramp over one buffer: the last frame has the target.
double ramp(double from, double to, int i) {
    return from + (i + 1) * (to - from) / kFrames;
}

class DeckReferenceTest : public SignalPathTest {
  protected:
    DeckReferenceTest()
            : m_file(readWav(QDir::currentPath() + "/src/test/sine-30.wav")) {
    }

    void process() {
        m_pEngineMaster->process(kProcessBufferSize);
    }
    static void set(const char* item, double value) {
        ControlObject::set(ConfigKey(m_sGroup1, item), value);
    }
    void seekExact(double position) {
        m_pChannel1->getEngineBuffer()->queueNewPlaypos(position, EngineBuffer::SEEK_EXACT);
    }
    // Sample c (0 left, 1 right) of frame of the file.
    double file(int frame, int c) const {
        return m_file[2 * frame + c];
    }

    // Every sample of the master output of the last step against expected.
    void expectMaster(const std::function<double(int frame, int c)>& expected) {
        const CSAMPLE* pMaster = m_pEngineMaster->getMasterBuffer();
        int mismatches = 0;
        for (int i = 0; i < kFrames && mismatches < 5; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double want = expected(i, c);
                if (std::fabs(pMaster[2 * i + c] - want) > kTolerance) {
                    ADD_FAILURE() << "frame " << i << " channel " << c << ": " << pMaster[2 * i + c]
                                  << " instead of " << want;
                    ++mismatches;
                }
            }
        }
    }

    void expectUnityPlayFromStart() {
        expectMaster([this](int i, int c) { return file(i, c) * ramp(0.0, 1.0, i); });
    }

    // The linear crossfade of one buffer from the old to the new source.
    static double crossfade(double from, double to, int i) {
        const double x = static_cast<double>(i) / kFrames;
        return from * (1.0 - x) + to * x;
    }

    const std::vector<float> m_file;
};

TEST_F(DeckReferenceTest, TestFileIsReadable) {
    ASSERT_EQ(10u * 44100u * 2u, m_file.size());
}

TEST_F(DeckReferenceTest, SeekContinuesFromTheSoughtSample) {
    ASSERT_FALSE(m_file.empty());
    set("rate", 0.0);
    set("play", 1.0);
    process();
    expectUnityPlayFromStart();
    seekExact(1000);
    process();
    expectMaster([this](int i, int c) { return crossfade(file(512 + i, c), file(500 + i, c), i); });
}

TEST_F(DeckReferenceTest, ReverseTurnsAroundAtThePlayPosition) {
    ASSERT_FALSE(m_file.empty());
    set("rate", 0.0);
    set("play", 1.0);
    process();
    expectUnityPlayFromStart();
    set("reverse", 1.0);
    process();
    expectMaster([this](int i, int c) { return crossfade(file(512 + i, c), file(511 - i, c), i); });
}

TEST_F(DeckReferenceTest, GotoCueAndStopFadesToSilence) {
    ASSERT_FALSE(m_file.empty());
    set("play", 1.0);
    process();
    expectUnityPlayFromStart();
    set("cue_gotoandstop", 1.0);
    process();
    expectMaster([this](int i, int c) { return file(512 + i, c) * ramp(1.0, 0.0, i); });
}

TEST_F(DeckReferenceTest, StartPlayCrossfadesToTheStart) {
    ASSERT_FALSE(m_file.empty());
    set("play", 1.0);
    process();
    expectUnityPlayFromStart();
    set("start_play", 1.0);
    process();
    expectMaster([this](int i, int c) { return crossfade(file(512 + i, c), file(i, c), i); });
}

TEST_F(DeckReferenceTest, GotoCueAndPlayStartsAtTheCue) {
    ASSERT_FALSE(m_file.empty());
    set("quantize", 1.0);
    seekExact(1000);
    process();
    expectMaster([](int, int) { return 0.0; });
    set("cue_gotoandplay", 1.0);
    process();
    expectUnityPlayFromStart();
}

TEST_F(DeckReferenceTest, PlayAtChangedRateFollowsTheFileAndPauseFadesOut) {
    ASSERT_FALSE(m_file.empty());
    // At speed 1.004 the deck runs ahead of the unity position by a few
    // frames at most; the file's steepest slope bounds what that changes.
    const double slopePerFrame = kAmplitude * 2 * M_PI * 660 / 44100;
    const double speedExcess = 0.05 * kDefaultRateRange;
    const CSAMPLE* pMaster = m_pEngineMaster->getMasterBuffer();
    set("rate", 0.05);
    set("play", 1.0);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        process();
        double loudest = 0;
        for (int i = 0; i < kFrames; ++i) {
            const double gain = step == 0 ? ramp(0.0, 1.0, i) : 1.0;
            const int frame = step * kFrames + i;
            const double drift = 1.0 + (frame + 1) * speedExcess;
            for (int c = 0; c < 2; ++c) {
                const double out = pMaster[2 * i + c];
                loudest = std::max(loudest, std::fabs(out));
                ASSERT_LE(std::fabs(out - file(frame, c) * gain), drift * slopePerFrame * gain + kTolerance)
                        << "frame " << i << " channel " << c;
            }
        }
        EXPECT_GT(loudest, 0.4);
    }
    set("play", 0.0);
    process();
    for (int i = 0; i < kFrames; ++i) {
        for (int c = 0; c < 2; ++c) {
            ASSERT_LE(std::fabs(pMaster[2 * i + c]), kAmplitude * ramp(1.0, 0.0, i) + kTolerance)
                    << "frame " << i << " channel " << c;
        }
    }
    EXPECT_EQ(0.0f, pMaster[2 * kFrames - 2]);
    EXPECT_EQ(0.0f, pMaster[2 * kFrames - 1]);
}

// Scratching has no closed form here: the output stays within the file's
// level and is not silent.
class DeckScratchReferenceTest : public DeckReferenceTest {
  protected:
    void expectAudible() {
        const CSAMPLE* pMaster = m_pEngineMaster->getMasterBuffer();
        double loudest = 0;
        for (int i = 0; i < 2 * kFrames; ++i) {
            ASSERT_LE(std::fabs(pMaster[i]), kAmplitude + kTolerance) << "sample " << i;
            loudest = std::max(loudest, static_cast<double>(std::fabs(pMaster[i])));
        }
        EXPECT_GT(loudest, 0.1);
    }
};

TEST_F(DeckScratchReferenceTest, ScratchBackAndForth) {
    ASSERT_FALSE(m_file.empty());
    set("scratch2_enable", 1.0);
    set("scratch2", 1.1);
    seekExact(450);
    process();
    set("scratch2", -1.1);
    process();
    expectAudible();
}

TEST_F(DeckScratchReferenceTest, ScratchFromTheStart) {
    ASSERT_FALSE(m_file.empty());
    set("scratch2_enable", 1.0);
    set("scratch2", 1.0);
    process();
    set("scratch2", 0.0);
    process();
    set("scratch2", 0.5);
    process();
    expectAudible();
}

// The keylock scalers' output has no closed form either; each step keeps the
// file's level (their filters may overshoot it a little) and the played
// steps are heard.
class DeckKeylockReferenceTest : public DeckReferenceTest {
  protected:
    double loudestSample() {
        const CSAMPLE* pMaster = m_pEngineMaster->getMasterBuffer();
        double loudest = 0;
        for (int i = 0; i < 2 * kFrames; ++i) {
            loudest = std::max(loudest, static_cast<double>(std::fabs(pMaster[i])));
        }
        return loudest;
    }

    // The steps of the keylock toggle sequence with the given engine.
    void expectToggleKeepsTheLevel(double keylockEngine) {
        ASSERT_FALSE(m_file.empty());
        ControlObject::set(ConfigKey(m_sMasterGroup, "keylock_engine"), keylockEngine);
        set("rate", 0.5);
        set("play", 1.0);
        process();
        set("keylock", 1.0);
        process();
        EXPECT_GT(loudestSample(), 0.1);
        EXPECT_LT(loudestSample(), 1.1 * kAmplitude);
        set("play", 0.0);
        set("rateSearch", 0.0072);
        process();
        EXPECT_LT(loudestSample(), 1.1 * kAmplitude);
        set("rateSearch", 1.0);
        process();
        EXPECT_LT(loudestSample(), 1.1 * kAmplitude);
    }
};

TEST_F(DeckKeylockReferenceTest, SoundTouchToggleKeepsTheLevel) {
    expectToggleKeepsTheLevel(0.0);
}

TEST_F(DeckKeylockReferenceTest, RubberbandToggleKeepsTheLevel) {
    expectToggleKeepsTheLevel(1.0);
}

TEST_F(DeckKeylockReferenceTest, ReverseKeepsTheLevel) {
    ASSERT_FALSE(m_file.empty());
    ControlObject::set(ConfigKey(m_sMasterGroup, "keylock_engine"), 0.0);
    set("keylockMode", 0.0);
    set("rate", 0.5);
    set("play", 1.0);
    set("keylock", 1.0);
    process();
    set("reverse", 1.0);
    process();
    EXPECT_GT(loudestSample(), 0.1);
    EXPECT_LT(loudestSample(), 1.1 * kAmplitude);
}

} // namespace
