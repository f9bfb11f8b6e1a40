/*
 * Checks the WAV, AIFF and FLAC encoders by encoding a known signal and reading the result back.
 * The fixture's encode() stores the options in the test config, runs an encoder from the factory
 * into a MemoryCallback and returns the bytes; roundTrip() also writes them to a file and decodes
 * it, so that a test can compare samples. The tests of tags, of a FLAC stream cut short and of
 * files past 2 GiB open the result with libsndfile directly. The callback has to outlive the
 * encoder, and a finished file is read only after the encoder is destroyed.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "encoder/encoderfactory.h"
#include "encoder/encoderflacsettings.h"
#include "encoder/encodersndfileflac.h"
#include "encoder/encoderwave.h"
#include "encoder/encoderwavesettings.h"
#include "test/tarvotest.h"
#include "test/unit/encodertesthelpers.h"

namespace {

using encodertest::Decoded;
using encodertest::MemoryCallback;

constexpr int kSamplerate = 44100;
constexpr int kFrames = 30000;

class EncoderWaveTest : public TarvoTest {
  protected:
    // Encodes the samples in blocks of various sizes and returns the bytes,
    // complete (the encoder is gone).
    QByteArray encode(const char* formatName, int option, const std::vector<float>& samples,
            int compression = 5) {
        const Encoder::Format format = EncoderFactory::getFactory().getFormatFor(formatName);
        const QString key = QString(formatName) == "FLAC" ? QString("FLAC_BITS")
                                                          : QString(formatName) + "_BITS";
        config()->setValue(ConfigKey("[Recording]", key), option);
        config()->setValue(ConfigKey("[Recording]", "FLAC_COMPRESSION"), compression);
        MemoryCallback callback;
        {
            auto pEncoder = EncoderFactory::getFactory().getNewEncoder(format, config(), &callback);
            pEncoder->updateMetaData("The Artist", "The Title", "The Album");
            QString error;
            EXPECT_EQ(0, pEncoder->initEncoder(kSamplerate, error)) << error.toStdString();
            // Counts in frames, doubled below for stereo samples. One cycle covers 12622 frames,
            // so 30000 frames take two rounds, then 1, 4096 and 333, and a last block of only 326.
            const int blocks[] = {1, 4096, 333, 8192};
            size_t offset = 0;
            for (int i = 0; offset < samples.size(); ++i) {
                const int count = std::min<int>(blocks[i % 4] * 2,
                        static_cast<int>(samples.size() - offset));
                pEncoder->encodeBuffer(samples.data() + offset, count);
                offset += count;
            }
            pEncoder->flush();
        }
        return callback.bytes();
    }

    Decoded roundTrip(const char* formatName, int option, const std::vector<float>& samples,
            const char* extension, QByteArray* pBytes = nullptr) {
        const QByteArray bytes = encode(formatName, option, samples);
        if (pBytes) {
            *pBytes = bytes;
        }
        const QString path = testDataDir().filePath(QString("roundtrip.") + extension);
        EXPECT_TRUE(encodertest::writeFile(path, bytes));
        return encodertest::decodeFile(path);
    }

    // A sine and a few full-scale samples, as the mix may clip.
    static std::vector<float> signal() {
        std::vector<float> samples = encodertest::stereoSine(kFrames, 997.0, kSamplerate, 0.7f);
        // Index 100 is the left and 101 the right channel of frame 50; 103 is the right channel of
        // frame 51. The sine alone peaks at 0.7.
        samples[100] = 1.0f;
        samples[101] = -1.0f;
        samples[103] = 0.999f;
        return samples;
    }

    static QString fileString(const QString& path, int type) {
        SF_INFO info;
        std::memset(&info, 0, sizeof(info));
        SNDFILE* pFile = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
        if (!pFile) {
            return QString("<unopened>");
        }
        // The text belongs to the open file, so it is copied into a QString before sf_close(). A
        // missing tag gives an empty string, unlike a file that does not open.
        const char* pText = sf_get_string(pFile, type);
        const QString text = pText ? QString::fromLatin1(pText) : QString();
        sf_close(pFile);
        return text;
    }
};

// Option 2 stores the samples as floats, so the comparison allows no tolerance, not even at the
// full-scale samples.
TEST_F(EncoderWaveTest, FloatWavAndAiffRoundTripExactly) {
    const std::vector<float> samples = signal();
    for (const auto& [format, magic, extension] :
            {std::tuple{"WAV", "RIFF", "wav"}, std::tuple{"AIFF", "FORM", "aiff"}}) {
        QByteArray bytes;
        const Decoded decoded = roundTrip(format, 2, samples, extension, &bytes);
        EXPECT_TRUE(bytes.startsWith(magic)) << format;
        EXPECT_EQ(kSamplerate, decoded.samplerate) << format;
        ASSERT_EQ(samples.size(), decoded.samples.size()) << format;
        EXPECT_TRUE(decoded.samples == samples) << format;
    }
}

TEST_F(EncoderWaveTest, PcmRoundTripsWithinHalfAStep) {
    const std::vector<float> samples = signal();
    struct Case {
        const char* format;
        int option;
        const char* extension;
        double step;
    };
    // The step is the weight of the lowest bit: 2^-15 for the 16 bits of option 0, 2^-23 for the
    // 24 bits of option 1.
    for (const Case c : {Case{"WAV", 0, "wav", 1.0 / 32768},
                 Case{"AIFF", 0, "aiff", 1.0 / 32768},
                 Case{"WAV", 1, "wav", 1.0 / 8388608},
                 Case{"AIFF", 1, "aiff", 1.0 / 8388608}}) {
        const Decoded decoded = roundTrip(c.format, c.option, samples, c.extension);
        ASSERT_EQ(samples.size(), decoded.samples.size()) << c.format << c.option;
        double worst = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            worst = std::max(worst, std::abs(double(decoded.samples[i]) - samples[i]));
        }
        // Written with a scale of 2^(n-1) - 1 and read with 2^(n-1): half
        // a step of rounding plus at most one step of scale.
        EXPECT_LE(worst, 1.5 * c.step) << c.format << c.option;
        // An error of exactly 0 would mean that the samples never went through the integer format.
        // The full-scale sample alone is off by one step: at 16 bits, 1.0 is written as 32767 and
        // read as 32767 / 32768.
        EXPECT_GT(worst, 0.0) << c.format << c.option;
    }
}

TEST_F(EncoderWaveTest, FlacRoundTripsSamplesOnItsGridExactly) {
    for (const auto& [option, steps] : {std::pair{0, 32768.0}, std::pair{1, 8388608.0}}) {
        // Samples that the bit depth holds exactly come back unchanged.
        std::vector<float> samples = signal();
        for (float& sample : samples) {
            // Rounds to the grid and caps at its top, since 1.0 would need the value 32768 and 16
            // bits end at 32767. At option 0 the sample 1.0 becomes 32767 / 32768, while -1.0
            // stays as it is. A float has 24 significant bits, enough for both grids.
            sample = static_cast<float>(
                    std::min(std::round(sample * steps), steps - 1) / steps);
        }
        QByteArray bytes;
        const Decoded flac = roundTrip("FLAC", option, samples, "flac", &bytes);
        EXPECT_TRUE(bytes.startsWith("fLaC"));
        ASSERT_EQ(samples.size(), flac.samples.size()) << option;
        size_t differing = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            differing += flac.samples[i] != samples[i] ? 1 : 0;
        }
        EXPECT_EQ(0u, differing) << option;
    }
}

TEST_F(EncoderWaveTest, FlacCompressionLevelsAllDecodeAndShrink) {
    const std::vector<float> samples = signal();
    // All three use option 0, 16 bits per sample, so the sizes differ by compression: level 8 has
    // to beat level 0, and level 0 the plain PCM of 120000 bytes plus header.
    const QByteArray fastest = encode("FLAC", 0, samples, 0);
    const QByteArray smallest = encode("FLAC", 0, samples, 8);
    const QByteArray pcm = encode("WAV", 0, samples);
    EXPECT_LT(smallest.size(), fastest.size());
    EXPECT_LT(fastest.size(), pcm.size());
}

// The bytes written up to a header update are what a killed recording
// leaves: its header names exactly the samples of its frames, which lag
// what was fed by less than a block (libFLAC holds back the block being
// filled and one sample more). The finished stream names every sample.
TEST_F(EncoderWaveTest, FlacHeaderNamesTheSamplesOfTheFramesWrittenSoFar) {
    // A new seed on each run varies where the header updates fall; it is printed so that a failing
    // run can be repeated with the same block sizes.
    const unsigned int seed = std::random_device()();
    std::printf("feeding block sizes from seed %u\n", seed);
    std::mt19937 random(seed);
    const std::vector<float> samples = signal();
    const QString path = testDataDir().filePath("cut.flac");
    // Levels 0-2 of libFLAC encode blocks of 1152 samples, 3-8 of 4096.
    struct Case {
        int bits;
        int compression;
        sf_count_t block;
    };
    for (const Case c : {Case{0, 0, 1152}, Case{1, 8, 4096}}) {
        SCOPED_TRACE(testing::Message() << "bits option " << c.bits << ", level "
                                        << c.compression);
        config()->setValue(ConfigKey("[Recording]", "FLAC_BITS"), c.bits);
        config()->setValue(ConfigKey("[Recording]", "FLAC_COMPRESSION"), c.compression);
        MemoryCallback callback;
        auto pEncoder = EncoderFactory::getFactory().getNewEncoder(
                EncoderFactory::getFactory().getFormatFor("FLAC"), config(), &callback);
        QString error;
        ASSERT_EQ(0, pEncoder->initEncoder(kSamplerate, error)) << error.toStdString();
        sf_count_t fed = 0;
        while (fed * 2 < static_cast<sf_count_t>(samples.size())) {
            const int frames = std::min<int>(std::uniform_int_distribution<int>(1, 5000)(random),
                    static_cast<int>(samples.size() / 2 - fed));
            pEncoder->encodeBuffer(samples.data() + fed * 2, frames * 2);
            fed += frames;
            pEncoder->updateHeader();
            // updateHeader() has to return to the end after rewriting the start, or the next
            // frames would overwrite earlier ones.
            ASSERT_EQ(callback.bytes().size(), callback.tell()) << "written at the end";

            ASSERT_TRUE(encodertest::writeFile(path, callback.bytes()));
            SF_INFO info;
            std::memset(&info, 0, sizeof(info));
            SNDFILE* pFile = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
            ASSERT_TRUE(pFile) << "after " << fed << " frames";
            // Room for one frame more than was fed, so that a file holding too many frames shows
            // in the count read.
            std::vector<float> decoded(static_cast<size_t>(2 * (fed + 1)));
            const sf_count_t read = sf_readf_float(pFile, decoded.data(), fed + 1);
            sf_close(pFile);
            // Before the first frame the header names no length, which
            // libsndfile reads as unknown.
            const sf_count_t named = info.frames == SF_COUNT_MAX ? 0 : info.frames;
            EXPECT_EQ(read, named) << "after " << fed << " frames";
            EXPECT_LE(named, fed);
            // The lag may be at most block + 1 frames. With blocks of 4096 and 5000 frames fed,
            // the count must exceed 902 and be a multiple of 4096, so only 4096 passes. With 4096
            // fed, 0 passes too, as the full block still waits for one more sample.
            EXPECT_GT(named, fed - c.block - 2) << "after " << fed << " frames";
            EXPECT_EQ(0, named % c.block);
        }
        pEncoder->flush();
        pEncoder.reset();
        ASSERT_TRUE(encodertest::writeFile(path, callback.bytes()));
        const Decoded finished = encodertest::decodeFile(path);
        // 30000 is a multiple of neither block size, so the full count is reached only if the
        // short last block, 48 or 1328 frames, is written too.
        EXPECT_EQ(samples.size(), finished.samples.size());
    }
}

TEST_F(EncoderWaveTest, AlbumIsTheAiffCommentAndTheWavAlbum) {
    const std::vector<float> samples = signal();
    const QString aiffPath = testDataDir().filePath("tags.aiff");
    ASSERT_TRUE(encodertest::writeFile(aiffPath, encode("AIFF", 0, samples)));
    EXPECT_EQ(QString("The Album"), fileString(aiffPath, SF_STR_COMMENT));
    EXPECT_EQ(QString("The Title"), fileString(aiffPath, SF_STR_TITLE));
    const QString wavPath = testDataDir().filePath("tags.wav");
    ASSERT_TRUE(encodertest::writeFile(wavPath, encode("WAV", 0, samples)));
    EXPECT_EQ(QString("The Album"), fileString(wavPath, SF_STR_ALBUM));
    EXPECT_EQ(QString("The Artist"), fileString(wavPath, SF_STR_ARTIST));
}

TEST_F(EncoderWaveTest, AFailedOpenExplainsWhy) {
    // libsndfile refuses to open a stream without a sample rate.
    MemoryCallback callback;
    auto pEncoder = EncoderFactory::getFactory().getNewEncoder(
            EncoderFactory::getFactory().getFormatFor("WAV"), config(), &callback);
    QString error;
    EXPECT_EQ(-1, pEncoder->initEncoder(0, error));
    EXPECT_TRUE(error.startsWith(
            "Error initializing Wave recording. sf_open_virtual returned: "));
    // The prefix alone is 61 characters, so a longer message shows that a reason follows it.
    EXPECT_GT(error.size(), 62);
}

// Keeps only the first bytes of a file of any length, as a disk would
// keep a 2 GiB recording; reads give the kept bytes and zeros elsewhere.
class LargeFileCallback : public EncoderCallback {
  public:
    // 64 KiB, enough for the header at the start of the file, which readBack() needs to find
    // intact.
    static constexpr qint64 kKept = 1 << 16;

    void write(const unsigned char* pHeader, const unsigned char* pBody, int headerLen,
            int bodyLen) override {
        put(pHeader, headerLen);
        put(pBody, bodyLen);
    }
    qint64 tell() override {
        return m_position;
    }
    void seek(qint64 position) override {
        m_position = position;
    }
    qint64 filelength() override {
        return m_length;
    }

    // Reopens what was written with libsndfile.
    SF_INFO readBack() {
        // The functions get this object through the last argument of sf_open_virtual(), as lambdas
        // that turn into plain function pointers cannot capture it.
        SF_VIRTUAL_IO io;
        io.get_filelen = [](void* p) -> sf_count_t {
            return static_cast<LargeFileCallback*>(p)->m_length;
        };
        io.seek = [](sf_count_t offset, int whence, void* p) -> sf_count_t {
            auto* pThis = static_cast<LargeFileCallback*>(p);
            const qint64 base = whence == SEEK_CUR ? pThis->m_position
                    : whence == SEEK_END           ? pThis->m_length
                                                   : 0;
            pThis->m_position = base + offset;
            return pThis->m_position;
        };
        io.read = [](void* pData, sf_count_t count, void* p) -> sf_count_t {
            auto* pThis = static_cast<LargeFileCallback*>(p);
            auto* pBytes = static_cast<unsigned char*>(pData);
            // Limited by the file's length and not by kKept, so that libsndfile sees the full
            // size; a position past the end gives 0 bytes instead of a negative count.
            const sf_count_t available =
                    std::max<sf_count_t>(0, std::min<sf_count_t>(count, pThis->m_length - pThis->m_position));
            for (sf_count_t i = 0; i < available; ++i) {
                const qint64 at = pThis->m_position + i;
                pBytes[i] = at < kKept ? pThis->m_head[at] : 0;
            }
            pThis->m_position += available;
            return available;
        };
        io.write = nullptr;
        io.tell = [](void* p) -> sf_count_t {
            return static_cast<LargeFileCallback*>(p)->m_position;
        };
        // Reading shares m_position with the writes, so call this only once the encoder is gone.
        m_position = 0;
        SF_INFO info;
        std::memset(&info, 0, sizeof(info));
        SNDFILE* pFile = sf_open_virtual(&io, SFM_READ, &info, this);
        if (pFile) {
            sf_close(pFile);
        } else {
            // No written file has -1 frames, so a failed open fails the test's comparison of the
            // count.
            info.frames = -1;
        }
        return info;
    }

  private:
    void put(const unsigned char* pData, int length) {
        if (!pData || length <= 0) {
            return;
        }
        // Bytes past kKept are dropped but still move the position and the length: 10 bytes put at
        // 65530 store 6 and end at 65540.
        for (int i = 0; i < length && m_position + i < kKept; ++i) {
            m_head[m_position + i] = pData[i];
        }
        m_position += length;
        m_length = std::max(m_length, m_position);
    }

    unsigned char m_head[kKept] = {};
    qint64 m_position = 0;
    qint64 m_length = 0;
};

TEST_F(EncoderWaveTest, FloatWavAndAiffPast2GiBKeepValidHeaders) {
    // 2^31 bytes of float stereo and a little more.
    constexpr qint64 kBlockFrames = 1 << 18;
    // A frame is 2 floats, 8 bytes, so a block is 2^21 bytes and 1024 blocks make 2^31. The 2
    // extra blocks bring the samples to 2151677952 bytes, beyond a signed 32-bit size but within
    // an unsigned one.
    constexpr qint64 kBlocks = (qint64(1) << 31) / (kBlockFrames * 8) + 2;
    const std::vector<float> block(kBlockFrames * 2, 0.25f);
    for (const char* name : {"WAV", "AIFF"}) {
        config()->setValue(ConfigKey("[Recording]", QString(name) + "_BITS"), 2);
        auto pCallback = std::make_unique<LargeFileCallback>();
        {
            // The scope ends the encoder before readBack(), so the header is final by then.
            auto pEncoder = EncoderFactory::getFactory().getNewEncoder(
                    EncoderFactory::getFactory().getFormatFor(name), config(), pCallback.get());
            QString error;
            ASSERT_EQ(0, pEncoder->initEncoder(kSamplerate, error));
            for (qint64 i = 0; i < kBlocks; ++i) {
                pEncoder->encodeBuffer(block.data(), static_cast<int>(block.size()));
            }
        }
        EXPECT_GT(pCallback->filelength(), qint64(1) << 31) << name;
        const SF_INFO info = pCallback->readBack();
        // The count comes from the sizes in the header, so one that overflowed would show here as
        // a different number of frames.
        EXPECT_EQ(kBlocks * kBlockFrames, info.frames) << name;
        EXPECT_EQ(2, info.channels) << name;
        EXPECT_EQ(kSamplerate, info.samplerate) << name;
    }
}

} // namespace
