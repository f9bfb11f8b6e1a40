/*
 * Decodes a whole audio file by calling the codec libraries directly, and returns its channel and
 * frame counts along with the samples as interleaved floats. decode() picks one function per
 * format; each opens the file, reads chunk by chunk until the library reports the end or an error,
 * passes the chunks to append() and frees its decoder. FLAC differs in that libFLAC pushes blocks
 * into callbacks, which share a FlacState. If a file cannot be opened, the Result comes back as
 * constructed.
 */
#include "test/unit/rawaudiodecoder.h"

#include <FLAC/stream_decoder.h>
#include <id3tag.h>
#include <mad.h>
#include <opus/opusfile.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "util/samplebuffer.h"

namespace rawaudiodecoder {

namespace {

// count is in single values, not frames. With a null pSamples nothing is stored, so a caller can
// decode just for the counts.
void append(std::vector<CSAMPLE>* pSamples, const CSAMPLE* pChunk, SINT count) {
    if (pSamples) {
        pSamples->insert(pSamples->end(), pChunk, pChunk + count);
    }
}

// Handed to libFLAC as client data, so that the callbacks can reach the output and keep their
// counts between blocks.
struct FlacState {
    std::vector<CSAMPLE>* pSamples;
    std::vector<CSAMPLE> chunk;
    SINT channelCount = 0;
    SINT bitsPerSample = 0;
    SINT frameCount = 0;
};

// Called by libFLAC for each decoded block. It interleaves the separate channel buffers and scales
// the integers to floats from -1.0 to just below 1.0.
FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
        const FLAC__int32* const buffer[], void* clientData) {
    auto* pState = static_cast<FlacState*>(clientData);
    const SINT blocksize = static_cast<SINT>(frame->header.blocksize);
    // Moves the sample's top bit up to bit 31, so that one scale factor fits all bit depths. A
    // 16-bit sample of 16384 is shifted by 16 to 2^30, and divided by 2^31 gives 0.5.
    const int shift = 32 - static_cast<int>(frame->header.bits_per_sample);
    const SINT channels = pState->channelCount;
    pState->chunk.resize(static_cast<std::size_t>(blocksize * channels));
    CSAMPLE* pOut = pState->chunk.data();
    for (SINT i = 0; i < blocksize; ++i) {
        for (SINT c = 0; c < channels; ++c) {
            *pOut++ = static_cast<CSAMPLE>(static_cast<std::int32_t>(
                              static_cast<std::uint32_t>(buffer[c][i]) << shift)) *
                    (1.0f / 2147483648.0f);
        }
    }
    append(pState->pSamples, pState->chunk.data(), blocksize * channels);
    pState->frameCount += blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// STREAMINFO is the first metadata block of a FLAC stream, so the channel count is known before
// flacWrite() needs it.
void flacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
        void* clientData) {
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
        auto* pState = static_cast<FlacState*>(clientData);
        pState->channelCount = static_cast<SINT>(metadata->data.stream_info.channels);
        pState->bitsPerSample = static_cast<SINT>(metadata->data.stream_info.bits_per_sample);
        // Room for the largest block the stream announces, so the resize for each block need not
        // allocate again.
        pState->chunk.reserve(static_cast<std::size_t>(
                metadata->data.stream_info.max_blocksize * pState->channelCount));
    }
}

// Does nothing, but has to exist: libFLAC refuses to initialise a decoder without an error
// callback.
void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {
}

Result decodeFlac(const QString& filePath, std::vector<CSAMPLE>* pSamples) {
    Result result;
    FLAC__StreamDecoder* pDecoder = FLAC__stream_decoder_new();
    FlacState state{pSamples, {}, 0, 0, 0};
    FLAC__stream_decoder_set_md5_checking(pDecoder, false);
    // The counts are copied only if both opening and decoding succeed. Samples are appended during
    // decoding, so pSamples may already have grown when decoding fails.
    if (FLAC__stream_decoder_init_file(pDecoder, QFile::encodeName(filePath).constData(),
                flacWrite, flacMetadata, flacError, &state) ==
                    FLAC__STREAM_DECODER_INIT_STATUS_OK &&
            FLAC__stream_decoder_process_until_end_of_stream(pDecoder)) {
        result.channelCount = state.channelCount;
        result.frameCount = state.frameCount;
    }
    FLAC__stream_decoder_finish(pDecoder);
    FLAC__stream_decoder_delete(pDecoder);
    return result;
}

