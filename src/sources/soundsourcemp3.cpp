#include "sources/soundsourcemp3.h"

#include <id3tag.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "sources/audiosourcereading.h"
#include "util/assert.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("SoundSourceMP3");

// Frames decoded before a seek target, so that libmad's bit reservoir and
// synthesis state match those of a continuous read.
constexpr SINT kSeekFramePrefetchCount = 29;

// A little over ten minutes of 1152-sample frames at 44100 Hz.
constexpr std::size_t kSeekFrameListCapacity = 23400;

// The largest MP3 frame plus libmad's guard bytes.
constexpr std::size_t kLeftoverBufferSize = 1449;

// libmad's fixed-point samples have 28 fraction bits.
constexpr CSAMPLE kMadScale = 1.0f / static_cast<CSAMPLE>(1L << MAD_F_FRACBITS);

constexpr std::array<SINT, 9> kSupportedSampleRates = {
        8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kSampleRateIndexInvalid = 9;

int getIndexBySampleRate(SINT sampleRate) {
    for (std::size_t i = 0; i < kSupportedSampleRates.size(); ++i) {
        if (kSupportedSampleRates[i] == sampleRate) {
            return static_cast<int>(i);
        }
    }
    return kSampleRateIndexInvalid;
}

SINT getSampleRateByIndex(int sampleRateIndex) {
    if (sampleRateIndex >= 0 && sampleRateIndex < kSampleRateIndexInvalid) {
        return kSupportedSampleRates[sampleRateIndex];
    }
    return 0;
}

SINT getChannelCount(const mad_header& madHeader) {
    return MAD_NCHANNELS(&madHeader);
}

QString formatHeaderFlags(int flags) {
    return QStringLiteral("0x%1").arg(flags, 4, 16, QLatin1Char('0'));
}

void logFrameHeader(QDebug logger, const mad_header& madHeader) {
    logger << "MP3 frame header |"
           << "layer:" << madHeader.layer
           << "mode:" << madHeader.mode
           << "#channels:" << getChannelCount(madHeader)
           << "#samples:" << MAD_NSBSAMPLES(&madHeader)
           << "bitrate:" << madHeader.bitrate
           << "samplerate:" << madHeader.samplerate
           << "flags:" << formatHeaderFlags(madHeader.flags);
}

bool isRecoverableError(const mad_stream& madStream) {
    return MAD_RECOVERABLE(madStream.error);
}

bool isUnrecoverableError(const mad_stream& madStream) {
    return madStream.error != MAD_ERROR_NONE && !isRecoverableError(madStream);
}

void initStream(mad_stream* pMadStream) {
    mad_stream_init(pMadStream);
    mad_stream_options(pMadStream, MAD_OPTION_IGNORECRC);
}

} // namespace

SoundSourceMp3::SoundSourceMp3(const QUrl& url)
        : SoundSource(url, QStringLiteral("mp3")),
          m_file(getLocalFileName()),
          m_leftoverBuffer(kLeftoverBufferSize) {
    m_seekFrameList.reserve(kSeekFrameListCapacity);
    initStream(&m_madStream);
    mad_frame_init(&m_madFrame);
    mad_synth_init(&m_madSynth);
}

SoundSourceMp3::~SoundSourceMp3() {
    close();
    mad_synth_finish(&m_madSynth);
    mad_frame_finish(&m_madFrame);
    mad_stream_finish(&m_madStream);
}

bool SoundSourceMp3::decodeFrameHeader(
        mad_header* pMadHeader, mad_stream* pMadStream, bool skipId3Tag) {
    if (mad_header_decode(pMadHeader, pMadStream) == 0) {
        return true;
    }
    if (pMadStream->error == MAD_ERROR_BUFLEN) {
        // No complete frame left.
        return false;
    }
    if (isUnrecoverableError(*pMadStream)) {
        kLogger.warning() << "Unrecoverable MP3 header decoding error:"
                          << mad_stream_errorstr(pMadStream);
        return false;
    }
    if (Logger::debugEnabled()) {
        logFrameHeader(kLogger.debug(), *pMadHeader);
    }
    if (pMadStream->error == MAD_ERROR_NONE) {
        return true;
    }
    if (pMadStream->error == MAD_ERROR_LOSTSYNC && skipId3Tag) {
        // libid3tag reads no further than the end of the mapped data.
        const long tagSize = id3_tag_query(pMadStream->this_frame,
                static_cast<id3_length_t>(pMadStream->bufend - pMadStream->this_frame));
        if (tagSize > 0) {
            mad_stream_skip(pMadStream, static_cast<unsigned long>(tagSize));
            return false;
        }
    }
    kLogger.warning() << "Recoverable MP3 header decoding error:"
                      << mad_stream_errorstr(pMadStream);
    logFrameHeader(kLogger.warning(), *pMadHeader);
    return false;
}

