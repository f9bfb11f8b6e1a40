/*
 * Synthesises short sine signals, encodes them with libvorbisenc or libopus, and edits the
 * resulting Ogg bytes in memory. Both encoders feed their packets to a libogg stream, and the
 * finished pages are copied from it into a byte array. The patching functions find their place
 * through the Page offsets that pages() returns, work on a copy of the data and recompute the
 * checksum of the page they touch, because libogg discards a page whose checksum does not match.
 * No edit here inserts or removes pages, so one list of pages stays usable across several header
 * patches of the same data.
 */
#include "test/unit/damagedogg.h"

#include <ogg/ogg.h>
#include <opus/opus_multistream.h>
#include <vorbis/vorbisenc.h>

#include <QFile>
#include <cmath>

namespace damagedogg {

namespace {

// Ogg Opus counts granule positions at 48 kHz, so with this rate frame numbers serve as granule
// positions without conversion.
constexpr int kOpusSampleRate = 48000;
constexpr int kOpusFrameSize = 960; // 20 ms
// The fixed part of a page header. The segment table follows it, and its entry count is the last
// fixed byte, at offset 26.
constexpr int kPageHeaderSize = 27;
// The granule position takes bytes 6 to 13 and the serial number bytes 14 to 17, both
// little-endian.
constexpr int kGranuleOffset = 6;
constexpr int kSerialOffset = 14;

// Channel 0 sounds at 220 Hz, channel 1 at 330 Hz, and so on. The phase comes from the absolute
// frame number, so blocks generated one after another join without a jump.
float sine(int channel, int frame, int sampleRate) {
    return static_cast<float>(
            0.3 * std::sin(2 * M_PI * (220.0 + 110.0 * channel) * frame / sampleRate));
}

// The page only points into the stream's own buffers, which later libogg calls reuse, so its bytes
// are copied at once.
void appendPage(QByteArray* pData, const ogg_page& page) {
    pData->append(reinterpret_cast<const char*>(page.header), static_cast<int>(page.header_len));
    pData->append(reinterpret_cast<const char*>(page.body), static_cast<int>(page.body_len));
}

// Appends the stream's pages: only full ones, or all when flushing.
void appendPages(QByteArray* pData, ogg_stream_state* pStream, bool flush) {
    ogg_page page;
    // Both calls return 0 when they have no page to give. Pageout also releases a page that is not
    // full for the stream's first packet and once the end-of-stream packet is in.
    while (flush ? ogg_stream_flush(pStream, &page) : ogg_stream_pageout(pStream, &page)) {
        appendPage(pData, page);
    }
}

// Least significant byte first: 48000 is 0xBB80, so four bytes of it are 80 BB 00 00.
void appendLE(QByteArray* pData, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        pData->append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// The packet data comes by value because libogg wants a writable pointer. ogg_stream_packetin
// copies the bytes, so the local array may go when this returns.
bool writePacket(QByteArray* pData, ogg_stream_state* pStream, QByteArray packetData,
        ogg_int64_t granulePos, long packetNo, bool bos, bool eos, bool flush) {
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(packetData.data());
    packet.bytes = packetData.size();
    packet.b_o_s = bos ? 1 : 0;
    packet.e_o_s = eos ? 1 : 0;
    packet.granulepos = granulePos;
    packet.packetno = packetNo;
    if (ogg_stream_packetin(pStream, &packet) != 0) {
        return false;
    }
    appendPages(pData, pStream, flush);
    return true;
}

// The page must describe the data as it is now, since its lengths decide which bytes the checksum
// covers. The old checksum needs no clearing: libogg zeroes the field before it computes the new
// one.
void fixChecksum(QByteArray* pData, const Page& page) {
    unsigned char* pBytes = reinterpret_cast<unsigned char*>(pData->data()) + page.offset;
    ogg_page oggPage;
    oggPage.header = pBytes;
    oggPage.header_len = page.headerLength;
    oggPage.body = pBytes + page.headerLength;
    oggPage.body_len = page.bodyLength;
    ogg_page_checksum_set(&oggPage);
}

// Overwrites bytes in place, where appendLE() adds them at the end; the offset counts from the
// start of the data, not of the page.
void writeLE(QByteArray* pData, int offset, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        (*pData)[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

} // namespace

// Three header packets come first, then the audio in chunks until the encoder marks its last
// packet. With a frameCount of 0 the first pass already signals the end.
QByteArray encodeVorbis(int channels, int sampleRate, int frameCount, quint32 serial) {
    vorbis_info info;
    vorbis_info_init(&info);
    // The 0.1 is the variable bit rate quality, not a bit rate. The info struct has to be cleared
    // even when this setup fails.
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, 0.1f) != 0) {
        vorbis_info_clear(&info);
        return QByteArray();
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(serial));

    QByteArray data;
    ogg_packet header;
    ogg_packet commentHeader;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codebooks);
    // A Vorbis decoder needs the identification, comment and codebook headers in this order. The
    // flush below also puts the first of them on a page of its own, as Ogg requires.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codebooks);
    // The audio starts on a page of its own.
    appendPages(&data, &stream, true);

