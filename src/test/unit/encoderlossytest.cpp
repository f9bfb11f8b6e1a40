/*
 * Encodes test signals to Ogg Vorbis and MP3 in memory, decodes the result and compares level,
 * pitch, channels and headers with what went in. Encoders are set up either from the stored
 * settings or from FixedSettings, which answers chosen values without a store. The calls follow
 * one order: settings and metadata, then initEncoder(), encodeBuffer() in pieces and flush(), and
 * only then are the collected bytes examined. Other tests cover refused set-ups, stream serials
 * drawn on several threads, and the one dialog shown when the MP3 library cannot be loaded.
 */
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "encoder/encoderfactory.h"
#include "encoder/encodermp3.h"
#include "encoder/encodermp3settings.h"
#include "encoder/encodervorbis.h"
#include "encoder/encodervorbissettings.h"
#include "test/tarvotest.h"
#include "test/unit/encodertesthelpers.h"
#include "test/unit/messagecapture.h"
#include "util/errordialoghandler.h"

namespace {

using encodertest::Decoded;
using encodertest::MemoryCallback;

constexpr int kSamplerate = 44100;

// Answers fixed values, as a broadcast profile would.
class FixedSettings : public EncoderSettings {
  public:
    FixedSettings(int qualityIndex, int mode, ChannelMode channelMode)
            : m_qualityIndex(qualityIndex),
              m_mode(mode),
              m_channelMode(channelMode) {
    }
    bool usesQualitySlider() const override {
        return true;
    }
    bool usesCompressionSlider() const override {
        return false;
    }
    bool usesOptionGroups() const override {
        return false;
    }
    QList<int> getQualityValues() const override {
        // The position in this list is the quality index used throughout the tests: 0 is 32, 2 is
        // 64, 4 is 96 and 11 is 320 kbit/s.
        return {32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    }
    int getQuality() const override {
        // The index must lie between 0 and 11, since at() does not accept a position outside the
        // list.
        return getQualityValues().at(m_qualityIndex);
    }
    int getQualityIndex() const override {
        return m_qualityIndex;
    }
    int getSelectedOption(const QString&) const override {
        // Answers the mode whatever option is asked for, so the name of the option plays no part
        // in these tests.
        return m_mode;
    }
    ChannelMode getChannelMode() const override {
        return m_channelMode;
    }

  private:
    int m_qualityIndex;
    int m_mode;
    ChannelMode m_channelMode;
};

using CM = EncoderSettings::ChannelMode;

// Shared round trip: encodeTone() produces and decodes a file, and expectTone() judges the result.
class EncoderLossyTest : public TarvoTest {
  protected:
    // Encodes 2 s of a 440 Hz tone at half scale and decodes the file.
    Decoded encodeTone(Encoder* pEncoder, MemoryCallback* pCallback, const char* extension,
            int samplerate = kSamplerate) {
        QString error;
        // Has to be an EXPECT, because the ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_EQ(0, pEncoder->initEncoder(samplerate, error)) << error.toStdString();
        const std::vector<float> tone =
                encodertest::stereoSine(2 * samplerate, 440.0, samplerate, 0.5f);
        // Feeds 2048 frames at a time, with a shorter last piece: at 44100 Hz the 176400 samples
        // make 43 full pieces and one of 272. The encoder thus has to join its input across calls.
        for (size_t offset = 0; offset < tone.size(); offset += 4096) {
            pEncoder->encodeBuffer(tone.data() + offset,
                    static_cast<int>(std::min<size_t>(4096, tone.size() - offset)));
        }
        // The bytes are complete only after the flush, so the file is written afterwards.
        pEncoder->flush();
        const QString path = testDataDir().filePath(QString("tone.") + extension);
        EXPECT_TRUE(encodertest::writeFile(path, pCallback->bytes()));
        return encodertest::decodeFile(path);
    }

