/*
 * Compares the fingerprints ChromaPrinter gives for generated files with those Chromaprint gives
 * for the same samples in memory. The tests write a signal through the fixture and fingerprint the
 * file, so decoding, channel handling and the length cut-off all show up in one text comparison.
 * The expected text is first checked to be non-empty, as two failures would otherwise compare
 * equal.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "musicbrainz/chromaprinter.h"
#include "test/unit/fingerprinttestaudio.h"
#include "track/track.h"

namespace {

using namespace fingerprinttestaudio;

// gtest builds a new fixture for each test, so each one has its own temporary directory, removed
// with its files at the end.
class FingerprintTest : public testing::Test {
  protected:
    QString path(const QString& name) const {
        return m_dir.filePath(name);
    }

    // A failed write is reported but does not stop the test, as the check is an EXPECT; the path
    // is returned in either case.
    QString write(const QString& name, const std::vector<int16_t>& samples, int channels,
            int format) {
        const QString filePath = path(name);
        EXPECT_TRUE(writeFile(filePath, samples, channels, format)) << filePath.toStdString();
        return filePath;
    }

    static QString fingerprintOf(const QString& filePath) {
        ChromaPrinter printer;
        return printer.getFingerprint(Track::createUncached(QFileInfo(filePath)));
    }

    QTemporaryDir m_dir;
};

TEST_F(FingerprintTest, SameOnEachRunAndForWavAndFlac) {
    const std::vector<int16_t> samples = melody(20 * kSampleRate, 2, 1);
    const QString wav = write(QStringLiteral("melody.wav"), samples, 2, SF_FORMAT_WAV);
    const QString flac = write(QStringLiteral("melody.flac"), samples, 2, SF_FORMAT_FLAC);

    // The count covers both channels: 20 s at 44100 Hz in stereo are 1764000 samples.
    const QString expected =
            rawFingerprint(samples.data(), static_cast<int>(samples.size()), 2);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(expected, fingerprintOf(wav));
    EXPECT_EQ(expected, fingerprintOf(wav));
    // FLAC is lossless, so it decodes to the same 16-bit samples as the WAV file.
    EXPECT_EQ(expected, fingerprintOf(flac));

    // Another signal gives another fingerprint.
    const std::vector<int16_t> other = melody(20 * kSampleRate, 2, 2);
    EXPECT_NE(expected, fingerprintOf(write(QStringLiteral("other.wav"), other, 2, SF_FORMAT_WAV)));
}

TEST_F(FingerprintTest, LongTrackGivesTheFingerprintOfItsFirstTwoMinutes) {
    const std::vector<int16_t> samples = melody(150 * kSampleRate, 2, 3);
    const QString wav = write(QStringLiteral("long.wav"), samples, 2, SF_FORMAT_WAV);

    // The factor 2 is the channel count, as Chromaprint is told samples, not frames.
    const int firstTwoMinutes = 2 * ChromaPrinter::kFingerprintSeconds * kSampleRate;
    const QString expected = rawFingerprint(samples.data(), firstTwoMinutes, 2);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(expected, fingerprintOf(wav));
    // The part behind the cut-off does change the fingerprint, so the match above shows that it
    // was left out.
    EXPECT_NE(rawFingerprint(samples.data(), static_cast<int>(samples.size()), 2),
            fingerprintOf(wav));
}

TEST_F(FingerprintTest, MonoFileIsFingerprintedAsTwoEqualChannels) {
    const std::vector<int16_t> mono = melody(15 * kSampleRate, 1, 4);
    std::vector<int16_t> dualMono;
    // Interleaves the signal with itself: a, b becomes a, a, b, b.
    for (const int16_t sample : mono) {
        dualMono.push_back(sample);
        dualMono.push_back(sample);
    }
    const QString expected =
            rawFingerprint(dualMono.data(), static_cast<int>(dualMono.size()), 2);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(expected, fingerprintOf(write(QStringLiteral("mono.wav"), mono, 1, SF_FORMAT_WAV)));
    EXPECT_EQ(expected,
            fingerprintOf(write(QStringLiteral("dualmono.wav"), dualMono, 2, SF_FORMAT_WAV)));
}

TEST_F(FingerprintTest, UnreadableFileGivesEmptyText) {
    QFile garbage(path(QStringLiteral("garbage.wav")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();
    const std::vector<int16_t> empty;
    const QString noFrames = write(QStringLiteral("empty.wav"), empty, 2, SF_FORMAT_WAV);

    // Three ways to have no audio: bytes without a known header, a path where no file was made,
    // and a file with zero frames.
    for (const QString& filePath :
            {garbage.fileName(), path(QStringLiteral("missing.flac")), noFrames}) {
        SCOPED_TRACE(filePath.toStdString());
        EXPECT_TRUE(fingerprintOf(filePath).isEmpty());
    }
    ChromaPrinter printer;
    EXPECT_TRUE(printer.getFingerprint(TrackPointer()).isEmpty());
}

} // namespace