void SoundSourceMp3::close() {
    m_madSynthCount = 0;
    mad_frame_finish(&m_madFrame);
    mad_stream_finish(&m_madStream);
    if (m_pFileData) {
        m_file.unmap(m_pFileData);
        m_pFileData = nullptr;
    }
    m_file.close();
    m_fileSize = 0;
    m_seekFrameList.clear();
    initStream(&m_madStream);
    mad_frame_init(&m_madFrame);
    mad_synth_init(&m_madSynth);
}

AudioSource::OpenResult SoundSourceMp3::tryOpen(OpenMode, const OpenParams&) {
    DEBUG_ASSERT(!m_file.isOpen());
    if (!m_file.open(QIODevice::ReadOnly)) {
        kLogger.warning() << "Failed to open file:" << m_file.fileName();
        return OpenResult::Failed;
    }
    m_fileSize = static_cast<quint64>(m_file.size());
    // An empty file cannot be mapped; it has no frames and fails below as
    // any other file without a working MP3 frame.
    if (m_fileSize > 0) {
        m_pFileData = m_file.map(0, m_file.size());
        if (!m_pFileData) {
            kLogger.warning() << "Failed to map file:" << m_file.fileName()
                              << m_file.errorString();
            return OpenResult::Failed;
        }
    }
    mad_stream_buffer(&m_madStream, m_pFileData, m_fileSize);
    mad_stream_options(&m_madStream, MAD_OPTION_IGNORECRC);

    m_avgSeekFrameCount = 0;
    m_curFrameIndex = 0;
    std::array<qint64, kSupportedSampleRates.size()> headerPerSampleRate{};
    quint64 sumBitrateFrames = 0;
    quint64 cntBitrateFrames = 0;
    SINT maxChannelCount = channelCount();
    while ((m_madStream.bufend - m_madStream.this_frame) > 0) {
        mad_header madHeader;
        mad_header_init(&madHeader);
        if (!decodeFrameHeader(&madHeader, &m_madStream, true)) {
            if (isUnrecoverableError(m_madStream)) {
                break; // includes the end of data
            }
            continue;
        }
        const SINT madFrameLength = mad_timer_count(madHeader.duration,
                static_cast<mad_units>(madHeader.samplerate));
        if (madFrameLength <= 0) {
            kLogger.warning() << "Skipping MP3 frame with invalid length"
                              << madFrameLength << "in:" << m_file.fileName();
            mad_header_finish(&madHeader);
            continue;
        }
        const SINT madChannelCount = getChannelCount(madHeader);
        if (maxChannelCount >= AudioSignal::kChannelCountMin &&
                maxChannelCount <= AudioSignal::kChannelCountMax &&
                madChannelCount != maxChannelCount) {
            kLogger.warning() << "Differing number of channels" << madChannelCount << "<>"
                              << maxChannelCount << "in some MP3 frame headers:"
                              << m_file.fileName();
        }
        maxChannelCount = std::max(madChannelCount, maxChannelCount);
        const int sampleRateIndex = getIndexBySampleRate(madHeader.samplerate);
        if (sampleRateIndex == kSampleRateIndexInvalid) {
            kLogger.warning() << "Invalid sample rate:" << m_file.fileName()
                              << madHeader.samplerate;
            return OpenResult::Failed;
        }
        ++headerPerSampleRate[sampleRateIndex];
        m_seekFrameList.push_back(SeekFrameType{m_curFrameIndex, m_madStream.this_frame});
        if (madHeader.bitrate > 0) {
            sumBitrateFrames += static_cast<quint64>(madHeader.bitrate) *
                    static_cast<quint64>(madFrameLength);
            cntBitrateFrames += static_cast<quint64>(madFrameLength);
        }
        m_curFrameIndex += madFrameLength;
        mad_header_finish(&madHeader);
    }

    if (m_madStream.error != MAD_ERROR_NONE && m_madStream.error != MAD_ERROR_BUFLEN) {
        kLogger.warning() << "Unrecoverable MP3 header error:"
                          << mad_stream_errorstr(&m_madStream);
        return OpenResult::Failed;
    }
    if (m_seekFrameList.empty()) {
        kLogger.warning() << "SSMP3: This is not a working MP3 file:" << m_file.fileName();
        return OpenResult::Failed;
    }

    int mostCommonSampleRateIndex = kSampleRateIndexInvalid;
    qint64 mostCommonSampleRateCount = 0;
    int differentRates = 0;
    for (int i = 0; i < kSampleRateIndexInvalid; ++i) {
        if (headerPerSampleRate[i] > 0) {
            ++differentRates;
            if (headerPerSampleRate[i] > mostCommonSampleRateCount) {
                mostCommonSampleRateCount = headerPerSampleRate[i];
                mostCommonSampleRateIndex = i;
            }
        }
    }
    if (differentRates > 1) {
        kLogger.warning() << "Differing sample rate in some headers:" << m_file.fileName();
        for (int i = 0; i < kSampleRateIndexInvalid; ++i) {
            if (headerPerSampleRate[i] > 0) {
                kLogger.warning() << headerPerSampleRate[i] << "MP3 headers with sample rate"
                                  << getSampleRateByIndex(i);
            }
        }
        kLogger.warning() << "MP3 files with varying sample rate are not supported!";
        kLogger.warning() << "Since this happens most likely due to a corrupt file";
        kLogger.warning() << "Tarvo tries to plays it with the most common sample rate for this file";
    }
    if (mostCommonSampleRateIndex == kSampleRateIndexInvalid) {
        kLogger.warning() << "No single valid sample rate in header";
        return OpenResult::Failed;
    }

    setSampleRate(getSampleRateByIndex(mostCommonSampleRateIndex));
    setChannelCount(maxChannelCount);
    initFrameIndexRangeOnce(IndexRange::forward(0, m_curFrameIndex));
    m_avgSeekFrameCount = frameIndexRange().length() / static_cast<SINT>(m_seekFrameList.size());

    if (cntBitrateFrames > 0) {
        initBitrateOnce(static_cast<SINT>(sumBitrateFrames / cntBitrateFrames / 1000));
    } else {
        kLogger.warning() << "Bitrate cannot be calculated from headers";
    }

    // The sentinel ends the table.
    m_seekFrameList.push_back(SeekFrameType{m_curFrameIndex, nullptr});

    restartDecoding(m_seekFrameList.front());
    if (m_curFrameIndex != frameIndexRange().start()) {
        kLogger.warning() << "Failed to start decoding:" << m_file.fileName();
        return OpenResult::Failed;
    }
    return OpenResult::Succeeded;
}