    const int chunkFrames = 1024;
    int frame = 0;
    bool ended = false;
    while (!ended) {
        // For 2500 frames the passes take 1024, 1024, 452 and then 0 frames.
        const int frames = std::min(chunkFrames, frameCount - frame);
        if (frames > 0) {
            // The buffer holds one row per channel and must be requested anew before each write.
            float** pBuffer = vorbis_analysis_buffer(&dsp, frames);
            for (int c = 0; c < channels; ++c) {
                for (int i = 0; i < frames; ++i) {
                    pBuffer[c][i] = sine(c, frame + i, sampleRate);
                }
            }
            frame += frames;
        }
        // Zero frames tell the encoder that the input has ended. Without that call no packet would
        // carry the end-of-stream flag and the outer loop would not finish.
        vorbis_analysis_wrote(&dsp, frames);
        // The encoder works on overlapping blocks of its own size, so one chunk may complete no
        // block or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                appendPages(&data, &stream, false);
                ended = packet.e_o_s != 0;
            }
        }
    }
    appendPages(&data, &stream, true);

    // The block and the DSP state refer to the info struct, so it is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return data;
}

// Writes the two Opus header packets by hand, as libopus produces audio packets only. After a
// failed step the rest is skipped, but the stream and the encoder are still released.
QByteArray encodeOpus(int channels, int frameCount, quint32 serial) {
    const int mappingFamily = channels <= 2 ? 0 : 1;
    int streams = 0;
    int coupledStreams = 0;
    unsigned char mapping[255];
    int error = 0;
    // The encoder chooses the stream layout and fills in streams, coupledStreams and mapping,
    // which the header has to repeat for the decoder.
    OpusMSEncoder* pEncoder = opus_multistream_surround_encoder_create(kOpusSampleRate,
            channels, mappingFamily, &streams, &coupledStreams, mapping,
            OPUS_APPLICATION_AUDIO, &error);
    if (!pEncoder || error != OPUS_OK) {
        return QByteArray();
    }
    opus_int32 preSkip = 0;
    opus_multistream_encoder_ctl(pEncoder, OPUS_GET_LOOKAHEAD(&preSkip));

    QByteArray data;
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(serial));

    // Fields in order: magic, version, channels, pre-skip, input rate, output gain, mapping
    // family. That makes 19 bytes; with family 1 the stream counts and mapping follow, so six
    // channels need 27.
    QByteArray head("OpusHead");
    head.append(static_cast<char>(1));
    head.append(static_cast<char>(channels));
    appendLE(&head, static_cast<quint32>(preSkip), 2);
    appendLE(&head, kOpusSampleRate, 4);
    appendLE(&head, 0, 2);
    head.append(static_cast<char>(mappingFamily));
    if (mappingFamily != 0) {
        head.append(static_cast<char>(streams));
        head.append(static_cast<char>(coupledStreams));
        head.append(reinterpret_cast<const char*>(mapping), channels);
    }
    QByteArray tags("OpusTags");
    // The length has to match the five characters of the vendor string after it. The final zero
    // says that no user comments follow.
    appendLE(&tags, 5, 4);
    tags.append("tarvo");
    appendLE(&tags, 0, 4);
    long packetNo = 0;
    // Each header is flushed to its own page with granule position 0, so audio begins on a fresh
    // page.
    bool ok = writePacket(&data, &stream, head, 0, packetNo++, true, false, true);
    ok = ok && writePacket(&data, &stream, tags, 0, packetNo++, false, false, true);

    std::vector<float> pcm(static_cast<std::size_t>(kOpusFrameSize * channels));
    std::vector<unsigned char> encoded(4000 * static_cast<std::size_t>(channels));
    // Integer division drops an incomplete last packet: 2000 frames give 2 packets, and the last
    // 80 frames are not encoded.
    const int packetCount = frameCount / kOpusFrameSize;
    for (int p = 0; ok && p < packetCount; ++p) {
        for (int i = 0; i < kOpusFrameSize; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Opus takes interleaved samples: in stereo, frame 1 of channel 0 lies at index 2.
                pcm[static_cast<std::size_t>(i * channels + c)] =
                        sine(c, p * kOpusFrameSize + i, kOpusSampleRate);
            }
        }
        const opus_int32 bytes = opus_multistream_encode_float(pEncoder, pcm.data(),
                kOpusFrameSize, encoded.data(), static_cast<opus_int32>(encoded.size()));
        // A negative result is an error code and must not reach QByteArray as a length. The
        // granule position is the frame count at the packet's end, 960 for the first and 1920 for
        // the second; the last packet also ends the stream and flushes.
        ok = bytes > 0 &&
                writePacket(&data, &stream,
                        QByteArray(reinterpret_cast<const char*>(encoded.data()), bytes),
                        static_cast<ogg_int64_t>(p + 1) * kOpusFrameSize, packetNo++, false,
                        p + 1 == packetCount, p + 1 == packetCount);
    }
    ogg_stream_clear(&stream);
    opus_multistream_encoder_destroy(pEncoder);
    return ok ? data : QByteArray();
}

