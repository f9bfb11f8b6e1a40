/*
 * Turns interleaved stereo samples into Ogg pages by way of libvorbis and libogg. Settings and
 * metadata must be in place before initEncoder, which fixes the channels and bit rate and has
 * initStream build the headers. These wait in the Ogg stream until writePage or updateHeader sends
 * them. From then on encodeBuffer hands samples to libvorbis and writePage drains whatever blocks,
 * packets and pages have become ready. flush ends the stream through the same path.
 */
#include "encoder/encodervorbis.h"

#include <atomic>
#include <random>

#include "encoder/encodercallback.h"
#include "encoder/encodersettings.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EncoderVorbis");

std::atomic<int> s_previousSerial{0};

int randomSerial() {
    // One generator for each thread, so drawing a number needs no lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    // Clearing the top bit keeps the serial non-negative as an int.
    return static_cast<int>(generator() & 0x7fffffff);
}

} // namespace

EncoderVorbis::EncoderVorbis(EncoderCallback* pCallback)
        : m_pCallback(pCallback),
          m_bStreamInitialized(false),
          m_header_write(false),
          m_bitrate(128),
          m_channels(2) {
}

EncoderVorbis::~EncoderVorbis() {
    // The library structures are set up only by a successful initEncoder, so they must not be
    // cleared otherwise. The info goes last because the analysis state refers to it.
    if (m_bStreamInitialized) {
        ogg_stream_clear(&m_oggs);
        vorbis_block_clear(&m_vblock);
        vorbis_dsp_clear(&m_vdsp);
        vorbis_comment_clear(&m_vcomment);
        vorbis_info_clear(&m_vinfo);
    }
}

void EncoderVorbis::setEncoderSettings(const EncoderSettings& settings) {
    m_bitrate = settings.getQuality();
    switch (settings.getChannelMode()) {
    case EncoderSettings::ChannelMode::MONO:
        m_channels = 1;
        break;
    case EncoderSettings::ChannelMode::STEREO:
        m_channels = 2;
        break;
    case EncoderSettings::ChannelMode::AUTOMATIC:
    default:
        // Depends on the bit rate set above: 64 gives mono, 80 gives stereo.
        m_channels = m_bitrate > 70 ? 2 : 1;
        break;
    }
}

int EncoderVorbis::getSerial() {
    // A failed exchange reloads previous with the current value, so the next round compares with
    // the newest serial. Only the last serial is remembered; an older one may come up again.
    int previous = s_previousSerial.load();
    int serial;
    do {
        serial = randomSerial();
        while (serial == previous) {
            serial = randomSerial();
        }
        // Another stream may have taken a serial meanwhile: then differ
        // from that one.
    } while (!s_previousSerial.compare_exchange_weak(previous, serial));
    kLogger.debug() << "RETURNING SERIAL" << serial;
    return serial;
}

void EncoderVorbis::writePage() {
    if (m_header_write) {
        // Flushing closes a page even when it is not full, so that the first audio packet starts
        // on a fresh page, as Ogg Vorbis requires.
        while (ogg_stream_flush(&m_oggs, &m_oggpage) != 0) {
            m_pCallback->write(m_oggpage.header,
                    m_oggpage.body,
                    static_cast<int>(m_oggpage.header_len),
                    static_cast<int>(m_oggpage.body_len));
        }
        m_header_write = false;
    }
    // Blockout returns 1 as long as enough samples are buffered for another block, so one call may
    // yield several blocks or none. Samples left over wait for the next call.
    while (vorbis_analysis_blockout(&m_vdsp, &m_vblock) == 1) {
        vorbis_analysis(&m_vblock, nullptr);
        vorbis_bitrate_addblock(&m_vblock);
        while (vorbis_bitrate_flushpacket(&m_vdsp, &m_oggpacket)) {
            ogg_stream_packetin(&m_oggs, &m_oggpacket);
            bool endOfStream = false;
            // Pageout normally gives a page only once enough data has gathered; smaller remains
            // stay in m_oggs until later packets, updateHeader or the end of the stream push them
            // out.
            while (!endOfStream && ogg_stream_pageout(&m_oggs, &m_oggpage) != 0) {
                m_pCallback->write(m_oggpage.header,
                        m_oggpage.body,
                        static_cast<int>(m_oggpage.header_len),
                        static_cast<int>(m_oggpage.body_len));
                endOfStream = ogg_page_eos(&m_oggpage) != 0;
            }
        }
    }
}