    // Level and pitch of both channels in the middle of the tone.
    static void expectTone(const Decoded& decoded, int samplerate, double level = 0.5) {
        const int frames = static_cast<int>(decoded.samples.size() / 2);
        // More than one of the two seconds must have survived, or the window below would say
        // little about the tone.
        ASSERT_GT(frames, samplerate) << "decoded too little";
        EXPECT_EQ(samplerate, decoded.samplerate);
        // Measures the middle half only. Codecs add delay and padding at the ends, which would
        // disturb both level and pitch.
        const int first = frames / 4;
        const int last = frames * 3 / 4;
        for (int channel : {0, 1}) {
            // The RMS of a sine is its peak divided by the square root of 2: a level of 0.5 gives
            // about 0.354, and the tolerance leaves room for lossy coding.
            EXPECT_NEAR(level / std::sqrt(2.0),
                    encodertest::channelRms(decoded.samples, channel, first, last), 0.03)
                    << channel;
            EXPECT_NEAR(440.0,
                    encodertest::channelFrequency(
                            decoded.samples, channel, samplerate, first, last),
                    2.0)
                    << channel;
        }
    }
};

TEST_F(EncoderLossyTest, VorbisRoundTripKeepsToneAndLevel) {
    MemoryCallback callback;
    EncoderVorbis encoder(&callback);
    // Index 8 stands for 192 kbit/s, as the bitrate check below confirms.
    config()->setValue(ConfigKey("[Recording]", "OGG_Quality"), 8);
    encoder.setEncoderSettings(EncoderVorbisSettings(config()));
    EXPECT_EQ(192, encoder.bitrate());
    EXPECT_EQ(2, encoder.channels());
    expectTone(encodeTone(&encoder, &callback, "ogg"), kSamplerate);
}

TEST_F(EncoderLossyTest, VorbisAutomaticChannelsFollowTheBitrate) {
    struct Case {
        int bitrate;
        int channels;
    };
    // The automatic choice changes from mono to stereo somewhere above 70 and at or below 80
    // kbit/s. 70 is not in the quality list, so this also covers a bitrate stored as such.
    for (const Case c : {Case{64, 1}, Case{70, 1}, Case{80, 2}, Case{320, 2}}) {
        EncoderVorbisSettings settings(config());
        settings.setQualityByValue(c.bitrate);
        MemoryCallback callback;
        EncoderVorbis encoder(&callback);
        encoder.setEncoderSettings(settings);
        EXPECT_EQ(c.channels, encoder.channels()) << c.bitrate;
    }
    MemoryCallback callback;
    EncoderVorbis encoder(&callback);
    // Index 11 is 320 kbit/s, which would be stereo by the automatic rule, but an explicit choice
    // wins.
    encoder.setEncoderSettings(FixedSettings(11, 0, CM::MONO));
    EXPECT_EQ(1, encoder.channels());
}

TEST_F(EncoderLossyTest, VorbisHeadersComeFirstOnPagesOfTheirOwn) {
    // The second round sends no samples at all: flush() alone must still produce a stream with
    // valid headers.
    for (bool withAudio : {true, false}) {
        MemoryCallback callback;
        EncoderVorbis encoder(&callback);
        // Set before initEncoder(), so that the title can go into the comment header. Artist and
        // album are empty on purpose.
        encoder.updateMetaData(QString(), "Only A Title", QString());
        QString error;
        ASSERT_EQ(0, encoder.initEncoder(kSamplerate, error));
        // Initialising writes nothing yet; output begins with the first buffer or the flush.
        EXPECT_TRUE(callback.writes().empty());
        if (withAudio) {
            const std::vector<float> tone = encodertest::stereoSine(1024, 440, kSamplerate, 0.5f);
            encoder.encodeBuffer(tone.data(), static_cast<int>(tone.size()));
        }
        encoder.flush();
        const QByteArray& bytes = callback.bytes();
        ASSERT_TRUE(bytes.startsWith("OggS")) << withAudio;
        // The first page begins the stream and holds only the
        // identification header.
        EXPECT_EQ(0x02, bytes[5] & 0x02);
        // An Ogg page header has 27 fixed bytes plus one byte per segment. The identification
        // header fits in one segment, so its packet starts at byte 28 with the type 1 and the word
        // vorbis.
        EXPECT_EQ(QByteArray("\x01vorbis"), bytes.mid(28, 7));
        EXPECT_GE(callback.writes().size(), 3u);

        // The comment header: the encoder and the title, nothing else.
        OggVorbis_File file;
        // A read position over the collected bytes, so the stream can be parsed without a file.
        struct Reader {
            const QByteArray* pBytes;
            size_t position;
        } reader{&bytes, 0};
        ov_callbacks callbacks;
        // Behaves like fread(): copies no more than what is left and returns the number of items,
        // which becomes 0 at the end. The max() prevents a division by zero for items of size 0.
        callbacks.read_func = [](void* pData, size_t size, size_t count, void* p) -> size_t {
            auto* pReader = static_cast<Reader*>(p);
            const size_t left = pReader->pBytes->size() - pReader->position;
            const size_t n = std::min(left, size * count);
            std::memcpy(pData, pReader->pBytes->constData() + pReader->position, n);
            pReader->position += n;
            return n / std::max<size_t>(size, 1);
        };
        // Without a seek function the library treats the input as a plain stream and reads it from
        // front to back. There is nothing to close either, as the bytes belong to the callback.
        callbacks.seek_func = nullptr;
        callbacks.close_func = nullptr;
        callbacks.tell_func = nullptr;
        ASSERT_EQ(0, ov_open_callbacks(&reader, &file, nullptr, 0, callbacks));
        // The -1 selects the current logical stream.
        const vorbis_comment* pComment = ov_comment(&file, -1);
        ASSERT_NE(nullptr, pComment);
        QStringList comments;
        for (int i = 0; i < pComment->comments; ++i) {
            comments << QString::fromUtf8(pComment->user_comments[i]);
        }
        // Empty fields must leave no entry behind, so the exact list is compared, including its
        // order.
        EXPECT_EQ(QStringList({"ENCODER=tarvo/libvorbis", "TITLE=Only A Title"}), comments);
        ov_clear(&file);
    }
}

TEST_F(EncoderLossyTest, VorbisMonoOfOpposedChannelsIsSilence) {
    MemoryCallback callback;
    EncoderVorbis encoder(&callback);
    // Index 2 is 64 kbit/s, low enough for the automatic choice to pick mono.
    encoder.setEncoderSettings(FixedSettings(2, 0, CM::AUTOMATIC));
    ASSERT_EQ(1, encoder.channels());
    QString error;
    ASSERT_EQ(0, encoder.initEncoder(kSamplerate, error));
    // The last argument makes the right channel the negative of the left. Mixing the two to mono
    // cancels them, 0.8 - 0.8 = 0, whereas an encoder that took just one channel would keep the
    // tone.
    const std::vector<float> opposed =
            encodertest::stereoSine(2 * kSamplerate, 440.0, kSamplerate, 0.8f, true);
    encoder.encodeBuffer(opposed.data(), static_cast<int>(opposed.size()));
    encoder.flush();
    const QString path = testDataDir().filePath("opposed.ogg");
    ASSERT_TRUE(encodertest::writeFile(path, callback.bytes()));
    const Decoded decoded = encodertest::decodeFile(path);
    EXPECT_EQ(1, decoded.channels);
    ASSERT_FALSE(decoded.samples.empty());
    // Compared with a small limit instead of zero, since lossy coding need not return exact
    // silence.
    EXPECT_LT(encodertest::channelRms(decoded.samples, 0, 0,
                      static_cast<int>(decoded.samples.size() / 2)),
            1e-4);
}

TEST_F(EncoderLossyTest, VorbisRefusesAnImpossibleSetUp) {
    MemoryCallback callback;
    EncoderVorbis encoder(&callback);
    encoder.setEncoderSettings(FixedSettings(0, 0, CM::STEREO)); // 32 kbit/s
    QString error;
    // 32 kbit/s is too little for stereo at 96000 Hz, so the library refuses the combination and
    // the user gets a readable message.
    EXPECT_EQ(-1, encoder.initEncoder(96000, error));
    EXPECT_EQ(QString("OGG recording is not supported. OGG/Vorbis library could not be "
                      "initialized."),
            error);
    // Calls after a failed set-up must do no harm and leave the output empty.
    encoder.encodeBuffer(nullptr, 0);
    encoder.flush();
    EXPECT_EQ(0, callback.bytes().size());
}

TEST_F(EncoderLossyTest, VorbisSerialsDifferFromTheLastAcrossThreads) {
    int previous = EncoderVorbis::getSerial();
    for (int i = 0; i < 1000; ++i) {
        // Compares neighbours only: what is asked is that a serial differs from the one before,
        // not that all 1000 are unique.
        const int serial = EncoderVorbis::getSerial();
        ASSERT_NE(previous, serial);
        previous = serial;
    }
    // Streams started at once on several threads (the thread sanitizer
    // watches the shared state).
    std::atomic<int> repeats{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&repeats] {
            // Each thread compares with its own previous serial. Starting at -1 is no special
            // case, because negative serials are counted as errors anyway.
            int last = -1;
            for (int i = 0; i < 500; ++i) {
                const int serial = EncoderVorbis::getSerial();
                if (serial == last || serial < 0) {
                    repeats.fetch_add(1);
                }
                last = serial;
            }
        });
    }
    for (auto& thread : threads) {
        // All threads must have ended before the count is read, and they hold a reference to it.
        thread.join();
    }
    EXPECT_EQ(0, repeats.load());
}