bool writeOpusFile(const QString& filePath, int channels, int frameCount) {
    const QByteArray data = encodeOpus(channels, frameCount, 0x7a2b);
    QFile file(filePath);
    // The order matters: when encoding fails, the file is not opened and existing content is not
    // truncated.
    return !data.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(data) == data.size();
}

std::vector<Page> pages(const QByteArray& data) {
    std::vector<Page> result;
    int offset = 0;
    while (offset + kPageHeaderSize <= data.size() &&
            data.mid(offset, 4) == QByteArrayLiteral("OggS")) {
        // Read as unsigned, since a count above 127 would turn negative in a signed char.
        const int segments = static_cast<unsigned char>(data[offset + kPageHeaderSize - 1]);
        Page page;
        page.offset = offset;
        page.headerLength = kPageHeaderSize + segments;
        if (offset + page.headerLength > data.size()) {
            break;
        }
        for (int i = 0; i < segments; ++i) {
            // The body length is the sum of the segment table: entries 255, 255 and 10 give 520
            // bytes, after a header of 27 + 3 = 30.
            page.bodyLength += static_cast<unsigned char>(data[offset + kPageHeaderSize + i]);
        }
        // A page whose body is cut off is left out, so a returned page always lies wholly inside
        // the data.
        if (offset + page.length() > data.size()) {
            break;
        }
        result.push_back(page);
        offset += page.length();
    }
    return result;
}

qint64 granulePosition(const QByteArray& data, const Page& page) {
    quint64 value = 0;
    // Starts at the most significant byte, the last one stored. Eight FF bytes come back as -1,
    // which Ogg uses for a page on which no packet ends.
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(data[page.offset + kGranuleOffset + i]);
    }
    return static_cast<qint64>(value);
}

QByteArray chain(const std::vector<QByteArray>& links) {
    QByteArray data;
    quint32 serial = 1;
    for (const QByteArray& link : links) {
        // Renumbering works on a copy, so the same link may appear twice in the list and still get
        // two serial numbers.
        data.append(setSerialNumber(link, serial++));
    }
    return data;
}

// The page must come from this data, and the new bytes should stay within it. The checksum covers
// the extent recorded in page, even if the patch changes the segment table.
QByteArray patchPage(const QByteArray& data, const Page& page, int offsetInPage,
        const QByteArray& bytes) {
    QByteArray result = data;
    result.replace(page.offset + offsetInPage, bytes.size(), bytes);
    fixChecksum(&result, page);
    return result;
}

QByteArray setGranulePosition(const QByteArray& data, const Page& page, qint64 granulePosition) {
    QByteArray result = data;
    writeLE(&result, page.offset + kGranuleOffset, static_cast<quint64>(granulePosition), 8);
    fixChecksum(&result, page);
    return result;
}

QByteArray setSerialNumber(const QByteArray& data, quint32 serial) {
    QByteArray result = data;
    // Offsets found in the original hold for the copy, as only header fields of fixed size change.
    // Bytes after the last complete page are kept as they are.
    for (const Page& page : pages(data)) {
        writeLE(&result, page.offset + kSerialOffset, serial, 4);
        fixChecksum(&result, page);
    }
    return result;
}

} // namespace damagedogg