void SoundSourceMp3::restartDecoding(const SeekFrameType& seekFrame) {
    if (Logger::debugEnabled()) {
        kLogger.debug() << "restartDecoding @" << seekFrame.frameIndex;
    }
    const bool atStart = seekFrame.frameIndex == frameIndexRange().start();
    m_madSynthCount = 0;
    if (atStart) {
        mad_frame_finish(&m_madFrame);
    }
    mad_stream_finish(&m_madStream);
    initStream(&m_madStream);
    if (atStart) {
        mad_synth_init(&m_madSynth);
        mad_frame_init(&m_madFrame);
    }
    DEBUG_ASSERT(seekFrame.pInputData);
    mad_stream_buffer(&m_madStream, seekFrame.pInputData,
            m_fileSize - static_cast<quint64>(seekFrame.pInputData - m_pFileData));
    if (!atStart) {
        mad_frame_mute(&m_madFrame);
        mad_synth_mute(&m_madSynth);
    }
    // Leaves the frame's header decoded: the next frame decode repeats this
    // MP3 frame without moving the stream.
    if (decodeFrameHeader(&m_madFrame.header, &m_madStream, false) ||
            isRecoverableError(m_madStream)) {
        m_curFrameIndex = seekFrame.frameIndex;
    } else {
        // Nothing is read until the next restart.
        m_curFrameIndex = frameIndexRange().end();
    }
}