void EncoderVorbis::encodeBuffer(const float* pSamples, int count) {
    if (!m_bStreamInitialized) {
        return;
    }
    // The input has two channels whatever m_channels says: a count of 1024 is 512 frames.
    const int frames = count / 2;
    // The buffer belongs to libvorbis, which learns how much of it was filled from
    // vorbis_analysis_wrote below.
    float** ppBuffer = vorbis_analysis_buffer(&m_vdsp, frames);
    if (m_channels == 2) {
        float* pLeft = ppBuffer[0];
        float* pRight = ppBuffer[1];
        for (int i = 0; i < frames; ++i) {
            pLeft[i] = pSamples[2 * i];
            pRight[i] = pSamples[2 * i + 1];
        }
    } else {
        float* pMono = ppBuffer[0];
        for (int i = 0; i < frames; ++i) {
            // Averaging instead of adding keeps full-scale input in range: 1.0 and 1.0 give 1.0,
            // not 2.0.
            pMono[i] = (pSamples[2 * i] + pSamples[2 * i + 1]) * 0.5f;
        }
    }
    vorbis_analysis_wrote(&m_vdsp, frames);
    writePage();
}

void EncoderVorbis::flush() {
    if (!m_bStreamInitialized) {
        return;
    }
    // Zero frames tells libvorbis that the stream ends, so writePage then gets the remaining
    // blocks and a last page marked as the end. No audio may follow in this stream.
    vorbis_analysis_wrote(&m_vdsp, 0);
    writePage();
}

void EncoderVorbis::updateHeader() {
    if (!m_bStreamInitialized) {
        return;
    }
    // Reaches only packets already handed to m_oggs; samples still buffered in libvorbis are not
    // forced out.
    while (ogg_stream_flush(&m_oggs, &m_oggpage) != 0) {
        m_pCallback->write(m_oggpage.header,
                m_oggpage.body,
                static_cast<int>(m_oggpage.header_len),
                static_cast<int>(m_oggpage.body_len));
    }
}

void EncoderVorbis::updateMetaData(
        const QString& artist, const QString& title, const QString& album) {
    // Only stored here. initStream reads the texts once for the comment header, so a call after
    // that does not change the running stream.
    m_metaDataTitle = title;
    m_metaDataArtist = artist;
    m_metaDataAlbum = album;
}

void EncoderVorbis::initStream() {
    vorbis_analysis_init(&m_vdsp, &m_vinfo);
    vorbis_block_init(&m_vdsp, &m_vblock);
    ogg_stream_init(&m_oggs, getSerial());

    vorbis_comment_init(&m_vcomment);
    vorbis_comment_add_tag(&m_vcomment, "ENCODER", "tarvo/libvorbis");
    const auto addTag = [this](const char* pTag, const QString& text) {
        // An empty text gets no tag at all rather than a tag without a value.
        if (!text.isEmpty()) {
            const QByteArray bytes = text.toUtf8();
            vorbis_comment_add_tag(&m_vcomment, pTag, bytes.constData());
        }
    };
    addTag("ARTIST", m_metaDataArtist);
    addTag("TITLE", m_metaDataTitle);
    addTag("ALBUM", m_metaDataAlbum);

    ogg_packet headerIdent;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&m_vdsp, &m_vcomment, &headerIdent, &headerComment, &headerCode);
    // The order identification, comment, codebooks is fixed by Vorbis; a decoder needs all three
    // before the audio.
    ogg_stream_packetin(&m_oggs, &headerIdent);
    ogg_stream_packetin(&m_oggs, &headerComment);
    ogg_stream_packetin(&m_oggs, &headerCode);
    // Makes the next writePage send the headers before any audio page.
    m_header_write = true;
    m_bStreamInitialized = true;
}

int EncoderVorbis::initEncoder(int samplerate, QString& errorMessage) {
    vorbis_info_init(&m_vinfo);
    // libvorbis takes bits per second, so 128 becomes 128000. The -1 on either side leaves the
    // maximum and minimum rates unset.
    const int result = vorbis_encode_init(&m_vinfo, m_channels, samplerate, -1,
            m_bitrate * 1000, -1);
    if (result != 0) {
        kLogger.debug() << "Error initializing OGG recording. IS OGG/Vorbis library "
                           "installed? Error code:"
                        << result;
        errorMessage = QStringLiteral(
                "OGG recording is not supported. OGG/Vorbis library could not be "
                "initialized.");
        // Has to happen here, because the destructor skips its cleanup while m_bStreamInitialized
        // is false.
        vorbis_info_clear(&m_vinfo);
        return -1;
    }
    initStream();
    return 0;
}
