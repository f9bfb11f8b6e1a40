/*
 * Drives audio sources with a synthetic decoder whose samples encode their own frame and channel,
 * so a misplaced frame shows up as a wrong number. open() leads to tryOpen(), which sets the
 * signal, the frame range and the bitrate; readSampleFrames() narrows a request before
 * readSampleFramesClamped() gets it. The decoder records the requests and close calls that reach
 * it, and the tests compare them with the returned ranges and the buffer contents. The proxy tests
 * put the stereo conversion on top of a source opened in this way.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <limits>
#include <stdexcept>
#include <vector>

#include "sources/audiosource.h"
#include "sources/audiosourcestereoproxy.h"
#include "test/unit/messagecapture.h"

// The open and read protocol of audio sources on a decoder made here: the
// clamp step in front of every decoder and the stereo proxy.

namespace {

using tarvo::AudioSource;
using tarvo::AudioSourcePointer;
using tarvo::IndexRange;
using tarvo::ReadableSampleFrames;
using tarvo::SampleBuffer;
using tarvo::WritableSampleFrames;

// Sample c of frame i holds 1000 * i + c: a staircase that shows every
// skipped, repeated or shifted frame and every swapped channel.
CSAMPLE sampleValue(SINT frame, SINT channel) {
    // The product is formed in double, so frames near the top of the SINT range cannot overflow
    // it. The decoder and the expectations both call this function, so any rounding by the cast is
    // the same on both sides.
    return static_cast<CSAMPLE>(1000.0 * frame + channel);
}

// Computes its samples instead of decoding a file. The chosen behaviour applies to each open, and
// the recorded state is public so that tests can see what the base class passed down.
class StaircaseSource : public AudioSource {
  public:
    enum class OpenBehaviour { Succeed, Fail, ThrowStd, ThrowOther };

    StaircaseSource(SINT channelCount, IndexRange frames, OpenBehaviour behaviour = OpenBehaviour::Succeed)
            : AudioSource(QUrl::fromLocalFile("/staircase.raw")),
              m_channels(channelCount),
              m_frames(frames),
              m_behaviour(behaviour) {
    }

    // Counts calls, not changes from open to closed: a close of a source that never opened counts
    // too, which the failure test relies on.
    void close() override {
        ++m_closeCount;
        m_open = false;
    }

    // Relies on a request already clamped to the frame range and the buffer: it writes
    // range.length() * channelCount() samples from writableData() on, with no check of its own. In
    // a stereo request for 20..30, frame 21 of channel 1 lands at index 3 and holds 21001.
    ReadableSampleFrames readSampleFramesClamped(const WritableSampleFrames& request) override {
        m_requests.push_back(request.frameIndexRange());
        const IndexRange range = request.frameIndexRange();
        CSAMPLE* pOut = request.writableData();
        // With a null target nothing is written, yet the whole range is still returned as read.
        if (pOut) {
            for (SINT i = 0; i < range.length(); ++i) {
                for (SINT c = 0; c < channelCount(); ++c) {
                    pOut[i * channelCount() + c] = sampleValue(range.start() + i, c);
                }
            }
        }
        return ReadableSampleFrames(range,
                SampleBuffer::ReadableSlice(pOut, frames2samples(range.length())));
    }

    int m_closeCount = 0;
    bool m_open = false;
    // The clamped ranges in order of arrival. The list stays empty when the base class answers a
    // read without the decoder.
    std::vector<IndexRange> m_requests;

  protected:
    OpenResult tryOpen(OpenMode, const OpenParams&) override {
        switch (m_behaviour) {
        case OpenBehaviour::Fail:
            return OpenResult::Failed;
        case OpenBehaviour::ThrowStd:
            throw std::runtime_error("decoder broke");
        case OpenBehaviour::ThrowOther:
            // An int does not derive from std::exception, so open() needs a catch-all handler to
            // turn this case into Failed.
            throw 42;
        case OpenBehaviour::Succeed:
            break;
        }
        setChannelCount(m_channels);
        setSampleRate(44100);
        initFrameIndexRangeOnce(m_frames);
        initBitrateOnce(1411);
        m_open = true;
        return OpenResult::Succeeded;
    }

  private:
    const SINT m_channels;
    const IndexRange m_frames;
    const OpenBehaviour m_behaviour;
};

// Returns the concrete type so that tests can reach m_requests. The check is an EXPECT because an
// ASSERT needs a function that returns void.
QSharedPointer<StaircaseSource> openedSource(SINT channelCount, IndexRange frames) {
    auto pSource = QSharedPointer<StaircaseSource>::create(channelCount, frames);
    EXPECT_EQ(AudioSource::OpenResult::Succeeded, pSource->open(AudioSource::OpenMode::Strict));
    return pSource;
}

TEST(AudioSourceTest, ReadsAreClampedToTheFramesAndTheBuffer) {
    // bufferFrames counts from the start of the request, not from the first readable frame. A
    // request for 0..20 with room for 12 frames reaches 0..12, and the source's range 10..110 then
    // leaves 10..12.
    struct Case {
        const char* what;
        IndexRange request;
        SINT bufferFrames;
        IndexRange expected;
        bool reachesDecoder;
    };
    const IndexRange frames = IndexRange::between(10, 110);
    const Case cases[] = {
            {"inside", IndexRange::between(20, 30), 10, IndexRange::between(20, 30), true},
            {"past the end", IndexRange::between(100, 120), 20, IndexRange::between(100, 110), true},
            {"before the start", IndexRange::between(0, 15), 15, IndexRange::between(10, 15), true},
            {"at the end", IndexRange::between(110, 115), 5, IndexRange::between(110, 110), false},
            // Nothing to read: an empty range at the requested start.
            {"after the end", IndexRange::between(200, 210), 10, IndexRange::between(200, 200), false},
            {"wholly before the start", IndexRange::between(2, 8), 6, IndexRange::between(2, 2), false},
            {"buffer too small", IndexRange::between(20, 40), 7, IndexRange::between(20, 27), true},
            {"before the start, small buffer", IndexRange::between(0, 20), 12, IndexRange::between(10, 12), true},
            {"buffer only reaches the start", IndexRange::between(0, 20), 10, IndexRange::between(10, 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pSource = openedSource(2, frames);
        // The staircase has no negative values, so -1 marks samples that nobody wrote.
        std::vector<CSAMPLE> buffer(2 * c.bufferFrames, -1.0f);
        const ReadableSampleFrames read = pSource->readSampleFrames(WritableSampleFrames(c.request,
                SampleBuffer::WritableSlice(buffer.data(), static_cast<SINT>(buffer.size()))));
        EXPECT_EQ(c.expected, read.frameIndexRange());
        // Each case has its own source, so the list shows this one read: an empty result must come
        // back without a call to the decoder.
        EXPECT_EQ(c.reachesDecoder, !pSource->m_requests.empty());
        if (read.frameIndexRange().empty()) {
            continue;
        }
        // The samples sit where the request put the frame.
        const SINT offset = 2 * (read.frameIndexRange().start() - c.request.start());
        // For a request of 0..15 cut to 10..15 the offset is 2 * (10 - 0) = 20 samples: frame 10
        // keeps its place in the buffer and does not move to the front.
        EXPECT_EQ(buffer.data() + offset, read.readableData());
        EXPECT_EQ(2 * read.frameIndexRange().length(), read.readableLength());
        for (SINT i = 0; i < read.frameIndexRange().length(); ++i) {
            // Channel 1 is the one compared, so a swap of the two channels fails here as well as a
            // shift by a frame.
            EXPECT_EQ(sampleValue(read.frameIndexRange().start() + i, 1), read.readableData()[2 * i + 1]);
        }
        for (SINT i = 0; i < offset; ++i) {
            EXPECT_EQ(-1.0f, buffer[i]) << "nothing written before the readable frames";
        }
    }
}

TEST(AudioSourceTest, OpenFailuresLeaveTheSourceClosed) {
    using Behaviour = StaircaseSource::OpenBehaviour;
    for (const Behaviour behaviour : {Behaviour::Fail, Behaviour::ThrowStd, Behaviour::ThrowOther}) {
        StaircaseSource source(2, IndexRange::between(0, 10), behaviour);
        MessageCapture capture;
        EXPECT_EQ(AudioSource::OpenResult::Failed, source.open(AudioSource::OpenMode::Strict));
        // Closed before trying and again after the failure.
        EXPECT_EQ(2, source.m_closeCount);
    }
}

TEST(AudioSourceTest, FrameRangeAndBitrateAreSetOnce) {
    StaircaseSource source(2, IndexRange::between(0, 10));
    ASSERT_EQ(AudioSource::OpenResult::Succeeded, source.open(AudioSource::OpenMode::Strict));
    // A second open finds the same values and succeeds.
    ASSERT_EQ(AudioSource::OpenResult::Succeeded, source.open(AudioSource::OpenMode::Permissive));
    EXPECT_EQ(IndexRange::between(0, 10), source.frameIndexRange());
    EXPECT_EQ(1411, source.bitrate());
    EXPECT_TRUE(source.verifyReadable());
}

// A stream that claims the largest frame count: the range keeps room for
// a chunk read from any of its frames, up to the last one.
TEST(AudioSourceTest, TheLargestFrameRangeLeavesRoomForAChunk) {
    MessageCapture capture;
    auto pSource = openedSource(2, IndexRange::between(0, std::numeric_limits<SINT>::max()));
    const IndexRange range = pSource->frameIndexRange();
    EXPECT_EQ(IndexRange::between(0, AudioSource::kMaxFrameIndex), range);
    EXPECT_TRUE(capture.contains(QStringLiteral("Reading only the first")));
    // The slices below point into this block, so no chunk size in the list may exceed the
    // headroom.
    std::vector<CSAMPLE> buffer(2 * AudioSource::kFrameIndexHeadroom);
    for (const SINT chunkFrames : {SINT(4096), SINT(8192), SINT(32768), AudioSource::kFrameIndexHeadroom}) {
        SCOPED_TRACE(chunkFrames);
        // The last chunk of a reader that reads in chunks from the start.
        const SINT lastChunkStart = (range.end() - 1) / chunkFrames * chunkFrames;
        // The division rounds down to a multiple of the chunk: with an end of 100 and chunks of
        // 32, 99 / 32 * 32 = 96, and the chunk runs to 128. The sum is taken in 64 bits, so a
        // range that leaves too little room fails here before forward() is asked for an end that
        // SINT cannot hold.
        ASSERT_LE(qint64(lastChunkStart) + chunkFrames, qint64(std::numeric_limits<SINT>::max()));
        const ReadableSampleFrames read = pSource->readSampleFrames(WritableSampleFrames(
                IndexRange::forward(lastChunkStart, chunkFrames),
                SampleBuffer::WritableSlice(buffer.data(), 2 * chunkFrames)));
        EXPECT_EQ(IndexRange::between(lastChunkStart, range.end()), read.frameIndexRange());
        // The last readable sample is channel 1 of the last frame, which shows that the read got
        // to the very end of the range.
        EXPECT_EQ(sampleValue(range.end() - 1, 1),
                read.readableData()[read.readableLength() - 1]);
    }
    // Ranges inside the limit stay as they are.
    auto pShorter = openedSource(1, IndexRange::between(5, AudioSource::kMaxFrameIndex));
    EXPECT_EQ(IndexRange::between(5, AudioSource::kMaxFrameIndex), pShorter->frameIndexRange());
}

TEST(AudioSourceTest, StereoProxy) {
    for (const SINT channels : {1, 2, 3, 6}) {
        SCOPED_TRACE(channels);
        auto pSource = openedSource(channels, IndexRange::between(0, 50));
        tarvo::AudioSourceStereoProxy proxy(pSource, 16);
        EXPECT_EQ(2, proxy.channelCount());
        EXPECT_EQ(pSource->frameIndexRange(), proxy.frameIndexRange());
        std::vector<CSAMPLE> buffer(2 * 16);
        const ReadableSampleFrames read = proxy.readSampleFrames(WritableSampleFrames(
                IndexRange::between(40, 56), SampleBuffer::WritableSlice(buffer.data(), 32)));
        ASSERT_EQ(IndexRange::between(40, 50), read.frameIndexRange());
        for (SINT i = 0; i < 10; ++i) {
            EXPECT_EQ(sampleValue(40 + i, 0), buffer[2 * i]);
            // Mono is doubled: frame 40 gives 40000 on both sides. With more channels the second
            // one is kept, here 40001, and those from the third on are dropped.
            EXPECT_EQ(sampleValue(40 + i, channels == 1 ? 0 : 1), buffer[2 * i + 1]);
        }
    }
}

TEST(AudioSourceStereoProxyTest, RefusesOverlapAndShortTemporaryMemory) {
    auto pSource = openedSource(1, IndexRange::between(0, 50));
    std::vector<CSAMPLE> memory(64);
    MessageCapture capture;
    {
        // The temporary memory covers samples 0..16 and the target 8..24, so they share 8..16.
        // Output written there could replace input that is still to be converted.
        tarvo::AudioSourceStereoProxy proxy(pSource, SampleBuffer::WritableSlice(memory.data(), 16));
        const ReadableSampleFrames read = proxy.readSampleFrames(WritableSampleFrames(
                IndexRange::between(0, 8), SampleBuffer::WritableSlice(memory.data() + 8, 16)));
        EXPECT_TRUE(read.frameIndexRange().empty());
    }
    {
        // Eight mono frames need eight temporary samples and there are four. The target starts at
        // 32, so overlap cannot be the reason for this refusal.
        tarvo::AudioSourceStereoProxy proxy(pSource, SampleBuffer::WritableSlice(memory.data(), 4));
        const ReadableSampleFrames read = proxy.readSampleFrames(WritableSampleFrames(
                IndexRange::between(0, 8), SampleBuffer::WritableSlice(memory.data() + 32, 16)));
        EXPECT_TRUE(read.frameIndexRange().empty());
    }
    // One message for each refused read and none besides.
    EXPECT_EQ(2, capture.messages().size());
}

} // namespace