SINT SoundSourceMp3::findSeekFrameIndex(SINT frameIndex) const {
    DEBUG_ASSERT(!m_seekFrameList.empty());
    const SINT seekFrameCount = static_cast<SINT>(m_seekFrameList.size());
    SINT lowerBound = 0;
    SINT upperBound = seekFrameCount;
    SINT seekFrameIndex = m_avgSeekFrameCount > 0 ? frameIndex / m_avgSeekFrameCount : 0;
    seekFrameIndex = std::min(std::max(seekFrameIndex, SINT(0)), seekFrameCount - 1);
    while ((upperBound - lowerBound) > 1) {
        if (m_seekFrameList[seekFrameIndex].frameIndex > frameIndex) {
            upperBound = seekFrameIndex;
        } else {
            lowerBound = seekFrameIndex;
        }
        seekFrameIndex = lowerBound + (upperBound - lowerBound) / 2;
    }
    return lowerBound;
}

ReadableSampleFrames SoundSourceMp3::emptyResultAtCurrentFrameIndex() const {
    return ReadableSampleFrames(IndexRange::between(m_curFrameIndex, m_curFrameIndex));
}

ReadableSampleFrames SoundSourceMp3::readSampleFramesClamped(
        const WritableSampleFrames& writableSampleFrames) {
    const SINT firstFrameIndex = writableSampleFrames.frameIndexRange().start();

    if (m_curFrameIndex != firstFrameIndex) {
        const SINT seekFrameIndex = findSeekFrameIndex(firstFrameIndex);
        const SINT curSeekFrameIndex = findSeekFrameIndex(m_curFrameIndex);
        if (m_curFrameIndex >= frameIndexRange().end() ||
                firstFrameIndex < m_curFrameIndex ||
                seekFrameIndex > curSeekFrameIndex + kSeekFramePrefetchCount) {
            const SINT restartSeekFrameIndex =
                    std::max(seekFrameIndex - kSeekFramePrefetchCount, SINT(0));
            restartDecoding(m_seekFrameList[restartSeekFrameIndex]);
        }
        if (m_curFrameIndex != firstFrameIndex) {
            const auto precedingFrames = IndexRange::between(m_curFrameIndex, firstFrameIndex);
            if (!skipSampleFrames(this, precedingFrames)) {
                kLogger.warning() << "Failed to skip preceding frames" << precedingFrames;
                return emptyResultAtCurrentFrameIndex();
            }
        }
    }
    DEBUG_ASSERT(m_curFrameIndex == firstFrameIndex);

    const SINT numberOfFramesTotal = writableSampleFrames.frameIndexRange().length();
    CSAMPLE* pSampleBuffer = writableSampleFrames.writableData();
    SINT numberOfFramesRemaining = numberOfFramesTotal;
    // No retry is remembered when the operation starts.
    SINT madRetryFrameIndex = -1;
    while (numberOfFramesRemaining > 0) {
        if (m_madSynthCount == 0) {
            bool abortReading = false;
            bool decoded = false;
            while (!decoded) {
                const unsigned char* pMadThisFrame = m_madStream.this_frame;
                if (mad_frame_decode(&m_madFrame, &m_madStream) != 0) {
                    if (m_madStream.error == MAD_ERROR_BUFLEN) {
                        if (!m_madStream.next_frame) {
                            abortReading = true;
                            break;
                        }
                        // The last MP3 frame: decode it from a copy that
                        // carries libmad's guard bytes.
                        const std::size_t leftover = static_cast<std::size_t>(
                                m_madStream.bufend - m_madStream.next_frame);
                        if (leftover > 0 &&
                                m_leftoverBuffer.size() >= leftover + MAD_BUFFER_GUARD) {
                            std::memmove(m_leftoverBuffer.data(), m_madStream.next_frame, leftover);
                            std::memset(m_leftoverBuffer.data() + leftover, 0, MAD_BUFFER_GUARD);
                            mad_stream_buffer(&m_madStream, m_leftoverBuffer.data(),
                                    leftover + MAD_BUFFER_GUARD);
                            m_madStream.error = MAD_ERROR_NONE;
                            continue;
                        }
                        if (m_curFrameIndex < frameIndexRange().end()) {
                            kLogger.warning() << "Failed to decode the end of the MP3 stream"
                                              << m_curFrameIndex << "<"
                                              << frameIndexRange().end();
                        }
                        abortReading = true;
                        break;
                    }
                    if (isUnrecoverableError(m_madStream)) {
                        kLogger.warning() << "Unrecoverable MP3 frame decoding error:"
                                          << mad_stream_errorstr(&m_madStream);
                        abortReading = true;
                        break;
                    }
                    if (pMadThisFrame != m_madStream.this_frame) {
                        if (pSampleBuffer && m_madStream.error != MAD_ERROR_LOSTSYNC) {
                            kLogger.info() << "Recoverable MP3 frame decoding error:"
                                           << mad_stream_errorstr(&m_madStream);
                        } else {
                            kLogger.debug() << "Recoverable MP3 frame decoding error:"
                                            << mad_stream_errorstr(&m_madStream);
                        }
                        // Use the frame as decoded.
                    }
                }
                if (pMadThisFrame == m_madStream.this_frame) {
                    if (madRetryFrameIndex == m_curFrameIndex) {
                        kLogger.warning() << "Decoding MP3 frame @" << m_curFrameIndex
                                          << "failed again";
                        abortReading = true;
                        break;
                    }
                    madRetryFrameIndex = m_curFrameIndex;
                    if (Logger::debugEnabled()) {
                        kLogger.debug() << "Retry decoding MP3 frame @" << m_curFrameIndex;
                    }
                    continue;
                }
                decoded = true;
            }
            if (abortReading) {
                break;
            }

            const SINT madFrameChannelCount = getChannelCount(m_madFrame.header);
            if (madFrameChannelCount != channelCount()) {
                kLogger.warning() << "MP3 frame header with mismatching number of channels"
                                  << madFrameChannelCount << "<>" << channelCount()
                                  << " - aborting";
                abortReading = true;
            }

            mad_synth_frame(&m_madSynth, &m_madFrame);
            if (static_cast<SINT>(m_madSynth.pcm.samplerate) != sampleRate()) {
                kLogger.warning() << "Reading MP3 data with different sample rate"
                                  << m_madSynth.pcm.samplerate << "<>" << sampleRate()
                                  << " - aborting";
                abortReading = true;
            }
            // The synthesized frames stay pending after an abort: the next
            // read starts with them.
            m_madSynthCount = m_madSynth.pcm.length;
            if (abortReading) {
                break;
            }
        }

        const SINT synthReadCount = std::min(m_madSynthCount, numberOfFramesRemaining);
        if (pSampleBuffer) {
            const SINT madSynthOffset = m_madSynth.pcm.length - m_madSynthCount;
            const SINT pcmChannels = m_madSynth.pcm.channels;
            if (pcmChannels != channelCount()) {
                kLogger.warning() << "Reading MP3 data with different number of channels"
                                  << pcmChannels << "<>" << channelCount();
            }
            const mad_fixed_t* pLeft = &m_madSynth.pcm.samples[0][madSynthOffset];
            const mad_fixed_t* pRight = &m_madSynth.pcm.samples[1][madSynthOffset];
            if (pcmChannels == 1) {
                if (channelCount() == 2) {
                    for (SINT i = 0; i < synthReadCount; ++i) {
                        const CSAMPLE sample = static_cast<CSAMPLE>(pLeft[i]) * kMadScale;
                        *pSampleBuffer++ = sample;
                        *pSampleBuffer++ = sample;
                    }
                } else {
                    for (SINT i = 0; i < synthReadCount; ++i) {
                        *pSampleBuffer++ = static_cast<CSAMPLE>(pLeft[i]) * kMadScale;
                    }
                }
            } else if (channelCount() == 1) {
                // Only the first channel fits into a mono frame.
                for (SINT i = 0; i < synthReadCount; ++i) {
                    *pSampleBuffer++ = static_cast<CSAMPLE>(pLeft[i]) * kMadScale;
                }
            } else {
                for (SINT i = 0; i < synthReadCount; ++i) {
                    *pSampleBuffer++ = static_cast<CSAMPLE>(pLeft[i]) * kMadScale;
                    *pSampleBuffer++ = static_cast<CSAMPLE>(pRight[i]) * kMadScale;
                }
            }
        }
        m_madSynthCount -= synthReadCount;
        numberOfFramesRemaining -= synthReadCount;
        m_curFrameIndex += synthReadCount;
    }
    DEBUG_ASSERT(numberOfFramesRemaining >= 0);
    const SINT numberOfFrames = numberOfFramesTotal - numberOfFramesRemaining;
    return readSampleFramesResult(writableSampleFrames, numberOfFrames, channelCount());
}

} // namespace tarvo