Result decodeMp3(const QString& filePath, std::vector<CSAMPLE>* pSamples) {
    Result result;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    // The whole file plus libmad's zero guard, so that the last frame
    // decodes too.
    QByteArray data = file.readAll();
    // libmad looks beyond the end of a frame and reports a lack of data if the last frame has
    // nothing after it.
    data.append(QByteArray(MAD_BUFFER_GUARD, '\0'));
    const auto* pData = reinterpret_cast<const unsigned char*>(data.constData());
    std::size_t offset = 0;
    // Gives the length of an ID3 tag at the start of the data, or 0 if there is none. Skipping the
    // tag keeps libmad from searching it for frame headers.
    const long tagSize = id3_tag_query(pData, static_cast<id3_length_t>(data.size()));
    if (tagSize > 0) {
        offset = static_cast<std::size_t>(tagSize);
    }
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_stream_options(&stream, MAD_OPTION_IGNORECRC);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    mad_stream_buffer(&stream, pData + offset, static_cast<unsigned long>(data.size()) - offset);
    // An MPEG audio frame holds at most 1152 samples per channel, and at most two channels.
    std::vector<CSAMPLE> chunk(2 * 1152);
    result.frameCount = 0;
    while (true) {
        if (mad_frame_decode(&frame, &stream) != 0) {
            // After a recoverable error libmad can go on with the next frame. Running out of data
            // is not recoverable, and that is how the loop ends at the end of the file.
            if (MAD_RECOVERABLE(stream.error)) {
                continue;
            }
            break;
        }
        mad_synth_frame(&synth, &frame);
        const SINT length = synth.pcm.length;
        const SINT channels = synth.pcm.channels;
        result.channelCount = std::max(result.channelCount, channels);
        // libmad's fixed-point numbers have MAD_F_FRACBITS fractional bits, so this factor maps
        // its 1.0 to 1.0f. Nothing is clipped, so loud passages may go beyond that.
        constexpr CSAMPLE kScale = 1.0f / static_cast<CSAMPLE>(1L << MAD_F_FRACBITS);
        CSAMPLE* pOut = chunk.data();
        if (channels == 2) {
            for (SINT i = 0; i < length; ++i) {
                *pOut++ = static_cast<CSAMPLE>(synth.pcm.samples[0][i]) * kScale;
                *pOut++ = static_cast<CSAMPLE>(synth.pcm.samples[1][i]) * kScale;
            }
        } else {
            for (SINT i = 0; i < length; ++i) {
                for (SINT c = 0; c < channels; ++c) {
                    *pOut++ = static_cast<CSAMPLE>(synth.pcm.samples[c][i]) * kScale;
                }
            }
        }
        append(pSamples, chunk.data(), length * channels);
        // One entry per decoded MPEG frame, whereas frameCount adds up sample frames.
        result.mp3FrameLengths.push_back(length);
        result.frameCount += length;
    }
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return result;
}

Result decodeOggVorbis(const QString& filePath, std::vector<CSAMPLE>* pSamples) {
    Result result;
    OggVorbis_File vf;
    if (ov_fopen(QFile::encodeName(filePath).constData(), &vf) != 0) {
        return result;
    }
    // -1 asks for the current logical bitstream, which is the first one right after opening.
    const SINT channels = ov_info(&vf, -1)->channels;
    std::vector<CSAMPLE> chunk(static_cast<std::size_t>(kChunkFrames * channels));
    result.channelCount = channels;
    result.frameCount = 0;
    while (true) {
        float** pcm = nullptr;
        int section = 0;
        // Vorbis returns one array per channel, owned by the library, and may return fewer frames
        // than asked for. 0 is the end and a negative value an error; both end the loop.
        const long frames = ov_read_float(&vf, &pcm, kChunkFrames, &section);
        if (frames <= 0) {
            break;
        }
        CSAMPLE* pOut = chunk.data();
        if (channels == 2) {
            for (long i = 0; i < frames; ++i) {
                *pOut++ = pcm[0][i];
                *pOut++ = pcm[1][i];
            }
        } else {
            for (long i = 0; i < frames; ++i) {
                for (SINT c = 0; c < channels; ++c) {
                    *pOut++ = pcm[c][i];
                }
            }
        }
        append(pSamples, chunk.data(), static_cast<SINT>(frames) * channels);
        result.frameCount += static_cast<SINT>(frames);
    }
    ov_clear(&vf);
    return result;
}

Result decodeOpus(const QString& filePath, std::vector<CSAMPLE>* pSamples) {
    Result result;
    int error = 0;
    // opusfile takes the path as UTF-8, hence no QFile::encodeName() here.
    OggOpusFile* pFile = op_open_file(filePath.toUtf8().constData(), &error);
    if (!pFile) {
        return result;
    }
    std::vector<CSAMPLE> chunk(2 * kChunkFrames);
    result.channelCount = 2;
    result.frameCount = 0;
    while (true) {
        // The size passed in counts values over both channels, but the return value counts frames.
        // The library mixes to stereo itself, so channelCount is 2 even for a mono file.
        const int frames = op_read_float_stereo(pFile, chunk.data(), 2 * kChunkFrames);
        if (frames <= 0) {
            break;
        }
        append(pSamples, chunk.data(), 2 * frames);
        result.frameCount += frames;
    }
    op_free(pFile);
    return result;
}

Result decodeSndFile(const QString& filePath, std::vector<CSAMPLE>* pSamples) {
    Result result;
    // libsndfile wants the format field to be 0 when opening for reading, which the braces ensure.
    SF_INFO info{};
    SNDFILE* pFile = sf_open(QFile::encodeName(filePath).constData(), SFM_READ, &info);
    if (!pFile) {
        return result;
    }
    tarvo::SampleBuffer chunk(kChunkFrames * info.channels);
    result.channelCount = info.channels;
    result.frameCount = 0;
    while (true) {
        // The readf variant counts in frames, so the buffer needs kChunkFrames times the channel
        // count.
        const sf_count_t frames = sf_readf_float(pFile, chunk.data(), kChunkFrames);
        if (frames <= 0) {
            break;
        }
        append(pSamples, chunk.data(), static_cast<SINT>(frames) * info.channels);
        result.frameCount += static_cast<SINT>(frames);
    }
    sf_close(pFile);
    return result;
}

} // namespace

Result decode(Format format, const QString& filePath, std::vector<CSAMPLE>* pSamples) {
    switch (format) {
    case Format::Flac:
        return decodeFlac(filePath, pSamples);
    case Format::Mp3:
        return decodeMp3(filePath, pSamples);
    case Format::OggVorbis:
        return decodeOggVorbis(filePath, pSamples);
    case Format::Opus:
        return decodeOpus(filePath, pSamples);
    case Format::SndFile:
        return decodeSndFile(filePath, pSamples);
    }
    // Reached only if format holds a value that no case names.
    return Result();
}

} // namespace rawaudiodecoder