TEST_F(EncoderLossyTest, Mp3SettingsChooseModeQualityAndChannels) {
    struct Case {
        int qualityIndex;
        int mode;
        CM channelMode;
        int encodingMode;
        // The value -1 means that the row does not check it, because constant bitrate has no VBR
        // quality.
        int vbrQuality;
        int lameChannels;
    };
    // In the last column 3 is mono and 1 is joint stereo. The automatic choice depends on the mode
    // as well as on the bitrate: index 4, 96 kbit/s, gives mono with constant bitrate but joint
    // stereo with ABR.
    const Case cases[] = {
            {4, 0, CM::AUTOMATIC, 0, -1, 3},  // CBR 96: mono
            {5, 0, CM::AUTOMATIC, 0, -1, 1},  // CBR 112: joint stereo
            {4, 0, CM::STEREO, 0, -1, 1},     // stereo asked for
            {11, 2, CM::AUTOMATIC, 4, 0, 1},  // VBR best
            {0, 2, CM::AUTOMATIC, 4, 7, 3},   // VBR lowest
            {3, 2, CM::AUTOMATIC, 4, 4, 3},
            {4, 1, CM::AUTOMATIC, 3, 7, 1},   // ABR
            {11, 2, CM::MONO, 4, 0, 3},
    };
    for (const Case& c : cases) {
        MemoryCallback callback;
        EncoderMp3 encoder(&callback);
        encoder.setEncoderSettings(FixedSettings(c.qualityIndex, c.mode, c.channelMode));
        EXPECT_EQ(c.encodingMode, encoder.encodingMode()) << c.qualityIndex << " " << c.mode;
        if (c.vbrQuality >= 0) {
            EXPECT_EQ(c.vbrQuality, encoder.vbrQuality()) << c.qualityIndex;
        }
        EXPECT_EQ(c.lameChannels, encoder.channelMode()) << c.qualityIndex << " " << c.mode;
    }
    // LAME's worst case of 1.25 * 4096 + 7200 is 12320 bytes, and the encoder adds one more.
    EXPECT_EQ(12321, EncoderMp3::requiredOutputSize(4096));
}

