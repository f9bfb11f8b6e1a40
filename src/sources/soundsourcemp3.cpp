#include "sources/soundsourcemp3.h"

#include <id3tag.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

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

// The largest MPEG audio frame: free format at 640 kbit/s and 32 kHz.
// libmad finds the length of a free format frame by searching the next
// sync word, which can lie anywhere in a file of another kind.
constexpr std::size_t kMaxFrameBytes = 2881;

// The largest MP3 frame plus libmad's guard bytes.
constexpr std::size_t kLeftoverBufferSize = kMaxFrameBytes + MAD_BUFFER_GUARD;

// Adjacent headers of one kind that make a run of MP3 frames.
constexpr std::size_t kMinHeaderRunLength = 2;

// The MP3 frames fill at least this share (one in four) of the bytes from
// the first one to the end of the file.
constexpr quint64 kMinFrameBytesShare = 4;

// The frame index holds the frames of all headers up to here.
constexpr qint64 kMaxFrameCount = AudioSource::kMaxFrameIndex;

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

// The layer as stored by libmad, which keeps the reserved value 4 of a
// rejected header in the enum: read as an integer, not as the enum.
int layerNumber(const mad_header& madHeader) {
    int layer = 0;
    static_assert(sizeof(layer) == sizeof(madHeader.layer), "layer is stored as an int");
    std::memcpy(&layer, &madHeader.layer, sizeof(layer));
    return layer;
}

// Only defined for the three layers.
SINT subbandSampleCount(const mad_header& madHeader) {
    switch (layerNumber(madHeader)) {
    case MAD_LAYER_I:
    case MAD_LAYER_II:
    case MAD_LAYER_III:
        return MAD_NSBSAMPLES(&madHeader);
    default:
        return 0;
    }
}

