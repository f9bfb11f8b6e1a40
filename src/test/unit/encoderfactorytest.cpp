/*
 * Checks how format names and stored recording settings turn into encoders, and what happens to
 * values that make no sense. The fixture reads and writes the [Recording] keys directly, which
 * lets a test store values that the setters would refuse and see what a setter really stored. The
 * factory then builds a format, a settings object or an encoder from that store. Most fallbacks
 * are expected to log a warning, so a MessageCapture is created before the call in question and
 * its messages are counted afterwards.
 */
#include <gtest/gtest.h>

#include "encoder/encoderfactory.h"
#include "encoder/encoderflacsettings.h"
#include "encoder/encodermp3settings.h"
#include "encoder/encodersndfileflac.h"
#include "encoder/encodervorbissettings.h"
#include "encoder/encoderwave.h"
#include "encoder/encoderwavesettings.h"
#include "test/tarvotest.h"
#include "test/unit/encodertesthelpers.h"
#include "test/unit/messagecapture.h"

namespace {

using encodertest::MemoryCallback;

class EncoderFactoryTest : public TarvoTest {
  protected:
    static Encoder::Format format(const char* name) {
        return EncoderFactory::getFactory().getFormatFor(name);
    }
    void setRecording(const char* key, int value) {
        config()->setValue(ConfigKey("[Recording]", key), value);
    }
    int recording(const char* key) const {
        // The default of -100 is a number no test stores, so reading it back means that the key
        // was never written.
        return config()->getValue(ConfigKey("[Recording]", key), -100);
    }
};

TEST_F(EncoderFactoryTest, ListsTheFiveFormatsInOrder) {
    struct Row {
        const char* label;
        const char* name;
        bool lossless;
    };
    const Row expected[] = {{"WAV PCM", "WAV", true},
            {"AIFF PCM", "AIFF", true},
            {"FLAC", "FLAC", true},
            {"MP3", "MP3", false},
            {"OGG Vorbis", "OGG", false}};
    const QList<Encoder::Format>& formats = EncoderFactory::getFactory().getFormats();
    // Stops the test on a wrong count, because the loop below would otherwise index past the end
    // of the list.
    ASSERT_EQ(5, formats.size());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(QString(expected[i].label), formats[i].label) << i;
        EXPECT_EQ(QString(expected[i].name), formats[i].internalName) << i;
        EXPECT_EQ(expected[i].lossless, formats[i].lossless) << i;
    }
}

TEST_F(EncoderFactoryTest, UnknownNamesFallBackToWavWithOneWarningEach) {
    EXPECT_EQ(QString("MP3"), format("MP3").label);
    // The lookup is case-sensitive: "mp3" is as unknown as an empty name.
    for (const char* name : {"mp3", ""}) {
        MessageCapture capture;
        const Encoder::Format found = format(name);
        EXPECT_EQ(QString("WAV"), found.internalName) << name;
        EXPECT_EQ(QString("WAV PCM"), found.label) << name;
        EXPECT_EQ(1, capture.count("not recognized! Returning format WAV")) << name;
    }
}

// No format chosen yet (a first start) is WAV without a warning; a chosen
// one is looked up, an unknown one warns.
TEST_F(EncoderFactoryTest, RecordingFormatOfTheSettings) {
    // The rows share one store and their order matters: the first stores nothing and so sees the
    // key missing, which would no longer hold after any of the others.
    const struct {
        const char* stored;
        const char* name;
        int warnings;
    } cases[] = {{nullptr, "WAV", 0}, {"", "WAV", 0}, {"FLAC", "FLAC", 0}, {"flac", "WAV", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored) {
            config()->setValue(ConfigKey("[Recording]", "Encoding"), QString(c.stored));
        }
        MessageCapture capture;
        EXPECT_EQ(QString(c.name),
                EncoderFactory::getFactory().getRecordingFormat(config()).internalName);
        // A count of 0 matters as much as a 1: the first two rows must fall back silently.
        EXPECT_EQ(c.warnings, capture.count("not recognized!"));
    }
}