// The first MPEG frame's tag, "Info" for CBR and "Xing" for VBR, at the
// offset where the audio starts.
QByteArray frameTag(const QByteArray& bytes, int offset) {
    // An MPEG frame starts with eleven set bits: 0xFF and the top three bits of the next byte. The
    // casts are needed because a plain char may be signed, and 0xFF would then compare as -1.
    if (bytes.size() < offset + 64 || static_cast<unsigned char>(bytes[offset]) != 0xFF ||
            (static_cast<unsigned char>(bytes[offset + 1]) & 0xE0) != 0xE0) {
        return QByteArray("<no frame>");
    }
    // The tag's distance from the frame start depends on the MPEG version and the channels, so the
    // beginning of the frame is searched instead of one fixed place.
    const QByteArray frame = bytes.mid(offset, 200);
    for (const char* tag : {"Info", "Xing"}) {
        if (frame.contains(tag)) {
            return tag;
        }
    }
    return QByteArray("<untagged>");
}

TEST_F(EncoderLossyTest, Mp3RoundTripsKeepToneAndLevelWithTheTagFrameFirst) {
    struct Case {
        int mode;
        int qualityIndex;
        int samplerate;
        const char* tag;
        int decodedRate;
    };
    // The last row is encoded at 96000 Hz but decoded at 48000, the highest rate MP3 has, so the
    // pitch check also proves that the tone was resampled and not just relabelled.
    for (const Case c : {Case{0, 11, 44100, "Info", 44100},
                 Case{2, 11, 44100, "Xing", 44100},
                 Case{0, 11, 96000, "Info", 48000}}) {
        MemoryCallback callback;
        EncoderMp3 encoder(&callback);
        // Without the library there is nothing to compare, and the skip ends the whole test, not
        // just this row.
        if (!encoder.isLibraryLoaded()) {
            GTEST_SKIP() << "libmp3lame.so.0 is not installed";
        }
        config()->setValue(ConfigKey("[Recording]", "MP3_VBR_MODE"), c.mode);
        config()->setValue(ConfigKey("[Recording]", "MP3_Quality"), c.qualityIndex);
        encoder.setEncoderSettings(EncoderMp3Settings(config()));
        Decoded decoded;
        {
            QString error;
            ASSERT_EQ(0, encoder.initEncoder(c.samplerate, error));
            const std::vector<float> tone =
                    encodertest::stereoSine(2 * c.samplerate, 440.0, c.samplerate, 0.5f);
            for (size_t offset = 0; offset < tone.size(); offset += 4096) {
                encoder.encodeBuffer(tone.data() + offset,
                        static_cast<int>(std::min<size_t>(4096, tone.size() - offset)));
            }
            encoder.flush();
        }
        // Checked after the flush, as the tag describes the whole stream and can be completed only
        // at its end.
        EXPECT_EQ(QByteArray(c.tag), frameTag(callback.bytes(), 0)) << c.mode << c.samplerate;
        // No metadata, no tags.
        EXPECT_FALSE(callback.bytes().startsWith("ID3"));
        // An ID3v1 tag would be the last 128 bytes of the file and begin with TAG.
        EXPECT_NE(QByteArray("TAG"), callback.bytes().right(128).left(3));
        const QString path = testDataDir().filePath("tone.mp3");
        ASSERT_TRUE(encodertest::writeFile(path, callback.bytes()));
        expectTone(encodertest::decodeFile(path), c.decodedRate);
    }
}

