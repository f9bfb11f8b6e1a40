#pragma once

#include <QDebug>
#include <QSharedPointer>
#include <QUrl>
#include <limits>

#include "sources/sampleframes.h"
#include "sources/urlresource.h"
#include "util/audiosignal.h"
#include "util/indexrange.h"

namespace tarvo {

// One opened audio file, seen as a range of frames of interleaved float
// samples (full scale -1.0 to 1.0). Used by one thread at a time; holds no
// lock. Decoders implement it through SoundSource.
//
// Calling order: construct, open(), any number of readSampleFrames() over
// any ranges, then close() or destruction.
class AudioSource : public UrlResource, public AudioSignal, public virtual IAudioSourceReader {
  public:
    enum class OpenMode {
        Strict = 0,
        Permissive = 1,
    };

    enum class OpenResult {
        Succeeded = 0,
        // Not this decoder's file; another provider may take it.
        Aborted = 1,
        // This decoder's kind of file, but it cannot be opened.
        Failed = 2,
    };

    // The caller's wishes: a requested channel count (0 = no wish); the
    // sample rate stays 0.
    class OpenParams : public AudioSignal {
      public:
        OpenParams() = default;
        OpenParams(SINT channelCount, SINT sampleRate)
                : AudioSignal(channelCount, sampleRate) {
        }
    };

    // Frame index ranges end at kMaxFrameIndex at most, so that a read or
    // chunk of up to kFrameIndexHeadroom frames from any frame of the range
    // still ends inside SINT. Longer streams are read up to there.
    static constexpr SINT kFrameIndexHeadroom = SINT(1) << 16;
    static constexpr SINT kMaxFrameIndex =
            std::numeric_limits<SINT>::max() - kFrameIndexHeadroom;

    ~AudioSource() override = default;

    // Closes first; closes again unless tryOpen() succeeds. Never throws:
    // an exception from a decoder is logged and becomes Failed.
    OpenResult open(OpenMode mode, const OpenParams& params = OpenParams());

    // Releases the decoder and every file handle; any number of times.
    virtual void close() = 0;

    // Clamps the request to the readable frames and to the buffer, then
    // decodes. An empty result means that nothing could be read.
    ReadableSampleFrames readSampleFrames(const WritableSampleFrames& sampleFrames);

    IndexRange frameIndexRange() const {
        return m_frameIndexRange;
    }
    // kbit/s; 0 when not known.
    SINT bitrate() const {
        return m_bitrate;
    }

    // Logs (without changing the result) an empty frame range or a
    // negative bitrate.
    bool verifyReadable() const override;

  protected:
    explicit AudioSource(QUrl url);
    // Copies URL, signal, frame index range and bitrate; never decoder state.
    AudioSource(const AudioSource& other) = default;

    // Opens the decoder and sets channel count, sample rate, frame index
    // range and, when known, bitrate.
    virtual OpenResult tryOpen(OpenMode mode, const OpenParams& params) = 0;

    // Set once while opening; a second open must find the same values. An
    // end beyond kMaxFrameIndex is cut back to it.
    bool initFrameIndexRangeOnce(IndexRange frameIndexRange);
    bool initBitrateOnce(SINT bitrate);

  private:
    IndexRange m_frameIndexRange;
    SINT m_bitrate = 0;
};

typedef QSharedPointer<AudioSource> AudioSourcePointer;

} // namespace tarvo

QDebug operator<<(QDebug dbg, tarvo::AudioSource::OpenMode openMode);
QDebug operator<<(QDebug dbg, tarvo::AudioSource::OpenResult openResult);
