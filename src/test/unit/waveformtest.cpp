/*
 * Checks waveform sizing, loading from stored protobuf bytes and version classification with
 * GoogleTest. The loading tests build a full message, damage it where needed, serialize it and
 * hand the bytes to a waveform, directly or through an analysis record. Every test builds its own
 * data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "proto/waveform.pb.h"
#include "waveform/waveform.h"
#include "library/dao/analysisdao.h"
#include "waveform/waveformfactory.h"

namespace {

// The explicit length matters because serialized protobuf data may contain zero bytes. QByteArray
// copies the buffer, so the result outlives the local string.
QByteArray serialize(const tarvo::track::io::Waveform& message) {
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

// Values run from 1 to size in all four signals and are never 0, so a 0 read back later means the
// loader did not take the stored value.
tarvo::track::io::Waveform completeMessage(int size) {
    tarvo::track::io::Waveform message;
    message.set_visual_sample_rate(441);
    message.set_audio_visual_ratio(100);
    auto* pFiltered = message.mutable_signal_filtered();
    for (auto* pSignal : {message.mutable_signal_all(), pFiltered->mutable_low(),
                 pFiltered->mutable_mid(), pFiltered->mutable_high()}) {
        for (int i = 0; i < size; ++i) {
            pSignal->add_value(i + 1);
        }
    }
    return message;
}

TEST(WaveformTest, SizedConstruction) {
    struct Case {
        int rate, samples, desired, max;
        double visualRate, ratio;
        int dataSize, stride;
    };
    // A max of -1 leaves the desired rate uncapped: 44100 / 441 gives ratio 100, and 88200 / 100 +
    // 2 gives 884 entries. With max 3840 the ratio is 88200 / 3840 = 22.96875, so the rate is
    // 44100 / 22.96875 = 1920. The visual rate stops at the audio rate, which keeps the ratio at 1
    // or more. A zero rate yields no data but still the 256 stride.
    const Case cases[] = {
            {44100, 88200, 441, -1, 441, 100, 884, 256},
            {44100, 88200, 441, 3840, 1920, 22.96875, 3842, 256},
            {0, 88200, 441, -1, 0, 0, 0, 256},
            {44100, 1000, 441, 3840, 44100, 1, 1002, 256},
            {22050, 1000, 44100, -1, 22050, 1, 1002, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        const Waveform waveform(c.rate, c.samples, c.desired, c.max);
        EXPECT_DOUBLE_EQ(c.visualRate, waveform.getVisualSampleRate());
        EXPECT_DOUBLE_EQ(c.ratio, waveform.getAudioVisualRatio());
        EXPECT_EQ(c.dataSize, waveform.getDataSize());
        EXPECT_EQ(c.stride, waveform.getTextureStride());
        EXPECT_EQ(c.stride * c.stride, waveform.getTextureSize());
        EXPECT_EQ(Waveform::StoreState::StorePending, waveform.getStoreState());
        EXPECT_EQ(0, waveform.getCompletion());
    }
    // 256 * 256 = 65536 entries still fit; one more moves the stride up to 512.
    EXPECT_EQ(256, Waveform::computeTextureStride(65536));
    EXPECT_EQ(512, Waveform::computeTextureStride(65537));
    EXPECT_EQ(512, Waveform::computeTextureStride(70000));
}

TEST(WaveformTest, RejectedStoredBytes) {
    tarvo::track::io::Waveform withoutHigh = completeMessage(4);
    // One missing band is enough to reject the whole message, leaving completion at -1 rather than
    // the 0 of a freshly sized waveform.
    withoutHigh.mutable_signal_filtered()->clear_high();
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xff\xff\xff", 3),
                 serialize(withoutHigh)}) {
        const Waveform waveform(bytes);
        EXPECT_EQ(0, waveform.getDataSize());
        EXPECT_EQ(-1, waveform.getCompletion());
        EXPECT_EQ(Waveform::StoreState::NotStored, waveform.getStoreState());
    }
}

TEST(WaveformTest, ShortOrNonLinearBandsGiveZeros) {
    tarvo::track::io::Waveform message = completeMessage(6);
    // Mid keeps only 1 and 2, so indexes 2 to 5 must read as 0, while the data size stays 6.
    message.mutable_signal_filtered()->mutable_mid()->mutable_value()->Truncate(2);
    message.mutable_signal_filtered()->mutable_high()->set_type(
            tarvo::track::io::Waveform::Signal::LOGARITHMIC);
    const Waveform waveform(serialize(message));
    // Stops the test on a wrong size, before the loop indexes the data.
    ASSERT_EQ(6, waveform.getDataSize());
    EXPECT_EQ(6, waveform.getCompletion());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(i + 1, waveform.getAll(i));
        EXPECT_EQ(i + 1, waveform.getLow(i));
        EXPECT_EQ(i < 2 ? i + 1 : 0, waveform.getMid(i));
        EXPECT_EQ(0, waveform.getHigh(i));
    }
}

TEST(WaveformTest, VersionClasses) {
    using VC = WaveformFactory::VersionClass;
    EXPECT_EQ(VC::Use, WaveformFactory::waveformVersionToVersionClass("Waveform-5.0"));
    EXPECT_EQ(VC::Remove, WaveformFactory::waveformVersionToVersionClass("Waveform-4.0"));
    EXPECT_EQ(VC::Remove, WaveformFactory::waveformVersionToVersionClass("Waveform-3.0"));
    EXPECT_EQ(VC::Keep, WaveformFactory::waveformVersionToVersionClass("Waveform-2.0"));
    // Matching is case-sensitive, and an unrecognized version is kept, not removed.
    EXPECT_EQ(VC::Keep, WaveformFactory::waveformVersionToVersionClass("waveform-5.0"));
    EXPECT_EQ(VC::Use,
            WaveformFactory::waveformSummaryVersionToVersionClass("WaveformSummary-5.0"));
    EXPECT_EQ(VC::Keep,
            WaveformFactory::waveformSummaryVersionToVersionClass("WaveformSummary-2.0"));
    EXPECT_EQ(VC::Keep, WaveformFactory::waveformSummaryVersionToVersionClass("Waveform-5.0"));
}

TEST(WaveformTest, LoadedFromAnAnalysis) {
    AnalysisDao::AnalysisInfo analysis;
    analysis.analysisId = 12;
    analysis.version = WaveformFactory::currentWaveformVersion();
    analysis.description = WaveformFactory::currentWaveformDescription();
    analysis.data = serialize(completeMessage(4));
    const std::unique_ptr<Waveform> pWaveform(WaveformFactory::loadWaveformFromAnalysis(analysis));
    EXPECT_EQ(12, pWaveform->getId());
    EXPECT_EQ("Waveform-5.0", pWaveform->getVersion());
    EXPECT_EQ("Waveform 5.0", pWaveform->getDescription());
    EXPECT_EQ(4, pWaveform->getDataSize());
}

} // namespace