TEST_F(EncoderLossyTest, Mp3TagFrameGoesAfterALongId3Tag) {
    MemoryCallback callback;
    EncoderMp3 encoder(&callback);
    if (!encoder.isLibraryLoaded()) {
        GTEST_SKIP() << "libmp3lame.so.0 is not installed";
    }
    config()->setValue(ConfigKey("[Recording]", "MP3_Quality"), 11);
    encoder.setEncoderSettings(EncoderMp3Settings(config()));
    // Too long for ID3v1: LAME puts an ID3v2 tag in front of the audio.
    encoder.updateMetaData("An Artist", "A Title Much Longer Than Thirty Characters", "Album");
    const Decoded decoded = encodeTone(&encoder, &callback, "mp3");
    const QByteArray& bytes = callback.bytes();
    ASSERT_TRUE(bytes.startsWith("ID3"));
    // ID3v2 stores its size in four bytes of 7 bits each and does not count its own 10-byte
    // header: the bytes 0, 0, 1, 10 mean 128 + 10 = 138, so the audio starts at 148. The masks
    // also remove the sign of a plain char.
    const int tagSize = 10 + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 |
                                     (bytes[8] & 0x7f) << 7 | (bytes[9] & 0x7f));
    EXPECT_TRUE(bytes.mid(0, tagSize).contains("A Title Much Longer Than Thirty Characters"));
    // The tag frame must sit right behind the ID3 tag. Written at offset 0 it would overwrite the
    // metadata.
    EXPECT_EQ(QByteArray("Info"), frameTag(bytes, tagSize));
    expectTone(decoded, kSamplerate);
}