// Goes from stored options to the encoder's format code. The upper digits differ by container
// while the last one follows the option: 2 for option 0, 3 for option 1, in AIFF and FLAC alike.
TEST_F(EncoderFactoryTest, EncodersWriteTheFormatTheirSettingsChoose) {
    MemoryCallback callback;
    setRecording("AIFF_BITS", 1);
    auto pAiff = EncoderFactory::getFactory().getNewEncoder(format("AIFF"), config(), &callback);
    auto* pAiffWave = dynamic_cast<EncoderWave*>(pAiff.get());
    ASSERT_NE(nullptr, pAiffWave);
    EXPECT_EQ(0x20003, pAiffWave->format());

    setRecording("FLAC_BITS", 1);
    setRecording("FLAC_COMPRESSION", 8);
    auto pFlac = EncoderFactory::getFactory().getNewEncoder(format("FLAC"), config(), &callback);
    auto* pSndfileFlac = dynamic_cast<EncoderSndfileFlac*>(pFlac.get());
    ASSERT_NE(nullptr, pSndfileFlac);
    EXPECT_EQ(0x170003, pSndfileFlac->format());
    // The stored level is divided by 8: 8 gives 1.0, and 5 gives 0.625 below.
    EXPECT_EQ(1.0, pSndfileFlac->compressionLevel());
    setRecording("FLAC_COMPRESSION", 5);
    pFlac = EncoderFactory::getFactory().getNewEncoder(format("FLAC"), config(), &callback);
    EXPECT_EQ(0.625, dynamic_cast<EncoderSndfileFlac*>(pFlac.get())->compressionLevel());

    MessageCapture capture;
    // A format the factory does not list. It ends as option 0 of WAV with two warnings, one about
    // the requested format and one from the wave settings, both naming X.
    const Encoder::Format madeUp("Made up", "X", false);
    auto pMadeUp = EncoderFactory::getFactory().getNewEncoder(madeUp, config(), &callback);
    auto* pMadeUpWave = dynamic_cast<EncoderWave*>(pMadeUp.get());
    ASSERT_NE(nullptr, pMadeUpWave);
    EXPECT_EQ(nullptr, dynamic_cast<EncoderSndfileFlac*>(pMadeUp.get()));
    EXPECT_EQ(0x10002, pMadeUpWave->format());
    EXPECT_EQ(1, capture.count("Unsupported format requested! X"));
    EXPECT_EQ(1, capture.count("EncoderWaveSettings setup with X"));
}

TEST_F(EncoderFactoryTest, WaveOptionOutOfRangeFallsBackTo16BitWav) {
    // Stored directly: the settings refuse to store it themselves.
    setRecording("AIFF_BITS", 7);
    EncoderWaveSettings settings(config(), format("AIFF"));
    // The settings class catches the 7 on reading, so an encoder would not get to see it from
    // here.
    EXPECT_EQ(0, settings.getSelectedOption("BITS"));
    MemoryCallback callback;
    EncoderWave encoder(&callback);
    // A settings object that answers 7 itself.
    class SevenSettings : public EncoderWaveSettings {
      public:
        using EncoderWaveSettings::EncoderWaveSettings;
        // Bypasses that check for any option name, which is the way to reach the encoder's own
        // fallback.
        int getSelectedOption(const QString&) const override {
            return 7;
        }
    };
    MessageCapture capture;
    encoder.setEncoderSettings(SevenSettings(config(), format("WAV")));
    EXPECT_EQ(0x10002, encoder.format());
    EXPECT_EQ(1, capture.count("Unexpected radio index on EncoderWave: 7"));
}

// Pins the values a first start uses. Quality index 6 stands for 128 kbit/s, and option 0 is the
// default of the option groups checked here.
TEST_F(EncoderFactoryTest, EmptyStoreGivesTheDefaults) {
    EncoderMp3Settings mp3(config());
    EXPECT_EQ(6, mp3.getQualityIndex());
    EXPECT_EQ(128, mp3.getQuality());
    EXPECT_EQ(0, mp3.getSelectedOption("MP3_VBR_MODE"));
    EXPECT_EQ(128, EncoderVorbisSettings(config()).getQuality());
    EXPECT_EQ(0, EncoderWaveSettings(config(), format("WAV")).getSelectedOption("BITS"));
    EXPECT_EQ(0, EncoderWaveSettings(config(), format("AIFF")).getSelectedOption("BITS"));
    EncoderFlacSettings flac(config());
    EXPECT_EQ(0, flac.getSelectedOption("FLAC_BITS"));
    EXPECT_EQ(5, flac.getCompression());
}