void logFrameHeader(QDebug logger, const mad_header& madHeader) {
    const int layer = layerNumber(madHeader);
    logger << "MP3 frame header |"
           << "layer:";
    if (layer >= MAD_LAYER_I && layer <= MAD_LAYER_III) {
        logger << layer;
    } else {
        logger << "reserved";
    }
    logger << "mode:" << madHeader.mode
           << "#channels:" << getChannelCount(madHeader)
           << "#samples:" << subbandSampleCount(madHeader)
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

// Errors of the header itself: libmad has not found a frame.
bool isHeaderError(const mad_stream& madStream) {
    return (madStream.error & 0xff00) == 0x0100;
}

// The encoder's first frame that holds the stream's frame count, bytes and
// seek table instead of audio: a Layer III frame with "Xing" (variable
// bitrate) or "Info" (constant bitrate) behind its side information. In a
// frame with CRC protection LAME leaves no room for the checksum, so the
// tag may also stand right behind the side information as if there were
// none.
//
// The layout is that of the stream's frames, whose header pHeader points
// to, so that the tag is also found in a frame whose own header is damaged.
bool holdsEncoderInfoTag(
        const unsigned char* pHeader, const unsigned char* pFrame, std::size_t size) {
    const int version = (pHeader[1] >> 3) & 0x03; // 3: MPEG-1
    const int layer = (pHeader[1] >> 1) & 0x03;   // 1: Layer III
    const bool crc = (pHeader[1] & 0x01) == 0;
    const bool mono = (pHeader[3] >> 6) == 0x03;
    if (layer != 1) {
        return false;
    }
    const std::size_t sideInfoBytes = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const auto hasTagAt = [pFrame, size](std::size_t offset) {
        return size >= offset + 4 &&
                (std::memcmp(pFrame + offset, "Xing", 4) == 0 ||
                        std::memcmp(pFrame + offset, "Info", 4) == 0);
    };
    const std::size_t offset = 4 + sideInfoBytes;
    return hasTagAt(offset) || (crc && hasTagAt(offset + 2));
}

bool isEncoderInfoFrame(const unsigned char* pFrame, std::size_t size) {
    if (size < 4 || pFrame[0] != 0xFF || (pFrame[1] & 0xE0) != 0xE0) {
        return false;
    }
    return holdsEncoderInfoTag(pFrame, pFrame, size);
}

void initStream(mad_stream* pMadStream) {
    mad_stream_init(pMadStream);
    mad_stream_options(pMadStream, MAD_OPTION_IGNORECRC);
}

// A header that the scan has decoded.
struct ScannedHeader {
    const unsigned char* pInputData;
    // Bytes up to the next header.
    std::size_t size;
    SINT frameLength;
    int layer;
    unsigned int sampleRate;
    SINT channelCount;
    unsigned long bitrate;

    // The next header continues this one's run.
    bool isContinuedBy(const ScannedHeader& next) const {
        return next.pInputData == pInputData + size && next.layer == layer &&
                next.sampleRate == sampleRate && next.channelCount == channelCount &&
                next.frameLength == frameLength;
    }
};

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

bool SoundSourceMp3::decodeFrameHeader(mad_header* pMadHeader, mad_stream* pMadStream,
        bool skipId3Tag, quint64* pSkippedTagBytes) {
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
    if (pMadStream->error == MAD_ERROR_LOSTSYNC && skipId3Tag) {
        // libid3tag reads no further than the end of the mapped data.
        const long tagSize = id3_tag_query(pMadStream->this_frame,
                static_cast<id3_length_t>(pMadStream->bufend - pMadStream->this_frame));
        if (tagSize > 0) {
            mad_stream_skip(pMadStream, static_cast<unsigned long>(tagSize));
            if (pSkippedTagBytes) {
                *pSkippedTagBytes += static_cast<quint64>(tagSize);
            }
            return false;
        }
    }
    // Damaged parts and other formats give many of these: the callers
    // sum them up.
    if (Logger::debugEnabled()) {
        kLogger.debug() << "Recoverable MP3 header decoding error:"
                        << mad_stream_errorstr(pMadStream);
        logFrameHeader(kLogger.debug(), *pMadHeader);
    }
    return false;
}

void SoundSourceMp3::close() {
    m_silenceCount = 0;
    m_madSynthOffset = 0;
    m_madSynthCount = 0;
    m_pLeftoverFileData = nullptr;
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

bool SoundSourceMp3::continueInLeftoverBuffer() {
    if (m_pLeftoverFileData || !m_madStream.next_frame) {
        return false;
    }
    const std::size_t leftover =
            static_cast<std::size_t>(m_madStream.bufend - m_madStream.next_frame);
    if (leftover == 0 || m_leftoverBuffer.size() < leftover + MAD_BUFFER_GUARD) {
        return false;
    }
    m_pLeftoverFileData = m_madStream.next_frame;
    std::memmove(m_leftoverBuffer.data(), m_madStream.next_frame, leftover);
    std::memset(m_leftoverBuffer.data() + leftover, 0, MAD_BUFFER_GUARD);
    mad_stream_buffer(&m_madStream, m_leftoverBuffer.data(), leftover + MAD_BUFFER_GUARD);
    m_madStream.error = MAD_ERROR_NONE;
    return true;
}

const unsigned char* SoundSourceMp3::fileDataOf(const unsigned char* pStreamData) const {
    if (m_pLeftoverFileData && pStreamData >= m_leftoverBuffer.data() &&
            pStreamData < m_leftoverBuffer.data() + m_leftoverBuffer.size()) {
        return m_pLeftoverFileData + (pStreamData - m_leftoverBuffer.data());
    }
    return pStreamData;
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
    m_pLeftoverFileData = nullptr;
    m_shortEndReported = false;

    m_avgSeekFrameCount = 0;
    m_curFrameIndex = 0;
    std::array<qint64, kSupportedSampleRates.size()> headerPerSampleRate{};
    quint64 sumBitrateFrames = 0;
    quint64 cntBitrateFrames = 0;
    SINT maxChannelCount = channelCount();
    qint64 rejectedHeaders = 0;
    // The bytes of the frames in the seek table.
    quint64 frameBytes = 0;
    // The end of the last frame of the seek table (at first the start of
    // the file), and the bytes of ID3 tags skipped behind it: the other
    // bytes up to the next frame of the table are a damaged part.
    const unsigned char* pTableEnd = m_pFileData;
    quint64 skippedTagBytes = 0;
    // The part of them before the pending run.
    quint64 tagBytesBeforeRun = 0;
    bool frameLimitReached = false;
    // Headers of a run enter the seek table once the run is long enough.
    std::vector<ScannedHeader> run;
    qint64 runFrameCount = 0;
    const auto endRun = [&]() {
        runFrameCount = 0;
        if (frameLimitReached) {
            run.clear();
            return;
        }
        if (run.size() < kMinHeaderRunLength) {
            rejectedHeaders += static_cast<qint64>(run.size());
            run.clear();
            return;
        }
        // Tags behind the run's start lie behind its end.
        const quint64 tagBytes = tagBytesBeforeRun;
        skippedTagBytes -= tagBytesBeforeRun;
        tagBytesBeforeRun = 0;
        auto first = run.begin();
        if (m_seekFrameList.empty() && pTableEnd == m_pFileData &&
                isEncoderInfoFrame(first->pInputData, first->size)) {
            // No audio: the stream starts behind it.
            frameBytes += first->size;
            pTableEnd = first->pInputData + first->size;
            ++first;
        }
        // The frames lost in a damaged part keep their place as silence:
        // as many as the part's bytes hold at the bytes per frame of the
        // run behind it.
        const quint64 gapBytes = static_cast<quint64>(first->pInputData - pTableEnd);
        const quint64 lostBytes = gapBytes - std::min(tagBytes, gapBytes);
        if (lostBytes > 0) {
            quint64 runBytes = 0;
            for (auto it = first; it != run.end(); ++it) {
                runBytes += it->size;
            }
            const quint64 runFrames = static_cast<quint64>(run.end() - first);
            quint64 lostFrames = (2 * lostBytes * runFrames + runBytes) / (2 * runBytes);
            // An encoder's info frame whose header is damaged at the start
            // of the stream is still no audio.
            if (lostFrames > 0 && m_seekFrameList.empty() && pTableEnd == m_pFileData &&
                    holdsEncoderInfoTag(first->pInputData, first->pInputData - lostBytes,
                            static_cast<std::size_t>(lostBytes))) {
                --lostFrames;
            }
            const qint64 silence = static_cast<qint64>(
                    std::min(lostFrames, static_cast<quint64>(kMaxFrameCount))) *
                    first->frameLength;
            if (m_curFrameIndex + silence > kMaxFrameCount) {
                frameLimitReached = true;
                run.clear();
                return;
            }
            m_curFrameIndex += static_cast<SINT>(silence);
        }
        for (auto it = first; it != run.end(); ++it) {
            const ScannedHeader& header = *it;
            if (m_curFrameIndex + header.frameLength > kMaxFrameCount) {
                frameLimitReached = true;
                break;
            }
            if (maxChannelCount >= AudioSignal::kChannelCountMin &&
                    maxChannelCount <= AudioSignal::kChannelCountMax &&
                    header.channelCount != maxChannelCount) {
                kLogger.warning() << "Differing number of channels" << header.channelCount
                                  << "<>" << maxChannelCount << "in some MP3 frame headers:"
                                  << m_file.fileName();
            }
            maxChannelCount = std::max(header.channelCount, maxChannelCount);
            ++headerPerSampleRate[getIndexBySampleRate(header.sampleRate)];
            m_seekFrameList.push_back(SeekFrameType{m_curFrameIndex, header.pInputData});
            frameBytes += header.size;
            if (header.bitrate > 0) {
                sumBitrateFrames += static_cast<quint64>(header.bitrate) *
                        static_cast<quint64>(header.frameLength);
                cntBitrateFrames += static_cast<quint64>(header.frameLength);
            }
            m_curFrameIndex += header.frameLength;
            pTableEnd = header.pInputData + header.size;
        }
        run.clear();
    };
    while (!frameLimitReached && (m_madStream.bufend - m_madStream.this_frame) > 0) {
        mad_header madHeader;
        mad_header_init(&madHeader);
        if (!decodeFrameHeader(&madHeader, &m_madStream, true, &skippedTagBytes)) {
            if (m_madStream.error == MAD_ERROR_BUFLEN && continueInLeftoverBuffer()) {
                continue; // the last frame, with guard bytes
            }
            if (isUnrecoverableError(m_madStream)) {
                break; // includes the end of data
            }
            if (isHeaderError(m_madStream) && m_madStream.error != MAD_ERROR_LOSTSYNC) {
                ++rejectedHeaders;
            }
            continue;
        }
        const SINT madFrameLength = mad_timer_count(madHeader.duration,
                static_cast<mad_units>(madHeader.samplerate));
        const ScannedHeader header{fileDataOf(m_madStream.this_frame),
                static_cast<std::size_t>(m_madStream.next_frame - m_madStream.this_frame),
                madFrameLength, layerNumber(madHeader), madHeader.samplerate,
                getChannelCount(madHeader), madHeader.bitrate};
        const bool validRate =
                getIndexBySampleRate(madHeader.samplerate) != kSampleRateIndexInvalid;
        mad_header_finish(&madHeader);
        if (madFrameLength <= 0 || !validRate || header.size > kMaxFrameBytes) {
            endRun();
            ++rejectedHeaders;
            continue;
        }
        if (!run.empty() && !run.back().isContinuedBy(header)) {
            endRun();
        }
        if (run.empty()) {
            tagBytesBeforeRun = skippedTagBytes;
        }
        run.push_back(header);
        runFrameCount += madFrameLength;
        if (m_curFrameIndex + runFrameCount > kMaxFrameCount) {
            frameLimitReached = true;
        }
    }
    endRun();
    if (frameLimitReached) {
        kLogger.warning() << "Reading only the first" << m_curFrameIndex
                          << "frames of the MP3 file" << m_file.fileName();
    }
    if (rejectedHeaders > 0) {
        kLogger.warning() << "Skipped" << rejectedHeaders
                          << "MP3 frame headers outside of a run of frames in file"
                          << m_file.fileName();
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
    // Runs that fill only a small part of the data are patterns in a file
    // of another kind.
    const quint64 bytesFromFirstFrame = m_fileSize -
            static_cast<quint64>(m_seekFrameList.front().pInputData - m_pFileData);
    if (frameBytes * kMinFrameBytesShare < bytesFromFirstFrame) {
        kLogger.warning() << "SSMP3: This is not a working MP3 file:" << m_file.fileName()
                          << "(MP3 frames fill only" << frameBytes << "of"
                          << bytesFromFirstFrame << "bytes)";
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
    initFrameIndexRangeOnce(IndexRange::between(0, m_curFrameIndex));
    m_avgSeekFrameCount = m_curFrameIndex / static_cast<SINT>(m_seekFrameList.size());

    if (cntBitrateFrames > 0) {
        initBitrateOnce(static_cast<SINT>(sumBitrateFrames / cntBitrateFrames / 1000));
    } else {
        kLogger.warning() << "Bitrate cannot be calculated from headers";
    }

    restartDecoding(0);
    if (m_curFrameIndex != frameIndexRange().start()) {
        kLogger.warning() << "Failed to start decoding:" << m_file.fileName();
        return OpenResult::Failed;
    }
    return OpenResult::Succeeded;
}

void SoundSourceMp3::restartDecoding(SINT seekFrameIndex) {
    const SeekFrameType& seekFrame = m_seekFrameList[seekFrameIndex];
    if (Logger::debugEnabled()) {
        kLogger.debug() << "restartDecoding @" << seekFrame.frameIndex;
    }
    const bool atStart = seekFrameIndex == 0;
    m_silenceCount = 0;
    m_madSynthOffset = 0;
    m_madSynthCount = 0;
    m_pLeftoverFileData = nullptr;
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
    const std::size_t remaining =
            m_fileSize - static_cast<quint64>(seekFrame.pInputData - m_pFileData);
    mad_stream_buffer(&m_madStream, seekFrame.pInputData, remaining);
    if (!atStart) {
        mad_frame_mute(&m_madFrame);
        mad_synth_mute(&m_madSynth);
    }
    // Leaves the frame's header decoded: the next frame decode decodes this
    // MP3 frame. The last frame of the file is only decoded from the copy
    // with guard bytes.
    bool decoded = decodeFrameHeader(&m_madFrame.header, &m_madStream, false);
    if (!decoded && m_madStream.error == MAD_ERROR_BUFLEN) {
        m_madStream.next_frame = m_madStream.this_frame;
        decoded = continueInLeftoverBuffer() &&
                decodeFrameHeader(&m_madFrame.header, &m_madStream, false);
    }
    if (decoded || isRecoverableError(m_madStream)) {
        // Silence for a damaged start leads up to the first frame.
        m_curFrameIndex = atStart ? frameIndexRange().start() : seekFrame.frameIndex;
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

SINT SoundSourceMp3::findSeekFrameByInputData(const unsigned char* pInputData) const {
    const auto found = std::lower_bound(m_seekFrameList.begin(), m_seekFrameList.end(),
            pInputData, [](const SeekFrameType& seekFrame, const unsigned char* pData) {
                return std::less<const unsigned char*>()(seekFrame.pInputData, pData);
            });
    if (found == m_seekFrameList.end() || found->pInputData != pInputData) {
        return -1;
    }
    return static_cast<SINT>(found - m_seekFrameList.begin());
}

bool SoundSourceMp3::decodeNextFrame() {
    while (true) {
        if (mad_frame_decode(&m_madFrame, &m_madStream) != 0) {
            if (m_madStream.error == MAD_ERROR_BUFLEN) {
                if (continueInLeftoverBuffer()) {
                    continue;
                }
                return false;
            }
            if (isUnrecoverableError(m_madStream)) {
                kLogger.warning() << "Unrecoverable MP3 frame decoding error:"
                                  << mad_stream_errorstr(&m_madStream);
                return false;
            }
            if (isHeaderError(m_madStream)) {
                // No frame here; libmad goes on behind it.
                continue;
            }
            // A damaged frame with a valid header: it keeps its place
            // with the samples that libmad has made of it.
            if (Logger::debugEnabled()) {
                kLogger.debug() << "Recoverable MP3 frame decoding error:"
                                << mad_stream_errorstr(&m_madStream);
            }
        }
        const SINT seekFrameIndex = findSeekFrameByInputData(fileDataOf(m_madStream.this_frame));
        if (seekFrameIndex < 0) {
            // Not a frame of the table.
            continue;
        }
        const SINT slotStart = m_seekFrameList[seekFrameIndex].frameIndex;
        if (slotStart < m_curFrameIndex) {
            // Delivered already.
            continue;
        }
        // The frame's own length: the silence of a damaged part behind it
        // comes with the next frame of the table.
        const SINT slotEnd = seekFrameIndex + 1 < static_cast<SINT>(m_seekFrameList.size())
                ? m_seekFrameList[seekFrameIndex + 1].frameIndex
                : frameIndexRange().end();
        const SINT slotLength = std::max(SINT(0),
                std::min(slotEnd - slotStart,
                        static_cast<SINT>(mad_timer_count(m_madFrame.header.duration,
                                static_cast<mad_units>(m_madFrame.header.samplerate)))));
        // Frames of the table that libmad has passed over.
        m_silenceCount = slotStart - m_curFrameIndex;
        m_madSynthOffset = 0;
        m_madSynthCount = 0;
        // Mono and stereo frames mix; another sample rate does not.
        if (static_cast<SINT>(m_madFrame.header.samplerate) != sampleRate()) {
            if (Logger::debugEnabled()) {
                kLogger.debug() << "MP3 frame at" << m_madFrame.header.samplerate
                                << "Hz read as silence";
            }
            m_silenceCount += slotLength;
            return true;
        }
        mad_synth_frame(&m_madSynth, &m_madFrame);
        m_madSynthCount = std::min(static_cast<SINT>(m_madSynth.pcm.length), slotLength);
        return true;
    }
}

ReadableSampleFrames SoundSourceMp3::readSampleFramesClamped(
        const WritableSampleFrames& writableSampleFrames) {
    const SINT firstFrameIndex = writableSampleFrames.frameIndexRange().start();
    const ReadableSampleFrames nothingRead(IndexRange::between(firstFrameIndex, firstFrameIndex));

    if (m_curFrameIndex != firstFrameIndex) {
        const SINT seekFrameIndex = findSeekFrameIndex(firstFrameIndex);
        const SINT curSeekFrameIndex = findSeekFrameIndex(m_curFrameIndex);
        if (m_curFrameIndex >= frameIndexRange().end() ||
                firstFrameIndex < m_curFrameIndex ||
                seekFrameIndex > curSeekFrameIndex + kSeekFramePrefetchCount) {
            const SINT restartSeekFrameIndex =
                    std::max(seekFrameIndex - kSeekFramePrefetchCount, SINT(0));
            restartDecoding(restartSeekFrameIndex);
        }
        if (m_curFrameIndex != firstFrameIndex) {
            const auto precedingFrames = IndexRange::between(m_curFrameIndex, firstFrameIndex);
            if (!skipSampleFrames(this, precedingFrames)) {
                if (!m_shortEndReported) {
                    kLogger.warning() << "Failed to skip preceding frames" << precedingFrames;
                }
                return nothingRead;
            }
        }
    }
    DEBUG_ASSERT(m_curFrameIndex == firstFrameIndex);

    const SINT numberOfFramesTotal = writableSampleFrames.frameIndexRange().length();
    CSAMPLE* pSampleBuffer = writableSampleFrames.writableData();
    SINT numberOfFramesRemaining = numberOfFramesTotal;
    while (numberOfFramesRemaining > 0) {
        if (m_silenceCount == 0 && m_madSynthCount == 0) {
            if (!decodeNextFrame()) {
                if (!m_shortEndReported && m_curFrameIndex < frameIndexRange().end()) {
                    m_shortEndReported = true;
                    kLogger.warning() << "Failed to decode the end of the MP3 stream"
                                      << m_curFrameIndex << "<" << frameIndexRange().end()
                                      << "in file" << m_file.fileName();
                }
                break;
            }
            continue;
        }
        if (m_silenceCount > 0) {
            const SINT silenceCount = std::min(m_silenceCount, numberOfFramesRemaining);
            if (pSampleBuffer) {
                const SINT sampleCount = frames2samples(silenceCount);
                std::fill_n(pSampleBuffer, sampleCount, CSAMPLE(0));
                pSampleBuffer += sampleCount;
            }
            m_silenceCount -= silenceCount;
            numberOfFramesRemaining -= silenceCount;
            m_curFrameIndex += silenceCount;
            continue;
        }

        const SINT synthReadCount = std::min(m_madSynthCount, numberOfFramesRemaining);
        if (pSampleBuffer) {
            const SINT madSynthOffset = m_madSynthOffset;
            const SINT pcmChannels = m_madSynth.pcm.channels;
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
        m_madSynthOffset += synthReadCount;
        m_madSynthCount -= synthReadCount;
        numberOfFramesRemaining -= synthReadCount;
        m_curFrameIndex += synthReadCount;
    }
    DEBUG_ASSERT(numberOfFramesRemaining >= 0);
    const SINT numberOfFrames = numberOfFramesTotal - numberOfFramesRemaining;
    return readSampleFramesResult(writableSampleFrames, numberOfFrames, channelCount());
}

} // namespace tarvo