TEST_F(EncoderLossyTest, Mp3WithoutTheLibraryRefusesAndTellsTheUserOnce) {
    // Kept so that the name can be put back at the end, because the thread goes on to run other
    // tests.
    const QString previousName = QThread::currentThread()->objectName();
    QThread::currentThread()->setObjectName("Main");
    ErrorDialogHandler::setEnabled(true);
    // Counts the requests for a dialog, while the list of texts records the boxes that really
    // appeared.
    QSignalSpy boxes(ErrorDialogHandler::instance(), &ErrorDialogHandler::showErrorDialog);
    MessageCapture capture;
    QStringList texts;
    // The box is modal: the user reads and closes it.
    QTimer closer;
    // A modal box runs its own event loop and holds up the code that opened it. The timer fires
    // inside that loop and closes the box, without which the test would hang.
    QObject::connect(&closer, &QTimer::timeout, [&texts] {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            auto* pBox = qobject_cast<QMessageBox*>(pWidget);
            // Other top-level widgets may exist, and a closed box may linger for a while, so only
            // visible message boxes are noted.
            if (pBox && pBox->isVisible()) {
                texts << pBox->windowTitle() + "|" + pBox->text();
                pBox->done(QMessageBox::Ok);
            }
        }
    });
    // Must be running before the first encoder is created, since a box may open from then on.
    closer.start(10);
    // Three attempts, because the point is that the user is told on the first and not again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        MemoryCallback callback;
        EncoderMp3 encoder(&callback, "libtarvo-absent-lame.so.0");
        EXPECT_FALSE(encoder.isLibraryLoaded());
        QString error;
        EXPECT_EQ(-1, encoder.initEncoder(kSamplerate, error));
        EXPECT_EQ(QString("MP3 recording is not supported. Lame could not be initialized"),
                error);
        const std::vector<float> tone = encodertest::stereoSine(1024, 440, kSamplerate, 0.5f);
        encoder.encodeBuffer(tone.data(), static_cast<int>(tone.size()));
        encoder.flush();
        EXPECT_EQ(0, callback.bytes().size());
        // Lets queued events run, so that a dialog requested through the event loop appears during
        // this attempt.
        QCoreApplication::processEvents();
    }
    closer.stop();
    // Each of the three encoders tries to load the library again and logs the failure, but a
    // single dialog is requested.
    EXPECT_EQ(3, capture.count("Failed to load libtarvo-absent-lame.so.0"));
    EXPECT_EQ(1, boxes.count());
    ASSERT_EQ(1, texts.size());
    EXPECT_TRUE(texts.first().contains("Encoder|<html>Tarvo cannot record or stream in MP3"))
            << texts.first().toStdString();
    EXPECT_TRUE(texts.first().contains("<b>libmp3lame</b>"));
    ErrorDialogHandler::setEnabled(false);
    QThread::currentThread()->setObjectName(previousName);
}

} // namespace