TEST_F(EncoderFactoryTest, StoredQualityOutOfRangeReadsAsTheDefaultWithAWarning) {
    // The values just outside the valid indexes 0 to 11.
    for (int stored : {12, -1}) {
        setRecording("MP3_Quality", stored);
        MessageCapture capture;
        EXPECT_EQ(6, EncoderMp3Settings(config()).getQualityIndex()) << stored;
        EXPECT_EQ(1, capture.count(QString("Invalid qualityIndex in EncoderMp3Settings %1 (Max is: 12")
                                           .arg(stored)))
                << capture.messages().join('\n').toStdString();
        // Reading falls back but does not repair the store: the bad value is still there.
        EXPECT_EQ(stored, recording("MP3_Quality"));
    }

    EncoderVorbisSettings vorbis(config());
    setRecording("OGG_Quality", 500);
    // The Vorbis key can hold an index or a bitrate. A number too large for an index is returned
    // as the bitrate itself, while getQualityIndex() falls back to 6 with a warning.
    EXPECT_EQ(500, vorbis.getQuality());
    {
        MessageCapture capture;
        EXPECT_EQ(6, vorbis.getQualityIndex());
        EXPECT_EQ(1, capture.count("Invalid qualityIndex in EncoderVorbisSettings"));
    }
    vorbis.setQualityByValue(192);
    // 192 is in the list, so its index 8 is stored. 100 is not, so the bitrate itself is stored
    // and read back unchanged.
    EXPECT_EQ(8, recording("OGG_Quality"));
    vorbis.setQualityByValue(100);
    EXPECT_EQ(100, recording("OGG_Quality"));
    EXPECT_EQ(100, vorbis.getQuality());
}

TEST_F(EncoderFactoryTest, SettersStoreOnlyValidChoices) {
    EncoderFlacSettings flac(config());
    flac.setCompression(3);
    // Both are refused with a warning, so the 3 stored before must survive.
    for (int invalid : {9, -1}) {
        MessageCapture capture;
        flac.setCompression(invalid);
        EXPECT_EQ(1, capture.count("Received a compression value out of range:"));
    }
    EXPECT_EQ(3, recording("FLAC_COMPRESSION"));
    // Written past the setter: the getter has its own range check and answers the default 5.
    setRecording("FLAC_COMPRESSION", 9);
    EXPECT_EQ(5, flac.getCompression());

    EncoderWaveSettings aiff(config(), format("AIFF"));
    // The key is made of the format name and the group, so this changes AIFF_BITS and leaves
    // WAV_BITS unwritten.
    aiff.setGroupOption("BITS", 2);
    EXPECT_EQ(2, recording("AIFF_BITS"));
    EXPECT_EQ(-100, recording("WAV_BITS"));
    {
        MessageCapture capture;
        // FLAC has fewer sample sizes than AIFF: the index 2 accepted above is one too many here,
        // and nothing is stored.
        flac.setGroupOption("FLAC_BITS", 2);
        EXPECT_EQ(-100, recording("FLAC_BITS"));
        EXPECT_EQ(1, capture.count("Received an index out of range for: FLAC_BITS , index: 2"));
    }
    {
        MessageCapture capture;
        aiff.setGroupOption("NOPE", 0);
        EXPECT_EQ(0, aiff.getSelectedOption("NOPE"));
        EXPECT_EQ(1, capture.count("unknown groupCode on setGroupOption: NOPE"));
        EXPECT_EQ(1, capture.count("unknown groupCode on getSelectedOption: NOPE"));
    }
    // Stored out of range by hand: read as 0.
    setRecording("MP3_VBR_MODE", 3);
    MessageCapture capture;
    EXPECT_EQ(0, EncoderMp3Settings(config()).getSelectedOption("MP3_VBR_MODE"));
    EXPECT_EQ(1, capture.count("Value saved for MP3_VBR_MODE on preferences is out of range 3"));

    EncoderMp3Settings mp3(config());
    mp3.setQualityByValue(320);
    EXPECT_EQ(11, recording("MP3_Quality"));
    // Unlike the Vorbis settings, the MP3 settings drop a bitrate that is not in their list. Index
    // 12 is one past the end and is dropped too, so 11 stays.
    mp3.setQualityByValue(100);
    mp3.setQualityByIndex(12);
    EXPECT_EQ(11, recording("MP3_Quality"));
}

TEST_F(EncoderFactoryTest, WaveSettingsMadeWithAnotherFormatKeepWav) {
    MessageCapture capture;
    EncoderWaveSettings settings(config(), format("MP3"));
    EXPECT_EQ(QString("WAV"), settings.getFormat().internalName);
    EXPECT_EQ(1, capture.count("EncoderWaveSettings setup with MP3 . This is an error! Changing it to WAV"))
            << capture.messages().join('\n').toStdString();
    // The replacement reaches the keys as well: the option goes to WAV_BITS, not to a key named
    // after MP3.
    settings.setGroupOption("BITS", 1);
    EXPECT_EQ(1, recording("WAV_BITS"));
}

} // namespace
